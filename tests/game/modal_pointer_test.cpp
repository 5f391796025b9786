// The File menu and the "Select Device" dialog of the real game, on an X server of the test's
// own, driven through XTest as a player's mouse and keyboard drive them: the menu shows when the
// pointer rests at the window's top edge, highlights the item under the pointer, follows the
// arrows and closes on Escape; the dialog's lists open on a click; and while either waits for a
// click, the system pointer shows where the mouse is, as the game's own arrow does not. A full
// screen the display refuses is told on the banner.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "game_window_fixture.h"
#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/thing_dump.h"
#include "support/x11_window.h"
#include "support/x_keyboard.h"
#include "support/x_server.h"
#include "support/xwd_image.h"

namespace {

// In the 800 x 600 window: a point of each row of the open File menu, and the middle of the
// dialog's closed "Multisample Type" list and a point of the list once open, below it.
constexpr int kConfigRowY = 33, kExitRowY = 54, kRowX = 178;
constexpr int kListX = 440, kListY = 389, kOpenListY = 430;

class ModalPointer : public GameInWindowTest {
protected:
    void PlaceAt(int x, int y) {
        RunCommand("xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
                   std::to_string(y));
    }
    // Waits until the system pointer is shown (or, for `shown` false, hidden).
    static bool PointerShown(bool shown) {
        for (int tries = 0; tries < 600; ++tries) {
            const int opaque = PointerOpaquePixels();
            if (opaque < 0) return false;
            if ((opaque > 0) == shown) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Shoots the window until the picture meets the test; false when none does within a minute.
    template <class Test>
    bool WaitForPicture(Test test) {
        for (int tries = 0; tries < 300; ++tries) {
            XwdImage image;
            if (ShootWindow(window_, scratch_.File("shot.xwd"), &image) && image.width >= 800 && image.height >= 600 &&
                test(image))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    TempDir scratch_;
};

TEST_F(ModalPointer, TheMenuAndTheDialogServeThePointerAndTheKeys) {
    // Over the game the pointer is the game's own arrow; the system's is not shown.
    PlaceAt(400, 300);
    ASSERT_TRUE(PointerShown(false)) << "the system pointer shows over the game";

    // A nudge the game reads in a step of its own (a dump is one), then the pointer put at the
    // top edge by a device that reports positions: SDL's global pointer, which ImGui's back end
    // reads, is read again only after the device's raw motion, which such a move has none of.
    RunCommand("xdotool mousemove_relative -- 1 0");
    ASSERT_NE(ThingDump(game_, keys_).Take(), "no dump");
    // Resting at the top edge, the pointer calls up the bar; a click on "File" opens the menu.
    PlaceAt(20, 1);
    ASSERT_TRUE(game_.WaitFor("debug.txt", ":File menu bar shown.", 60)) << "the bar did not show at the top edge";
    PlaceAt(20, 9);
    RunCommand("xdotool click 1");
    ASSERT_TRUE(game_.WaitFor("debug.txt", ":File menu opened.", 60)) << game_.Read("debug.txt");
    EXPECT_TRUE(PointerShown(true)) << "no pointer over the open menu";

    // The item under the pointer is highlighted; Up highlights the one above instead.
    PlaceAt(60, kExitRowY);
    const auto highlighted = [](const XwdImage& menu, int row_y, int other_y) {
        return menu.At(kRowX, uint32_t(row_y)) != menu.At(kRowX, uint32_t(other_y));
    };
    uint32_t plain = 0;
    EXPECT_TRUE(WaitForPicture([&](const XwdImage& menu) {
        plain = menu.At(kRowX, kConfigRowY);
        return highlighted(menu, kExitRowY, kConfigRowY);
    })) << "nothing highlights under the pointer";
    Tap(XK_Up);
    EXPECT_TRUE(WaitForPicture([&](const XwdImage& menu) { return menu.At(kRowX, kConfigRowY) != plain; }))
        << "Up did not move the highlight";
    Tap(XK_Escape);
    EXPECT_TRUE(game_.WaitFor("debug.txt", ":File menu closed.", 60)) << "Escape did not close the menu";
    EXPECT_EQ(game_.Count("debug.txt", ":File menu chose command"), 0u);

    // The dialog: the pointer shows, and a click opens a list.
    PlaceAt(400, 300);
    ASSERT_TRUE(PointerShown(false)) << "the system pointer stayed after the menu";
    Tap(XK_F2);
    ASSERT_TRUE(game_.WaitFor("debug.txt", ":Select Device offers mode", 60)) << game_.Read("debug.txt");
    EXPECT_TRUE(PointerShown(true)) << "no pointer over the dialog";
    uint32_t closed = 0;
    ASSERT_TRUE(WaitForPicture([&](const XwdImage& dialog) {
        closed = dialog.At(kListX, kOpenListY);
        return dialog.At(kListX, kListY) != closed;  // the dialog is drawn
    }));
    PlaceAt(kListX, kListY);
    RunCommand("xdotool click 1");
    EXPECT_TRUE(WaitForPicture([&](const XwdImage& dialog) { return dialog.At(kListX, kOpenListY) != closed; }))
        << "the list did not open on a click";
    Tap(XK_Escape);
    Tap(XK_Escape);
    EXPECT_TRUE(game_.WaitFor("debug.txt", ":Select Device closed with Cancel", 60)) << game_.Read("debug.txt");
    PlaceAt(300, 300);
    EXPECT_TRUE(PointerShown(false)) << "the system pointer stayed after the dialog";
}

// Alt+Enter on a display that refuses full screen (no window manager makes the window full
// screen here): the game stays in its window and says so on the message banner, whose picture
// is the one of its layer in the game's thing list.
TEST_F(ModalPointer, AFullScreenTheDisplayRefusesIsToldOnTheBanner) {
    constexpr const char* kBanner = ":CPic at sort level 200060\r\n";
    ThingDump things(game_, keys_);
    ASSERT_TRUE(things.WaitForOpening(120)) << game_.Read("debug.txt");
    // Whatever the opening put on the banner has gone again.
    bool banner_out = true;
    for (int dumps = 0; dumps < 60 && banner_out; ++dumps) banner_out = things.Take().find(kBanner) != std::string::npos;
    ASSERT_FALSE(banner_out) << "the opening's banner stays";
    keys_.Hold(XK_Alt_L, true);
    Tap(XK_Return);
    keys_.Hold(XK_Alt_L, false);
    ASSERT_TRUE(game_.WaitFor("debug.txt", " refused by the display; staying in the window.", 60))
        << game_.Read("debug.txt");
    bool told = false;
    for (int dumps = 0; dumps < 30 && !told; ++dumps) told = things.Take().find(kBanner) != std::string::npos;
    EXPECT_TRUE(told) << "no banner after the refusal";
}

}  // namespace
