// A script ends the game: PostQuitMessage in a scripted item of the running game closes the
// window after the script's following statements ran, and the message loop ends with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/my_d3d_application.h"
#include "platform/events.h"
#include "platform/recording_device.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/app_timer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/utf16_file.h"
#include "world/ent_item.h"

using Lines = std::vector<std::string>;

namespace {

// Ends the message loop with its own code when the game has not closed by then, so a script
// that fails to quit shows as a wrong exit code rather than a loop that never ends.
class QuitWatchdog : public CThing {
public:
    void Think() override {
        if (++thinks_ == 1000) platform::EventPump::PostQuit(kWatchdogExit);
    }
    static constexpr int kWatchdogExit = 7;

private:
    int thinks_ = 0;
};

}  // namespace

TEST(ScriptQuit, PostQuitMessageEndsTheGameWithZeroAfterTheScriptGoesOn) {
    LogCapture log;
    TempDir files;
    platform::EventPump::Clear();
    AppTimerForget();
    AllocateFrameTimes();  // as the game's entry does before it creates the application
    auto app = std::make_unique<CMyD3DApplication>();
    ASSERT_EQ(app->CreateHeadless([] { return std::make_unique<platform::RecordingDevice>(800, 600); }), 0);
    files.Write("quit.c", Utf16File("void OnCreate()\n{\n}\nvoid Main()\n{\nLogMsg(\"before\");\nPostQuitMessage();\n"
                                    "LogMsg(\"after\");\nint host = GetHost();\nLogMsg(\"host $host$\");\n}\n"));
    auto* item = new CEntItem();
    g_thing_list.AddThing(item);
    ASSERT_NE(item->LoadScript(files.File("quit.c").c_str()), -1);
    g_thing_list.AddThing(new QuitWatchdog());

    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(app->Closed());
    // The statements after the call ran before the close was handled.
    const auto before = std::find(log.messages.begin(), log.messages.end(), "before");
    ASSERT_LE(std::distance(before, log.messages.end()), std::ptrdiff_t(log.messages.size()));
    ASSERT_GE(std::distance(before, log.messages.end()), 3);
    EXPECT_EQ(Lines(before, before + 3), (Lines{"before", "after", "host 1"}));
    app.reset();
    g_app.p_application = nullptr;
    g_app.p_device = nullptr;
    platform::EventPump::Clear();
    AppTimerForget();
}
