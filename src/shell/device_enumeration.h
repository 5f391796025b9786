#pragma once
// The adapter table: which adapters, device types and display modes the system offers and the
// application accepts, and the choice of the start device and full-screen mode.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display_system.h"
#include "shell/error_box.h"

// Vertex-processing behaviours passed to device creation.
inline constexpr uint32_t kBehaviorSoftware = 0x20;
inline constexpr uint32_t kBehaviorHardware = 0x40;
inline constexpr uint32_t kBehaviorMixed = 0x80;

struct DisplayModeEntry {
    uint32_t i_width = 0;
    uint32_t i_height = 0;
    platform::Format format = platform::Format::Unknown;
    uint32_t i_behavior = 0;
    platform::Format depth_format = platform::Format::Unknown;
};

struct DeviceTypeEntry {
    platform::DeviceType device_type = platform::DeviceType::Hal;
    platform::AdapterCaps caps;
    const char* st_description = "HAL";
    bool b_can_window = false;
    std::vector<DisplayModeEntry> modes;
    uint32_t i_current_mode = 0;
    bool b_windowed_choice = false;
    uint32_t multisample_windowed = 0;
    uint32_t multisample_fullscreen = 0;
};

struct AdapterEntry {
    uint32_t adapter_index = 0;
    std::string st_description;
    platform::DisplayMode desktop_mode;
    std::vector<DeviceTypeEntry> devices;
    uint32_t i_current_device = 0;
};

// What enumeration needs to know of the application.
struct EnumerationRequest {
    bool b_use_preferred_mode = false;
    uint32_t i_preferred_width = 0;
    uint32_t i_preferred_height = 0;
    platform::Format i_preferred_format = platform::Format::Unknown;
    bool b_use_depth_buffer = false;
    uint32_t i_min_depth_bits = 0;
    uint32_t i_min_stencil_bits = 0;
    // The application's acceptance test for a device, behaviour and format.
    std::function<bool(const platform::AdapterCaps&, uint32_t behavior, platform::Format)> check_device_caps;
};

struct EnumerationResult {
    int32_t result = 0;   // 0 on success, else kShellErrNoCompatibleDevices or kShellErrNoWindowableDevices
    int32_t warning = 0;  // why not the hardware device, when the start device is the reference device
    std::vector<AdapterEntry> adapters;
    uint32_t i_adapter = 0;
    bool b_windowed = false;
};

EnumerationResult EnumerateDevices(const platform::DisplaySystem& display, const EnumerationRequest& request);

// Sort order of display modes: format descending, then width, then height ascending.
int OrderDisplayModes(const platform::DisplayMode& a, const platform::DisplayMode& b);

bool PickDepthFormat(const platform::DisplaySystem& display, uint32_t adapter, platform::DeviceType type,
                     platform::Format adapter_format, const EnumerationRequest& request,
                     platform::Format* depth_format);

// Bits per pixel shown for a mode: 32 for the 24- and 32-bit formats, else 16.
uint32_t ModeBitsForDisplay(platform::Format format);
