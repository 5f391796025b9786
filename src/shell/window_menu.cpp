#include "shell/window_menu.h"

#include <imgui.h>

#include "platform/imgui_layer.h"
#include "shell/d3d_application.h"
#include "shell/log.h"

namespace {

// Pixels at the top of the client area where a resting pointer calls up the bar.
constexpr float kTopEdge = 3.0f;

}  // namespace

std::string MenuLabel(const char* text) {
    std::string label;
    for (const char* p = text; *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] == '&') label += '&', ++p;
            continue;
        }
        label += *p;
    }
    return label;
}

std::string MenuShortcut(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == '\t') return p + 1;
    return {};
}

namespace {

// A menu item chosen by a click, or by Enter while the arrows have it highlighted (ImGui's own
// navigation takes Space for that).
bool Item(const char* text) {
    const bool clicked = ImGui::MenuItem(MenuLabel(text).c_str(), MenuShortcut(text).c_str());
    return clicked || (ImGui::IsItemFocused() && platform::ImGuiLayer::Pressed(platform::ImGuiLayer::Key::Enter));
}

// The bar as wide as its one menu, at the top left corner: the rest of the window's top edge
// stays the game's, whose money panel is read at the top right. False (nothing to end) when
// the bar is not drawn.
bool BeginFileBar() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // The menu's label with the spacing the bar sets before, around and after it.
    const float width = ImGui::CalcTextSize(MenuLabel(kMenuFile).c_str()).x + style.ItemSpacing.x * 3;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, ImGui::GetFrameHeight()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_MenuBar;
    const bool shown = ImGui::Begin("##FileBar", nullptr, flags);
    ImGui::PopStyleVar(4);
    if (shown && ImGui::BeginMenuBar()) return true;
    ImGui::End();
    return false;
}

void EndFileBar() {
    ImGui::EndMenuBar();
    ImGui::End();
}

}  // namespace

bool MenuBarShows(bool windowed, const MenuPointer& pointer, float bar_height, bool was_shown, bool menu_open) {
    if (!windowed) return false;
    if (menu_open || pointer.alt_held) return true;
    if (!pointer.in_window || pointer.y < 0) return false;
    return pointer.y < kTopEdge || (was_shown && pointer.y < bar_height);
}

uint32_t CWindowMenu::Draw(bool windowed) {
    const ImGuiIO& io = ImGui::GetIO();
    MenuPointer pointer;
    pointer.in_window = ImGui::IsMousePosValid();
    pointer.y = io.MousePos.y;
    pointer.alt_held = io.KeyAlt;
    const bool was_shown = b_shown;
    b_shown = MenuBarShows(windowed, pointer, ImGui::GetFrameHeight(), b_shown, b_open);
    if (b_shown && !was_shown) LogMsg("File menu bar shown.");
    if (!b_shown) {
        b_open = false;
        return 0;
    }
    uint32_t command = 0;
    bool open = false;

    if (BeginFileBar()) {
        if (ImGui::BeginMenu(MenuLabel(kMenuFile).c_str())) {
            open = true;
            if (Item(kMenuConfigDisplay)) command = kCmdConfigDisplay;
            ImGui::Separator();
            if (Item(kMenuExit)) command = kCmdExit;
            ImGui::EndMenu();
        }
        EndFileBar();
    }
    b_open = open && command == 0;
    return command;
}
