#pragma once
// What the display hardware offers, in the terms device enumeration asks its questions in:
// adapters (SDL displays) with their modes, and which formats, depth buffers and multisample
// types a device type accepts. One hardware device per adapter; no reference device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

enum class DeviceType : uint32_t { Hal = 1, Ref = 2 };

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh_rate = 0;
    Format format = Format::Unknown;
};

// The device capabilities enumeration and the application's acceptance test read.
struct AdapterCaps {
    DeviceCaps device;
    bool can_render_windowed = true;
    // Direct3D blend-capability bits (D3DPBLENDCAPS_*); ONE is 0x2.
    uint32_t src_blend_caps = 0x1fff;
    uint32_t dest_blend_caps = 0x1fff;
};

inline constexpr uint32_t kBlendCapsOne = 0x2;

class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    virtual uint32_t AdapterCount() const = 0;
    virtual std::string AdapterDescription(uint32_t adapter) const = 0;
    virtual DisplayMode DesktopMode(uint32_t adapter) const = 0;
    virtual std::vector<DisplayMode> Modes(uint32_t adapter) const = 0;
    // False when the device type does not exist on the adapter.
    virtual bool GetCaps(uint32_t adapter, DeviceType type, AdapterCaps* caps) const = 0;
    // Whether the device type accepts the format as a full-screen display and back-buffer format.
    virtual bool CheckDeviceType(uint32_t adapter, DeviceType type, Format format) const = 0;
    // Whether a depth-stencil format works with the adapter format as render target.
    virtual bool CheckDepthFormat(uint32_t adapter, DeviceType type, Format adapter_format,
                                  Format depth_format) const = 0;
    virtual bool CheckMultiSample(uint32_t adapter, DeviceType type, Format format, bool windowed,
                                  uint32_t samples) const = 0;
    // What the display system found, in one line for the error log: why it offers nothing
    // usable when that is so.
    virtual std::string Describe() const = 0;
};

// The displays SDL reports, with capabilities from a hidden probe GL context. SDL's video
// subsystem must be initialised.
std::unique_ptr<DisplaySystem> CreateSdlDisplaySystem();

// Maps an SDL pixel format to a Direct3D format number (Unknown when there is none).
Format FormatFromSdl(uint32_t sdl_pixel_format);

}  // namespace platform
