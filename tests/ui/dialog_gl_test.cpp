// Dialogs drawn by the real GL device under Xvfb and read back: a text box of the default look
// with its background, its page of text, its arrows and its OK icon at the look's positions,
// a choice list with its highlighted choice, and a conversation's parts whatever the pause level.
#include <gtest/gtest.h>

#include <string>

#include "support/gl_window.h"
#include "ui/conversation.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "ui/text_choice.h"
#include "dialog_fixture.h"

namespace {

// The dialog world drawing on the GL device; the font objects move to it, and everything holding
// device objects goes before the device does.
struct GlDialog {
    DialogWorld w;
    GlTestDevice gl;
    bool Start() {
        w.fonts->OnDeviceLost();
        w.fonts->OnDeviceDestroyed();
        if (!gl.Open(800, 600)) return false;
        // The stage states the game sets after every device restore: tints modulate the texture
        // in colour and alpha.
        using platform::TextureStageState, platform::TextureOp;
        gl->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        gl->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        w.fonts->OnDeviceCreated();
        w.fonts->OnDeviceRestored();
        return true;
    }
    void Draw() {
        gl->BeginScene();
        gl->Clear(platform::ClearTarget | platform::ClearZBuffer, 0xFF000000, 1.0f, 0);
        w.list.RenderAll();
        gl->EndScene();
    }
    ~GlDialog() {
        w.list.DeleteAll();
        w.fonts.reset();
        w.manager.reset();
        gl.Close();
    }
    uint32_t Pixel(int x, int y) { return ReadRgb(*gl.get(), x, y); }
    // Pixels of exactly that colour in the rectangle.
    int CountColour(uint32_t rgb, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Pixel(x, y) == rgb;
        return n;
    }
};

std::u16string ManyLines(int n) {
    std::u16string text;
    for (int i = 1; i <= n; ++i) text += u"Mown lawns make money\r\n";
    return text;
}

TEST(DialogOnGl, DefaultTextBoxDrawsItsPiecesAtTheLooksPositions) {
    GlDialog s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto* box = s.w.Add<CTextBox>();
    ApplyTextBoxStyle(box, kDialogStyleDefault);
    const std::u16string text = ManyLines(20);
    box->SetText(text.c_str());
    s.w.Step();
    box->i_first_line = 3;  // a middle page: both arrows lit
    box->Redraw(false);
    s.Draw();
    constexpr uint32_t kSkin = 0x202080, kUp = 0x00FF00, kDown = 0xFF0000, kOk = 0xFFFF00;
    EXPECT_EQ(s.Pixel(150, 195), kSkin) << "the background from (144, 188)";
    EXPECT_EQ(s.Pixel(620, 416), kSkin);
    EXPECT_NE(s.Pixel(140, 195), kSkin);
    EXPECT_NE(s.Pixel(626, 422), kSkin);
    EXPECT_EQ(s.Pixel(615, 213), kUp) << "the up arrow at (607, 205)";
    EXPECT_EQ(s.Pixel(615, 376), kDown) << "the down arrow at (607, 368)";
    EXPECT_EQ(s.Pixel(376, 361), kSkin) << "no OK icon before the wait";
    // The page of text: white, only inside the text area at (164, 203), 440 x 200.
    EXPECT_GT(s.CountColour(0xFFFFFF, 164, 203, 604, 403), 200);
    EXPECT_EQ(s.CountColour(0xFFFFFF, 144, 188, 164, 420), 0);
    EXPECT_EQ(s.CountColour(0xFFFFFF, 604, 188, 624, 420), 0);
    EXPECT_EQ(s.CountColour(0xFFFFFF, 144, 403, 624, 420), 0);

    box->WaitForOk(ScriptWaitToken{});
    s.Draw();
    EXPECT_EQ(s.Pixel(376, 361), kOk) << "the OK icon at (360, 353)";
    // The first page: the up arrow has nowhere to go and is not drawn.
    box->i_first_line = 1;
    box->Redraw(false);
    s.Draw();
    EXPECT_EQ(s.Pixel(615, 213), kSkin);
    EXPECT_EQ(s.Pixel(615, 376), kDown);
}

TEST(DialogOnGl, ChoiceListDrawsTheHighlightedChoiceInItsColour) {
    GlDialog s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto* list = s.w.Add<CTextChoice>();
    list->v_pos.x = 207;
    list->v_pos.y = 310;
    list->i_font = 2;
    list->Init(512, 256, 12, 12, 355, 140);
    list->SetBackground("interface\\small_textbox.dds");
    for (int32_t i = 0; i < 4; ++i) list->AddChoice(i, u"Mow the front lawn");
    list->SetCurrent(1);
    s.w.Step();
    s.Draw();
    const int line = s.w.fonts->GetRealFontHeight(2);
    ASSERT_GT(line, 10);
    const int x0 = 219, x1 = 219 + 355, top = 322;
    const auto band = [&](int b, uint32_t rgb) { return s.CountColour(rgb, x0, top + b * line, x1, top + (b + 1) * line); };
    const uint32_t highlight = 0xFFFFFF;
    EXPECT_GT(band(1, highlight), 30) << "the current choice in the highlight colour";
    for (int b : {0, 2, 3}) {
        EXPECT_GT(band(b, 0xC8BEBE), 30) << b;
        EXPECT_EQ(band(b, highlight), 0) << b;
    }
    EXPECT_EQ(band(1, 0xC8BEBE), 0);
    // Nothing but its letters marks the highlight: beside them the list's picture shows as it
    // does beside the other choices.
    EXPECT_EQ(s.Pixel(x1 - 6, top + line + line / 2), s.Pixel(x1 - 6, top + 2 * line + line / 2));
    EXPECT_EQ(s.Pixel(212, 315), 0x208020u) << "the background at (207, 310)";
}

// A conversation's portrait, dialog and choice list are drawn at their places whatever the pause
// level, below it as at it: a question over them covers them by its own layer.
TEST(DialogOnGl, AConversationIsDrawnWhateverThePauseLevel) {
    GlDialog s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto* conversation = s.w.Add<CConversation>();
    conversation->GetDialog();
    conversation->GetChoice();
    ASSERT_NE(conversation->SetPic(s.w.SolidImage("face.tga", 64, 64, 0xFFC08040).c_str()), 0);
    s.w.Step();
    for (int32_t pause : {0, 1, 100}) {
        SCOPED_TRACE(pause);
        ScopedValue<int32_t> paused(g_app.i_pause_level, pause);
        s.w.Step();
        s.Draw();
        EXPECT_EQ(s.Pixel(589 + 32, 22 + 10), 0xC08040u) << "the portrait from (589, 22), above the dialog";
        EXPECT_EQ(s.Pixel(189, 48), 0x202080u) << "the dialog's background from (184, 43)";
        EXPECT_EQ(s.Pixel(212, 470), 0x208020u) << "the choice list's background from (207, 310)";
    }
}

}  // namespace
