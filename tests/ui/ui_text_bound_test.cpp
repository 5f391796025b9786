// What one text box or choice list holds is bounded: a script adding text or choices in a loop
// stops at the bound with one line, the text before it stays whole, and an emptied widget
// takes text again. Real content (a hundred thousand short choices) stays well inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/log_capture.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"

namespace {

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

}  // namespace

TEST(UiTextBound, ATextBoxStopsAtTheBoundAndTakesTextAgainOnceCleared) {
    LogCapture log;
    CTextBox box;
    const std::u16string chunk(size_t(1) << 20, u'w');
    for (int k = 0; k < 12; ++k) box.AddTextW(chunk.c_str());
    EXPECT_EQ(box.s_text.size(), CUiTextBound::kMaxUnits);
    EXPECT_EQ(LinesWith(log.errors, "A text box holds 8388608 characters, the most it may"), 1u);
    // A pair of surrogates that would straddle the bound is left out whole.
    box.Clear();
    const std::u16string almost(CUiTextBound::kMaxUnits - 1, u'w');
    box.AddTextW(almost.c_str());
    box.AddTextW(u"\U0001F33F");
    EXPECT_EQ(box.s_text.size(), almost.size());
    box.SetText(u"lawn");
    EXPECT_EQ(box.s_text, u"lawn");
}

TEST(UiTextBound, AChoiceListHoldsAHundredThousandChoicesAndStopsAtTheBound) {
    LogCapture log;
    CTextChoice list;
    for (int k = 0; k < 100000; ++k) list.AddChoice(k, u"Mow the lawn, choice");
    EXPECT_EQ(list.ChoiceCount(), 100000);
    EXPECT_TRUE(log.errors.empty());
    const std::u16string long_choice(CChoiceEntry::kMaxText, u'c');
    for (int k = 0; k < 20000; ++k) list.AddChoice(k, long_choice.c_str());
    EXPECT_GT(list.ChoiceCount(), 100000);
    EXPECT_LT(list.ChoiceCount(), 120000);
    EXPECT_EQ(LinesWith(log.errors, "A choice list holds 8388608 characters, the most it may"), 1u);
    EXPECT_EQ(list.Choice(100000)->st_text, long_choice);
    list.Clear();
    list.AddChoice(1, u"Again");
    EXPECT_EQ(list.ChoiceCount(), 1);
}

// Emptying a widget starts its bound over: it takes as much as it took the first time, and
// meeting the bound again says so again. A text box takes exactly the bound.
TEST(UiTextBound, AClearedWidgetTakesAsMuchAgainAndSaysSoAgainAtTheBound) {
    LogCapture log;
    {
        SCOPED_TRACE("text box");
        CTextBox box;
        const std::u16string whole(CUiTextBound::kMaxUnits, u'w');
        for (int round = 1; round <= 2; ++round) {
            box.AddTextW(whole.c_str());
            EXPECT_EQ(box.s_text.size(), CUiTextBound::kMaxUnits);
            EXPECT_EQ(LinesWith(log.errors, "A text box holds 8388608 characters"), size_t(round - 1));
            box.AddTextW(u"w");
            EXPECT_EQ(box.s_text.size(), CUiTextBound::kMaxUnits);
            EXPECT_EQ(LinesWith(log.errors, "A text box holds 8388608 characters"), size_t(round));
            box.Clear();
        }
    }
    {
        SCOPED_TRACE("choice list");
        CTextChoice list;
        const std::u16string long_choice(CChoiceEntry::kMaxText, u'c');
        int32_t first_fill = 0;
        for (int round = 1; round <= 2; ++round) {
            for (int k = 0; k < 20000; ++k) list.AddChoice(k, long_choice.c_str());
            if (round == 1) first_fill = list.ChoiceCount();
            EXPECT_EQ(list.ChoiceCount(), first_fill);
            EXPECT_LT(first_fill, 20000);
            EXPECT_EQ(LinesWith(log.errors, "A choice list holds 8388608 characters"), size_t(round));
            list.Clear();
            EXPECT_EQ(list.ChoiceCount(), 0);
        }
    }
}
