#include "platform/recording_device.h"

#include <cstring>

namespace platform {

Vector3 RecordedDraw::Position(uint32_t i) const {
    Vector3 v;
    if (size_t(i + 1) * stride > vertices.size()) return v;
    std::memcpy(&v.x, vertices.data() + size_t(i) * stride, 4);
    std::memcpy(&v.y, vertices.data() + size_t(i) * stride + 4, 4);
    std::memcpy(&v.z, vertices.data() + size_t(i) * stride + 8, 4);
    return v;
}

uint32_t RecordedDraw::Diffuse(uint32_t i) const {
    if (!(fvf & Fvf::Diffuse) || size_t(i + 1) * stride > vertices.size()) return 0;
    uint32_t offset = (fvf & Fvf::XyzRhw) ? 16 : 12;
    if (fvf & Fvf::Normal) offset += 12;
    if (fvf & Fvf::PSize) offset += 4;
    uint32_t c;
    std::memcpy(&c, vertices.data() + size_t(i) * stride + offset, 4);
    return c;
}

RecordingDevice::RecordingDevice(uint32_t width, uint32_t height) {
    BackBufferDesc desc;
    desc.width = width;
    desc.height = height;
    AdoptBackBuffer(desc);
}

void RecordingDevice::OnCall(const char* name, uint32_t a, uint32_t b, uint32_t c) {
    calls_.push_back(RecordedCall{name, a, b, c});
}

Result RecordingDevice::Reset(const BackBufferDesc& desc) {
    OnCall("Reset", desc.width, desc.height, 0);
    // As on Direct3D: a lost device cannot be reset until it reports that it needs one.
    if (device_state_ == DeviceState::Lost) return Result::DeviceLost;
    ++resets_;
    AdoptBackBuffer(desc);
    device_state_ = DeviceState::Ok;
    return Result::Ok;
}

Result RecordingDevice::Clear(uint32_t flags, uint32_t color, float, uint32_t) {
    OnCall("Clear", flags, color, 0);
    if (device_state_ != DeviceState::Ok) return Result::DeviceLost;
    ++clears_;
    last_clear_color_ = color;
    last_clear_flags_ = flags;
    return Result::Ok;
}

Result RecordingDevice::BeginScene() {
    OnCall("BeginScene", 0, 0, 0);
    if (in_scene_) return Result::InvalidCall;
    in_scene_ = true;
    return Result::Ok;
}

Result RecordingDevice::EndScene() {
    OnCall("EndScene", 0, 0, 0);
    if (!in_scene_) return Result::InvalidCall;
    in_scene_ = false;
    return Result::Ok;
}

Result RecordingDevice::Present() {
    OnCall("Present", 0, 0, 0);
    if (device_state_ == DeviceState::Lost) return Result::DeviceLost;
    if (device_state_ == DeviceState::NeedsReset) return Result::DeviceNotReset;
    ++presents_;
    return Result::Ok;
}

Result RecordingDevice::ExecuteDraw(const DrawCall& call) {
    RecordedDraw d;
    d.type = call.type;
    d.primitive_count = call.primitive_count;
    d.fvf = call.fvf;
    d.stride = call.stride;
    d.indexed = call.indices != nullptr;
    d.user_memory = call.user_memory;
    d.in_scene = in_scene_;
    uint32_t n = call.ElementCount();
    d.vertices.resize(size_t(n) * call.stride);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(d.vertices.data() + size_t(i) * call.stride,
                    call.vertices + size_t(call.IndexAt(i)) * call.stride, call.stride);
    d.state = state_;
    draws_.push_back(std::move(d));
    return Result::Ok;
}

size_t RecordingDevice::CountCalls(const std::string& name) const {
    size_t n = 0;
    for (const RecordedCall& c : calls_)
        if (c.name == name) ++n;
    return n;
}

std::vector<uint32_t> RecordingDevice::ValuesSet(platform::RenderState state) const {
    std::vector<uint32_t> values;
    for (const RecordedCall& c : calls_)
        if (c.name == "SetRenderState" && c.a == uint32_t(state)) values.push_back(c.b);
    return values;
}

void RecordingDevice::ClearRecord() {
    calls_.clear();
    draws_.clear();
}

}  // namespace platform
