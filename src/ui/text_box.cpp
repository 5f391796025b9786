/*
 * Implements the dialog box as a thing whose pictures live in the box's own thing list and are
 * held only by id. Each setter drops the picture in its slot and adds a new one, layered relative
 * to the box. Any text change only marks the box dirty; the next Think redraws the visible page
 * into the text picture's texture, and then Layout places and lights the pieces. Think also steps
 * the fade, turns page keys into arrow clicks, pages, and wakes the waiting script on OK.
 */
#include "ui/text_box.h"

#include <algorithm>
#include <cstdio>

#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/uni_string.h"
#include "sound/sound_manager.h"
#include "ui/pic.h"
#include "ui/thing_font.h"
#include "ui/ui_text.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
// Sums of the fixed step drift by float rounding; a fade ends within this of its end.
constexpr float kFadeSlack = 1e-4f;

// Page keys are int32 fields that may hold anything. A code outside 1..255 counts as not pressed
// instead of wrapping in the uint8_t cast, so 0 turns a key off.
bool KeyPressed(int32_t code) {
    return code > 0 && code < 256 && g_app.p_input && g_app.p_input->KeyPressed(uint8_t(code));
}

}  // namespace

CTextBox::CTextBox() {
    i_type = kThingTextBox;
    SetName("CTextBox");
    i_sort_level = kSortLevel;
}

// Only pictures still found by id are removed; one a script already killed is not found and is
// left alone.
CTextBox::~CTextBox() {
    Clear();
    for (int32_t id : {i_down_arrow, i_up_arrow, i_text_pic, i_background, i_ok_icon})
        if (CPic* pic = FindPic(id)) KillThingIfListed(p_list, pic);
}

CPic* CTextBox::FindPic(int32_t id) const {
    if (!id || !p_list) return nullptr;
    return dynamic_cast<CPic*>(p_list->FindById(id));
}

// The picture gets the box's pause level so it freezes with the box. When AddThing returns -1 the
// picture is deleted here; otherwise the list holds it and the box keeps only its id.
CPic* CTextBox::AddPic(int32_t layer) {
    if (!p_list) {
        LogError("CTextBox (%s) has to be in the thing list before it makes its pictures.", GetName());
        return nullptr;
    }
    auto* pic = new CPic;
    pic->SetLayer(layer);
    pic->i_pause_level = i_pause_level;
    if (p_list->AddThing(pic) == -1) {
        delete pic;
        return nullptr;
    }
    return pic;
}

// The old piece is hidden as well as killed, so it stops showing while it still sits in the list.
// The slot is zeroed whether or not the picture was found.
void CTextBox::DropPic(int32_t* slot) {
    if (CPic* old = FindPic(*slot)) {
        old->b_kill = 1;
        old->b_hidden = 1;
    }
    *slot = 0;
}

void CTextBox::LoadNow(CPic* pic) {
    if (pic && g_app.b_engine_running) pic->OnDeviceCreated();
}

// The blank sprite is texture_width by texture_height and named after the box id (box 7 gives
// "TBTEXT7"). Redraw fills its top-left text_width by text_height, and the picture sits at text_x,
// text_y from the box.
int32_t CTextBox::Init(float texture_width, float texture_height, float text_x, float text_y, float text_width,
                       float text_height) {
    f_text_x = text_x;
    f_text_y = text_y;
    f_text_width = text_width;
    f_text_height = text_height;
    DropPic(&i_text_pic);
    CPic* pic = AddPic(i_layer + 1);
    if (!pic) return 0;
    i_text_pic = pic->i_id;
    char name[32];
    snprintf(name, sizeof name, "TBTEXT%d", i_id);
    pic->SetSpriteBlank(name, texture_width, texture_height, 0);
    Layout();
    if (g_app.b_engine_running)
        LoadNow(pic);
    else
        LogMsg("Shouldn't init a text box when the engine isn't running yet.. :/");
    return i_text_pic;
}

// The old background is dropped before the file is checked, so an empty file just removes it.
int32_t CTextBox::SetBackground(const char* file) {
    DropPic(&i_background);
    if (!file || !file[0]) return 0;
    CPic* pic = AddPic(i_layer);
    if (!pic) return 0;
    i_background = pic->i_id;
    pic->SetSprite(file, file);
    pic->SetScreenPos(v_pos.x, v_pos.y);
    LoadNow(pic);
    return i_background;
}

int32_t CTextBox::MakeArrow(int32_t* slot, const char* normal_file, const char* click_file) {
    DropPic(slot);
    CPic* pic = AddPic(i_layer + 2);
    if (!pic) return 0;
    *slot = pic->i_id;
    pic->SetButton(normal_file, click_file);
    pic->b_clickable = 1;
    LoadNow(pic);
    Layout();
    return pic->i_id;
}

int32_t CTextBox::SetDownIcon(float x, float y, const char* normal_file, const char* click_file) {
    f_down_x = x;
    f_down_y = y;
    return MakeArrow(&i_down_arrow, normal_file, click_file);
}

int32_t CTextBox::SetUpIcon(float x, float y, const char* normal_file, const char* click_file) {
    f_up_x = x;
    f_up_y = y;
    return MakeArrow(&i_up_arrow, normal_file, click_file);
}

// Unlike the arrows, the icon starts hidden and unclickable until WaitForOk, and it is placed here
// because no Layout runs.
int32_t CTextBox::SetOkIcon(float x, float y, const char* normal_file, const char* click_file) {
    f_ok_x = x;
    f_ok_y = y;
    DropPic(&i_ok_icon);
    CPic* pic = AddPic(i_layer + 2);
    if (!pic) return 0;
    i_ok_icon = pic->i_id;
    pic->SetButton(normal_file, click_file);
    pic->b_clickable = 0;
    pic->b_hidden = 1;
    LoadNow(pic);
    pic->SetScreenPos(v_pos.x + x, v_pos.y + y);
    return i_ok_icon;
}

void CTextBox::WaitForOk(const ScriptWaitToken& wait) {
    if (CPic* ok = OkIcon()) {
        ok->b_clickable = 1;
        ok->b_hidden = 0;
    }
    script_wait = wait;
}

// Fit returns how many of length units still fit after s_text.size(). For example, if 3 fit and
// text[2] is a high surrogate, kept drops to 2 so no lone half is stored.
void CTextBox::AddTextW(const char16_t* text) {
    const size_t length = text ? Uni::WideLength(text) : 0;
    size_t kept = text_bound.Fit(s_text.size(), length, "text box");
    // A pair of surrogates is kept whole or not at all.
    if (kept < length && kept > 0 && text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF) --kept;
    s_text.append(text, kept);
    MarkDirty();
}

void CTextBox::AddText(const char* text) {
    const std::u16string wide = Uni::AnsiToWide(text ? text : "");
    AddTextW(wide.c_str());
}

void CTextBox::SetText(const char16_t* text) {
    Clear();
    AddTextW(text);
}

void CTextBox::Clear() {
    s_text.clear();
    text_bound.Reset();
    i_first_line = 1;
    MarkDirty();
}

void CTextBox::SetLayer(int32_t layer) {
    // The arrows and the OK icon sit two layers above the box: a layer at the top of the int
    // range keeps room for them.
    i_layer = std::min(layer, INT32_MAX - 2);
    Layout();
}

// The tinted pieces drop to zero alpha at once, so nothing shows at full opacity before the first
// FadeStep; FadeDown instead continues from the current f_fade.
void CTextBox::FadeUp(float speed) {
    f_fade_speed = speed;
    i_fade_mode = kFadeIn;
    f_fade = 0;
    for (CPic* pic : {TextPic(), OkIcon(), Background()})
        if (pic) pic->SetColor(0x00FFFFFF);
}

void CTextBox::FadeDown(float speed) {
    f_fade_speed = speed;
    i_fade_mode = kFadeOut;
}

// Each frame moves f_fade by g_step times the speed: at speed 2 and a step of 0.01, a fade takes
// 50 frames. The arrows are not tinted; ShowArrow sets their colour.
void CTextBox::FadeStep() {
    if (i_fade_mode == kFadeIn) {
        f_fade += g_step * f_fade_speed;
        if (f_fade >= 1.0f - kFadeSlack) {
            f_fade = 1.0f;
            i_fade_mode = kFadeNone;
        }
    } else if (i_fade_mode == kFadeOut) {
        f_fade -= g_step * f_fade_speed;
        if (f_fade <= kFadeSlack) {
            f_fade = 0;
            i_fade_mode = kFadeNone;
        }
    }
    // The fade becomes the alpha byte of a white tint: 0.5 gives 127 (127.5 truncated), so the
    // tint is 0x7FFFFFFF.
    const uint32_t alpha = uint32_t(TruncateToInt(double(std::clamp(f_fade, 0.0f, 1.0f)) * 255.0)) & 0xFF;
    const uint32_t tint = (alpha << 24) | 0xFFFFFF;
    for (CPic* pic : {TextPic(), OkIcon(), Background()})
        if (pic) pic->SetColor(tint);
}

void CTextBox::OnDeviceRestored() { MarkDirty(); }
void CTextBox::OnDeviceCreated() { MarkDirty(); }

void CTextBox::Redraw(bool scroll_to_end) {
    b_redraw = 0;
    CPic* pic = TextPic();
    if (!pic) return;
    CThingFont* fonts = g_app.p_thing_font;
    const int32_t width = TruncateToInt(f_text_width);
    const int32_t height = TruncateToInt(f_text_height);
    const char16_t* text = Text();
    if (fonts) {
        fonts->SetPenColor(i_font, u_pen_color);
        fonts->SetPenOptions(i_font, u_draw_format);
        i_total_lines = fonts->GetFontHeight(i_font, text, width);
        const int32_t line_height = fonts->GetRealFontHeight(i_font);
        i_lines_per_page = line_height > 0 ? TruncateToInt(double(f_text_height) / line_height) : 0;
    } else {
        i_total_lines = 0;
        i_lines_per_page = 0;
    }
    // The last page ends on the last line.
    if (scroll_to_end) i_first_line = std::max(1, i_total_lines - i_lines_per_page + 1);
    // Text is drawn only when clearing the texture succeeded, from the offset where line
    // i_first_line starts; it is skipped when that offset is negative or past the text.
    CResourceTex* texture = pic->GetSpriteTexture();
    if (texture && texture->FillColour(0) && fonts && text) {
        const int32_t start = fonts->ComputeStartingChar(i_font, text, width, i_first_line);
        if (start >= 0 && size_t(start) < s_text.size())
            texture->RenderText(i_font, platform::Rect{0, 0, width, height}, text + start);
    }
    Layout();
}

void CTextBox::ShowArrow(CPic* arrow, float x, float y, bool lit) {
    if (!arrow) return;
    arrow->SetScreenPos(v_pos.x + x, v_pos.y + y);
    if (lit) {
        if (!arrow->b_blink) arrow->SetBlink(true);
        arrow->SetColor(kOpaqueWhite);
    } else {
        arrow->SetBlink(false);
        arrow->SetColor(u_arrow_off_color);
    }
    arrow->SetLayer(i_layer + 2);
}

void CTextBox::LayoutPieces() {
    if (CPic* pic = TextPic()) {
        pic->SetScreenPos(v_pos.x + f_text_x, v_pos.y + f_text_y);
        pic->SetLayer(i_layer + 1);
    }
    if (CPic* pic = Background()) {
        pic->SetScreenPos(v_pos.x, v_pos.y);
        pic->SetLayer(i_layer);
    }
    // Above the box's panel like the arrows, whatever layer the box had when the icon was made.
    if (CPic* ok = OkIcon()) {
        ok->SetScreenPos(v_pos.x + f_ok_x, v_pos.y + f_ok_y);
        ok->SetLayer(i_layer + 2);
    }
}

void CTextBox::Layout() {
    LayoutPieces();
    ShowArrow(DownArrow(), f_down_x, f_down_y, MoreBelow());
    ShowArrow(UpArrow(), f_up_x, f_up_y, i_first_line != 1);
}

// A pressed page key sets the arrow's b_clicked as a click would, so the arrow checks in Think
// serve both. It therefore runs before them.
void CTextBox::PressArrowsByKeys() {
    const struct {
        int32_t key;
        CPic* arrow;
    } keys[] = {{i_page_down_key, DownArrow()}, {i_page_up_key, UpArrow()}};
    for (const auto& k : keys) {
        if (!KeyPressed(k.key)) continue;
        if (k.arrow)
            k.arrow->b_clicked = 1;
        else
            LogMsg("Got a custom page move command, but no up/down icons exist to set.");
    }
}

void CTextBox::PlayClick() {
    if (st_click_sound[0] && g_app.zfxSound) g_app.zfxSound->PlaySoundFromDir(st_click_sound, GetExeDirCached());
}

// A box whose pause level is below the game's does nothing. The pending redraw runs before paging
// so i_lines_per_page is current.
void CTextBox::Think() {
    if (i_pause_level < g_app.i_pause_level || b_kill) return;
    if (i_fade_mode != kFadeNone) FadeStep();
    if (b_redraw) Redraw(false);
    PressArrowsByKeys();
    if (CPic* down = DownArrow(); down && down->b_clicked && MoreBelow()) {
        i_first_line += i_lines_per_page;
        Redraw(false);
    }
    if (CPic* up = UpArrow(); up && up->b_clicked && i_first_line > 1) {
        i_first_line = std::max(1, i_first_line - i_lines_per_page);
        Redraw(false);
    }
    CPic* ok = OkIcon();
    // OK counts only while the box has an icon and the wait token is kept. Enter, Space and right
    // Ctrl act like a click on the icon.
    if (!ok || !KeepScriptWait(&script_wait)) return;
    if (ok->b_clicked || KeyPressed(kKeyEnter) || KeyPressed(kKeySpace) || KeyPressed(kKeyRightCtrl)) {
        PlayClick();
        WakeScriptWait(&script_wait);
    }
}
