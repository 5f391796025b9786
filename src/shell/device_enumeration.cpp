/*
 * Builds the adapter table from the display system. Each adapter gets its display modes of at
 * least 640x400. For the HAL and REF device types, a device gets the modes whose format it accepts
 * with a vertex processing behaviour and, when requested, a depth format. Each format is tested
 * once, the desktop format first, and the sorted mode list is then matched against those results.
 * Device types with no modes and adapters with no device types are dropped. The first device that
 * can render in a window, adapter by adapter with HAL before REF, becomes the starting choice, and
 * a REF start carries a warning drawn from what the HAL showed across all adapters.
 */
#include "shell/device_enumeration.h"

#include <algorithm>

namespace {

using platform::DeviceType;
using platform::Format;

constexpr Format kD15S1 = Format(73);
constexpr Format kD24X4S4 = Format(79);

struct FormatChoice {
    Format format;
    bool usable = false;
    uint32_t behavior = 0;
    Format depth_format = Format::Unknown;
};

std::vector<platform::DisplayMode> CollectModes(const platform::DisplaySystem& display, uint32_t adapter,
                                                std::vector<Format>* formats) {
    std::vector<platform::DisplayMode> modes;
    // The desktop format is pushed first, so formats[0] is the desktop format. EnumerateDevices
    // relies on that for its windowed checks.
    formats->push_back(display.DesktopMode(adapter).format);
    for (const auto& m : display.Modes(adapter)) {
        if (m.width < 640 || m.height < 400) continue;
        // Modes that match in width, height and format are kept once.
        bool seen = std::any_of(modes.begin(), modes.end(), [&](const platform::DisplayMode& o) {
            return o.width == m.width && o.height == m.height && o.format == m.format;
        });
        if (seen) continue;
        modes.push_back(m);
        if (std::find(formats->begin(), formats->end(), m.format) == formats->end()) formats->push_back(m.format);
    }
    // A stable sort keeps the display's own order among modes that OrderDisplayModes calls equal.
    std::stable_sort(modes.begin(), modes.end(), [](const auto& a, const auto& b) { return OrderDisplayModes(a, b) < 0; });
    return modes;
}

// The first behaviour the application accepts for the format, or 0.
uint32_t ChooseBehavior(const platform::AdapterCaps& caps, Format format, const EnumerationRequest& request) {
    // Without a check_device_caps callback every behaviour is accepted, so a device with hardware
    // transform and lighting gets kBehaviorHardware.
    auto accepts = [&](uint32_t behavior) {
        return !request.check_device_caps || request.check_device_caps(caps, behavior, format);
    };
    // Hardware and mixed behaviours are tried only when the caps report hardware transform and
    // lighting. Otherwise only software is tried.
    if (caps.device.hardware_transform_and_light) {
        if (accepts(kBehaviorHardware)) return kBehaviorHardware;
        if (accepts(kBehaviorMixed)) return kBehaviorMixed;
    }
    return accepts(kBehaviorSoftware) ? kBehaviorSoftware : 0;
}

// Which start mode to use: every mode of the wanted size becomes current in turn and the search
// stops at the first with an accepted format.
uint32_t PickCurrentMode(const std::vector<DisplayModeEntry>& modes, const EnumerationRequest& request) {
    uint32_t current = 0;
    // Example: with no preferred mode it looks for 640x480 in a 16-bit format. Given 640x480 in
    // X8R8G8B8 and then in R5G6B5, the first becomes current and is rejected, and the second
    // becomes current and ends the search. No mode of that size leaves 0. Sizes found with no
    // accepted format leave the last of them current.
    const uint32_t width = request.b_use_preferred_mode ? request.i_preferred_width : 640;
    const uint32_t height = request.b_use_preferred_mode ? request.i_preferred_height : 480;
    for (uint32_t i = 0; i < modes.size(); ++i) {
        const auto& m = modes[i];
        if (m.i_width != width || m.i_height != height) continue;
        current = i;
        const bool format_ok = request.b_use_preferred_mode
                                   ? m.format == request.i_preferred_format
                                   : (m.format == Format::R5G6B5 || m.format == Format::X1R5G5B5 ||
                                      m.format == Format::A1R5G5B5);
        if (format_ok) break;
    }
    return current;
}

// What the HAL showed on any adapter during the whole enumeration. It is used only to pick the
// warning for a REF start.
struct HalNotes {
    bool exists = false;
    bool can_window = false;
    bool can_desktop = false;
    bool compatible = false;
};

}  // namespace

int OrderDisplayModes(const platform::DisplayMode& a, const platform::DisplayMode& b) {
    // Higher format values come first, then width and then height ascending. Within one format,
    // 800x600 comes before 1024x600, which comes before 1024x768.
    if (a.format != b.format) return uint32_t(a.format) > uint32_t(b.format) ? -1 : 1;
    if (a.width != b.width) return a.width < b.width ? -1 : 1;
    if (a.height != b.height) return a.height < b.height ? -1 : 1;
    return 0;
}

bool PickDepthFormat(const platform::DisplaySystem& display, uint32_t adapter, DeviceType type, Format adapter_format,
                     const EnumerationRequest& request, Format* depth_format) {
    // Each entry is allowed only if it covers the minimum depth and stencil bits. With 16 and 0,
    // D16 comes first. With 24 and 8, only D24S8 qualifies. With 16 and 1, D16 and kD15S1 are
    // ruled out, so D24S8 is the first candidate.
    const uint32_t d = request.i_min_depth_bits, s = request.i_min_stencil_bits;
    const struct {
        Format format;
        bool allowed;
    } table[] = {
        {Format::D16, d <= 16 && s == 0}, {kD15S1, d <= 15 && s <= 1}, {Format::D24X8, d <= 24 && s == 0},
        {Format::D24S8, d <= 24 && s <= 8}, {kD24X4S4, d <= 24 && s <= 4}, {Format::D32, d <= 32 && s == 0},
    };
    // The first allowed entry the display accepts wins, so the table order is the order of
    // preference.
    for (const auto& entry : table) {
        if (entry.allowed && display.CheckDepthFormat(adapter, type, adapter_format, entry.format)) {
            *depth_format = entry.format;
            return true;
        }
    }
    return false;
}

uint32_t ModeBitsForDisplay(Format format) {
    // The bit count shown in the mode list: 32 for the three formats named here and 16 for every
    // other format.
    return (format == Format::R8G8B8 || format == Format::A8R8G8B8 || format == Format::X8R8G8B8) ? 32 : 16;
}

EnumerationResult EnumerateDevices(const platform::DisplaySystem& display, const EnumerationRequest& request) {
    EnumerationResult out;
    HalNotes hal;
    for (uint32_t a = 0; a < display.AdapterCount(); ++a) {
        AdapterEntry adapter;
        adapter.adapter_index = a;
        adapter.st_description = display.AdapterDescription(a);
        adapter.desktop_mode = display.DesktopMode(a);
        std::vector<Format> formats;
        const auto modes = CollectModes(display, a, &formats);

        for (DeviceType type : {DeviceType::Hal, DeviceType::Ref}) {
            DeviceTypeEntry device;
            device.device_type = type;
            device.st_description = type == DeviceType::Hal ? "HAL" : "REF";
            // A device type whose caps cannot be read on this adapter is left out.
            if (!display.GetCaps(a, type, &device.caps)) continue;

            std::vector<FormatChoice> choices;
            for (size_t i = 0; i < formats.size(); ++i) {
                // A choice is pushed for every format, usable or not, so choices keeps the same
                // indices as formats and choices[0] is the desktop format.
                FormatChoice choice{formats[i]};
                choices.push_back(choice);
                FormatChoice& c = choices.back();
                if (!display.CheckDeviceType(a, type, c.format)) continue;
                if (type == DeviceType::Hal) {
                    hal.exists = true;
                    if (device.caps.can_render_windowed) {
                        hal.can_window = true;
                        // can_desktop means the HAL can render windowed with the desktop format.
                        if (i == 0) hal.can_desktop = true;
                    }
                }
                c.behavior = ChooseBehavior(device.caps, c.format, request);
                if (c.behavior == 0) continue;
                // When a depth buffer is requested, a format without an acceptable depth format is
                // unusable.
                if (request.b_use_depth_buffer &&
                    !PickDepthFormat(display, a, type, c.format, request, &c.depth_format))
                    continue;
                c.usable = true;
            }

            // Each mode gets at most one entry, because formats holds each format once. The entry
            // carries the behaviour and depth format of the usable choice for its format.
            for (const auto& m : modes) {
                for (const auto& c : choices) {
                    if (!c.usable || c.format != m.format) continue;
                    device.modes.push_back({m.width, m.height, m.format, c.behavior, c.depth_format});
                    if (type == DeviceType::Hal) hal.compatible = true;
                }
            }
            device.i_current_mode = PickCurrentMode(device.modes, request);
            // A device can be windowed only if the desktop format is usable and the caps allow
            // windowed rendering.
            if (!choices.empty() && choices[0].usable && device.caps.can_render_windowed) {
                device.b_can_window = true;
                device.b_windowed_choice = true;
            }
            if (!device.modes.empty()) adapter.devices.push_back(std::move(device));
        }
        if (!adapter.devices.empty()) out.adapters.push_back(std::move(adapter));
    }

    if (out.adapters.empty()) {
        out.result = kShellErrNoCompatibleDevices;
        return out;
    }
    // The first windowable device, adapter by adapter, becomes that adapter's current device and
    // the start adapter, and the application starts windowed.
    for (uint32_t a = 0; a < out.adapters.size(); ++a) {
        auto& adapter = out.adapters[a];
        for (uint32_t d = 0; d < adapter.devices.size(); ++d) {
            if (!adapter.devices[d].b_windowed_choice) continue;
            adapter.i_current_device = d;
            out.i_adapter = a;
            out.b_windowed = true;
            if (adapter.devices[d].device_type == DeviceType::Ref) {
                // The warning names the first HAL shortfall in this order: no HAL found, no HAL
                // mode usable, HAL cannot window, HAL cannot window in the desktop format, and
                // otherwise no HAL for this mode.
                out.warning = !hal.exists        ? kShellErrNoHardwareDevice
                               : !hal.compatible ? kShellErrHalNotCompatible
                               : !hal.can_window ? kShellErrNoWindowedHal
                               : !hal.can_desktop ? kShellErrNoDesktopHal
                                                  : kShellErrNoHalThisMode;
            }
            return out;
        }
    }
    // Devices exist, but none can render in a window.
    out.result = kShellErrNoWindowableDevices;
    return out;
}
