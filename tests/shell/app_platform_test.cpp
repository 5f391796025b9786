// The start-up probe, the browser switch and the message-box switch the shell relies on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/message_box.h"
#include "platform/probe.h"
#include "platform/url.h"

namespace {

TEST(StartupProbe, ReportsTheRequiredVersionWhereGlRuns) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    EXPECT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
    // It leaves SDL video as it found it, so it can run again.
    EXPECT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
}

TEST(Browser, SwitchedOffOpeningCountsAsDone) {
    setenv("PELLOVAR_NO_BROWSER", "1", 1);
    EXPECT_TRUE(platform::BrowserDisabled());
    EXPECT_GT(platform::OpenUrl("http://example.org/"), 32);
}

TEST(MessageBoxes, LogModeAnswersWithTheFirstButton) {
    setenv("PELLOVAR_MESSAGEBOX", "log", 1);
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
