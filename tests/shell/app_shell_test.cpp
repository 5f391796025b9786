// The application shell driven without a window: a recording device, the test clock and a
// shell whose hooks write a journal.
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/recording_device.h"
#include "shell/app_timer.h"
#include "shell/d3d_application.h"
#include "shell/error_box.h"
#include "shell/file_helpers.h"
#include "support/fake_display.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"

namespace {

using Journal = std::vector<std::string>;

// Every one of the eight shell hooks is overridden to append its own name to journal and report
// success, so a test can compare the journal with the exact order in which the shell called its
// hooks.
class JournalApp : public CD3DApplication {
public:
    int32_t CreateGlobalObjects() override { return Note("CreateGlobalObjects"); }
    int32_t OnDeviceCreated() override { return Note("OnDeviceCreated"); }
    int32_t OnDeviceRestored() override { return Note("OnDeviceRestored"); }
    int32_t StepFrame() override { return Note("StepFrame"); }
    int32_t Render() override { return Note("Render"); }
    int32_t OnDeviceLost() override { return Note("OnDeviceLost"); }
    int32_t OnDeviceDestroyed() override { return Note("OnDeviceDestroyed"); }
    int32_t DestroyGlobalObjects() override { return Note("DestroyGlobalObjects"); }

    // Returning 0 makes each hook succeed, so the shell stays on its normal path; every call is
    // kept, duplicates included.
    int32_t Note(const char* what) {
        journal.emplace_back(what);
        return 0;
    }
    // Counts exact matches only, for tests that run a whole loop and care how often a hook ran
    // rather than where it fell among the others.
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& entry : journal) n += entry == what;
        return n;
    }
    Journal journal;
};

class ShellTest : public ::testing::Test {
protected:
    // AppTimer is a free function whose state outlives a test, so it is forgotten and reset here,
    // and the pump emptied, before the shell is created.
    void SetUp() override {
        platform::EventPump::Clear();
        AppTimerForget();
        AppTimer(kTimerReset);
        // The factory hands ownership of the 400x300 recording device to the shell and keeps only
        // a raw pointer, which stays valid while the shell holds that device.
        ASSERT_EQ(app.CreateHeadless([this] {
            auto device = std::make_unique<platform::RecordingDevice>(400, 300);
            recording = device.get();
            return device;
        }), 0);
        // Creation already ran hooks and used the device; clearing both makes every count in a
        // test start from zero.
        app.journal.clear();
        recording->ClearRecord();
    }
    void TearDown() override { platform::EventPump::Clear(); }

    // Counts log messages, unlike JournalApp::Count, which counts hook calls.
    int Count(const char* text) const {
        int n = 0;
        for (const auto& m : log.messages) n += m == text;
        return n;
    }
    // An unset DISPLAY and an empty one both count as no display.
    static bool HasDisplay() {
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }
    // Puts a hidden window of the shell's creation size, on the test's X display, under the
    // shell for the rest of the test.
    ::testing::AssertionResult GiveWindow(const char* title) {
        // The size matches the shell's 400x300 creation size, so handing over the window does not
        // itself change the client size.
        platform::WindowConfig config;
        config.title = title;
        config.client_width = 400;
        config.client_height = 300;
        config.hidden = true;
        std::string error;
        window = platform::Window::Open(config, &error);
        if (!window) return ::testing::AssertionFailure() << error;
        // The window is put into app.h_wnd for as long as in_window holds it; in_window is
        // declared after window, so h_wnd is put back before the window is freed.
        in_window.emplace(app.h_wnd, window.get());
        return ::testing::AssertionSuccess();
    }

    LogCapture log;
    platform::TestClock clock;
    // Declared after clock, so the test clock exists before it is installed and is uninstalled
    // before it goes; app comes later and so is destroyed while this clock is still in place.
    platform::ScopedClock use_clock{&clock};
    JournalApp app;
    platform::RecordingDevice* recording = nullptr;
    std::unique_ptr<platform::Window> window;
    std::optional<ScopedValue<platform::Window*>> in_window;
};

// A fresh app is used because SetUp clears the fixture's journal, which would hide the three hooks
// creation runs.
TEST_F(ShellTest, CreationRunsHooksInOrderAndReadsTheBackBuffer) {
    JournalApp fresh;
    platform::RecordingDevice* device = nullptr;
    ASSERT_EQ(fresh.CreateHeadless([&] {
        auto d = std::make_unique<platform::RecordingDevice>(640, 480);
        device = d.get();
        return d;
    }), 0);
    EXPECT_EQ(fresh.journal, (Journal{"CreateGlobalObjects", "OnDeviceCreated", "OnDeviceRestored"}));
    EXPECT_EQ(fresh.b_ready, 1);
    EXPECT_EQ(fresh.back_buffer_desc.width, 640u);
    EXPECT_EQ(fresh.p_d3d_device, device);
    EXPECT_STREQ(fresh.st_device_stats, "HAL (pure hw vp): Headless device");
}

// 0.02 s on the test clock gives one step, one render and one present, with that 0.02 as
// f_elapsed_time.
TEST_F(ShellTest, NormalFrameStepsRendersAndPresents) {
    clock.AdvanceSeconds(0.02);
    EXPECT_EQ(app.RenderNextFrame(), 0);
    EXPECT_EQ(app.journal, (Journal{"StepFrame", "Render"}));
    EXPECT_FLOAT_EQ(app.f_elapsed_time, 0.02f);
    EXPECT_EQ(recording->PresentCount(), 1u);
}

// The second call sees no time pass, so nothing is stepped and the present count stays at the 1
// from the first frame.
TEST_F(ShellTest, ZeroElapsedFrameDoesNothing) {
    clock.AdvanceSeconds(0.02);
    app.RenderNextFrame();
    app.journal.clear();
    EXPECT_EQ(app.RenderNextFrame(), 0);  // the clock did not move
    EXPECT_TRUE(app.journal.empty());
    EXPECT_EQ(recording->PresentCount(), 1u);
}

// While the device reports Lost, three advancing frames run no hook, no clear and no present, and
// nothing is logged about a reset.
TEST_F(ShellTest, LostDeviceSkipsFramesSilently) {
    recording->SetDeviceState(platform::DeviceState::Lost);
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceSeconds(0.02);
        EXPECT_EQ(app.RenderNextFrame(), 0);
    }
    EXPECT_TRUE(app.journal.empty());
    EXPECT_EQ(recording->PresentCount(), 0u);
    EXPECT_EQ(recording->CountCalls("Clear"), 0u);
    EXPECT_EQ(Count("Device not reset, setting it up."), 0);
}

// The reset frame runs OnDeviceLost then OnDeviceRestored, logs once, resets once and presents
// nothing; the frame after it is ordinary.
TEST_F(ShellTest, DeviceNeedingResetIsResetOnceAndThatFrameEndsThere) {
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    clock.AdvanceSeconds(0.02);
    EXPECT_EQ(app.RenderNextFrame(), 0);
    EXPECT_EQ(app.journal, (Journal{"OnDeviceLost", "OnDeviceRestored"}));
    EXPECT_EQ(Count("Device not reset, setting it up."), 1);
    EXPECT_EQ(recording->ResetCount(), 1u);
    EXPECT_EQ(recording->PresentCount(), 0u);
    // The next frame is an ordinary one.
    app.journal.clear();
    clock.AdvanceSeconds(0.02);
    app.RenderNextFrame();
    EXPECT_EQ(app.journal, (Journal{"StepFrame", "Render"}));
    EXPECT_EQ(Count("Device not reset, setting it up."), 1);
}

// Pauses nest: after two pauses one unpause leaves b_ready at 0 and only the second restores it,
// and the 5 s spent paused is not counted, so the last frame's elapsed time is 0.03, not 5.03.
TEST_F(ShellTest, NestedPausesKeepFramesOffAndPausedTimeIsNotElapsed) {
    clock.AdvanceSeconds(0.02);
    app.RenderNextFrame();
    app.Pause(true);
    app.Pause(true);
    app.Pause(false);
    EXPECT_EQ(app.b_ready, 0);
    clock.AdvanceSeconds(5.0);
    app.Pause(false);
    EXPECT_EQ(app.b_ready, 1);
    // An unpause too many is ignored: the counter does not wrap.
    app.Pause(false);
    EXPECT_EQ(app.PauseCount(), 0u);
    app.Pause(true);
    EXPECT_EQ(app.b_ready, 0);
    app.Pause(false);
    clock.AdvanceSeconds(0.03);
    app.RenderNextFrame();
    EXPECT_NEAR(app.f_elapsed_time, 0.03f, 1e-6);
}

// Each toggle sent as a command message flips b_windowed and costs exactly one reset (two in all,
// logged twice), ending ready and unpaused.
TEST_F(ShellTest, EachFullScreenToggleResetsTheDeviceOnce) {
    using platform::WindowMessage;
    app.HandleWindowMessage(WindowMessage{platform::kWmCommand, kCmdToggleFullscreen, 0});
    EXPECT_EQ(app.b_windowed, 0);
    EXPECT_EQ(app.journal, (Journal{"OnDeviceLost", "OnDeviceRestored"}));
    EXPECT_EQ(app.b_ready, 1);
    EXPECT_EQ(app.PauseCount(), 0u);
    app.journal.clear();
    app.HandleWindowMessage(WindowMessage{platform::kWmCommand, kCmdToggleFullscreen, 0});
    EXPECT_EQ(app.b_windowed, 1);
    EXPECT_EQ(app.journal, (Journal{"OnDeviceLost", "OnDeviceRestored"}));
    EXPECT_EQ(Count("Toggling fullscreen."), 2);
    EXPECT_EQ(recording->ResetCount(), 2u);
    EXPECT_FALSE(app.QuitRequested());
}

// The full-screen back buffer takes the size of the mode edited here, 800x600; switching back
// takes the 400x300 window client size instead.
TEST_F(ShellTest, FullScreenUsesTheModeSizeAndWindowedTheClientSize) {
    app.adapters[0].devices[0].modes[0].i_width = 800;
    app.adapters[0].devices[0].modes[0].i_height = 600;
    ASSERT_EQ(app.SwitchFullscreen(), 0);
    EXPECT_EQ(app.back_buffer_desc.width, 800u);
    EXPECT_EQ(app.back_buffer_desc.height, 600u);
    ASSERT_EQ(app.SwitchFullscreen(), 0);
    EXPECT_EQ(app.back_buffer_desc.width, 400u);
    EXPECT_EQ(app.back_buffer_desc.height, 300u);
}

// A mode the display does not offer (as when the monitor changed since enumeration) is refused
// by the real window on the test's X display: the game goes on in its window.
TEST_F(ShellTest, RefusedFullScreenKeepsTheGameRunningInItsWindow) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    ASSERT_TRUE(GiveWindow("Refused full screen"));
    // A size no display offers, so the real window refuses the switch.
    app.adapters[0].devices[0].modes[0].i_width = 100000;
    app.adapters[0].devices[0].modes[0].i_height = 100000;

    app.HandleWindowMessage({platform::kWmCommand, kCmdToggleFullscreen, 0});
    EXPECT_FALSE(app.QuitRequested());
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    EXPECT_EQ(app.b_windowed, 1);
    EXPECT_TRUE(app.present_params.windowed);
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(app.b_ready, 1);
    EXPECT_EQ(app.PauseCount(), 0u);
    EXPECT_EQ(recording->ResetCount(), 0u);  // the device is as it was
    EXPECT_TRUE(log.HasMessage("Full screen 100000x100000 refused by the display; staying in the window."));
    app.journal.clear();
    clock.AdvanceSeconds(0.02);
    // The frame after the refusal is an ordinary step and render.
    EXPECT_EQ(app.RunFrames(1), 0);
    EXPECT_EQ(app.journal, (Journal{"StepFrame", "Render"}));
}

// A drag of the window's frame to a size, as the platform reports it: the size between the
// start and the end of a move-and-size.
void DragTo(CD3DApplication& app, platform::Window& window, uint32_t width, uint32_t height) {
    // The client is resized first, then the three messages follow in the order a frame drag
    // reports them, so the window already has the new size when the move ends.
    window.SetClientSize(width, height);
    app.HandleWindowMessage({platform::kWmEnterSizeMove, 0, 0});
    app.HandleWindowMessage({platform::kWmSize, platform::kSizeRestored, platform::MakeLParam(width, height)});
    app.HandleWindowMessage({platform::kWmExitSizeMove, 0, 0});
}

// A drag from 400x300 to 520x390 costs one reset with the new size; repeating the drag to the same
// size costs none.
TEST_F(ShellTest, ADragToANewSizeResetsTheDeviceOnceWithThatSize) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    ASSERT_TRUE(GiveWindow("Dragged window"));

    DragTo(app, *window, 520, 390);
    EXPECT_EQ(app.journal, (Journal{"OnDeviceLost", "OnDeviceRestored"}));
    EXPECT_EQ(recording->ResetCount(), 1u);
    EXPECT_EQ(app.back_buffer_desc.width, 520u);
    EXPECT_EQ(app.back_buffer_desc.height, 390u);
    EXPECT_EQ(app.b_ready, 1);
    EXPECT_EQ(app.PauseCount(), 0u);
    // A drag that ends at the size it started from leaves the device alone.
    app.journal.clear();
    DragTo(app, *window, 520, 390);
    EXPECT_TRUE(app.journal.empty());
    EXPECT_EQ(recording->ResetCount(), 1u);
    clock.AdvanceSeconds(0.02);
    EXPECT_EQ(app.RunFrames(1), 0);
    EXPECT_EQ(app.journal, (Journal{"StepFrame", "Render"}));
}

// The table entry's adapter number names the display adapter; the table index need not.
TEST_F(ShellTest, DeviceNotResetReadsTheDesktopOfTheEntrysAdapter) {
    // Table entry 0 names adapter_index 1, so the reset must read the desktop format of
    // display.adapters[1] (R5G6B5) and not of adapters[0] (X8R8G8B8).
    FakeDisplay display;
    display.adapters.resize(2);
    display.adapters[0].desktop.format = platform::Format::X8R8G8B8;
    display.adapters[1].desktop.format = platform::Format::R5G6B5;
    // Declared after display, so p_d3d is put back before the fake display is destroyed.
    ScopedValue<platform::DisplaySystem*> in_display(app.p_d3d, &display);
    app.adapters[0].adapter_index = 1;
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    clock.AdvanceSeconds(0.02);
    EXPECT_EQ(app.RenderNextFrame(), 0);
    EXPECT_EQ(app.adapters[0].desktop_mode.format, platform::Format::R5G6B5);
    EXPECT_EQ(app.present_params.format, platform::Format::R5G6B5);
}

TEST_F(ShellTest, MessageLoopHandlesAcceleratorAndClosesOnce) {
    using namespace platform;
    // Alt+Enter is a system key-down with kKeyAltDown in the lParam.
    EventPump::Post({kWmSysKeyDown, kVkReturn, kKeyAltDown | 1});
    EventPump::Post({kWmKeyDown, kVkF2, 1});
    EventPump::Post({kWmClose, 0, 0});
    EXPECT_EQ(app.Run(), 0);
    // Alt+Enter went full screen; F2 first brings the game back into the window (a second
    // reset), and its dialog, which has no window here, ends as Cancel.
    EXPECT_EQ(app.Count("OnDeviceRestored"), 2);
    EXPECT_EQ(app.b_windowed, 1);
    EXPECT_EQ(app.Count("DestroyGlobalObjects"), 1);
    EXPECT_TRUE(app.Closed());
    // Once closed, a second Close runs no teardown hook.
    app.Close();
    EXPECT_EQ(app.Count("DestroyGlobalObjects"), 1);
}

TEST_F(ShellTest, ExitErrorBoxRequestsQuitAndTheLoopTearsDownOnce) {
    // The Exit box returns the code it was given and only requests the quit; Run then tears down
    // and returns 1.
    EXPECT_EQ(app.ShowErrorBox(kShellErrResetFailed, ErrorBoxKind::Exit), kShellErrResetFailed);
    EXPECT_TRUE(app.QuitRequested());
    // Nothing is torn down inside the failing call.
    EXPECT_EQ(app.Count("DestroyGlobalObjects"), 0);
    EXPECT_TRUE(log.HasError(std::string("D3D8 Application: ") + ErrorBoxMessage(kShellErrResetFailed, ErrorBoxKind::Exit)));
    // The game ends because it failed, and its status says so.
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.journal, (Journal{"OnDeviceLost", "OnDeviceDestroyed", "DestroyGlobalObjects"}));
}

TEST_F(ShellTest, WarningBoxDoesNotQuit) {
    app.ShowErrorBox(kShellErrNullRefDevice, ErrorBoxKind::Warning);
    EXPECT_FALSE(app.QuitRequested());
}

// Minimising clears b_active, so three frames run no hook; restoring lets one frame step and
// render.
TEST_F(ShellTest, MinimisedWindowStopsFrames) {
    app.HandleWindowMessage({platform::kWmSize, platform::kSizeMinimized, 0});
    EXPECT_EQ(app.b_active, 0);
    clock.AdvanceSeconds(0.02);
    app.RunFrames(3);
    EXPECT_TRUE(app.journal.empty());
    app.HandleWindowMessage({platform::kWmSize, platform::kSizeRestored, 0});
    app.RunFrames(1);
    EXPECT_EQ(app.journal, (Journal{"StepFrame", "Render"}));
}

// 60 frames of 0.02 s make 1.2 s, so the statistics were rebuilt after the first second from 50
// frames.
TEST_F(ShellTest, FrameStatsAreRebuiltAfterASecond) {
    for (int i = 0; i < 60; ++i) {
        clock.AdvanceSeconds(0.02);
        app.RenderNextFrame();
    }
    EXPECT_GT(app.f_fps, 0.0f);
    // 50 frames a second, depth buffer off, no multisampling.
    EXPECT_STREQ(app.st_frame_stats, "50.00 fps (400x300x32)");
}

// Exit kinds append the exit sentence, Warning appends nothing, and an unknown code such as
// 0x12345 falls back to the generic text.
TEST(ErrorBoxText, KindsAppendTheirTexts) {
    struct Case {
        int32_t code;
        ErrorBoxKind kind;
        std::string expected;
    };
    const Case cases[] = {
        {kShellErrResetFailed, ErrorBoxKind::Warning, "Could not reset the Direct3D device."},
        {kShellErrResetFailed, ErrorBoxKind::Exit, "Could not reset the Direct3D device.\n\nThis program will now exit."},
        {kShellErrOutOfMemory, ErrorBoxKind::Exit, "Not enough memory.\n\nThis program will now exit."},
        {kShellErrNoHardwareDevice, ErrorBoxKind::SwitchToReference,
         "No hardware-accelerated Direct3D devices\nwere found.\n\nSwitching to the reference rasterizer,\na software "
         "device that implements the entire\nDirect3D feature set, but runs very slowly."},
        {kShellErrOutOfVideoMemory, ErrorBoxKind::Warning, "Not enough video memory."},
        {0x12345, ErrorBoxKind::Warning, "Generic application error. Enable\ndebug output for detailed information."},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxMessage(c.code, c.kind), c.expected) << std::hex << c.code;
}

// Elapsed time is measured since the last elapsed query, so a second query right after gives 0;
// while stopped, app time stays at 1 although the clock moves 2 s, kTimerAdvance adds 0.1,
// kTimerStart resumes from 1.1 without the stopped time, and unknown command 99 answers -1.
TEST(AppTimerCommands, StopFreezesAndStartSkipsThePausedTime) {
    platform::TestClock clock;
    platform::ScopedClock use(&clock);
    AppTimerForget();
    EXPECT_EQ(AppTimer(kTimerReset), 0.0f);
    clock.AdvanceSeconds(1.0);
    EXPECT_FLOAT_EQ(AppTimer(kTimerGetAppTime), 1.0f);
    EXPECT_FLOAT_EQ(AppTimer(kTimerGetElapsedTime), 1.0f);
    EXPECT_FLOAT_EQ(AppTimer(kTimerGetElapsedTime), 0.0f);
    AppTimer(kTimerStop);
    clock.AdvanceSeconds(2.0);
    EXPECT_FLOAT_EQ(AppTimer(kTimerGetAppTime), 1.0f);  // frozen
    EXPECT_FLOAT_EQ(AppTimer(kTimerGetElapsedTime), 0.0f);
    AppTimer(kTimerAdvance);
    EXPECT_FLOAT_EQ(AppTimer(kTimerGetAppTime), 1.1f);
    AppTimer(kTimerStart);
    EXPECT_NEAR(AppTimer(kTimerGetAppTime), 1.1f, 1e-5);
    clock.AdvanceSeconds(0.5);
    EXPECT_NEAR(AppTimer(kTimerGetAppTime), 1.6f, 1e-5);
    EXPECT_NEAR(AppTimer(kTimerGetElapsedTime), 0.5f, 1e-5);
    EXPECT_EQ(AppTimer(99), -1.0f);
    AppTimerForget();
}

// Position (3, 0, 4) has length 5, so the direction is (0.6, 0, 0.8); diffuse becomes r 1 with a
// 0, and the specular set before the call is cleared to 0.
TEST(InitLightRecord, DirectionIsNormalisedPosition) {
    platform::Light light;
    light.specular = {1, 1, 1, 1};
    InitLight(&light, platform::LightType::Point, 3, 0, 4);
    EXPECT_EQ(light.type, platform::LightType::Point);
    EXPECT_FLOAT_EQ(light.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(light.specular.r, 0.0f);
    EXPECT_FLOAT_EQ(light.position.x, 3.0f);
    EXPECT_FLOAT_EQ(light.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(light.direction.z, 0.8f);
    EXPECT_FLOAT_EQ(light.range, 1000.0f);
}

}  // namespace

namespace {

TEST(ShellExecuteError, ExplainsTheFailureWithTheAddress) {
    ScopedEnv boxes("PELLOVAR_MESSAGEBOX", "log");
    LogCapture log;
    // Routes message boxes in log mode into the captured log, whose errors the test reads.
    InstallMessageBoxLog();
    // Code 42 logs nothing, while 2, 31 and 5 each log one error with its own text.
    ShowShellExecuteError(nullptr, 42, "temp.url", "example.org");
    EXPECT_TRUE(log.errors.empty());
    ShowShellExecuteError(nullptr, 2, "temp.url", "example.org");
    ShowShellExecuteError(nullptr, 31, "temp.url", "example.org");
    ShowShellExecuteError(nullptr, 5, "temp.url", "example.org");
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[0],
              "Error: Could not find the file temp.url in the current dir.\n\nPoint your browser to example.org instead.\n");
    EXPECT_EQ(log.errors[1],
              "Error: Your system doesn't know how to handle .URL files.  (pre  Win98?)\n\nPoint your browser to "
              "example.org instead.\n");
    EXPECT_EQ(log.errors[2],
              "Error: Your system had an unknown error opening the link.\n\nPoint your browser to example.org instead.\n");
}

}  // namespace

namespace {

// A start-up that fails before anything was created releases nothing.
TEST(ShellStartup, FailedStartReleasesOnlyWhatWasCreated) {
    // Not a fixture, so the pump is emptied here before and after.
    platform::EventPump::Clear();
    LogCapture log;
    JournalApp app;
    // The factory returns no device, so creation fails after CreateGlobalObjects and requests the
    // quit; Run then returns 1 and releases only the global objects.
    EXPECT_LT(app.CreateHeadless([] { return std::unique_ptr<platform::Device>(); }), 0);
    EXPECT_TRUE(app.QuitRequested());
    // A start that failed ends the game with a failure.
    EXPECT_EQ(app.Run(), 1);
    // The objects were made, the device never: only the objects go.
    EXPECT_EQ(app.journal, (Journal{"CreateGlobalObjects", "DestroyGlobalObjects"}));
    EXPECT_FALSE(log.errors.empty());  // the exit box was logged

    JournalApp untouched;
    // Close on an app that was never created runs no hook.
    untouched.Close();
    EXPECT_TRUE(untouched.journal.empty());
    platform::EventPump::Clear();
}

}  // namespace
