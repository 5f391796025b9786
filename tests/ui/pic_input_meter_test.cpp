// The text field (typing, Backspace, Enter with its trigger, Escape, the length limit, pause
// levels, the caret) and the meter (its move toward the target per drawn frame, the percentage
// text, the value operations, the trigger and the bar's cut).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/resource_sprite.h"
#include "ui/pic_input.h"
#include "ui/pic_meter.h"
#include "ui_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each character as the application sends typed characters: message 5 to every text field.
void Type(UiWorld& w, const std::vector<int32_t>& characters) {
    // Each character is a separate broadcast restricted to text-field things, so a field sees the
    // sequence in exactly the given order, control codes included.
    for (int32_t c : characters) {
        int msg = kMsgTypedChar;
        w.list.BroadcastMessage(&msg, &c, kThingPicInput);
    }
}

// ASCII codes for carriage return, escape and backspace, as the typed-character message carries
// them.
constexpr int32_t kEnter = 13, kEscape = 27, kBackspace = 8;

TEST(PicInput, TypedTextGoesToTheTriggerOnEnter) {
    UiWorld w;
    CEntItem* item = w.AddItem("void Entered()\n{\nLogMsg(\"entered\");\n}\n");
    // Creating a field raises g_app.i_pic_input_count by one, and purging it lowers the count
    // again, as the end of this case checks.
    const int32_t before = g_app.i_pic_input_count;
    CPicInput* field = w.Add<CPicInput>();
    EXPECT_EQ(g_app.i_pic_input_count, before + 1);
    EXPECT_EQ(field->i_type, kThingPicInput);
    field->SetText(0, "");
    field->SetLayer(CPicInput::kDefaultLayer);
    // With the 200000 base seen in the picture layer case, sort level 200010 means kDefaultLayer
    // is layer 10.
    EXPECT_EQ(field->i_sort_level, 200010);
    field->SetTrigger(0, 0, item->i_id, "Entered");
    // The Backspace removes the 'c' just typed, so a, b, c, Backspace, d leaves "abd". Nothing
    // reaches LastString before Enter.
    Type(w, {'a', 'b', 'c', kBackspace, 'd'});
    EXPECT_STREQ(field->st_text, "abd");
    EXPECT_EQ(w.LastString(), "");
    // Enter hands the text to LastString, runs the item's Entered, kills the field and clears its
    // trigger target.
    Type(w, {kEnter});
    EXPECT_EQ(w.LastString(), "abd");
    EXPECT_EQ(w.log.messages.back(), "entered");
    EXPECT_TRUE(field->b_kill) << "the field removes itself";
    EXPECT_EQ(field->i_trigger_target, -1);
    w.list.PurgeKilled();
    EXPECT_EQ(g_app.i_pic_input_count, before);
}

TEST(PicInput, LimitsEscapeBackspaceAndPause) {
    UiWorld w;
    CPicInput* field = w.Add<CPicInput>();
    field->SetText(0, "");
    // Backspace on an empty text leaves it empty.
    Type(w, {kBackspace});
    EXPECT_STREQ(field->st_text, "");
    std::vector<int32_t> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back('a' + i);
    // The sixteenth letter, 'p', is dropped because the field keeps 15 characters.
    Type(w, sixteen);
    EXPECT_STREQ(field->st_text, "abcdefghijklmno") << "15 characters at most";
    // Escape neither clears the text nor removes the field.
    Type(w, {kEscape});
    EXPECT_STREQ(field->st_text, "abcdefghijklmno");
    EXPECT_FALSE(field->b_kill);
    // Enter without a trigger changes nothing.
    Type(w, {kEnter});
    EXPECT_STREQ(field->st_text, "abcdefghijklmno");
    EXPECT_FALSE(field->b_kill);
    EXPECT_EQ(w.LastString(), "");
    // Under a raised pause level the field ignores typing.
    Type(w, {kBackspace});
    g_app.i_pause_level = 1;
    // With g_app's level at 1, all three characters are ignored. Only the earlier Backspace
    // counted, taking the text from 15 characters to 14.
    Type(w, {kBackspace, 'z', kEnter});
    EXPECT_STREQ(field->st_text, "abcdefghijklmn");
    // Characters beyond 127 are kept as their byte.
    g_app.i_pause_level = 0;
    Type(w, {0xE9});
    // The byte lands at index 14, right after the 14 remaining letters.
    EXPECT_EQ(uint8_t(field->st_text[14]), 0xE9);
}

TEST(PicInput, MissingTargetIsLoggedAndTheFieldStillGoes) {
    UiWorld w;
    CPic* not_an_item = w.Add<CPic>();
    CPicInput* field = w.Add<CPicInput>();
    field->SetName("Ask");
    field->SetText(0, "name");
    // The target is a picture, not a scripted item, so the trigger can't run. The text is still
    // handed over and the field still killed.
    field->SetTrigger(0, 0, not_an_item->i_id, "Entered");
    Type(w, {kEnter});
    EXPECT_EQ(w.log.errors, Lines{"CPicInput (Ask), can't run trigger.  ent doesn't exist."});
    EXPECT_TRUE(field->b_kill);
    EXPECT_EQ(w.LastString(), "name");
}

TEST(PicInput, CaretNeverOverrunsAFullText) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    ASSERT_NE(fonts, nullptr);
    CPicInput* field = w.Add<CPicInput>();
    // The text is at the maximum length, so whatever the caret adds while rendering must leave
    // st_text unchanged.
    const std::string full(CPic::kMaxText, 'x');
    field->SetText(0, full.c_str());
    w.device.ClearRecord();
    for (int frame = 0; frame < 3; ++frame) {
        w.clock.AdvanceMs(500);  // the caret flips every 500 ms
        field->Render();
        EXPECT_EQ(std::string(field->st_text), full);
    }
    EXPECT_FALSE(w.device.Draws().empty()) << "the text was drawn";
}

TEST(PicMeter, MovesTowardItsTargetPerDrawnFrame) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    ASSERT_NE(fonts, nullptr);
    CPicMeter* meter = w.Add<CPicMeter>();
    // A new meter is kind 1, aims at 1.0, shows 0 and moves at speed 2.8.
    EXPECT_EQ(meter->i_kind, 1);
    EXPECT_EQ(meter->f_target, 1.0f);
    EXPECT_EQ(meter->f_shown, 0.0f);
    EXPECT_EQ(meter->f_speed, 2.8f);
    // SetValue sets both the target and the shown value, so the first render shows " 30" with no
    // motion.
    meter->SetValue(0.3f);
    meter->i_font = 0;
    meter->Render();
    EXPECT_STREQ(meter->st_text, " 30");
    meter->f_target = 0.8f;  // as EntMeterSet writes it
    // One frame: a fixed step toward the target, then 2.8 % of the gap left.
    float expected = 0.3f + 0.01f * 0.01f * 2.8f;
    // Worked through: the fixed step gives 0.3000028, the gap to 0.8 is 0.4999972, and 2.8 % of
    // that adds about 0.0140, giving about 0.3140027.
    expected = expected - (expected - 0.8f) * (0.01f * 2.8f);
    meter->Render();
    EXPECT_FLOAT_EQ(meter->f_shown, expected);
    float previous = meter->f_shown;
    std::vector<std::string> texts;
    // Each frame closes 2.8 % of the gap plus the fixed step, so the shown value rises without
    // overshoot and must land on 0.8 within these frames.
    for (int frame = 0; frame < 2000; ++frame) {
        meter->Render();
        EXPECT_GE(meter->f_shown, previous);
        EXPECT_LE(meter->f_shown, 0.8f);
        previous = meter->f_shown;
        // Each distinct text is recorded once, to show the percentage passes through the values in
        // between.
        if (texts.empty() || texts.back() != meter->st_text) texts.push_back(meter->st_text);
    }
    EXPECT_EQ(meter->f_shown, 0.8f) << "the fixed step snaps onto the target";
    EXPECT_EQ(texts.back(), " 80");
    EXPECT_GT(texts.size(), 40u) << "the text passes through the values between";
    // Down again.
    meter->f_target = 0.2f;
    // The same rule runs downward and ends exactly on 0.2.
    for (int frame = 0; frame < 2000; ++frame) meter->Render();
    EXPECT_EQ(meter->f_shown, 0.2f);
    // Nothing moves while hidden.
    meter->b_hidden = 1;
    meter->f_target = 0.9f;
    meter->Render();
    EXPECT_EQ(meter->f_shown, 0.2f);
}

TEST(PicMeter, PercentTextsAndValueOperations) {
    UiWorld w;
    CPicMeter meter;
    struct Case {
        float shown;
        const char* text;
    } cases[] = {{0.05f, " 05"}, {0.0f, " 00"}, {0.5f, " 50"}, {0.1f, " 10"}, {0.99f, " 99"},
                 {1.0f, "100"},  {1.5f, "150"}};
    for (const Case& c : cases) {
        meter.f_shown = c.shown;
        meter.FormatPercent();
        EXPECT_STREQ(meter.st_text, c.text) << c.shown;
    }
    // The percentage is the float product cut to a whole number, so each round share k/100
    // reads k (0.29 reads 29, 0.57 reads 57), but for 0.53 and 0.59, whose products as floats
    // fall just short (52.999996, 58.999996).
    for (int k = 0; k <= 100; ++k) {
        meter.f_shown = float(k) / 100.0f;
        meter.FormatPercent();
        const int reads = k == 53 || k == 59 ? k - 1 : k;
        char expected[8];
        // The expected text uses the same padding: k = 5 gives " 05", k = 42 gives " 42" and k =
        // 100 gives "100".
        snprintf(expected, sizeof expected, k < 10 ? " 0%d" : k < 100 ? " %d" : "%d", reads);
        EXPECT_STREQ(meter.st_text, expected) << k << "/100";
    }
    meter.SetValue(1.5f);
    EXPECT_EQ(meter.f_target, 1.5f) << "not clamped";
    EXPECT_EQ(meter.f_shown, 1.5f);
    meter.SetValue(0.8f);
    // ModValue adds to the target and clamps to [0, 1]. Here 0.8 + 0.5 gives 1.0, then −2 gives 0,
    // then +0.25 gives 0.25.
    meter.ModValue(0.5f);
    EXPECT_EQ(meter.f_target, 1.0f);
    meter.ModValue(-2.0f);
    EXPECT_EQ(meter.f_target, 0.0f);
    meter.ModValue(0.25f);
    EXPECT_EQ(meter.f_target, 0.25f);
}

TEST(PicMeter, TriggerFiresOnceWhenTheShownValueReachesTheLimit) {
    UiWorld w;
    CEntItem* item = w.AddItem("void Full()\n{\nLogMsg(\"full\");\n}\n");
    w.log.errors.clear();
    CPicMeter* meter = w.Add<CPicMeter>();
    meter->SetName("Progress");
    meter->SetValue(0.9f);
    meter->f_target = 1.0f;
    meter->SetTrigger(kTriggerAtOrAbove, 1.0f, item->i_id, "Full");
    int frames = 0;
    // Render until the shown value reaches the limit, with each frame followed by a 10 ms step.
    // The 5000-frame cap makes a meter that never arrives fail instead of hanging.
    while (meter->f_shown < 1.0f && frames < 5000) {
        meter->Render();
        ++frames;
        w.StepMs(10);
        if (meter->f_shown < 1.0f) {
            EXPECT_NE(w.log.messages.back(), "full") << "fired before reaching the limit";
        }
    }
    ASSERT_EQ(meter->f_shown, 1.0f);
    // Two more steps at the limit must not fire again, because firing cleared the trigger target.
    w.StepMs(10);
    w.StepMs(10);
    int fired = 0;
    for (const auto& m : w.log.messages) fired += m == "full";
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(meter->i_trigger_target, -1);

    // A missing target is logged and the trigger is gone; an unknown kind logs every step.
    meter->SetTrigger(kTriggerAtOrBelow, 2.0f, 999, "Full");
    w.StepMs(10);
    EXPECT_EQ(w.log.errors, Lines{"CPicMeter (Progress), can't run trigger.  ent doesn't exist."});
    // Kind 3 is neither at-or-above nor at-or-below, so it stays set and logs on each of the two
    // steps. That brings the errors to three.
    meter->SetTrigger(3, 0, item->i_id, "Full");
    w.StepMs(10);
    w.StepMs(10);
    EXPECT_EQ(w.log.errors.size(), 3u);
    EXPECT_EQ(w.log.errors.back(), "Progress is using an unknown trigger type (3)");
    // Under a raised pause level the trigger waits.
    meter->SetTrigger(kTriggerAtOrAbove, 0.5f, item->i_id, "Full");
    // With g_app's level raised, the trigger neither fires nor is dropped, though the shown 1.0 is
    // above 0.5.
    g_app.i_pause_level = 1;
    w.StepMs(10);
    EXPECT_EQ(meter->i_trigger_target, item->i_id);
}

TEST(PicMeter, KindOneDrawsTheShownPartOfItsSprite) {
    UiWorld w;
    g_app.b_engine_running = true;
    const std::string image = w.SolidImage("bar.tga", 64, 8, 0xFF00FF00);
    struct Case {
        int32_t kind;
        float value;
        float width;
    } cases[] = {{1, 0.25f, 16}, {1, 1.0f, 64}, {0, 0.25f, 64}};
    for (const Case& c : cases) {
        CPicMeter* meter = w.Add<CPicMeter>();
        meter->i_sprite_mips = 1;
        meter->SetSprite("bar", image.c_str());
        meter->OnDeviceCreated();
        meter->SetScreenPos(100, 200);
        meter->SetKind(c.kind);
        meter->SetValue(c.value);
        // Clearing the record leaves only this meter's single draw to measure.
        w.device.ClearRecord();
        meter->Render();
        ASSERT_EQ(w.device.Draws().size(), 1u) << c.kind;
        const auto& draw = w.device.Draws()[0];
        float lo = 1e9f, hi = -1e9f;
        // The draw's x extent is the drawn width, and its left edge must stay at the screen
        // position 100 whatever the cut.
        for (uint32_t i = 0; i < draw.VertexCount(); ++i) {
            lo = std::min(lo, draw.Position(i).x);
            hi = std::max(hi, draw.Position(i).x);
        }
        EXPECT_NEAR(hi - lo, c.width, 1.0f) << c.kind << " " << c.value;
        EXPECT_NEAR(lo, 100.0f, 1.0f);
    }
}

}  // namespace
