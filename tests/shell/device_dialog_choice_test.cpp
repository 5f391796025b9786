// Choosing a device through the shell: the dialog over the live adapter table and what its end
// does to the device, driven without a window (a recording device and a fake display).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/events.h"
#include "platform/recording_device.h"
#include "shell/app_timer.h"
#include "shell/d3d_application.h"
#include "shell/device_dialog_model.h"
#include "support/fake_display.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"

namespace {

using platform::Format;

// Only the four device hooks are recorded; InitDevice is made public so a test can call it
// directly.
class ChoiceApp : public CD3DApplication {
public:
    int32_t OnDeviceCreated() override { return Note("OnDeviceCreated"); }
    int32_t OnDeviceRestored() override { return Note("OnDeviceRestored"); }
    int32_t OnDeviceLost() override { return Note("OnDeviceLost"); }
    int32_t OnDeviceDestroyed() override { return Note("OnDeviceDestroyed"); }
    // Closing here runs the teardown hooks while journal is still alive.
    ~ChoiceApp() override { Close(); }
    int32_t Note(const char* what) {
        journal.emplace_back(what);
        return 0;
    }
    using CD3DApplication::InitDevice;
    std::vector<std::string> journal;
};

class DeviceChoice : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EventPump::Clear();
        AppTimerForget();
        AppTimer(kTimerReset);
        FakeDisplay::Adapter adapter;
        display.adapters.push_back(adapter);
        // The factory counts every attempt and, when fail_creation is set, returns no device.
        ASSERT_EQ(app.CreateHeadless([this]() -> std::unique_ptr<platform::Device> {
            ++creations;
            if (fail_creation) return nullptr;
            // The device's back buffer is what the shell asked for, as a real one's is.
            return std::make_unique<platform::RecordingDevice>(app.present_params.width, app.present_params.height);
        }), 0);
        // Set after creation, so the dialog and later resets read the fake display's single
        // adapter.
        app.p_d3d = &display;
        // A second full-screen mode to choose.
        DisplayModeEntry mode = app.adapters[0].devices[0].modes[0];
        mode.i_width = 640;
        mode.i_height = 480;
        app.adapters[0].devices[0].modes.push_back(mode);
        // Creation in SetUp ran hooks and the factory once; clearing both leaves only the test's
        // own effects.
        app.journal.clear();
        creations = 0;
    }
    void TearDown() override {
        // Closes before the members go; the destructor's second Close then has nothing left to do.
        app.Close();
        platform::EventPump::Clear();
    }

    LogCapture log;
    FakeDisplay display;
    ChoiceApp app;
    int creations = 0;
    bool fail_creation = false;
};

// Ok with the windowed state unchanged runs no hook, makes no device and keeps the same device
// pointer.
TEST_F(DeviceChoice, OkWithoutChangeRecreatesNothing) {
    platform::Device* before = app.device();
    bool ran = false;
    app.SetDeviceDialogRunner([&](CDeviceDialogModel& model, uint32_t* adapter) {
        ran = true;
        return model.Ok(model.Windowed(), adapter);
    });
    EXPECT_EQ(app.ChooseDevice(), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(app.journal.empty());
    EXPECT_EQ(creations, 0);
    EXPECT_EQ(app.device(), before);
}

// Choosing full screen at mode 1 recreates the device once, with all four hooks in order; the back
// buffer is 640x480 because the factory builds it from present_params.
TEST_F(DeviceChoice, NewModeAndOkRecreatesTheDeviceOnce) {
    app.SetDeviceDialogRunner([](CDeviceDialogModel& model, uint32_t* adapter) {
        model.SetWindowed(false);
        model.ChooseMode(1, false);
        return model.Ok(false, adapter);
    });
    EXPECT_EQ(app.ChooseDevice(), 0);
    EXPECT_EQ(app.journal,
              (std::vector<std::string>{"OnDeviceLost", "OnDeviceDestroyed", "OnDeviceCreated", "OnDeviceRestored"}));
    EXPECT_EQ(creations, 1);
    ASSERT_NE(app.device(), nullptr);
    EXPECT_EQ(app.b_windowed, 0);
    EXPECT_FALSE(app.present_params.windowed);
    EXPECT_EQ(app.back_buffer_desc.width, 640u);
    EXPECT_EQ(app.back_buffer_desc.height, 480u);
    EXPECT_EQ(app.b_ready, 1);
    EXPECT_FALSE(app.QuitRequested());
}

// The game starts full screen at mode 1; the dialog already sees it windowed, and after Cancel it
// stays windowed with a 400x300 back buffer.
TEST_F(DeviceChoice, CancelLeavesAFullScreenGameWindowed) {
    app.adapters[0].devices[0].i_current_mode = 1;
    ASSERT_EQ(app.SwitchFullscreen(), 0);
    ASSERT_EQ(app.b_windowed, 0);
    ASSERT_EQ(app.back_buffer_desc.width, 640u);
    app.journal.clear();

    bool dialog_saw_windowed = false;
    app.SetDeviceDialogRunner([&](CDeviceDialogModel& model, uint32_t*) {
        dialog_saw_windowed = model.Windowed();
        return false;
    });
    EXPECT_EQ(app.ChooseDevice(), 0);
    EXPECT_TRUE(dialog_saw_windowed);
    EXPECT_EQ(app.b_windowed, 1);
    EXPECT_TRUE(app.present_params.windowed);
    EXPECT_TRUE(app.adapters[0].devices[0].b_windowed_choice);
    EXPECT_EQ(app.back_buffer_desc.width, 400u);
    // The switch back is a reset, not a recreation.
    EXPECT_EQ(app.journal, (std::vector<std::string>{"OnDeviceLost", "OnDeviceRestored"}));
    EXPECT_EQ(creations, 0);
}

// Mode, windowed choice and multisample choices made in the dialog are dropped by Cancel: the
// table entry equals the copy taken before.
TEST_F(DeviceChoice, CancelAfterChoicesWritesNothingBack) {
    const auto before = app.adapters[0].devices[0];
    app.SetDeviceDialogRunner([](CDeviceDialogModel& model, uint32_t*) {
        model.SetWindowed(false);
        model.ChooseMode(1, false);
        model.ChooseMultisample(1, false);
        return false;  // Cancel
    });
    EXPECT_EQ(app.ChooseDevice(), 0);
    const auto& after = app.adapters[0].devices[0];
    EXPECT_EQ(after.i_current_mode, before.i_current_mode);
    EXPECT_EQ(after.b_windowed_choice, before.b_windowed_choice);
    EXPECT_EQ(after.multisample_fullscreen, before.multisample_fullscreen);
    EXPECT_TRUE(app.journal.empty());
    EXPECT_EQ(creations, 0);
}

TEST(DeviceTables, HoldMoreAdaptersAndFormatsThanTheOldFixedLimits) {
    FakeDisplay display;
    // 12 adapters, each with 25 distinct formats plus X8R8G8B8, give 26 modes per device, all of
    // them listed by the dialog model.
    for (int a = 0; a < 12; ++a) {
        FakeDisplay::Adapter adapter;
        adapter.description = "Adapter " + std::to_string(a);
        for (uint32_t f = 0; f < 25; ++f) {
            const auto format = Format(200 + f);
            display.display_formats.insert(format);
            adapter.modes.push_back({800, 600, 60, format});
        }
        adapter.modes.push_back({800, 600, 60, Format::X8R8G8B8});
        display.adapters.push_back(adapter);
    }
    EnumerationRequest request;
    EnumerationResult r = EnumerateDevices(display, request);
    ASSERT_EQ(r.result, 0u);
    ASSERT_EQ(r.adapters.size(), 12u);
    EXPECT_EQ(r.adapters[11].devices[0].modes.size(), 26u);
    CDeviceDialogModel model(r.adapters, 11, display);
    EXPECT_EQ(model.AdapterList().size(), 12u);
    EXPECT_EQ(model.AdapterList()[11], "Adapter 11");
    EXPECT_EQ(model.ModeList().size(), 26u);
}

TEST_F(DeviceChoice, WithoutDialogOrDisplayNothingChanges) {
    // No runner is set and there is no window, so this ends as Cancel; with p_d3d null the runner
    // is never called.
    EXPECT_EQ(app.ChooseDevice(), 0);  // no window: no dialog, ends as Cancel
    app.p_d3d = nullptr;
    bool ran = false;
    app.SetDeviceDialogRunner([&](CDeviceDialogModel&, uint32_t*) { return ran = true; });
    EXPECT_EQ(app.ChooseDevice(), 0);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(app.journal.empty());
}

// While paused the command does nothing; once unpaused it runs the dialog once and leaves the game
// ready and unpaused.
TEST_F(DeviceChoice, ConfigDisplayCommandRunsOnlyWhenReadyAndUnpauses) {
    int runs = 0;
    app.SetDeviceDialogRunner([&](CDeviceDialogModel&, uint32_t*) { return ++runs, false; });
    app.Pause(true);
    app.HandleWindowMessage({platform::kWmCommand, kCmdConfigDisplay, 0});
    EXPECT_EQ(runs, 0);
    app.Pause(false);
    app.HandleWindowMessage({platform::kWmCommand, kCmdConfigDisplay, 0});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(app.PauseCount(), 0u);
    EXPECT_EQ(app.b_ready, 1);
}

// The failed recreation leaves no device after one attempt, with only the lost and destroyed hooks
// run; afterwards InitDevice and ChooseDevice both fail without asking the factory again.
TEST_F(DeviceChoice, FailedRecreationEndsTheProgramAndNothingInitialisesAfter) {
    fail_creation = true;
    app.SetDeviceDialogRunner([](CDeviceDialogModel& model, uint32_t* adapter) {
        model.ChooseMode(1, true);
        return model.Ok(true, adapter);
    });
    EXPECT_LT(app.ChooseDevice(), 0);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(app.device(), nullptr);
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(app.journal, (std::vector<std::string>{"OnDeviceLost", "OnDeviceDestroyed"}));

    // After the exit box, a device could be had again, but none is made.
    fail_creation = false;
    EXPECT_LT(app.InitDevice(), 0);
    app.SetDeviceDialogRunner([](CDeviceDialogModel& model, uint32_t* adapter) {
        model.ChooseMode(0, true);
        return model.Ok(true, adapter);
    });
    EXPECT_LT(app.ChooseDevice(), 0);
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(app.device(), nullptr);
    EXPECT_EQ(app.journal, (std::vector<std::string>{"OnDeviceLost", "OnDeviceDestroyed"}));
}

// SDL's own queue, for a test that feeds the game's pump as the window system does: the video
// subsystem of the driver that needs no display, for the scope.
class ScopedSdlEvents {
public:
    // The dummy driver lets SDL's video start without a display; the constructor body runs after
    // driver_ sets the variable, and the destructor stops video before driver_ restores it.
    ScopedSdlEvents() : driver_("SDL_VIDEODRIVER", "dummy") { ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    ~ScopedSdlEvents() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return ok_; }

private:
    ScopedEnv driver_;
    bool ok_ = false;
};

// The dialogs the game's loop opens for an F2 and a quit request that reach its pump in one
// read: the quit stands from the moment the pump took it, so the dialog F2 asked for, queued in
// front of the close, is never opened.
int DialogsOpenedByF2AndAQuit(ChoiceApp& app, SDL_Event quit) {
    // Both events are pushed onto SDL's queue before Run, so the pump reads them in one go.
    ScopedSdlEvents sdl;
    EXPECT_TRUE(sdl.ok()) << SDL_GetError();
    int runs = 0;
    app.SetDeviceDialogRunner([&](CDeviceDialogModel&, uint32_t*) { return ++runs, false; });
    SDL_Event f2{};
    f2.type = SDL_KEYDOWN;
    f2.key.state = SDL_PRESSED;
    f2.key.keysym.scancode = SDL_SCANCODE_F2;
    f2.key.keysym.sym = SDLK_F2;
    EXPECT_EQ(SDL_PushEvent(&f2), 1);
    EXPECT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.Closed());
    return runs;
}

// The quit comes as SDL_QUIT.
TEST_F(DeviceChoice, AnF2QueuedWithASignalsQuitOpensNoDialog) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(DialogsOpenedByF2AndAQuit(app, quit), 0);
}

// The quit comes as the window's close event.
TEST_F(DeviceChoice, AnF2QueuedWithTheCloseBoxOpensNoDialog) {
    SDL_Event close_box{};
    close_box.type = SDL_WINDOWEVENT;
    close_box.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(DialogsOpenedByF2AndAQuit(app, close_box), 0);
}

// Keys typed before a modal loop begins are taken by it, as typed over it: a second F2 queued
// behind the first opens no second dialog once the first is closed.
TEST_F(DeviceChoice, KeysQueuedBeforeTheDialogAreDroppedWhenItOpens) {
    using namespace platform;
    int runs = 0;
    app.SetDeviceDialogRunner([&](CDeviceDialogModel&, uint32_t*) { return ++runs, false; });
    // Three F2 key-downs, one of them a system key-down, are all queued ahead of the close, yet
    // only one dialog opens.
    EventPump::Post({kWmKeyDown, kVkF2, 1});
    EventPump::Post({kWmKeyDown, kVkF2, 1});
    EventPump::Post({kWmSysKeyDown, kVkF2, 1});
    EventPump::Post({kWmClose, 0, 0});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(DeviceChoice, DeviceStatisticsTextIsBoundedForLongAdapterNames) {
    // A 300-character adapter name is longer than st_device_stats can hold.
    app.adapters[0].st_description = std::string(300, 'N');
    app.SetDeviceDialogRunner([](CDeviceDialogModel& model, uint32_t* adapter) {
        model.ChooseMode(1, true);
        return model.Ok(true, adapter);
    });
    ASSERT_EQ(app.ChooseDevice(), 0);
    const size_t length = strnlen(app.st_device_stats, sizeof app.st_device_stats);
    // The text fills the buffer up to one byte short, for the terminator; the first 19 characters
    // are the 18-character prefix and the name's first letter.
    EXPECT_EQ(length, sizeof app.st_device_stats - 1);
    EXPECT_EQ(std::string(app.st_device_stats, 19), "HAL (pure hw vp): N");
}

}  // namespace
