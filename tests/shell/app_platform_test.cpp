// The start-up probe, the browser switch and the message-box switch the shell relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <SDL2/SDL.h>

#include "platform/message_box.h"
#include "platform/probe.h"
#include "platform/spare_gl_window.h"
#include "platform/url.h"
#include "platform/window.h"
#include "support/scoped_state.h"

namespace {

TEST(StartupProbe, ReportsTheRequiredVersionWhereGlRuns) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    EXPECT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
    // Video stays started for the game's window, on the same display connection and driver:
    // closing it could reset an X server the game is the only client of.
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    // Its window stays, hidden, for the game's window; probing again keeps that one.
    const platform::SpareGlWindow* spare = platform::PeekSpareGlWindow();
    ASSERT_NE(spare, nullptr);
    const Uint32 probed = SDL_GetWindowID(spare->window);
    EXPECT_EQ(SDL_GetWindowFlags(spare->window) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
    ASSERT_NE(platform::PeekSpareGlWindow(), nullptr);
    EXPECT_EQ(SDL_GetWindowID(platform::PeekSpareGlWindow()->window), probed);
}

class ProbedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
        ASSERT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
        ASSERT_NE(platform::PeekSpareGlWindow(), nullptr);
        probed = SDL_GetWindowID(platform::PeekSpareGlWindow()->window);
    }
    std::unique_ptr<platform::Window> Open(bool depth_buffer, uint32_t width = 320, uint32_t height = 240) {
        platform::WindowConfig config;
        config.title = "Probed";
        config.client_width = width;
        config.client_height = height;
        config.depth_buffer = depth_buffer;
        std::string error;
        auto window = platform::Window::Open(config, &error);
        EXPECT_TRUE(window) << error;
        return window;
    }
    Uint32 probed = 0;
};

// The game's window is the probe's, shown as asked, with the depth buffer it asked for.
TEST_F(ProbedWindow, TheGameWindowIsTheProbesShown) {
    auto window = Open(true);
    ASSERT_TRUE(window);
    EXPECT_EQ(SDL_GetWindowID(window->NativeHandle()), probed);
    EXPECT_EQ(platform::PeekSpareGlWindow(), nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->Title(), "Probed");
    uint32_t width = 0, height = 0;
    window->GetClientSize(&width, &height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window->NativeHandle());
    int depth = 0;
    EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth), 0);
    EXPECT_GE(depth, 24);
    EXPECT_TRUE(window->CreateDevice());
}

// A window without a depth buffer cannot be the probe's: it is made afresh and the probe's goes.
TEST_F(ProbedWindow, AWindowOfAnotherKindIsMadeAfresh) {
    auto window = Open(false);
    ASSERT_TRUE(window);
    EXPECT_NE(SDL_GetWindowID(window->NativeHandle()), probed);
    EXPECT_EQ(SDL_GetWindowFromID(probed), nullptr);
    EXPECT_EQ(platform::PeekSpareGlWindow(), nullptr);
    EXPECT_TRUE(window->IsShown());
}

// Centred on its display at the size asked for, whether the probe's window had that size
// already (the game's own, which is not moved) or not.
TEST_F(ProbedWindow, TheGameWindowIsCentredAtTheSizeAskedFor) {
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{320, 240}}) {
        ASSERT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
        auto window = Open(true, uint32_t(width), uint32_t(height));
        ASSERT_TRUE(window);
        SDL_Rect display{};
        ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->NativeHandle()), &display), 0);
        const int32_t left = display.x + (display.w - width) / 2, top = display.y + (display.h - height) / 2;
        EXPECT_EQ(window->Bounds(), (platform::WindowRect{left, top, left + width, top + height}))
            << width << " x " << height;
    }
}

TEST(Browser, SwitchedOffOpeningCountsAsDone) {
    ScopedEnv browser("PELLOVAR_NO_BROWSER", "1");
    EXPECT_TRUE(platform::BrowserDisabled());
    EXPECT_GT(platform::OpenUrl("http://example.org/"), 32);
}

TEST(MessageBoxes, LogModeAnswersWithTheFirstButton) {
    ScopedEnv boxes("PELLOVAR_MESSAGEBOX", "log");
    static const char* seen = nullptr;
    platform::SetMessageBoxLogSink([](const char*, const char* text) { seen = text; });
    EXPECT_FALSE(platform::MessageBoxesShown());
    EXPECT_EQ(platform::ShowMessageBox("Caption", "Question?", platform::MessageBoxButtons::OkCancel,
                                       platform::MessageBoxIcon::Warning),
              platform::MessageBoxAnswer::Ok);
    EXPECT_STREQ(seen, "Question?");
    platform::SetMessageBoxLogSink(nullptr);
}

}  // namespace
