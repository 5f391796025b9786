// Alt+Enter pressed over and over, on a display that refuses full screen (no window manager
// makes a window full screen here), while the opening dialog waits for its answer: the presses
// that come while a switch is being made are taken up in it, the display is asked once and not
// again after it has refused, and the Enter pressed after them answers the dialog at once. The
// game used to ask the display again for each press, waiting up to a second each time.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "game_window_fixture.h"
#include "support/thing_dump.h"

namespace {

constexpr const char* kRefused = " refused by the display; staying in the window.\r\n";

// The requests for full screen the clients of a display send its window manager: a
// _NET_WM_STATE message to the root window, which every client that selects the root's
// substructure notices gets (a window manager selects their redirection).
class FullscreenRequests {
public:
    explicit FullscreenRequests(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        state_ = XInternAtom(display_, "_NET_WM_STATE", False);
        fullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~FullscreenRequests() {
        if (display_) XCloseDisplay(display_);
    }
    FullscreenRequests(const FullscreenRequests&) = delete;
    FullscreenRequests& operator=(const FullscreenRequests&) = delete;

    bool Ok() const { return display_ != nullptr; }
    // The requests to add full screen sent so far, as far as the server has passed them on.
    int Count() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != ClientMessage || event.xclient.message_type != state_ || event.xclient.format != 32) continue;
            const long* data = event.xclient.data.l;
            const bool add = data[0] == 1;
            if (add && (Atom(data[1]) == fullscreen_ || Atom(data[2]) == fullscreen_)) ++count_;
        }
        return count_;
    }

private:
    Display* display_ = nullptr;
    Atom state_ = 0;
    Atom fullscreen_ = 0;
    int count_ = 0;
};

class AltEnterFlood : public GameInWindowTest {
protected:
    void AltEnter() {
        keys_.Hold(XK_Alt_L, true);
        Tap(XK_Return);
        keys_.Hold(XK_Alt_L, false);
    }
};

TEST_F(AltEnterFlood, PressesComingWhileTheDisplayAnswersAreOneSwitchAndARefusalIsNotAskedAgain) {
    ThingDump things(game_, keys_);
    ASSERT_TRUE(things.WaitForOpening(120)) << game_.Read("debug.txt");
    FullscreenRequests requests(server_.Display());
    ASSERT_TRUE(requests.Ok());
    ASSERT_EQ(requests.Count(), 0);

    // 61 presses between two frames, as presses pile up behind a slow frame, and then Enter
    // for the dialog. Each is a press of its own: the server takes each at a time of its own
    // (SDL takes a press at the very moment of the same key's release for a repeat).
    ASSERT_EQ(kill(game_.Pid(), SIGSTOP), 0);
    keys_.Hold(XK_Alt_L, true);
    for (int press = 0; press < 61; ++press) {
        Tap(XK_Return);
        keys_.Sync();
        usleep(2000);
    }
    keys_.Hold(XK_Alt_L, false);
    keys_.Sync();
    usleep(2000);
    Tap(XK_Return);
    keys_.Sync();
    ASSERT_EQ(kill(game_.Pid(), SIGCONT), 0);
    ASSERT_TRUE(game_.WaitFor("debug.txt", kRefused, 60)) << game_.Read("debug.txt");
    EXPECT_TRUE(things.WaitForThing("Intro", 60, false)) << "the opening dialog did not take its answer";
    EXPECT_EQ(game_.Count("debug.txt", ":Toggling fullscreen.\r\n"), 1u);
    EXPECT_EQ(requests.Count(), 1);

    // Pressed again, five times between two frames, on the display that refused and has not
    // changed: one switch, and the game stays in its window and says so again, without asking.
    ASSERT_EQ(kill(game_.Pid(), SIGSTOP), 0);
    for (int press = 0; press < 5; ++press) {
        AltEnter();
        keys_.Sync();
        usleep(2000);
    }
    ASSERT_EQ(kill(game_.Pid(), SIGCONT), 0);
    ASSERT_TRUE(game_.WaitFor("debug.txt", kRefused, 60, 2)) << game_.Read("debug.txt");
    ASSERT_NE(things.Take(), "no dump");
    EXPECT_EQ(game_.Count("debug.txt", ":Toggling fullscreen.\r\n"), 2u);
    EXPECT_EQ(requests.Count(), 1);
}

}  // namespace
