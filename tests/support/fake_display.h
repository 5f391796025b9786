/*
 * A platform::DisplaySystem whose answers come only from public fields a test fills in: a list of
 * adapters, each with a description, desktop mode, mode list and optional HAL and REF caps, plus
 * sets of formats and sample counts. Adapter queries index `adapters` directly, so any index must
 * be below AdapterCount(). The Check methods ignore the adapter and device type and only test
 * whether the format or sample count is in the matching set.
 */
#pragma once
// A display system described by the test: adapters, their modes and what the devices accept.
#include <set>
#include <string>
#include <utility>

#include "platform/display_system.h"

class FakeDisplay : public platform::DisplaySystem {
public:
    struct Adapter {
        std::string description = "Fake Adapter";
        platform::DisplayMode desktop{1024, 768, 60, platform::Format::X8R8G8B8};
        std::vector<platform::DisplayMode> modes;
        bool has_hal = true;
        bool has_ref = false;
        platform::AdapterCaps hal_caps;
        platform::AdapterCaps ref_caps;
    };

    std::vector<Adapter> adapters;
    std::set<platform::Format> display_formats{platform::Format::X8R8G8B8, platform::Format::R5G6B5};
    std::set<platform::Format> depth_formats{platform::Format::D24S8, platform::Format::D16};
    // CheckMultiSample accepts exactly these counts, so with the defaults a request for 8 samples
    // is refused.
    std::set<uint32_t> multisamples{0, 2, 4};

    uint32_t AdapterCount() const override { return uint32_t(adapters.size()); }
    std::string AdapterDescription(uint32_t a) const override { return adapters[a].description; }
    platform::DisplayMode DesktopMode(uint32_t a) const override { return adapters[a].desktop; }
    std::vector<platform::DisplayMode> Modes(uint32_t a) const override { return adapters[a].modes; }
    bool GetCaps(uint32_t a, platform::DeviceType type, platform::AdapterCaps* caps) const override {
        const Adapter& ad = adapters[a];
        // Caps are copied out only for a device type the adapter has; with has_ref false, a Ref
        // query returns false and leaves *caps as it was.
        if (type == platform::DeviceType::Hal && ad.has_hal) return *caps = ad.hal_caps, true;
        if (type == platform::DeviceType::Ref && ad.has_ref) return *caps = ad.ref_caps, true;
        return false;
    }
    bool CheckDeviceType(uint32_t, platform::DeviceType, platform::Format f) const override {
        return display_formats.count(f) > 0;
    }
    bool CheckDepthFormat(uint32_t, platform::DeviceType, platform::Format, platform::Format depth) const override {
        return depth_formats.count(depth) > 0;
    }
    bool CheckMultiSample(uint32_t, platform::DeviceType, platform::Format, bool, uint32_t samples) const override {
        return multisamples.count(samples) > 0;
    }
    std::string Describe() const override { return "fake display of " + std::to_string(adapters.size()) + " adapters"; }
};
