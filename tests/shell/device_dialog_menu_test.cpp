// The File menu's texts as ImGui shows them, when the bar shows without covering the game, and
// how much of the window the bar and the open menu cover.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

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

// A context of ImGui's own for the scope, on an 800 x 600 window of no device: frames are built
// and their draw lists read, nothing is drawn.
class ImGuiFrames {
public:
    ImGuiFrames() : previous_(ImGui::GetCurrentContext()), context_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~ImGuiFrames() {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_);
    }
    // One frame of the menu with the pointer at (x, y), its button down or not; the right edge
    // of everything the frame drew (0 for nothing).
    float Frame(CWindowMenu& menu, float x, float y, bool button, bool alt) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = button;
        io.KeyAlt = alt;
        ImGui::NewFrame();
        menu.Draw(true);
        ImGui::Render();
        float right = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int list = 0; data && list < data->CmdListsCount; ++list)
            for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) right = std::max(right, vertex.pos.x);
        return right;
    }

private:
    ImGuiContext* previous_;
    ImGuiContext* context_;
};

// The bar, and the menu once open, cover only the top left of the window: the top right, where
// the game shows the player's money (from x 536), stays the game's. The bar covers its "File"
// and the menu its items, no more than a quarter of the width.
TEST(WindowMenuBar, TheBarAndTheOpenMenuLeaveTheTopRightToTheGame) {
    ImGuiFrames frames;
    CWindowMenu menu;
    const float bar = frames.Frame(menu, 400, 300, false, true);
    ASSERT_TRUE(menu.Shown());
    EXPECT_GT(bar, 20.0f) << "the bar is drawn";
    EXPECT_LT(bar, 100.0f) << "the bar is wider than its menu";
    // A click on "File" opens the menu.
    frames.Frame(menu, 20, 9, true, false);
    frames.Frame(menu, 20, 9, false, false);
    const float open = frames.Frame(menu, 20, 9, false, false);
    ASSERT_TRUE(menu.Open());
    EXPECT_GT(open, 120.0f) << "the open menu's items are drawn";
    EXPECT_LT(open, 200.0f);
}

}  // namespace
