// The console of the real game, on an X server of the test's own, opened with its key and paged
// back with a click of the system pointer on its up arrow: the page stays while lines arrive,
// the click's own among them. Seen on the picture: the down arrow shows only while there is more
// below, that is while the reader is paged back.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "game_window_fixture.h"
#include "support/temp_dir.h"
#include "support/thing_dump.h"
#include "support/x11_window.h"
#include "support/xwd_image.h"

namespace {

// In the 800 x 600 window: the middle of the console's up arrow and a point of its down arrow.
constexpr int kUpX = 457, kUpY = 83;
constexpr int kDownX = 457, kDownY = 230;

class ConsoleInWindow : public GameInWindowTest {
protected:
    // Shoots the window until the picture meets the test; false when none does within a minute.
    template <class Test>
    bool WaitForPicture(Test test) {
        for (int tries = 0; tries < 300; ++tries) {
            XwdImage image;
            if (Shoot(&image) && test(image)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    bool Shoot(XwdImage* image) {
        return ShootWindow(window_, scratch_.File("shot.xwd"), image) && image->width >= 800 && image->height >= 600;
    }

    TempDir scratch_;
};

TEST_F(ConsoleInWindow, TheUpArrowPagesBackAndThePageStaysWhileLinesArrive) {
    XwdImage closed;
    ASSERT_TRUE(WaitForPicture([&](const XwdImage& image) {
        closed = image;
        return true;
    }));
    Tap(XK_grave);
    // Open on the last page of a log longer than a page: the up arrow shows, the down one not.
    uint32_t down_hidden = 0;
    ASSERT_TRUE(WaitForPicture([&](const XwdImage& open) {
        down_hidden = open.At(kDownX, kDownY);
        return open.At(kUpX, kUpY) != closed.At(kUpX, kUpY);
    })) << "the console did not open with its up arrow";

    RunCommand("xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(kUpX) + " " +
               std::to_string(kUpY) + " click 1");
    EXPECT_TRUE(WaitForPicture([&](const XwdImage& paged) { return paged.At(kDownX, kDownY) != down_hidden; }))
        << "the click on the up arrow did not page back";

    // Lines arrive in three steps of the game (each dump is one): the page still stands.
    ThingDump things(game_, keys_);
    for (int dumps = 0; dumps < 3; ++dumps) ASSERT_NE(things.Take(), "no dump");
    XwdImage after;
    ASSERT_TRUE(Shoot(&after));
    EXPECT_NE(after.At(kDownX, kDownY), down_hidden) << "the console went back to the newest lines";
}

}  // namespace
