/*
 * Checks that the SDL display system, once StartVideo has run, reports at least one adapter: a
 * desktop mode at least 640 pixels wide in a known format, a non-empty mode list, Hal caps and
 * multisampling in the desktop format. It also checks that FormatFromSdl maps five SDL pixel
 * formats to their Format values.
 */
#include "platform/display_system.h"

#include <cstdlib>
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

TEST(SdlDisplaySystem, ReportsTheVirtualDisplay) {
    const char* x_display = std::getenv("DISPLAY");
    // GTEST_SKIP returns from the test, so without a display nothing below runs.
    if (!x_display || !*x_display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    std::string error;
    ASSERT_TRUE(platform::StartVideo(&error)) << error;
    {
        auto display = platform::CreateSdlDisplaySystem();
        ASSERT_GE(display->AdapterCount(), 1u);
        platform::DisplayMode desktop = display->DesktopMode(0);
        EXPECT_GE(desktop.width, 640u);
        EXPECT_NE(desktop.format, platform::Format::Unknown);
        EXPECT_FALSE(display->Modes(0).empty());
        platform::AdapterCaps caps;
        EXPECT_TRUE(display->GetCaps(0, platform::DeviceType::Hal, &caps));
        // Adapter 0 gives caps for Hal but not for Ref.
        EXPECT_FALSE(display->GetCaps(0, platform::DeviceType::Ref, &caps));
        EXPECT_GE(caps.device.max_texture_width, 256u);
        EXPECT_TRUE(display->CheckMultiSample(0, platform::DeviceType::Hal, desktop.format, true, 0));
    }
}

TEST(FormatFromSdl, KnownFormats) {
    EXPECT_EQ(platform::FormatFromSdl(SDL_PIXELFORMAT_RGB888), platform::Format::X8R8G8B8);
    EXPECT_EQ(platform::FormatFromSdl(SDL_PIXELFORMAT_ARGB8888), platform::Format::A8R8G8B8);
    EXPECT_EQ(platform::FormatFromSdl(SDL_PIXELFORMAT_RGB565), platform::Format::R5G6B5);
    EXPECT_EQ(platform::FormatFromSdl(SDL_PIXELFORMAT_RGB555), platform::Format::X1R5G5B5);
    EXPECT_EQ(platform::FormatFromSdl(SDL_PIXELFORMAT_ARGB1555), platform::Format::A1R5G5B5);
}

}  // namespace
