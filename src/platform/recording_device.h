#pragma once
// A device without GL for tests: it keeps every state like the real one, records each call and
// each draw (with a snapshot of the state it drew with and a copy of its vertices), and can be
// told to be lost or to need a reset.
#include <string>
#include <vector>

#include "platform/device_base.h"

namespace platform {

struct RecordedCall {
    std::string name;
    uint32_t a = 0, b = 0, c = 0;
};

struct RecordedDraw {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitive_count = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    bool indexed = false;
    bool user_memory = false;
    bool in_scene = false;
    // The vertices the draw used, in draw order (indices resolved), each `stride` bytes.
    std::vector<uint8_t> vertices;
    DeviceStateBlock state;

    uint32_t VertexCount() const { return stride ? uint32_t(vertices.size() / stride) : 0; }
    // The position (x, y, z) of a drawn vertex.
    Vector3 Position(uint32_t i) const;
    // The diffuse colour of a drawn vertex (the format must have one).
    uint32_t Diffuse(uint32_t i) const;
    uint32_t StateValue(platform::RenderState s) const { return state.render_states[uint32_t(s)]; }
};

class RecordingDevice : public DeviceBase {
public:
    // A back buffer of the size given, X8R8G8B8.
    explicit RecordingDevice(uint32_t width = 800, uint32_t height = 600);

    DeviceState TestCooperativeLevel() override { return device_state_; }
    Result Reset(const BackBufferDesc& desc) override;
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result ReadPixels(uint32_t, uint32_t, uint32_t, uint32_t, std::vector<uint32_t>*) override {
        return Result::NotSupported;
    }

    // Test controls.
    void SetDeviceState(DeviceState state) { device_state_ = state; }
    DeviceCaps& MutableCaps() { return caps_; }

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    const std::vector<RecordedDraw>& Draws() const { return draws_; }
    // How many calls of the name were made.
    size_t CountCalls(const std::string& name) const;
    // The render-state values set for the state, in order.
    std::vector<uint32_t> ValuesSet(platform::RenderState state) const;
    void ClearRecord();

    uint32_t PresentCount() const { return presents_; }
    uint32_t ResetCount() const { return resets_; }
    uint32_t ClearCount() const { return clears_; }
    uint32_t LastClearColor() const { return last_clear_color_; }
    uint32_t LastClearFlags() const { return last_clear_flags_; }
    bool InScene() const { return in_scene_; }

protected:
    void OnCall(const char* name, uint32_t a, uint32_t b, uint32_t c) override;
    Result ExecuteDraw(const DrawCall& call) override;

private:
    DeviceState device_state_ = DeviceState::Ok;
    std::vector<RecordedCall> calls_;
    std::vector<RecordedDraw> draws_;
    uint32_t presents_ = 0, resets_ = 0, clears_ = 0;
    uint32_t last_clear_color_ = 0, last_clear_flags_ = 0;
};

}  // namespace platform
