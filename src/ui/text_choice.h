#pragma once
// A text box that shows a list of choices instead of running text: each choice a wide text with
// an integer value, drawn one under the other, as many whole choices as fit on a page. Up and
// Down move the highlight, the arrows or Page Up / Page Down page, Enter, Space, right Ctrl or
// a click on a choice chooses; the chosen value reaches the script-0 variable
// "G_I_LAST_CHOICE" at the next step and the waiting script wakes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/timer.h"
#include "ui/text_box.h"

struct CChoiceEntry {
    static constexpr int kMaxText = 511;
    // What an entry costs beside its text, in the units of the list's text bound.
    static constexpr size_t kEntryUnits = 32;

    int32_t i_value = 0;
    // As long as the choice's text, so that long lists of short choices stay small.
    std::u16string st_text;
    int32_t i_lines = 0;  // wrapped lines at the list's text width when added
};

class CTextChoice : public CTextBox {
public:
    static constexpr uint32_t kDefaultChoiceColor = 0xFFC8BEBE;
    static constexpr uint32_t kDefaultHighlightColor = 0xFFFFFFFF;
    static constexpr uint8_t kKeyUp = 200;
    static constexpr uint8_t kKeyDown = 208;

    CTextChoice();
    ~CTextChoice() override;

    void Think() override;

    // No choices; the page stays drawn until the next change.
    void Clear();
    // The choice's wrapped line count; a text of more than 511 characters is cut. A choice
    // beyond the list's text bound is dropped (0 lines).
    int32_t AddChoice(int32_t value, const char16_t* text);
    // The choice wakes the script from that wait, once.
    void Wait(const ScriptWaitToken& wait) { script_wait = wait; }
    void SetCurrent(int32_t value);
    void Next();
    void Prev();
    void SelectCurrent();
    void Select(int32_t index);
    // The point relative to the text picture's top-left corner; the chosen value, or -1.
    int32_t HitChoice(float x, float y);
    bool TakeAnswered();
    void Redraw();

    // Page arithmetic over the choices' line counts. A choice taller than a page fills a page
    // alone, so paging always moves.
    int32_t PageEnd(int32_t start, int32_t lines_per_page) const;
    int32_t CountFittingBack(int32_t start, int32_t lines_per_page) const;
    int32_t LinesBefore(int32_t n) const;
    int32_t IndexOfLine(int32_t line) const;
    int32_t PageEndLine() const;

    int32_t ChoiceCount() const { return int32_t(a_choices.size()); }
    const CChoiceEntry* Choice(int32_t index) const;
    // The 0-based first choice shown.
    int32_t FirstShown() const { return i_first_line; }
    // Whether the page drawn shows the choice.
    bool Shown(int32_t index) const;
    bool Pending() const { return i_selected_index != -1; }

    uint32_t u_alternate_color = kDefaultChoiceColor;
    int32_t i_current = 0;
    std::vector<std::unique_ptr<CChoiceEntry>> a_choices;
    // The units the choices take of the text bound (text_bound).
    size_t i_choice_units = 0;
    uint32_t u_highlight_color = kDefaultHighlightColor;
    char st_move_sound[kMaxSound + 1] = "sound\\click3.wav";
    int32_t i_selected_index = -1;
    int32_t i_selected_value = -1;
    CTimer timer_selection;
    int32_t i_selection_delay = 0;
    uint8_t b_answered = 0;

protected:
    void Layout() override;

private:
    void LayoutDownArrow();
    void LayoutUpArrow();
    void ReportSelection();
    void PageBack();
    // Pages, as the arrows do, until the current choice is shown, and draws the page it comes to.
    void PageToCurrent();
    // After a page move: a highlight the page no longer shows goes to its first choice (paging
    // down) or its last (paging up).
    void HighlightOnPage(bool first);
    float LineHeight() const;
};
