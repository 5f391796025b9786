// The File menu's texts as ImGui shows them, and when the bar shows without covering the game.
#include <gtest/gtest.h>

#include "shell/window_menu.h"

namespace {

TEST(WindowMenuText, LabelsDropMnemonicsAndShortcutsComeAfterTheTab) {
    EXPECT_EQ(MenuLabel(kMenuFile), "File");
    EXPECT_EQ(MenuLabel(kMenuConfigDisplay), "Config display...");
    EXPECT_EQ(MenuShortcut(kMenuConfigDisplay), "F2");
    EXPECT_EQ(MenuLabel(kMenuExit), "Exit");
    EXPECT_EQ(MenuShortcut(kMenuExit), "ESC");
    EXPECT_EQ(MenuShortcut(kMenuFile), "");
    EXPECT_EQ(MenuLabel("Fish && &Chips"), "Fish & Chips");
    EXPECT_EQ(MenuLabel("trailing&"), "trailing");
}

TEST(WindowMenuBar, ShowsOnlyAtTheTopEdgeWithAltOrWhileOpen) {
    const float bar = 19.0f;
    struct Case {
        bool windowed;
        MenuPointer pointer;
        bool was_shown, open;
        bool shows;
    } cases[] = {
        {true, {true, 300, false}, false, false, false},   // pointer over the game
        {true, {true, 0, false}, false, false, true},      // resting at the top edge
        {true, {true, 2, false}, false, false, true},
        {true, {true, 10, false}, false, false, false},    // over where the bar would be, not yet shown
        {true, {true, 10, false}, true, false, true},      // over the shown bar: it stays
        {true, {true, 19, false}, true, false, false},     // left the bar
        {true, {false, 0, false}, true, false, false},     // pointer outside the window
        {true, {true, 300, true}, false, false, true},     // Alt held
        {true, {true, 300, false}, true, true, true},      // the menu is open
        {false, {true, 0, true}, true, true, false},       // never in full screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarShows(c.windowed, c.pointer, bar, c.was_shown, c.open), c.shows)
            << "windowed " << c.windowed << " in " << c.pointer.in_window << " y " << c.pointer.y << " alt "
            << c.pointer.alt_held << " was " << c.was_shown << " open " << c.open;
    }
}

}  // namespace
