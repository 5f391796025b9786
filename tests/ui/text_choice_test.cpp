// Choice lists: paging of one-line and multi-line choices (a choice taller than a page included),
// what each page draws and in which colours, the highlight and its sounds, choosing by keys and
// clicks, and the value reaching "G_I_LAST_CHOICE" in the next step before the script resumes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/audio_recording.h"
#include "scene/resource_tex.h"
#include "ui/mouse.h"
#include "ui/pic.h"
#include "ui/text_choice.h"
#include "dialog_fixture.h"

namespace {

// A list of font 1 whose text area holds `per_page` lines, with both arrows.
CTextChoice* MakeList(DialogWorld& w, int per_page) {
    // Built the same way as the text box helper: half a line of slack, so exactly per_page lines
    // fit. The position is set before the offsets given to Init and the icon calls.
    auto* list = w.Add<CTextChoice>();
    const int32_t line = w.fonts->GetRealFontHeight(1);
    list->v_pos.x = 50;
    list->v_pos.y = 40;
    list->Init(512, 256, 12, 12, 355, float(line * per_page + line / 2));
    list->SetUpIcon(372, 13, "interface\\arrow_up.dds", "interface\\arrow_up_2.dds");
    list->SetDownIcon(372, 129, "interface\\arrow_down.dds", "interface\\arrow_down_2.dds");
    return list;
}

// Widens byte by byte. The callers here pass only ASCII.
std::u16string Text(const std::string& narrow) { return std::u16string(narrow.begin(), narrow.end()); }

// One choice per entry, of that many lines, valued 100 + its index.
void AddChoices(CTextChoice* list, const std::vector<int>& lines) {
    // Choice i is "Choice i" followed by lines-1 extra "more" lines, with value 100 + i. For lines
    // {1, 3} that is "Choice 0", taking 1 line and valued 100, then "Choice 1\r\nmore\r\nmore",
    // taking 3 lines and valued 101. AddChoice returns the number of lines the choice takes.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string text = "Choice " + std::to_string(i);
        for (int l = 1; l < lines[i]; ++l) text += "\r\nmore";
        EXPECT_EQ(list->AddChoice(100 + int32_t(i), Text(text).c_str()), lines[i]);
    }
}

// The opaque colours drawn in the band of the page's line (0-based).
std::set<uint32_t> BandColours(DialogWorld& w, CTextChoice* list, int band) {
    // Band b covers rows b*line up to (b+1)*line, cut at the texture height, across the whole
    // texture width. Texels are read as 4-byte words through memcpy, and only those whose top byte
    // is 0xFF are kept. An empty set means nothing opaque was drawn in that band.
    CResourceTex* texture = list->TextPic()->GetSpriteTexture();
    const std::vector<uint8_t>& level = texture->p_resource->LevelData(0);
    const uint32_t pitch = texture->p_resource->LevelPitch(0);
    const int32_t line = w.fonts->GetRealFontHeight(list->i_font);
    std::set<uint32_t> colours;
    for (int y = band * line; y < (band + 1) * line && y < int(texture->surface_desc.height); ++y)
        for (int x = 0; x < int(texture->surface_desc.width); ++x) {
            uint32_t p;
            memcpy(&p, level.data() + size_t(y) * pitch + size_t(x) * 4, 4);
            if (p >> 24 == 0xFF) colours.insert(p);
        }
    return colours;
}

// The share of the texels in the band of the page's line that are exactly the colour.
float BandShare(DialogWorld& w, CTextChoice* list, int band, uint32_t colour) {
    // A colour of 0 measures how much of the band is left fully clear. A band starting below the
    // texture has no texels and yields 0.
    CResourceTex* texture = list->TextPic()->GetSpriteTexture();
    const std::vector<uint8_t>& level = texture->p_resource->LevelData(0);
    const uint32_t pitch = texture->p_resource->LevelPitch(0);
    const int32_t line = w.fonts->GetRealFontHeight(list->i_font);
    int total = 0, matching = 0;
    for (int y = band * line; y < (band + 1) * line && y < int(texture->surface_desc.height); ++y)
        for (int x = 0; x < int(texture->surface_desc.width); ++x) {
            uint32_t p;
            memcpy(&p, level.data() + size_t(y) * pitch + size_t(x) * 4, 4);
            ++total;
            matching += p == colour;
        }
    return total ? float(matching) / float(total) : 0.0f;
}

std::vector<bool> InkedBands(DialogWorld& w, CTextChoice* list, int bands) {
    std::vector<bool> inked;
    for (int b = 0; b < bands; ++b) inked.push_back(!BandColours(w, list, b).empty());
    return inked;
}

// Counts clip plays whose path contains the given name, over every audio event recorded so far.
int Plays(DialogWorld& w, const char* file) {
    int n = 0;
    for (const auto& e : w.output->events) n += e.kind == platform::AudioEvent::PlayClip && e.path.find(file) != std::string::npos;
    return n;
}

TEST(TextChoice, TenOneLineChoicesPageByThree) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 3);
    // FirstShown is a 0-based choice index. With one line per choice and 3 lines a page, it steps
    // 0, 3, 6, 9, and stays at 9 because the next page would start at 12.
    AddChoices(list, std::vector<int>(10, 1));
    w.Step();
    ASSERT_EQ(list->i_lines_per_page, 3);
    EXPECT_EQ(list->i_total_lines, 10);
    std::vector<int> firsts = {list->FirstShown()};
    for (int i = 0; i < 4; ++i) {
        w.Tap(CTextBox::kKeyPageDown);
        firsts.push_back(list->FirstShown());
    }
    EXPECT_EQ(firsts, (std::vector<int>{0, 3, 6, 9, 9}));
    EXPECT_EQ(InkedBands(w, list, 3), (std::vector<bool>{true, false, false})) << "the last page holds choice 9";
    EXPECT_EQ(list->DownArrow()->u_tint, CTextBox::kArrowOffColor);
    EXPECT_TRUE(list->UpArrow()->b_blink);
    // Paging up from 9 goes to 6, a full page showing choices 6 to 8, and the down arrow is lit
    // again.
    w.Tap(CTextBox::kKeyPageUp);
    EXPECT_EQ(list->FirstShown(), 6);
    EXPECT_EQ(InkedBands(w, list, 3), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(list->DownArrow()->b_blink);
    w.Tap(CTextBox::kKeyPageUp);
    w.Tap(CTextBox::kKeyPageUp);
    EXPECT_EQ(list->FirstShown(), 0);
    EXPECT_EQ(list->UpArrow()->u_tint, CTextBox::kArrowOffColor);
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
}

TEST(TextChoice, MovingTheListKeepsItsArrowsByChoices) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 3);
    AddChoices(list, std::vector<int>(10, 1));
    w.Step();
    list->v_pos.x = 10;
    // After moving and re-layering, the arrows still show the paging state. The up arrow is at 10
    // + 372 = 382, and the text picture sorts at 200000 + 40 + 1.
    list->UpdateLayout();
    list->SetLayer(40);
    EXPECT_EQ(list->UpArrow()->u_tint, CTextBox::kArrowOffColor) << "first page: nowhere to go up";
    EXPECT_TRUE(list->DownArrow()->b_blink);
    EXPECT_EQ(list->UpArrow()->v_pos.x, 382.0f);
    EXPECT_EQ(list->TextPic()->i_sort_level, 200041);
    EXPECT_TRUE(list->TextPic()->b_clickable);
}

TEST(TextChoice, MultiLineChoicesAreDrawnWholeAndATallOneAlone) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 3);
    // A choice of three lines after a one-line choice does not fit on its page; one of five
    // lines is taller than any page and still gets one, cut to it.
    AddChoices(list, {1, 3, 5, 2, 1});
    w.Step();
    struct Page {
        int first;
        std::vector<bool> inked;
    } pages[] = {{0, {true, false, false}}, {1, {true, true, true}}, {2, {true, true, true}},
                 {3, {true, true, true}}};
    for (const Page& p : pages) {
        EXPECT_EQ(list->FirstShown(), p.first);
        EXPECT_EQ(InkedBands(w, list, 3), p.inked) << "page at " << p.first;
        w.Tap(CTextBox::kKeyPageDown);
    }
    EXPECT_EQ(list->FirstShown(), 3) << "choices 3 and 4 make the last page";
    const std::vector<int> back = {2, 1, 0};
    for (int expected : back) {
        w.Tap(CTextBox::kKeyPageUp);
        EXPECT_EQ(list->FirstShown(), expected);
    }
    // The page arithmetic itself.
    EXPECT_EQ(list->PageEnd(0, 3), 1);
    EXPECT_EQ(list->PageEnd(2, 3), 3);
    EXPECT_EQ(list->PageEnd(3, 3), 5);
    // CountFittingBack counts choices going back from the given index, including it, while their
    // lines fit. From 4, choices 4 and 3 fit (1 + 2 lines); choice 2 does not. An oversized choice
    // still counts as 1, and an index of -1 gives 0.
    EXPECT_EQ(list->CountFittingBack(4, 3), 2);
    EXPECT_EQ(list->CountFittingBack(2, 3), 1);
    EXPECT_EQ(list->CountFittingBack(-1, 3), 0);
    // LinesBefore(3) adds up the lines of choices 0 to 2: 1 + 3 + 5 = 9.
    EXPECT_EQ(list->LinesBefore(3), 9);
    EXPECT_EQ(list->IndexOfLine(1), 0);
    EXPECT_EQ(list->IndexOfLine(2), 1);
    EXPECT_EQ(list->IndexOfLine(4), 1);
    EXPECT_EQ(list->IndexOfLine(5), 2);
    EXPECT_EQ(list->IndexOfLine(13), 5);
}

TEST(TextChoice, HighlightMovesWithSoundsAndPagesAlong) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 3);
    AddChoices(list, std::vector<int>(5, 1));
    w.Step();
    EXPECT_EQ(list->i_current, 0);
    // The highlighted choice in white, the list's picture showing round its letters as round
    // the others'.
    EXPECT_EQ(BandColours(w, list, 0), std::set<uint32_t>{0xFFFFFFFF});
    EXPECT_GT(BandShare(w, list, 0, 0), 0.5f) << "nothing drawn behind the highlight";
    EXPECT_EQ(BandColours(w, list, 1), std::set<uint32_t>{0xFFC8BEBE});
    list->u_alternate_color = 0xFF00FF00;
    // MarkDirty with a step is needed for the new alternate colour to be drawn. It goes on every
    // second choice, so band 1 changes and band 2 does not.
    list->MarkDirty();
    w.Step();
    EXPECT_EQ(BandColours(w, list, 1), std::set<uint32_t>{0xFF00FF00}) << "every second choice drawn";
    EXPECT_EQ(BandColours(w, list, 2), std::set<uint32_t>{0xFFC8BEBE});

    w.Tap(CTextChoice::kKeyDown);
    EXPECT_EQ(list->i_current, 1);
    EXPECT_EQ(BandColours(w, list, 1), std::set<uint32_t>{0xFFFFFFFF});
    EXPECT_GT(BandShare(w, list, 1, 0), 0.5f);
    EXPECT_EQ(BandColours(w, list, 0), std::set<uint32_t>{0xFFC8BEBE});
    // Each Down that moves the highlight plays click3.wav. By the fourth move the highlight has
    // gone to choice 4. The Down at the last choice neither moves nor plays.
    EXPECT_EQ(Plays(w, "click3.wav"), 1);
    w.Tap(CTextChoice::kKeyDown);
    w.Tap(CTextChoice::kKeyDown);
    EXPECT_EQ(list->i_current, 3);
    // Choice 3 is past the page of 0 to 2, so the page moves to start at 3.
    EXPECT_EQ(list->FirstShown(), 3) << "the highlight took the page along";
    w.Tap(CTextChoice::kKeyDown);
    EXPECT_EQ(Plays(w, "click3.wav"), 4);
    w.Tap(CTextChoice::kKeyDown);
    EXPECT_EQ(list->i_current, 4);
    EXPECT_EQ(Plays(w, "click3.wav"), 4) << "no sound at the last choice";
    w.Tap(CTextChoice::kKeyUp);
    w.Tap(CTextChoice::kKeyUp);
    EXPECT_EQ(list->i_current, 2);
    EXPECT_EQ(list->FirstShown(), 0) << "back to the page holding it";
    // SetCurrent looks up a value, not an index. 999 matches no choice and changes nothing, while
    // 104 picks index 4. It plays no sound, so the count only grows by the four Up moves, from 6
    // to 10.
    list->SetCurrent(999);
    EXPECT_EQ(list->i_current, 2);
    list->SetCurrent(104);
    EXPECT_EQ(list->i_current, 4);
    w.Tap(CTextChoice::kKeyUp);
    w.Tap(CTextChoice::kKeyUp);
    w.Tap(CTextChoice::kKeyUp);
    w.Tap(CTextChoice::kKeyUp);
    w.Tap(CTextChoice::kKeyUp);
    EXPECT_EQ(list->i_current, 0);
    EXPECT_EQ(Plays(w, "click3.wav"), 10) << "no sound at the first choice";
    EXPECT_EQ(Plays(w, "click2.wav"), 0);
}

// Enter chooses only a choice the page shows: a page move takes a highlight it leaves behind to
// the first choice shown (paging down) or the last (paging up), and a highlight set off the
// page is brought into view by Enter, not chosen.
TEST(TextChoice, EnterChoosesOnlyAShownChoice) {
    constexpr uint8_t kDown = CTextChoice::kKeyDown, kUp = CTextChoice::kKeyUp;
    constexpr uint8_t kPageDown = CTextBox::kKeyPageDown, kPageUp = CTextBox::kKeyPageUp;
    struct Case {
        const char* name;
        std::vector<uint8_t> keys;
        int32_t set_current;  // value given to SetCurrent first, -1 for none
        int32_t first_shown;  // when Enter is pressed
        int32_t chosen;       // value
    } cases[] = {
        {"down, down, page down", {kDown, kDown, kPageDown}, -1, 5, 105},
        {"page down twice, page up", {kPageDown, kPageDown, kPageUp}, -1, 5, 109},
        {"down to the second page, page up", {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kPageUp}, -1, 0, 104},
        {"a highlight still shown stays", {kPageDown, kDown, kDown, kPageDown, kPageUp}, -1, 5, 109},
        {"up after paging down", {kPageDown, kPageDown, kUp}, -1, 5, 109},
        {"the last page", {kPageDown, kPageDown, kPageDown, kPageDown, kPageDown}, -1, 20, 120},
        {"set off the page", {}, 117, 15, 117},
    };
    for (const Case& c : cases) {
        DialogWorld w;
        CTextChoice* list = MakeList(w, 5);
        AddChoices(list, std::vector<int>(24, 1));
        w.Step();
        if (c.set_current != -1) {
            // SetCurrent(117) picks index 17, off the first page. The first Enter only pages to 15
            // to show it, and a second Enter chooses it.
            list->SetCurrent(c.set_current);
            w.Step();
            w.Tap(CTextBox::kKeyEnter);
            EXPECT_FALSE(list->Pending()) << c.name << ": the first Enter shows the highlight";
        }
        for (uint8_t key : c.keys) w.Tap(key);
        EXPECT_EQ(list->FirstShown(), c.first_shown) << c.name;
        EXPECT_TRUE(list->Shown(list->i_current)) << c.name << ": highlight " << list->i_current;
        w.source->Hold(CTextBox::kKeyEnter);
        // Holding Enter for a single step chooses once. Pending stays true until the choice is
        // reported in a later step.
        w.Step();  // chosen now, reported in the next step
        w.source->ReleaseAll();
        EXPECT_TRUE(list->Pending()) << c.name;
        EXPECT_EQ(list->i_selected_value, c.chosen) << c.name;
        EXPECT_TRUE(list->Shown(list->i_selected_index)) << c.name;
    }
}

// After a choice is reported nothing is highlighted; Down highlights the first choice again and
// the page goes back to show it.
TEST(TextChoice, DownAfterAReportBringsTheFirstChoiceIntoView) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 5);
    AddChoices(list, std::vector<int>(24, 1));
    w.Step();
    w.Tap(CTextBox::kKeyPageDown);
    w.Tap(CTextBox::kKeyPageDown);
    w.Tap(CTextBox::kKeyEnter);
    w.Step();
    // After the report the highlight is -1, and Page Down does not bring it back. Down starts
    // again at choice 0 and pages back to show it.
    ASSERT_EQ(list->i_current, -1);
    w.Tap(CTextBox::kKeyPageDown);
    EXPECT_EQ(list->i_current, -1) << "paging highlights nothing";
    w.Tap(CTextChoice::kKeyDown);
    EXPECT_EQ(list->i_current, 0);
    EXPECT_EQ(list->FirstShown(), 0);
}

TEST(TextChoice, ChosenValueReachesTheScriptAtTheNextStepBeforeItResumes) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 3);
    AddChoices(list, {1, 1, 1});
    list->Wait(w.WaitingScript());
    w.Step();
    w.Tap(CTextChoice::kKeyDown);
    // Enter and Space in one step choose once.
    w.source->Hold(CTextBox::kKeyEnter);
    w.source->Hold(CTextBox::kKeySpace);
    w.Step();
    w.source->ReleaseAll();
    EXPECT_TRUE(list->Pending());
    EXPECT_TRUE(list->b_answered);
    EXPECT_EQ(list->i_selected_value, 101);
    // Until the report, the chosen choice stays white and the text picture stops taking clicks.
    // The script is not yet woken and G_I_LAST_CHOICE does not yet hold the value.
    EXPECT_EQ(BandColours(w, list, 1), std::set<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(w.Count("woken"), 0);
    EXPECT_NE(w.LastChoice(), 101);
    EXPECT_FALSE(list->TextPic()->b_clickable);
    w.Step();
    EXPECT_EQ(w.Count("woken"), 1);
    // The report stores the value before the script wakes, plays click2.wav once and clears the
    // highlight.
    EXPECT_EQ(w.Count("choice 101"), 1) << "the value was stored before the script went on";
    EXPECT_EQ(Plays(w, "click2.wav"), 1);
    EXPECT_FALSE(list->Pending());
    EXPECT_EQ(list->i_current, -1) << "nothing highlighted after the report";
    EXPECT_TRUE(list->TextPic()->b_clickable);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(BandColours(w, list, b).count(0xFFFFFFFF), 0u) << b;
    // With no highlighted choice, Enter chooses nothing and plays no sound.
    w.Tap(CTextBox::kKeyEnter);
    EXPECT_EQ(Plays(w, "click2.wav"), 1) << "no current choice, nothing chosen";
    w.Tap(CTextChoice::kKeyDown);
    EXPECT_EQ(list->i_current, 0);

    // Any value can be chosen, -1 included.
    list->Clear();
    list->AddChoice(-1, u"Cancel");
    const ScriptWaitToken again = w.WaitingScript();
    list->Wait(again);
    w.Tap(CTextBox::kKeyEnter);
    EXPECT_EQ(w.LastChoice(), -1);
    EXPECT_EQ(w.Count("choice -1"), 1);
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
}

TEST(TextChoice, ClicksMapToTheChoiceUnderThePoint) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 4);
    // Choice 1 takes two lines, so bands 1 and 2 both map to it when the page starts at 0.
    AddChoices(list, {1, 2, 1, 1, 1});
    w.Step();
    const float line = float(w.fonts->GetRealFontHeight(1));
    struct Case {
        int first;  // first choice shown
        float x, y;
        int32_t value;
    } cases[] = {
        {0, 5, 0.5f * line, 100}, {0, 5, 1.5f * line, 101}, {0, 300, 2.5f * line, 101}, {0, 5, 3.5f * line, 102},
        {0, 5, 4.5f * line, -1},   // below the drawn page
        {0, 356, 0.5f * line, -1}, // beyond the text width
        {3, 5, 0.5f * line, 103},  {3, 5, 1.5f * line, 104}, {3, 5, 2.5f * line, -1},
    };
    for (const Case& c : cases) {
        // FirstShown is set by hand and redrawn. Each step afterwards reports any pending hit, so
        // the next case starts clear.
        list->i_first_line = c.first;
        list->Redraw();
        // HitChoice takes a point in the text picture's own coordinates. It returns -1 below the
        // last drawn line, or at x = 356, past the 355-pixel text width. A hit also makes the
        // choice pending.
        EXPECT_EQ(list->HitChoice(c.x, c.y), c.value) << c.first << " " << c.y / line;
        EXPECT_EQ(list->Pending(), c.value != -1);
        w.Step();
    }
    // Through the cursor: a click on the text picture chooses in the step after.
    list->i_first_line = 0;
    list->Redraw();
    list->Wait(w.WaitingScript());
    w.Add<CMouse>();
    CPic* text = list->TextPic();
    // The cursor is put 1.5 lines into the text picture, on choice 1. The click flags the picture,
    // the next step chooses, and the step after that reports.
    w.source->Move(int(text->v_pos.x) + 10, int(text->v_pos.y + 1.5f * line));
    w.Step();
    w.ClickMouse();
    EXPECT_TRUE(text->b_clicked);
    w.Step();
    EXPECT_TRUE(list->Pending());
    EXPECT_EQ(list->i_selected_value, 101);
    w.Step();
    EXPECT_EQ(w.LastChoice(), 101);
    EXPECT_EQ(w.Count("choice 101"), 1);
}

TEST(TextChoice, LongChoicesAreCutAndClearEmptiesTheList) {
    DialogWorld w;
    CTextChoice* list = MakeList(w, 3);
    const std::u16string long_text(600, u'x');
    list->AddChoice(1, long_text.c_str());
    // Text longer than kMaxText is cut to kMaxText units, and a null text is stored as an empty
    // string.
    EXPECT_EQ(std::u16string(list->Choice(0)->st_text).size(), size_t(CChoiceEntry::kMaxText));
    list->AddChoice(2, nullptr);
    EXPECT_EQ(list->Choice(1)->st_text[0], u'\0');
    list->i_current = 1;
    list->b_answered = 1;
    // Clear empties the list, puts the highlight back to 0 and drops the answered flag. On an
    // empty list keys and clicks do nothing.
    list->Clear();
    EXPECT_EQ(list->ChoiceCount(), 0);
    EXPECT_EQ(list->i_current, 0);
    EXPECT_FALSE(list->TakeAnswered());
    w.Tap(CTextChoice::kKeyDown);
    w.Tap(CTextBox::kKeyEnter);
    w.Tap(CTextBox::kKeyPageDown);
    w.Tap(CTextBox::kKeyPageUp);
    EXPECT_EQ(list->HitChoice(5, 5), -1);
    EXPECT_EQ(list->i_current, 0);
}

}  // namespace
