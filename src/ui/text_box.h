#pragma once
// The dialog window of the game: a paged, word-wrapped box of wide text. It draws nothing
// itself; it owns up to five pictures (background, the text picture whose created texture holds
// the visible page, the page-down and page-up arrows and the OK icon), places and layers them,
// pages with the arrows or Page Up / Page Down, fades in and out, and wakes the script waiting
// for OK. The pictures are held by thing id, so a script that kills one of them leaves the box
// with nothing to act on rather than a dangling picture.
#include <cstdint>
#include <string>

#include "scene/visual.h"
#include "script/script_wait.h"
#include "ui/ui_text.h"

class CPic;

class CTextBox : public CVisual {
public:
    static constexpr int32_t kSortLevel = -2;
    static constexpr int32_t kDefaultLayer = 8;
    static constexpr int32_t kDefaultFont = 1;
    static constexpr int kMaxSound = 255;
    static constexpr uint32_t kArrowOffColor = 0x00FFFFFF;
    static constexpr uint32_t kDefaultPenColor = 0xFFFFFFFF;
    static constexpr uint32_t kDefaultDrawFormat = 16;  // DT_WORDBREAK
    // DirectInput key codes.
    static constexpr uint8_t kKeyPageUp = 201;
    static constexpr uint8_t kKeyPageDown = 209;
    static constexpr uint8_t kKeyEnter = 28;
    static constexpr uint8_t kKeySpace = 57;
    static constexpr uint8_t kKeyRightCtrl = 157;

    enum FadeMode : int32_t { kFadeNone = 0, kFadeIn = 1, kFadeOut = 2 };

    CTextBox();
    ~CTextBox() override;

    void Think() override;
    // Both request a redraw: the page is drawn again into the re-created texture.
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override {}

    // The box must be in a thing list: its pictures join the same list. Init returns the text
    // picture's id (0 when the box is not listed).
    int32_t Init(float texture_width, float texture_height, float text_x, float text_y, float text_width,
                 float text_height);
    // An empty or null file leaves no background; the new picture's id, or 0.
    int32_t SetBackground(const char* file);
    int32_t SetDownIcon(float x, float y, const char* normal_file, const char* click_file);
    int32_t SetUpIcon(float x, float y, const char* normal_file, const char* click_file);
    // Hidden and not clickable until WaitForOk.
    int32_t SetOkIcon(float x, float y, const char* normal_file, const char* click_file);
    // OK wakes the script from that wait, once.
    void WaitForOk(const ScriptWaitToken& wait);

    void AddTextW(const char16_t* text);
    // Windows-1252 text.
    void AddText(const char* text);
    void SetText(const char16_t* text);
    void Clear();
    void SetColor(uint32_t colour) { u_pen_color = colour; }
    void SetFont(int32_t font) { i_font = font; }
    void SetLayer(int32_t layer);
    // After the box is moved.
    void UpdateLayout() { Layout(); }
    void FadeUp(float speed);
    void FadeDown(float speed);
    void MarkDirty() { b_redraw = 1; }
    void Redraw(bool scroll_to_end);

    // The box's pictures, or null when there is none or it has gone.
    CPic* TextPic() const { return FindPic(i_text_pic); }
    CPic* Background() const { return FindPic(i_background); }
    CPic* DownArrow() const { return FindPic(i_down_arrow); }
    CPic* UpArrow() const { return FindPic(i_up_arrow); }
    CPic* OkIcon() const { return FindPic(i_ok_icon); }
    const char16_t* Text() const { return s_text.empty() ? nullptr : s_text.c_str(); }
    // Whether lines follow below the page (the last line can always be paged to).
    bool MoreBelow() const { return i_lines_per_page > 0 && i_first_line + i_lines_per_page <= i_total_lines; }

    // Pictures by thing id (0 for none).
    int32_t i_text_pic = 0;
    int32_t i_background = 0;
    int32_t i_layer = kDefaultLayer;
    float f_text_x = 0, f_text_y = 0;
    float f_text_width = 0, f_text_height = 0;
    std::u16string s_text;
    CUiTextBound text_bound;
    int32_t i_font = kDefaultFont;
    uint32_t u_pen_color = kDefaultPenColor;
    uint32_t u_draw_format = kDefaultDrawFormat;
    int32_t i_total_lines = 0;
    int32_t i_lines_per_page = 0;
    // 1-based first wrapped line shown (the choice list keeps its 0-based first choice here).
    int32_t i_first_line = 1;
    char st_click_sound[kMaxSound + 1] = "sound\\click2.wav";
    int32_t i_down_arrow = 0;
    float f_down_x = 0, f_down_y = 0;
    int32_t i_up_arrow = 0;
    float f_up_x = 0, f_up_y = 0;
    int32_t i_ok_icon = 0;
    float f_ok_x = 0, f_ok_y = 0;
    int32_t i_page_up_key = kKeyPageUp;
    int32_t i_page_down_key = kKeyPageDown;
    uint8_t b_redraw = 0;
    // The wait OK (or, for a choice list, the choice) ends; unset once woken.
    ScriptWaitToken script_wait;
    uint32_t u_arrow_off_color = kArrowOffColor;
    float f_fade_speed = 1.0f;
    int32_t i_fade_mode = kFadeNone;
    float f_fade = 1.0f;

protected:
    // Places and layers the pictures; the choice list lays its arrows out by choices.
    virtual void Layout();
    void LayoutPieces();
    // The arrow lit and blinking when it has somewhere to go, else in the arrow-off colour.
    void ShowArrow(CPic* arrow, float x, float y, bool lit);
    void FadeStep();
    // Page keys press the matching arrow; false when a key had no arrow to press.
    void PressArrowsByKeys();
    void PlayClick();
    // A new picture in the box's list, at the layer and with the box's pause level; null when
    // the box is not listed.
    CPic* AddPic(int32_t layer);
    CPic* FindPic(int32_t id) const;
    // The picture the slot names is killed and hidden at once and the slot cleared: a piece set
    // again replaces the one it had.
    void DropPic(int32_t* slot);
    // Loads the picture's device objects now while the engine runs.
    static void LoadNow(CPic* pic);

private:
    int32_t MakeArrow(int32_t* slot, const char* normal_file, const char* click_file);
};
