// Text boxes: the paging table by keys and by arrow clicks, scrolling to the end, text changes,
// OK by click and keys waking the waiting script once with its click sound, fades, the page
// across a device reset, pictures killed under the box, and the default look's layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio_recording.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "scene/text_drawer.h"
#include "ui/mouse.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "dialog_fixture.h"

namespace {

std::u16string Lines(int n) {
    std::u16string text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += u"\r\n";
        // The loop runs over a std::string, not a char array, so no terminating zero is copied.
        // Each ASCII byte is widened to one UTF-16 unit.
        for (char c : "Line " + std::to_string(i)) text += char16_t(c);
    }
    return text;
}

// A box of font 1 whose text area holds `per_page` lines, with both arrows.
CTextBox* MakeBox(DialogWorld& w, int per_page) {
    // Half a line of slack is added on top of per_page whole lines, so exactly per_page lines fit
    // and one more does not. With a 16-pixel font and 4 lines the area is 16*4+8 = 72 tall. The
    // box position is set before Init and the icon calls, which take offsets from the box.
    auto* box = w.Add<CTextBox>();
    const int32_t line = w.fonts->GetRealFontHeight(1);
    box->v_pos.x = 100;
    box->v_pos.y = 80;
    box->Init(512, 256, 10, 10, 400, float(line * per_page + line / 2));
    box->SetUpIcon(420, 10, "interface\\arrow_up.dds", "interface\\arrow_up_2.dds");
    box->SetDownIcon(420, 150, "interface\\arrow_down.dds", "interface\\arrow_down_2.dds");
    return box;
}

// Returns a reference into the live texture. A caller that needs the pixels after a later redraw
// or reset must copy them.
const std::vector<uint8_t>& PagePixels(CTextBox* box) {
    return box->TextPic()->GetSpriteTexture()->p_resource->LevelData(0);
}

// The page starting at the 1-based line, drawn as the box draws it.
std::vector<uint8_t> ExpectedPage(DialogWorld& w, CTextBox* box, int line) {
    // Draws the wanted page separately into a zeroed buffer of the same size, pitch and surface
    // size. The font drawer finds the first character of the 1-based line for the box's text
    // width, and the render is clipped to the text area. Equality with PagePixels therefore means
    // the box drew exactly that page onto a blank texture.
    CResourceTex* texture = box->TextPic()->GetSpriteTexture();
    std::vector<uint8_t> pixels(PagePixels(box).size(), 0);
    TextSurface surface;
    surface.bits = pixels.data();
    surface.pitch = int32_t(texture->p_resource->LevelPitch(0));
    surface.width = int32_t(texture->surface_desc.width);
    surface.height = int32_t(texture->surface_desc.height);
    const int32_t width = int32_t(box->f_text_width);
    const int32_t start = w.fonts->ComputeStartingChar(box->i_font, box->Text(), width, line);
    w.fonts->RenderText(box->i_font, box->Text() + start, {0, 0, width, int32_t(box->f_text_height)}, &surface);
    return pixels;
}

// An arrow counts as lit only if it blinks and is tinted opaque white. It counts as off only if it
// is still and carries the box's off colour, so a half-set state passes neither check.
bool Lit(CPic* arrow) { return arrow->b_blink && arrow->u_tint == 0xFFFFFFFFu; }
bool Off(CPic* arrow) { return !arrow->b_blink && arrow->u_tint == CTextBox::kArrowOffColor; }

// With 4 lines a page, Page Down adds 4 only while the new first line is still a line of the text.
// For 10 lines that gives 1, 5, 9 and then 9 again, since 13 > 10. For 4 lines it stays at 1. Page
// Up takes away 4 but never goes below 1.
TEST(TextBox, PagesByKeysDownToTheLastLineAndBack) {
    struct Case {
        int lines;
        std::vector<int> downs;  // first line after each Page Down, until it stops
    } cases[] = {{10, {5, 9, 9}}, {9, {5, 9, 9}}, {5, {5, 5}}, {4, {1}}};
    for (const Case& c : cases) {
        DialogWorld w;
        CTextBox* box = MakeBox(w, 4);
        const std::u16string text = Lines(c.lines);
        box->SetText(text.c_str());
        w.Step();
        ASSERT_EQ(box->i_total_lines, c.lines);
        ASSERT_EQ(box->i_lines_per_page, 4);
        EXPECT_EQ(box->i_first_line, 1);
        EXPECT_EQ(PagePixels(box), ExpectedPage(w, box, 1));
        EXPECT_TRUE(Off(box->UpArrow()));
        EXPECT_EQ(Lit(box->DownArrow()), c.lines > 4);
        std::vector<int> firsts;
        for (size_t i = 0; i < c.downs.size(); ++i) {
            w.Tap(CTextBox::kKeyPageDown);
            firsts.push_back(box->i_first_line);
            EXPECT_EQ(PagePixels(box), ExpectedPage(w, box, box->i_first_line)) << c.lines;
        }
        EXPECT_EQ(firsts, c.downs) << c.lines << " lines";
        EXPECT_TRUE(Off(box->DownArrow())) << "the last page shows line " << c.lines;
        EXPECT_EQ(Lit(box->UpArrow()), c.lines > 4);
        int guard = 0;
        // The guard caps the loop at nine Page Ups, so a box that never pages back up ends the
        // loop instead of hanging.
        while (box->i_first_line > 1 && ++guard < 10) {
            const int before = box->i_first_line;
            w.Tap(CTextBox::kKeyPageUp);
            EXPECT_EQ(box->i_first_line, std::max(1, before - 4));
        }
        EXPECT_EQ(box->i_first_line, 1);
        EXPECT_TRUE(Off(box->UpArrow()));
        // The message after << is built only when the check fails, so front() is read only when
        // the error list is non-empty.
        EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
    }
}

TEST(TextBox, ArrowClicksPageInTheStepAfterTheCursorClicks) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    const std::u16string text = Lines(10);
    box->SetText(text.c_str());
    w.Add<CMouse>();
    w.Step();
    CPic* down = box->DownArrow();
    // The cursor is moved 4 pixels inside the down arrow and given one step to settle before the
    // click, so the click lands on the arrow.
    w.source->Move(int(down->v_pos.x) + 4, int(down->v_pos.y) + 4);
    w.Step();
    w.ClickMouse();
    EXPECT_TRUE(down->b_clicked || down->b_click_shown);
    // The box runs before the cursor within a step, so a click on an arrow is only seen by the box
    // in the following step.
    EXPECT_EQ(box->i_first_line, 1) << "the cursor thinks after the box";
    w.Step();
    EXPECT_EQ(box->i_first_line, 5);
    EXPECT_FALSE(down->b_clicked) << "the arrow clears its own click";
    // The arrow clears its own click flag, so the extra steps must not page again.
    w.Step(5);
    EXPECT_EQ(box->i_first_line, 5) << "one click, one page";
    // Page Down on a box without arrows is refused with a message each time.
    auto* bare = w.Add<CTextBox>();
    // This box is given no up or down icon. The single Page Down tap must log the refusal once,
    // while the first box, which has arrows, logs nothing.
    bare->Init(256, 64, 0, 0, 200, 50);
    w.Tap(CTextBox::kKeyPageDown);
    EXPECT_EQ(w.Count("Got a custom page move command, but no up/down icons exist to set."), 1);
}

TEST(TextBox, ScrollToEndShowsTheLastLine) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    const std::u16string ten = Lines(10);
    box->SetText(ten.c_str());
    // Redraw(true) puts the last line on the last row, so the first line is total - per_page + 1,
    // which is 10 - 4 + 1 = 7. With 3 lines that would be 0, and it is held at 1.
    box->Redraw(true);
    EXPECT_EQ(box->i_first_line, 7) << "lines 7 to 10";
    EXPECT_EQ(PagePixels(box), ExpectedPage(w, box, 7));
    EXPECT_TRUE(Off(box->DownArrow()));
    EXPECT_TRUE(Lit(box->UpArrow()));
    const std::u16string three = Lines(3);
    box->SetText(three.c_str());
    box->Redraw(true);
    EXPECT_EQ(box->i_first_line, 1);
    EXPECT_TRUE(Off(box->UpArrow()));
}

TEST(TextBox, SetTextGoesBackToTheTopAndAddTextKeepsThePage) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    const std::u16string ten = Lines(10);
    box->SetText(ten.c_str());
    w.Step();
    w.Tap(CTextBox::kKeyPageDown);
    ASSERT_EQ(box->i_first_line, 5);
    // Appending keeps the current page, and the line count grows only when the next step lays the
    // text out.
    box->AddTextW(u"\r\nLine 11");
    w.Step();
    EXPECT_EQ(box->i_first_line, 5);
    EXPECT_EQ(box->i_total_lines, 11);
    // The narrow form reads bytes as Windows-1252, so the single byte 0xE9 becomes U+00E9.
    box->AddText("\r\nLine \xE9");  // Windows-1252 text
    EXPECT_EQ(box->s_text.back(), u'\u00E9');
    box->SetText(u"Short");
    // SetText resets the page at once, before any step. The line count is only recounted in the
    // next step.
    EXPECT_EQ(box->i_first_line, 1);
    EXPECT_EQ(box->s_text, u"Short");
    w.Step();
    EXPECT_EQ(box->i_total_lines, 1);
    box->Clear();
    // After Clear the text pointer is null, and the next step counts zero lines and leaves the
    // texture all zero.
    EXPECT_EQ(box->Text(), nullptr);
    w.Step();
    EXPECT_EQ(box->i_total_lines, 0);
    EXPECT_EQ(PagePixels(box), std::vector<uint8_t>(PagePixels(box).size(), 0)) << "an empty page";
}

TEST(TextBox, OkByClickOrKeysWakesTheWaitingScriptOnceWithTheClickSound) {
    struct Case {
        const char* how;
        // A key of 0 selects the mouse path, with the cursor parked on the OK icon.
        uint8_t key;  // 0: a click on the OK icon
    } cases[] = {{"Enter", CTextBox::kKeyEnter}, {"Space", CTextBox::kKeySpace},
                 {"right Ctrl", CTextBox::kKeyRightCtrl}, {"click", 0}};
    for (const Case& c : cases) {
        DialogWorld w;
        auto* box = w.Add<CTextBox>();
        ApplyTextBoxStyle(box, kDialogStyleDefault);
        box->SetText(u"Press OK");
        w.Add<CMouse>();
        const ScriptWaitToken script = w.WaitingScript();
        ASSERT_EQ(w.Count("waiting"), 1);
        CPic* ok = box->OkIcon();
        ASSERT_TRUE(ok->b_hidden);
        ASSERT_FALSE(ok->b_clickable);
        // The cursor sits 5 pixels inside the OK icon before any click, so every later click is
        // aimed at it.
        w.source->Move(int(ok->v_pos.x) + 5, int(ok->v_pos.y) + 5);
        // Before the wait, neither keys nor clicks do anything.
        if (c.key) w.Tap(c.key); else w.ClickMouse();
        w.Step(2);
        EXPECT_EQ(w.Count("woken"), 0) << c.how;
        EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 0) << c.how;

        // WaitForOk shows the icon and makes it clickable. From then on a key wakes the script
        // within the same tap, while a click needs one more step because the cursor runs after the
        // box.
        box->WaitForOk(script);
        EXPECT_FALSE(ok->b_hidden);
        EXPECT_TRUE(ok->b_clickable);
        if (c.key) {
            w.Tap(c.key);
        } else {
            w.ClickMouse();
            EXPECT_EQ(w.Count("woken"), 0) << "a click reaches the box in the next step";
            w.Step();
        }
        EXPECT_EQ(w.Count("woken"), 1) << c.how;
        ASSERT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 1) << c.how;
        const std::string played = w.output->Last(platform::AudioEvent::PlayClip)->path;
        EXPECT_NE(played.find("click2.wav"), std::string::npos) << played;
        w.Step(10);
        EXPECT_EQ(w.Count("woken"), 1) << c.how;
        // The box woke its script and forgot it: a later OK neither clicks nor wakes.
        EXPECT_FALSE(box->script_wait.IsSet()) << c.how;
        if (c.key) w.Tap(c.key); else w.ClickMouse();
        w.Step(2);
        EXPECT_EQ(w.Count("woken"), 1) << c.how;
        EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 1) << c.how;
        EXPECT_FALSE(ok->b_hidden) << "the icon stays shown";
        EXPECT_TRUE(w.log.errors.empty()) << c.how << ": " << w.log.errors.front();
    }
}

TEST(TextBox, OkWithoutIconOrWithAGoneScriptWakesNothing) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    // WaitForOk is called before any OK icon exists, so Enter has nothing to act on.
    box->WaitForOk(w.WaitingScript());
    w.Tap(CTextBox::kKeyEnter);
    w.Step();
    EXPECT_EQ(w.Count("woken"), 0) << "no OK icon, nothing can wake it";
    box->SetOkIcon(10, 10, "interface\\dialog_ok.dds", "interface\\dialog_ok_2.dds");
    // This token names no waiting script. Enter must neither wake anything nor play a sound, and
    // the box must drop the token.
    box->WaitForOk(ScriptWaitToken{4242, 1});
    w.Tap(CTextBox::kKeyEnter);
    EXPECT_EQ(w.Count("woken"), 0);
    EXPECT_FALSE(box->script_wait.IsSet()) << "a wait whose script is gone is forgotten";
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 0) << "and OK has nothing to click for";
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
}

TEST(TextBox, FadesRunOverSteps) {
    DialogWorld w;
    auto* box = w.Add<CTextBox>();
    ApplyTextBoxStyle(box, kDialogStyleDefault);
    const auto alpha = [](CPic* pic) { return pic->u_tint >> 24; };
    // Each step adds rate / 100 to the fade, so 2.0 gives 0.02 per step and reaches full after 50
    // steps. The alpha byte is the fade times 255, cut to an integer.
    box->FadeUp(2.0f);
    for (CPic* pic : {box->TextPic(), box->OkIcon(), box->Background()}) EXPECT_EQ(pic->u_tint, 0x00FFFFFFu);
    w.Step();
    EXPECT_EQ(alpha(box->TextPic()), 5u);  // (int)(0.02 x 255)
    w.Step(48);
    EXPECT_LT(alpha(box->TextPic()), 255u);
    EXPECT_EQ(box->i_fade_mode, CTextBox::kFadeIn);
    w.Step();
    EXPECT_EQ(box->i_fade_mode, CTextBox::kFadeNone) << "50 steps at 2.0";
    for (CPic* pic : {box->TextPic(), box->OkIcon(), box->Background()}) EXPECT_EQ(pic->u_tint, 0xFFFFFFFFu);
    // Fades tint only the text, OK icon and background. The arrows keep the tint set by their
    // paging state.
    EXPECT_TRUE(Off(box->UpArrow())) << "the arrows keep their layout tint";

    // At 1.0 the fade loses 0.01 a step, so 99 steps still leave some alpha and the 100th ends the
    // fade at exactly 0.
    box->FadeDown(1.0f);
    w.Step(99);
    EXPECT_GT(alpha(box->Background()), 0u);
    EXPECT_EQ(box->i_fade_mode, CTextBox::kFadeOut);
    w.Step();
    EXPECT_EQ(box->i_fade_mode, CTextBox::kFadeNone) << "100 steps at 1.0";
    EXPECT_EQ(box->Background()->u_tint, 0x00FFFFFFu);
    EXPECT_EQ(box->f_fade, 0.0f);
}

TEST(TextBox, PageIsKeptAcrossADeviceReset) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    const std::u16string ten = Lines(10);
    box->SetText(ten.c_str());
    w.Step();
    w.Tap(CTextBox::kKeyPageDown);
    // A copy is taken because the reference from PagePixels would follow the new texture.
    const std::vector<uint8_t> page = PagePixels(box);
    w.ResetDevice();
    // Right after the reset the texture is new and not yet drawn. The next step redraws it at the
    // kept first line, 5.
    EXPECT_NE(PagePixels(box), page) << "the texture was made anew";
    w.Step();
    EXPECT_EQ(box->i_first_line, 5);
    EXPECT_EQ(PagePixels(box), page);
}

TEST(TextBox, PicturesKilledUnderTheBoxAreForgottenAndTheBoxKillsItsOwn) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    const std::u16string ten = Lines(10);
    box->SetText(ten.c_str());
    box->SetOkIcon(10, 10, "interface\\dialog_ok.dds", "interface\\dialog_ok_2.dds");
    box->SetBackground("interface\\textbox.dds");
    w.Step();
    // A script kills every picture (thing type 5).
    EXPECT_EQ(w.list.KillType(kThingPicture), 5);
    w.Step();
    // One step later the box has let go of the killed pictures and returns null for them.
    EXPECT_EQ(box->TextPic(), nullptr);
    EXPECT_EQ(box->DownArrow(), nullptr);
    // Every call below acts on a box with no pictures left. Each must do nothing, and since the OK
    // icon is gone, Enter wakes nothing.
    box->AddTextW(u"\r\nmore");
    box->WaitForOk(w.WaitingScript());
    box->FadeUp(1.0f);
    w.Tap(CTextBox::kKeyPageDown);
    w.Tap(CTextBox::kKeyEnter);
    box->SetLayer(3);
    box->UpdateLayout();
    w.Step(3);
    EXPECT_EQ(w.Count("woken"), 0);

    // A box that goes takes its pictures with it.
    CTextBox* other = MakeBox(w, 4);
    other->SetBackground("interface\\textbox.dds");
    // The ids are read before the kill, because the box and its getters are gone afterwards.
    const std::vector<int32_t> ids = {other->i_text_pic, other->i_background, other->i_up_arrow, other->i_down_arrow};
    other->b_kill = 1;
    w.Step();
    // After two steps none of the box's pictures is left in the list.
    w.Step();
    for (int32_t id : ids) EXPECT_EQ(w.list.FindById(id), nullptr) << id;
}

TEST(TextBox, BackgroundIsReplacedAndLayersFollowTheBox) {
    DialogWorld w;
    CTextBox* box = MakeBox(w, 4);
    // Each SetBackground makes a new picture and marks the one before it for kill. An empty path
    // only kills the current one, returns 0 and leaves no background.
    const int32_t first = box->SetBackground("interface\\textbox.dds");
    const int32_t second = box->SetBackground("interface\\small_textbox.dds");
    EXPECT_NE(first, second);
    EXPECT_TRUE(w.list.FindById(first)->b_kill);
    EXPECT_EQ(box->SetBackground(""), 0);
    EXPECT_TRUE(w.list.FindById(second)->b_kill);
    EXPECT_EQ(box->Background(), nullptr);
    box->SetBackground("interface\\textbox.dds");
    box->SetLayer(30);
    // Sort levels are 200000 plus the layer for the background, plus one for the text and plus two
    // for the arrows. Layer 30 gives 200030, 200031 and 200032.
    EXPECT_EQ(box->Background()->i_sort_level, 200030);
    EXPECT_EQ(box->TextPic()->i_sort_level, 200031);
    EXPECT_EQ(box->UpArrow()->i_sort_level, 200032);
    box->v_pos.x = 10;
    box->v_pos.y = 20;
    box->UpdateLayout();
    // UpdateLayout puts each part at the box position plus its offset. The text goes to (10+10,
    // 20+10) = (20, 30) and the down arrow to (10+420, 20+150) = (430, 170).
    EXPECT_EQ(box->TextPic()->v_pos.x, 20.0f);
    EXPECT_EQ(box->TextPic()->v_pos.y, 30.0f);
    EXPECT_EQ(box->DownArrow()->v_pos.x, 430.0f);
    EXPECT_EQ(box->DownArrow()->v_pos.y, 170.0f);
}

TEST(TextBox, InitNeedsTheListAndWarnsBeforeTheEngineRuns) {
    DialogWorld w;
    CTextBox loose;
    // A box that was never added to the thing list refuses to make pictures. Init and the icon
    // calls return 0 and log the error.
    EXPECT_EQ(loose.Init(256, 64, 0, 0, 200, 50), 0);
    EXPECT_EQ(loose.SetBackground("interface\\textbox.dds"), 0);
    EXPECT_EQ(loose.SetUpIcon(0, 0, "interface\\arrow_up.dds", "interface\\arrow_up_2.dds"), 0);
    EXPECT_TRUE(w.log.HasError("CTextBox (CTextBox) has to be in the thing list before it makes its pictures."));
    // With the engine not running, Init still makes the text picture but logs a warning. The
    // texture data stays null until the next device event.
    g_app.b_engine_running = false;
    auto* box = w.Add<CTextBox>();
    const int32_t text = box->Init(256, 64, 0, 0, 200, 50);
    EXPECT_NE(text, 0);
    EXPECT_TRUE(w.log.HasMessage("Shouldn't init a text box when the engine isn't running yet.. :/"));
    char name[32];
    // The text texture is named TBTEXT followed by the box id, and 32 bytes hold that name for any
    // 32-bit id.
    snprintf(name, sizeof name, "TBTEXT%d", box->i_id);
    EXPECT_STREQ(box->TextPic()->st_resource_name, name);
    EXPECT_EQ(box->TextPic()->GetSpriteTexture()->p_resource, nullptr) << "loaded at the next device event";
}

TEST(TextBox, DefaultLookSitsAtItsPlaceRecentredOnLargerScreens) {
    struct Case {
        int width, height;
        float dx, dy;
    } cases[] = {{800, 600, 0, 0}, {1024, 768, 112, 84}};
    for (const Case& c : cases) {
        DialogWorld w(c.width, c.height);
        auto* box = w.Add<CTextBox>();
        ApplyTextBoxStyle(box, kDialogStyleDefault);
        EXPECT_EQ(box->i_font, 2);
        const struct {
            CPic* pic;
            float x, y;
        } expected[] = {{box->Background(), 144, 188}, {box->TextPic(), 164, 203}, {box->OkIcon(), 360, 353},
                        {box->UpArrow(), 607, 205},    {box->DownArrow(), 607, 368}};
        for (const auto& e : expected) {
            ASSERT_NE(e.pic, nullptr);
            EXPECT_EQ(e.pic->v_pos.x, e.x + c.dx) << c.width;
            EXPECT_EQ(e.pic->v_pos.y, e.y + c.dy) << c.width;
        }
        EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
    }
}

}  // namespace

TEST(TextBox, ALookAppliedAgainReplacesThePicturesItMade) {
    DialogWorld w;
    auto* box = w.Add<CTextBox>();
    // Only pictures not marked for kill are counted, so pictures waiting to be removed do not
    // count.
    const auto pictures = [&w] {
        int n = 0;
        w.list.ResetIterator();
        for (CThing* t = w.list.GetNext(); t; t = w.list.GetNext()) n += t->i_type == kThingPicture && !t->b_kill;
        return n;
    };
    ApplyTextBoxStyle(box, kDialogStyleDefault);
    ASSERT_EQ(pictures(), 5) << "text, background, two arrows and the OK icon";
    // Applying a second look kills the five pictures made by the first and makes five new ones, so
    // the count stays at 5. Killing the box then leaves none.
    ApplyTextBoxStyle(box, kDialogStyleMow);
    w.Step(2);
    EXPECT_EQ(pictures(), 5) << "the first look's pictures go";
    box->b_kill = 1;
    w.Step(2);
    EXPECT_EQ(pictures(), 0);
}
