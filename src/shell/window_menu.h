#pragma once
// The window's "&File" menu, drawn as a bar at the top left of the window in windowed mode, no
// wider than its one menu. It stays out of the game's way: the bar shows only while the pointer
// rests at the top edge (or over the bar), while Alt is held, or while the menu is open, and it
// never covers the top right, where the game shows the player's money.
#include <cstdint>
#include <string>

inline constexpr const char* kMenuFile = "&File";
inline constexpr const char* kMenuConfigDisplay = "Config &display...\tF2";
inline constexpr const char* kMenuExit = "E&xit\tESC";

// A menu text as ImGui shows it: without the mnemonic '&' and without the accelerator after the tab.
std::string MenuLabel(const char* text);
// The accelerator part after the tab ("F2"), empty when there is none.
std::string MenuShortcut(const char* text);

struct MenuPointer {
    bool in_window = false;
    float y = 0;  // client pixels from the top
    bool alt_held = false;
};

// Whether the bar shows this frame. `bar_height` is the bar's height in pixels; `was_shown` and
// `menu_open` are its state in the previous frame.
bool MenuBarShows(bool windowed, const MenuPointer& pointer, float bar_height, bool was_shown, bool menu_open);

class CWindowMenu {
public:
    // Inside an ImGui frame: draws the bar when it shows and returns the command id chosen
    // (kCmdConfigDisplay, kCmdExit), or 0.
    uint32_t Draw(bool windowed);
    bool Shown() const { return b_shown; }
    bool Open() const { return b_open; }

private:
    bool b_shown = false;
    bool b_open = false;
};
