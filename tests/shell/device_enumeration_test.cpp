/*
 * Builds a fake display with one adapter, runs EnumerateDevices with a request, and checks the
 * table it returns: which modes are kept and in what order, the current mode, the depth format,
 * and the error and warning codes. PickDepthFormat is also driven directly, with each case's depth
 * formats installed on the display. The DeviceDialog fixture hands its table's adapters to
 * CDeviceDialogModel, and the tests read that same table afterwards to see what Ok wrote back, so
 * the model works on the caller's table and not on a copy.
 */
#include "shell/device_enumeration.h"

#include <gtest/gtest.h>

#include "shell/device_dialog_model.h"
#include "support/fake_display.h"

namespace {

using platform::Format;

// Seven entries that collapse to four in ModesFilteredDedupedAndSorted: the 75 Hz repeat of 640 x
// 480 R5G6B5 merges into the 60 Hz one, and 320 x 240 and 1024 x 384 are dropped.
FakeDisplay TwoSizesTwoFormats() {
    FakeDisplay display;
    FakeDisplay::Adapter adapter;
    adapter.modes = {{800, 600, 60, Format::X8R8G8B8}, {640, 480, 60, Format::R5G6B5},
                     {640, 480, 75, Format::R5G6B5},  {800, 600, 60, Format::R5G6B5},
                     {640, 480, 60, Format::X8R8G8B8}, {320, 240, 60, Format::X8R8G8B8},
                     {1024, 384, 60, Format::X8R8G8B8}};
    display.adapters.push_back(adapter);
    return display;
}

// Asks for 800 x 600 in X8R8G8B8 with a depth buffer of at least 16 bits; with the fake display's
// default depth formats, every kept mode gets D16.
EnumerationRequest Preferred800() {
    EnumerationRequest request;
    request.b_use_preferred_mode = true;
    request.i_preferred_width = 800;
    request.i_preferred_height = 600;
    request.i_preferred_format = Format::X8R8G8B8;
    request.b_use_depth_buffer = true;
    request.i_min_depth_bits = 16;
    return request;
}

// Follows the result's chosen adapter, then that adapter's current device, then that device's
// current mode, with no bounds checks; call it only on a result whose code is 0.
const DisplayModeEntry& CurrentMode(const EnumerationResult& r) {
    const auto& device = r.adapters[r.i_adapter].devices[r.adapters[r.i_adapter].i_current_device];
    return device.modes[device.i_current_mode];
}

TEST(EnumerateDevices, ModesFilteredDedupedAndSorted) {
    FakeDisplay display = TwoSizesTwoFormats();
    EnumerationResult r = EnumerateDevices(display, Preferred800());
    // A result code of 0 means success; the failures are the kShellErr codes checked in
    // FailuresAndReferenceWarnings.
    ASSERT_EQ(r.result, 0u);
    const auto& modes = r.adapters[0].devices[0].modes;
    // Format number descending (R5G6B5 is 23, X8R8G8B8 22), then width, then height; the
    // small mode and the second refresh rate are gone.
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[0].format, Format::R5G6B5);
    EXPECT_EQ(modes[0].i_width, 640u);
    EXPECT_EQ(modes[1].format, Format::R5G6B5);
    EXPECT_EQ(modes[1].i_width, 800u);
    EXPECT_EQ(modes[2].format, Format::X8R8G8B8);
    EXPECT_EQ(modes[2].i_width, 640u);
    EXPECT_EQ(modes[3].i_width, 800u);
    for (const auto& m : modes) {
        EXPECT_EQ(m.i_behavior, kBehaviorHardware);
        EXPECT_EQ(m.depth_format, Format::D16);
    }
    // The HAL here can render windowed, so the result starts windowed and carries no warning.
    EXPECT_TRUE(r.b_windowed);
    EXPECT_EQ(r.warning, 0u);
}

TEST(EnumerateDevices, PreferredModeOrFallback) {
    FakeDisplay display = TwoSizesTwoFormats();
    EnumerationResult preferred = EnumerateDevices(display, Preferred800());
    EXPECT_EQ(CurrentMode(preferred).i_width, 800u);
    EXPECT_EQ(CurrentMode(preferred).format, Format::X8R8G8B8);

    // Without a preferred mode, the current mode is mode 0 of the sorted list, which is 640 x 480
    // R5G6B5 because R5G6B5 sorts first.
    EnumerationRequest plain;
    EnumerationResult fallback = EnumerateDevices(display, plain);
    EXPECT_EQ(CurrentMode(fallback).i_width, 640u);
    EXPECT_EQ(CurrentMode(fallback).format, Format::R5G6B5);

    // A preferred size that is not offered leaves mode 0.
    EnumerationRequest absent = Preferred800();
    // 1600 x 1200 is in no format's list, so the choice stays on index 0 rather than failing.
    absent.i_preferred_width = 1600;
    absent.i_preferred_height = 1200;
    EnumerationResult r = EnumerateDevices(display, absent);
    EXPECT_EQ(r.adapters[0].devices[0].i_current_mode, 0u);
}

TEST(EnumerateDevices, ManyModesAllKept) {
    FakeDisplay display;
    FakeDisplay::Adapter adapter;
    // Widths 640 to 939 make each of the 300 entries distinct and at least 640 x 480, so none is
    // merged or dropped; a limit below 300 on the mode list would fail this.
    for (uint32_t i = 0; i < 300; ++i) adapter.modes.push_back({640 + i, 480 + (i % 7), 60, Format::X8R8G8B8});
    display.adapters.push_back(adapter);
    EnumerationResult r = EnumerateDevices(display, Preferred800());
    ASSERT_EQ(r.result, 0u);
    EXPECT_EQ(r.adapters[0].devices[0].modes.size(), 300u);
}

// For each case: the minimum depth and stencil bits, the depth formats the display offers, whether
// a pick should succeed, and which format it should be.
TEST(EnumerateDevices, DepthFormatTable) {
    FakeDisplay display = TwoSizesTwoFormats();
    const struct {
        uint32_t depth, stencil;
        std::set<Format> offered;
        bool found;
        Format expected;
    } cases[] = {
        {16, 0, {Format::D16, Format::D24S8}, true, Format::D16},
        {24, 0, {Format::D16, Format::D24X8, Format::D24S8}, true, Format::D24X8},
        {24, 8, {Format::D16, Format::D24X8, Format::D24S8}, true, Format::D24S8},
        {15, 1, {Format(73), Format::D24S8}, true, Format(73)},
        {16, 1, {Format(73), Format::D24S8}, true, Format::D24S8},
        {32, 0, {Format::D24S8}, false, Format::Unknown},
        {24, 4, {Format(79)}, true, Format(79)},
    };
    for (const auto& c : cases) {
        // Each case replaces the offered set, so nothing carries over between cases; the pick is
        // for adapter 0, the HAL device and an X8R8G8B8 back buffer.
        display.depth_formats = c.offered;
        EnumerationRequest request;
        request.i_min_depth_bits = c.depth;
        request.i_min_stencil_bits = c.stencil;
        Format got = Format::Unknown;
        EXPECT_EQ(PickDepthFormat(display, 0, platform::DeviceType::Hal, Format::X8R8G8B8, request, &got), c.found)
            << c.depth << "/" << c.stencil;
        // When the pick fails, the out value is left unchecked.
        if (c.found) {
            EXPECT_EQ(got, c.expected) << c.depth << "/" << c.stencil;
        }
    }
}

TEST(EnumerateDevices, FailuresAndReferenceWarnings) {
    // No usable device at all.
    FakeDisplay none = TwoSizesTwoFormats();
    // With no display formats there is no device at all, which gives a different code from the
    // windowed case below.
    none.display_formats.clear();
    EXPECT_EQ(EnumerateDevices(none, Preferred800()).result, kShellErrNoCompatibleDevices);

    // Devices exist but none renders windowed.
    FakeDisplay no_window = TwoSizesTwoFormats();
    // The device list can be built, but with no device able to render windowed the result fails
    // with kShellErrNoWindowableDevices.
    no_window.adapters[0].hal_caps.can_render_windowed = false;
    EXPECT_EQ(EnumerateDevices(no_window, Preferred800()).result, kShellErrNoWindowableDevices);

    // A HAL whose caps the application refuses leaves the reference device, with its warning.
    FakeDisplay ref = TwoSizesTwoFormats();
    // A reference device is offered, and the HAL reports no source blend caps, which the check at
    // 247 rejects.
    ref.adapters[0].has_ref = true;
    ref.adapters[0].hal_caps.src_blend_caps = 0;
    EnumerationRequest request = Preferred800();
    // The application's caps check demands blend-one on both source and destination; failing it
    // drops the HAL, the reference device is kept alone, and the result succeeds with a warning
    // rather than an error.
    request.check_device_caps = [](const platform::AdapterCaps& caps, uint32_t, Format) {
        return (caps.src_blend_caps & platform::kBlendCapsOne) && (caps.dest_blend_caps & platform::kBlendCapsOne);
    };
    EnumerationResult r = EnumerateDevices(ref, request);
    ASSERT_EQ(r.result, 0u);
    EXPECT_EQ(r.warning, kShellErrHalNotCompatible);
    EXPECT_EQ(r.adapters[0].devices.size(), 1u);
    EXPECT_EQ(r.adapters[0].devices[0].device_type, platform::DeviceType::Ref);
}

// Every test gets a fresh display and table, so the write-backs of one test never reach another.
class DeviceDialog : public ::testing::Test {
protected:
    FakeDisplay display = TwoSizesTwoFormats();
    EnumerationResult table = EnumerateDevices(display, Preferred800());
};

TEST_F(DeviceDialog, ListsShowModesAndMultisamples) {
    // Mode texts are width x height x bits, 16 for R5G6B5 and 32 for X8R8G8B8, in the table's
    // order; the mode list is disabled while the choice is windowed.
    CDeviceDialogModel model(table.adapters, 0, display);
    EXPECT_EQ(model.AdapterList(), std::vector<std::string>{"Fake Adapter"});
    EXPECT_EQ(model.DeviceList(), std::vector<std::string>{"HAL"});
    EXPECT_EQ(model.ModeList(), (std::vector<std::string>{"640 x 480 x 16", "800 x 600 x 16", "640 x 480 x 32",
                                                          "800 x 600 x 32"}));
    EXPECT_EQ(model.MultisampleList(), (std::vector<std::string>{"none", "2 samples", "4 samples"}));
    EXPECT_TRUE(model.Windowed());
    EXPECT_FALSE(model.ModeListEnabled());
    EXPECT_TRUE(model.MultisampleEnabled());
}

TEST_F(DeviceDialog, OkWithoutChangeIsCancel) {
    CDeviceDialogModel model(table.adapters, 0, display);
    // The 7 shows that Ok, when nothing changed, returns false and leaves the adapter output
    // untouched.
    uint32_t adapter = 7;
    EXPECT_FALSE(model.Ok(true, &adapter));
    EXPECT_EQ(adapter, 7u);
}

TEST_F(DeviceDialog, OkWritesTheWorkingCopyBack) {
    CDeviceDialogModel model(table.adapters, 0, display);
    // Fullscreen, mode 1 (800 x 600 x 16) and list entry 2 (4 samples); Ok writes the mode, the
    // windowed flag and the fullscreen multisample, and leaves the windowed one at 0.
    model.SetWindowed(false);
    model.ChooseMode(1, false);
    model.ChooseMultisample(2, false);
    uint32_t adapter = 7;
    ASSERT_TRUE(model.Ok(false, &adapter));
    EXPECT_EQ(adapter, 0u);
    const auto& device = table.adapters[0].devices[0];
    EXPECT_EQ(device.i_current_mode, 1u);
    EXPECT_FALSE(device.b_windowed_choice);
    EXPECT_EQ(device.multisample_fullscreen, 4u);
    EXPECT_EQ(device.multisample_windowed, 0u);
}

TEST_F(DeviceDialog, UnsupportedMultisampleFallsBackToNone) {
    // 8 samples is not among the display's offers, so the model selects entry 0, "none".
    table.adapters[0].devices[0].multisample_windowed = 8;
    CDeviceDialogModel model(table.adapters, 0, display);
    EXPECT_EQ(model.SelectedMultisample(), 0);
    uint32_t adapter = 0;
    // The read-back changed the working type from 8 to none: that is a change OK writes.
    ASSERT_TRUE(model.Ok(true, &adapter));
    EXPECT_EQ(table.adapters[0].devices[0].multisample_windowed, 0u);
}

}  // namespace
