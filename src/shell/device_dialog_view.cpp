/*
 * Draws the Select Device dialog with Dear ImGui and turns clicks and keys into commands on
 * CDeviceDialogModel. Each command goes through ChooseInList or the radio handlers and is followed
 * by Sync, so the view's radio state follows the model's windowed flag. DrawFrame lays out the
 * dialog for one ImGui frame and reports whether it is still open, ended with OK (changed or
 * unchanged) or ended with Cancel. RunDeviceDialog repeats that inside its own loop over the
 * layer's backdrop until the dialog ends. Labels carry '&' mnemonics: the helpers underline the
 * marked letter, and Alt with that letter moves the keyboard to the matching control.
 */
#include "shell/device_dialog_view.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/events.h"
#include "platform/imgui_layer.h"
#include "shell/log.h"
#include "shell/window_menu.h"

namespace {

// Returns the letter after the first '&' that is not followed by another '&'. It returns 0 when
// there is none, and AltLetter then reports no press.
char Mnemonic(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == '&' && p[1] && p[1] != '&') return p[1];
    return 0;
}

bool AltLetter(const char* text) {
    const char letter = Mnemonic(text);
    return letter && platform::ImGuiLayer::AltLetterPressed(letter);
}

using Key = platform::ImGuiLayer::Key;
bool Pressed(Key key) { return platform::ImGuiLayer::Pressed(key); }

// Underlines the letter that Alt picks in a label drawn at `at`, as a dialog of the system marks
// its keyboard letters.
void UnderlineMnemonic(const char* text, ImVec2 at) {
    const std::string shown = MenuLabel(text);
    // index counts the characters shown before the marked letter, a doubled '&&' counting as one,
    // and stops at a tab. For "Use desktop &window" it is 12, so the line runs under the 'w'.
    size_t index = 0;
    for (const char* p = text; *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] != '&') break;
            ++p;
        }
        ++index;
    }
    // Text with no marked letter leaves index at the end of the shown text, and nothing is drawn.
    if (index >= shown.size()) return;
    const float x0 = at.x + ImGui::CalcTextSize(shown.c_str(), shown.c_str() + index).x;
    const float x1 = at.x + ImGui::CalcTextSize(shown.c_str(), shown.c_str() + index + 1).x;
    // The line sits one font height below the top of the label, under the glyphs.
    const float y = at.y + ImGui::GetFontSize();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x0, y), ImVec2(x1, y), ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
}

void LabelWithMnemonic(const char* text) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::TextUnformatted(MenuLabel(text).c_str());
    UnderlineMnemonic(text, at);
}

bool RadioWithMnemonic(const char* text, bool active) {
    const bool clicked = ImGui::RadioButton(MenuLabel(text).c_str(), active);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 box = ImGui::GetItemRectMin();
    // The radio's text starts after its circle, which is one frame height wide, plus the inner
    // spacing, and is set down by the vertical frame padding.
    UnderlineMnemonic(text, ImVec2(box.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x, box.y + style.FramePadding.y));
    return clicked;
}

void GroupTitle(const char* title) {
    ImGui::Spacing();
    ImGui::TextUnformatted(title);
    ImGui::Separator();
}

}  // namespace

// Example: with the widest entry 200 wide, FramePadding.x 4 and a frame height of 19, the frame
// needs 227, so the width is 228. The minimum of 260 then wins.
float ListWidth(const std::vector<std::string>& entries) {
    // The closed list shows its entry beside the arrow button, inside the frame's padding.
    float widest = 0;
    for (const std::string& entry : entries) widest = std::max(widest, ImGui::CalcTextSize(entry.c_str()).x);
    const float frame = widest + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
    return std::max(kListMinWidth, std::ceil(frame) + 1.0f);
}

CDeviceDialogView::CDeviceDialogView(CDeviceDialogModel& model, uint32_t* current_adapter)
    : model_(model), current_adapter_(current_adapter) {
    Sync();
}

void CDeviceDialogView::ChooseInList(int list, int index) {
    // A negative index (nothing selected) or an unknown list changes nothing. After a command,
    // Sync picks up the windowed flag the model now holds.
    if (index < 0) return;
    switch (list) {
        case kAdapterList: model_.ChooseAdapter(uint32_t(index), b_windowed_button); break;
        case kDeviceList: model_.ChooseDevice(uint32_t(index), b_windowed_button); break;
        case kModeList: model_.ChooseMode(uint32_t(index), b_windowed_button); break;
        case kMultisampleList: model_.ChooseMultisample(uint32_t(index), b_windowed_button); break;
        default: return;
    }
    Sync();
}

DialogEnd CDeviceDialogView::PressOk() {
    // An OK that changes nothing is reported apart from Cancel, so the log can tell the two apart.
    return model_.Ok(b_windowed_button, current_adapter_) ? DialogEnd::Ok : DialogEnd::OkUnchanged;
}

bool CDeviceDialogView::Combo(const char* label, int list, const std::vector<std::string>& entries, int selected,
                              bool enabled) {
    // An empty label (the mode list) draws the list alone below the Fullscreen radio. Otherwise
    // the list starts at x 150, so the labelled lists line up.
    if (*label) {
        LabelWithMnemonic(label);
        ImGui::SameLine(150);
    }
    if (!enabled) ImGui::BeginDisabled();
    const char* preview = selected >= 0 && size_t(selected) < entries.size() ? entries[size_t(selected)].c_str() : "";
    ImGui::SetNextItemWidth(ListWidth(entries));
    // The hidden "##" label keeps the lists' ids apart even when they show no label. PushID per
    // row keeps entries with the same text separate.
    const std::string id = "##list" + std::to_string(list);
    bool chose = false;
    if (ImGui::BeginCombo(id.c_str(), preview)) {
        for (size_t i = 0; i < entries.size(); ++i) {
            ImGui::PushID(int(i));
            if (ImGui::Selectable(entries[i].c_str(), int(i) == selected)) {
                ChooseInList(list, int(i));
                chose = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Clicking a list open, or choosing from it, hands that list the arrow keys, as Alt with its
    // letter does.
    if (chose || (enabled && ImGui::IsItemActivated())) keyboard_list_ = list;
    if (!enabled) ImGui::EndDisabled();
    return chose;
}

void CDeviceDialogView::HandleKeys(DialogEnd* end) {
    // Alt letters choose the control. The windowed radio answers only where the device can window,
    // and the full-screen radio hands the arrow keys to the mode list.
    if (AltLetter(kLabelAdapter)) keyboard_list_ = kAdapterList;
    if (AltLetter(kLabelDevice)) keyboard_list_ = kDeviceList;
    if (AltLetter(kLabelMultisample) && model_.MultisampleEnabled()) keyboard_list_ = kMultisampleList;
    if (AltLetter(kRadioWindowed) && model_.WindowedEnabled()) {
        b_windowed_button = true;
        model_.SetWindowed(true);
        Sync();
        keyboard_list_ = kNone;
    }
    if (AltLetter(kRadioFullscreen)) {
        b_windowed_button = false;
        model_.SetWindowed(false);
        Sync();
        keyboard_list_ = kModeList;
    }
    // The mode list is disabled while windowed, so it loses the arrow keys then.
    if (keyboard_list_ == kModeList && !model_.ModeListEnabled()) keyboard_list_ = kNone;

    int step = 0;
    if (Pressed(Key::Down)) step = 1;
    // Up wins when both arrows are pressed in one frame.
    if (Pressed(Key::Up)) step = -1;
    if (step != 0 && keyboard_list_ != kNone) {
        int selected = 0, count = 0;
        switch (keyboard_list_) {
            case kAdapterList: selected = int(model_.SelectedAdapter()), count = int(model_.AdapterList().size()); break;
            case kDeviceList: selected = int(model_.SelectedDevice()), count = int(model_.DeviceList().size()); break;
            case kModeList: selected = int(model_.SelectedMode()), count = int(model_.ModeList().size()); break;
            default: selected = model_.SelectedMultisample(), count = int(model_.MultisampleList().size()); break;
        }
        const int next = selected + step;
        // Steps stop at the ends: with the mode list on index 4 of 5 entries, Down gives 5, which
        // is not below the count, so nothing happens.
        if (next >= 0 && next < count) ChooseInList(keyboard_list_, next);
    }
    // Enter wins over Escape when both are pressed in one frame.
    if (Pressed(Key::Enter)) *end = PressOk();
    else if (Pressed(Key::Escape)) *end = DialogEnd::Cancel;
}

DialogEnd CDeviceDialogView::DrawFrame() {
    DialogEnd end = DialogEnd::Open;
    const ImGuiIO& io = ImGui::GetIO();
    // The pivot of 0.5 centres the dialog on the display whatever size it auto-resizes to.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // The dialog keeps the keyboard, but not over its own open list: focusing the dialog's
    // window closes the popups above it, and a list clicked open would close in the next frame.
    if (!ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) ImGui::SetNextWindowFocus();
    // A dialog box, not a see-through panel over the game.
    ImGui::SetNextWindowBgAlpha(1.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoMove;
    if (ImGui::Begin(kDialogTitle, nullptr, flags)) {
        GroupTitle(kGroupRenderingDevice);
        Combo(kLabelAdapter, kAdapterList, model_.AdapterList(), int(model_.SelectedAdapter()), true);
        Combo(kLabelDevice, kDeviceList, model_.DeviceList(), int(model_.SelectedDevice()), true);

        GroupTitle(kGroupRenderingMode);
        if (!model_.WindowedEnabled()) ImGui::BeginDisabled();
        if (RadioWithMnemonic(kRadioWindowed, b_windowed_button)) {
            b_windowed_button = true;
            model_.SetWindowed(true);
            Sync();
        }
        if (!model_.WindowedEnabled()) ImGui::EndDisabled();
        if (RadioWithMnemonic(kRadioFullscreen, !b_windowed_button)) {
            b_windowed_button = false;
            model_.SetWindowed(false);
            Sync();
        }
        Combo("", kModeList, model_.ModeList(), int(model_.SelectedMode()), model_.ModeListEnabled());

        GroupTitle(kGroupMultisample);
        Combo(kLabelMultisample, kMultisampleList, model_.MultisampleList(), model_.SelectedMultisample(),
              model_.MultisampleEnabled());

        ImGui::Spacing();
        ImGui::Separator();
        if (ImGui::Button(kButtonOk, ImVec2(80, 0))) end = PressOk();
        ImGui::SameLine();
        if (ImGui::Button(kButtonCancel, ImVec2(80, 0))) end = DialogEnd::Cancel;
        // Keys are read only when neither button ended the dialog this frame, so a click's result
        // is not overwritten.
        if (end == DialogEnd::Open) HandleKeys(&end);
    }
    // ImGui requires End after Begin whether or not Begin returned true.
    ImGui::End();
    return end;
}

bool RunDeviceDialog(CDeviceDialogModel& model, uint32_t* current_adapter, platform::ImGuiLayer& layer) {
    CDeviceDialogView view(model, current_adapter);
    // What the dialog offers goes to the debug log, so a session can be followed afterwards.
    for (const auto& mode : model.ModeList()) LogMsg("Select Device offers mode %s", mode.c_str());
    DialogEnd end = DialogEnd::Open;
    while (end == DialogEnd::Open) {
        // A true result from DrawEvents means a quit was requested. The close message is posted
        // again so the game's loop sees it once the dialog returns.
        if (layer.DrainEvents()) {
            // The quit ends the dialog as Cancel does; the game's loop then ends the game.
            platform::EventPump::Post({platform::kWmClose, 0, 0});
            end = DialogEnd::Cancel;
            break;
        }
        // The backdrop is drawn before each ImGui frame, so the dialog appears over the game's
        // picture.
        layer.DrawBackdrop();
        layer.BeginFrame();
        end = view.DrawFrame();
        layer.EndFrame();
        layer.Present();
        // The sleep holds the loop to roughly 100 passes a second while the dialog waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The game's frames draw over what the back buffer holds: the picture, not the dialog.
    layer.DrawBackdrop();
    LogMsg("Select Device closed with %s", end == DialogEnd::Ok            ? "OK"
                                           : end == DialogEnd::OkUnchanged ? "OK, nothing changed"
                                                                           : "Cancel");
    // Only a changed OK returns true; an unchanged OK and Cancel both return false.
    return end == DialogEnd::Ok;
}
