// The input object on a real SDL window: key events sent to the window with xdotool reach the
// virtual keys, and typed characters come out of the window's message queue as WM_CHAR bytes.
// The events go to this window alone, but SDL forgets held keys when its window loses the
// keyboard focus, which another test's window or pointer on a shared display can take: the
// window opens on an X server of the process's own when SDL video is not started yet.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/events.h"
#include "platform/window.h"
#include "shell/input.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

class InputWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (RunCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        const std::string video_display = ProcessVideoDisplay();
        ASSERT_FALSE(video_display.empty()) << "needs Xvfb";
        display_.Set("DISPLAY", video_display.c_str());
        platform::WindowConfig config;
        // A title of this process alone: other window tests may run beside this one.
        config.title = "PellovarInputTest" + std::to_string(getpid());
        config.client_width = 320;
        config.client_height = 240;
        std::string error;
        window_ = platform::Window::Open(config, &error);
        ASSERT_TRUE(window_) << error;
        window_->Raise();
        Pump(std::chrono::milliseconds(300));
        window_id_ = FindXWindow(config.title, false);
        ASSERT_NE(window_id_, 0ul);
        platform::EventPump::Clear();
    }

    void TearDown() override {
        if (window_id_) RunCommand("xdotool keyup --window " + Id() + " Up 2>/dev/null");
        platform::EventPump::Clear();
    }

    // Runs the message loop as the game does; every message goes to the callback.
    void Pump(std::chrono::milliseconds duration,
              const std::function<bool(const platform::WindowMessage&)>& until = nullptr) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end) {
            platform::WindowMessage message;
            while (platform::EventPump::Peek(&message)) {
                platform::EventPump::Translate(message);
                if (until && until(message)) return;
            }
            if (until && until(platform::WindowMessage{})) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string Id() const { return std::to_string(window_id_); }

    ScopedEnv display_;
    LogCapture log_;
    std::unique_ptr<platform::Window> window_;
    unsigned long window_id_ = 0;
};

TEST_F(InputWindowTest, HoldingTheUpArrowHoldsForward) {
    CInput input;
    BindEntryKeys(input);
    ASSERT_EQ(input.Init(window_.get()), platform::Result::Ok);
    input.Poll();
    ASSERT_FALSE(input.VKHeld(kVKForward));

    RunCommand("xdotool keydown --window " + Id() + " Up");
    bool pressed_seen = false;
    Pump(std::chrono::seconds(3), [&](const platform::WindowMessage&) {
        input.Poll();
        pressed_seen = pressed_seen || input.VKPressed(kVKForward);
        return input.VKHeld(kVKForward);
    });
    EXPECT_TRUE(input.KeyHeld(200));
    EXPECT_TRUE(input.VKHeld(kVKForward));
    EXPECT_TRUE(input.VKHeld(kVKForward2));
    EXPECT_TRUE(pressed_seen);
    // Held over further steps it stays held and is not pressed again.
    for (int i = 0; i < 5; ++i) {
        Pump(std::chrono::milliseconds(10));
        input.Poll();
        EXPECT_TRUE(input.VKHeld(kVKForward));
        EXPECT_FALSE(input.VKPressed(kVKForward));
    }

    RunCommand("xdotool keyup --window " + Id() + " Up");
    Pump(std::chrono::seconds(3), [&](const platform::WindowMessage&) {
        input.Poll();
        return !input.VKHeld(kVKForward);
    });
    EXPECT_FALSE(input.VKHeld(kVKForward));
    input.Release();
}

// xdotool's key is a press and a release at once: both come between two readings of the
// keyboard, which then holds the key up again.
TEST_F(InputWindowTest, AKeyTappedBetweenTwoReadingsIsPressedInTheNextOnce) {
    CInput input;
    BindEntryKeys(input);
    ASSERT_EQ(input.Init(window_.get()), platform::Result::Ok);
    input.Poll();
    RunCommand("xdotool key --window " + Id() + " Up");
    Pump(std::chrono::seconds(3), [&](const platform::WindowMessage& message) {
        input.HandleWindowMessage(nullptr, message.message, message.wparam, message.lparam);
        return message.message == platform::kWmKeyUp && message.wparam == platform::kVkUp;
    });
    input.Poll();
    EXPECT_TRUE(input.VKPressed(kVKForward));
    EXPECT_TRUE(input.KeyHeld(200));
    input.Poll();
    EXPECT_FALSE(input.VKHeld(kVKForward));
    EXPECT_FALSE(input.VKPressed(kVKForward));
    input.Release();
}

TEST_F(InputWindowTest, TypedCharactersArriveAsCharMessages) {
    RunCommand("xdotool type --window " + Id() + " --delay 20 'Ab1'");
    RunCommand("xdotool key --window " + Id() + " Return BackSpace");
    std::vector<uintptr_t> chars;
    Pump(std::chrono::seconds(3), [&](const platform::WindowMessage& message) {
        if (message.message == platform::kWmChar) chars.push_back(message.wparam);
        return chars.size() >= 5;
    });
    EXPECT_EQ(chars, (std::vector<uintptr_t>{'A', 'b', '1', 13, 8}));
}

}  // namespace
