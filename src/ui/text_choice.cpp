/*
 * Builds the choice list on the text box. Each choice's wrapped line count is measured once, when
 * it is added, and i_first_line holds the index of the first choice shown. The page arithmetic
 * turns those counts into page bounds for drawing, the arrows, key moves and hit tests. A
 * selection records index and value and starts the timer; while it is pending, input is ignored
 * until Think reports the value and wakes the script.
 */
#include "ui/text_choice.h"

#include <algorithm>

#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "sound/sound_manager.h"
#include "ui/pic.h"
#include "ui/thing_font.h"
#include "ui/ui_text.h"

namespace {

bool KeyPressed(uint8_t code) { return g_app.p_input && g_app.p_input->KeyPressed(code); }

}  // namespace

// Clear sets i_first_line to 0, the 0-based first choice, in place of the box's 1.
CTextChoice::CTextChoice() {
    i_type = kThingChoiceList;
    u_pen_color = kDefaultChoiceColor;
    Clear();
}

CTextChoice::~CTextChoice() { Clear(); }

void CTextChoice::Clear() {
    a_choices.clear();
    i_choice_units = 0;
    text_bound.Reset();
    i_current = 0;
    i_first_line = 0;
    b_answered = 0;
}

const CChoiceEntry* CTextChoice::Choice(int32_t index) const {
    return index >= 0 && index < ChoiceCount() ? a_choices[size_t(index)].get() : nullptr;
}

// The text is cut to kMaxText units and costs its length plus kEntryUnits of the bound, so a
// 10-unit text takes 42. A choice that does not fit whole is dropped and returns 0. Without a font
// manager it counts 0 lines.
int32_t CTextChoice::AddChoice(int32_t value, const char16_t* text) {
    size_t n = 0;
    while (text && text[n] && n < size_t(CChoiceEntry::kMaxText)) ++n;
    const size_t units = n + CChoiceEntry::kEntryUnits;
    if (text_bound.Fit(i_choice_units, units, "choice list") < units) return 0;
    i_choice_units += units;
    auto entry = std::make_unique<CChoiceEntry>();
    entry->i_value = value;
    entry->st_text.assign(text ? text : u"", n);
    if (CThingFont* fonts = g_app.p_thing_font)
        entry->i_lines = fonts->GetFontHeight(i_font, entry->st_text.c_str(), TruncateToInt(f_text_width));
    const int32_t lines = entry->i_lines;
    a_choices.push_back(std::move(entry));
    MarkDirty();
    return lines;
}

// Only the first choice with that value is highlighted; an unknown value leaves the highlight as
// it is.
void CTextChoice::SetCurrent(int32_t value) {
    for (int32_t i = 0; i < ChoiceCount(); ++i) {
        if (a_choices[size_t(i)]->i_value != value) continue;
        i_current = i;
        MarkDirty();
        return;
    }
}

// The flag is cleared as it is read, so each answer is reported once.
bool CTextChoice::TakeAnswered() {
    const bool answered = b_answered != 0;
    b_answered = 0;
    return answered;
}

float CTextChoice::LineHeight() const {
    return g_app.p_thing_font ? float(g_app.p_thing_font->GetRealFontHeight(i_font)) : 0.0f;
}

// Returns one past the last whole choice that fits from start. Line counts 2, 3, 1 on a 4-line
// page give 1 from start 0, and a lone 5-line first choice also gives 1.
int32_t CTextChoice::PageEnd(int32_t start, int32_t lines_per_page) const {
    start = std::max(start, 0);
    int32_t index = start, used = 0;
    while (index < ChoiceCount() && used + a_choices[size_t(index)]->i_lines <= lines_per_page)
        used += a_choices[size_t(index++)]->i_lines;
    // A choice taller than a page has the page to itself.
    if (index == start && start < ChoiceCount()) ++index;
    return index;
}

// Counts back from start while the choices fit. The result is at least 1 even for a choice taller
// than a page, and 0 for an empty list or a negative start.
int32_t CTextChoice::CountFittingBack(int32_t start, int32_t lines_per_page) const {
    if (a_choices.empty() || start < 0) return 0;
    start = std::min(start, ChoiceCount() - 1);
    int32_t count = 0, used = 0;
    for (int32_t index = start; index >= 0; --index) {
        used += a_choices[size_t(index)]->i_lines;
        if (used > lines_per_page) break;
        ++count;
    }
    return std::max(count, 1);
}

int32_t CTextChoice::LinesBefore(int32_t n) const {
    int32_t lines = 0;
    for (int32_t i = 0; i < std::min(n, ChoiceCount()); ++i) lines += a_choices[size_t(i)]->i_lines;
    return lines;
}

int32_t CTextChoice::IndexOfLine(int32_t line) const {
    int32_t sum = 0;
    for (int32_t i = 0; i < ChoiceCount(); ++i) {
        sum += a_choices[size_t(i)]->i_lines;
        if (sum >= line) return i;
    }
    return ChoiceCount();
}

// The line count up to the end of the shown page, with the page's part capped at lines_per_page; a
// lone 5-line choice on a 4-line page adds 4.
int32_t CTextChoice::PageEndLine() const {
    const int32_t end = PageEnd(i_first_line, i_lines_per_page);
    const int32_t shown = LinesBefore(end) - LinesBefore(i_first_line);
    return LinesBefore(i_first_line) + std::min(shown, i_lines_per_page);
}

// Colours alternate by place on the page, and the selected or current choice takes the highlight.
// Each choice is drawn at used times the line height, and drawing stops once the page is full.
void CTextChoice::Redraw() {
    b_redraw = 0;
    CPic* pic = TextPic();
    CResourceTex* texture = pic ? pic->GetSpriteTexture() : nullptr;
    if (!texture) return;
    CThingFont* fonts = g_app.p_thing_font;
    const int32_t line_height = fonts ? fonts->GetRealFontHeight(i_font) : 0;
    i_lines_per_page = line_height > 0 ? TruncateToInt(double(f_text_height) / line_height) : 0;
    if (fonts) fonts->SetPenOptions(i_font, u_draw_format);
    texture->FillColour(0);
    i_total_lines = LinesBefore(ChoiceCount());
    const int32_t width = TruncateToInt(f_text_width), height = TruncateToInt(f_text_height);
    int32_t used = 0, drawn = 0;
    for (int32_t i = std::max(i_first_line, 0); fonts && i < ChoiceCount(); ++i) {
        const CChoiceEntry& choice = *a_choices[size_t(i)];
        // The first choice of a page is drawn even when taller than the page (cut to it).
        if (drawn > 0 && used + choice.i_lines > i_lines_per_page) break;
        uint32_t colour = drawn % 2 == 0 ? u_pen_color : u_alternate_color;
        if (i == i_selected_index || i == i_current) colour = u_highlight_color;
        fonts->SetPenColor(i_font, colour);
        texture->RenderText(i_font, platform::Rect{0, used * line_height, width, height}, choice.st_text.c_str());
        used += choice.i_lines;
        ++drawn;
        if (used >= i_lines_per_page) break;
    }
    Layout();
}

void CTextChoice::Layout() {
    LayoutPieces();
    if (CPic* pic = TextPic()) pic->b_clickable = Pending() ? 0 : 1;
    LayoutDownArrow();
    LayoutUpArrow();
}

void CTextChoice::LayoutDownArrow() {
    ShowArrow(DownArrow(), f_down_x, f_down_y, PageEnd(i_first_line, i_lines_per_page) < ChoiceCount());
}

void CTextChoice::LayoutUpArrow() { ShowArrow(UpArrow(), f_up_x, f_up_y, i_first_line != 0); }

// The first choice moves back by as many choices as fit above it. Callers reach this only while
// i_first_line is above 0.
void CTextChoice::PageBack() {
    i_first_line = std::max(0, i_first_line - CountFittingBack(i_first_line - 1, i_lines_per_page));
}

bool CTextChoice::Shown(int32_t index) const {
    return index >= i_first_line && index < PageEnd(i_first_line, i_lines_per_page);
}

void CTextChoice::PageToCurrent() {
    if (!Choice(i_current) || Shown(i_current)) return;
    // Each page move goes at least one choice: both loops end.
    while (i_current < i_first_line) PageBack();
    while (!Shown(i_current)) i_first_line = PageEnd(i_first_line, i_lines_per_page);
    Redraw();
}

void CTextChoice::HighlightOnPage(bool first) {
    if (!Choice(i_current) || Shown(i_current)) return;
    i_current = first ? i_first_line : PageEnd(i_first_line, i_lines_per_page) - 1;
}

// At the last choice there is no move and no sound, but PageToCurrent still brings an off-page
// current choice into view.
void CTextChoice::Next() {
    if (a_choices.empty()) return;
    const int32_t next = std::min(i_current + 1, ChoiceCount() - 1);
    if (next != i_current) {
        i_current = next;
        if (st_click_sound[0] && st_move_sound[0] && g_app.zfxSound)
            g_app.zfxSound->PlaySoundFromDir(st_move_sound, GetExeDirCached());
        MarkDirty();
    }
    PageToCurrent();
}

void CTextChoice::Prev() {
    if (a_choices.empty()) return;
    const int32_t previous = std::max(i_current - 1, 0);
    if (previous != i_current) {
        i_current = previous;
        if (st_click_sound[0] && st_move_sound[0] && g_app.zfxSound)
            g_app.zfxSound->PlaySoundFromDir(st_move_sound, GetExeDirCached());
        MarkDirty();
    }
    PageToCurrent();
}

void CTextChoice::SelectCurrent() {
    if (!Choice(i_current)) return;
    if (!Shown(i_current)) {
        // Only a choice the player sees is chosen: one set off the page is shown first.
        PageToCurrent();
        return;
    }
    Select(i_current);
}

// The choice is recorded, b_answered is set for TakeAnswered and the timer starts with
// i_selection_delay. The text picture takes no clicks until ReportSelection.
void CTextChoice::Select(int32_t index) {
    const CChoiceEntry* choice = Choice(index);
    if (!choice) return;
    PlayClick();
    i_selected_index = index;
    i_selected_value = choice->i_value;
    b_answered = 1;
    timer_selection.SetInterval(i_selection_delay);
    Redraw();
    if (CPic* pic = TextPic()) pic->b_clickable = 0;
}

int32_t CTextChoice::HitChoice(float x, float y) {
    if (x > f_text_width) return -1;
    const float line_height = LineHeight();
    if (line_height <= 0) return -1;
    const int32_t above = LinesBefore(i_first_line);
    const int32_t line = TruncateToInt(double(float(above) * line_height + y)) / TruncateToInt(line_height);
    if (line < above || line + 1 > PageEndLine()) return -1;
    const int32_t index = IndexOfLine(line + 1);
    if (!Choice(index)) return -1;
    Select(index);
    return i_selected_value;
}

// The selection and the highlight (i_current -1) are cleared and the page redrawn before the wait
// is checked, so the list takes input again even when the wait has gone.
void CTextChoice::ReportSelection() {
    const int32_t value = i_selected_value;
    i_selected_value = -1;
    i_selected_index = -1;
    i_current = -1;
    if (CPic* pic = TextPic()) pic->b_clickable = 1;
    Redraw();
    if (!KeepScriptWait(&script_wait)) return;
    StoreLastChoice(value);
    WakeScriptWait(&script_wait);
}

// While a selection is pending and its timer is not ready, Think returns after the fade and
// redraw, so no paging or key reaches the list.
void CTextChoice::Think() {
    if (i_pause_level < g_app.i_pause_level || b_kill) return;
    if (i_fade_mode != kFadeNone) FadeStep();
    if (b_redraw) Redraw();
    // A choice is pending from its index: any value, -1 included, can be chosen.
    if (Pending()) {
        if (!timer_selection.IsReady()) return;
        ReportSelection();
    }
    PressArrowsByKeys();
    if (CPic* down = DownArrow(); down && down->b_clicked) {
        const int32_t end = PageEnd(i_first_line, i_lines_per_page);
        if (end < ChoiceCount()) {
            i_first_line = end;
            HighlightOnPage(true);
            Redraw();
        }
    }
    if (CPic* up = UpArrow(); up && up->b_clicked && i_first_line > 0) {
        PageBack();
        HighlightOnPage(false);
        Redraw();
    }
    if (CPic* pic = TextPic(); pic && pic->b_clicked) {
        pic->b_clicked = 0;
        HitChoice(pic->f_click_x, pic->f_click_y);
    }
    // Pending is checked again for each confirm key, so several keys pressed in one frame select
    // only once.
    if (Pending()) return;
    if (KeyPressed(kKeyDown)) Next();
    if (KeyPressed(kKeyUp)) Prev();
    for (uint8_t key : {kKeyEnter, kKeyRightCtrl, kKeySpace})
        if (!Pending() && KeyPressed(key)) SelectCurrent();
}
