// The game window on the X display the tests run under: title, sizes, its GL device and the
// start-up notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window.h"
#include "support/scoped_state.h"
#include "support/x_server.h"

namespace {

TEST(GameWindowLayer, OpensWithTitleSizeAndADeviceOnItsContext) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    platform::WindowConfig config;
    config.title = "Window layer test";
    config.client_width = 320;
    config.client_height = 240;
    config.depth_buffer = true;
    std::string error;
    auto window = platform::Window::Open(config, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(window->Title(), "Window layer test");
    uint32_t width = 0, height = 0;
    window->GetClientSize(&width, &height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_EQ(window->ClientRect(), (platform::WindowRect{0, 0, 320, 240}));
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_TRUE(window->PaintCentredText("Loading... Please wait"));

    auto device = window->CreateDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetBackBufferDesc().width, 320u);
    EXPECT_EQ(device->GetBackBufferDesc().height, 240u);

    // A new client size reaches the device through its reset.
    window->SetClientSize(400, 300);
    platform::BackBufferDesc desc = device->GetBackBufferDesc();
    desc.width = 400;
    desc.height = 300;
    ASSERT_EQ(device->Reset(desc), platform::Result::Ok);
    EXPECT_EQ(device->GetBackBufferDesc().width, 400u);
    window->SetTitle("Renamed");
    EXPECT_EQ(window->Title(), "Renamed");
    EXPECT_FALSE(window->DisplayModes().empty());
    device.reset();
}

// With no window manager nothing makes a window full screen, whatever SDL takes the switch for:
// the switch is refused and the window stays as it was, at its size.
TEST(GameWindowLayer, AFullScreenTheWindowSystemDoesNotGiveLeavesTheWindowAsItWas) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::string video_display = ProcessVideoDisplay();
    ASSERT_FALSE(video_display.empty()) << "needs Xvfb";
    ScopedEnv display("DISPLAY", video_display.c_str());
    platform::WindowConfig config;
    config.client_width = 800;
    config.client_height = 600;
    std::string error;
    auto window = platform::Window::Open(config, &error);
    ASSERT_NE(window, nullptr) << error;
    platform::ScreenMode mode;
    for (const platform::ScreenMode& m : window->DisplayModes())
        if (m.width != 800 || m.height != 600) mode = m;
    ASSERT_NE(mode.width, 0u) << "the display has no mode of another size";
    const platform::WindowRect bounds = window->Bounds();

    EXPECT_FALSE(window->EnterFullscreen(mode));
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(window->Bounds(), bounds);
    auto device = window->CreateDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetBackBufferDesc().width, 800u);
    EXPECT_EQ(device->GetBackBufferDesc().height, 600u);
}

}  // namespace
