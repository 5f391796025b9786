// The start-up probe, the browser switch and the message-box switch the shell relies on.
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL2/SDL.h>

#include "platform/message_box.h"
#include "platform/probe.h"
#include "platform/url.h"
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
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);  // the probe's context is gone
    // It can run again.
    EXPECT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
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
