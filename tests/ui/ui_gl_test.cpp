// The interface drawn by the real GL device under Xvfb and read back: a picture at its pixel
// size, text of a font slot drawn into a picture's texture inside its rectangle, word-wrapped
// in the pen colour, and a picture's fast-font text in its colour.
#include <gtest/gtest.h>

#include <memory>

#include "scene/resource_tex.h"
#include "support/gl_window.h"
#include "ui/pic.h"
#include "ui_fixture.h"

namespace {

constexpr int kSize = 128;

// The interface world drawing on the GL device; everything holding device objects goes before
// the device does.
struct GlUi {
    UiWorld w;
    GlTestDevice gl;
    bool Start() {
        if (!gl.Open(kSize, kSize)) return false;
        gl->BeginScene();
        gl->Clear(platform::ClearTarget | platform::ClearZBuffer, 0xFF000000, 1.0f, 0);
        return true;
    }
    ~GlUi() {
        if (gl) gl->EndScene();
        w.list.DeleteAll();
        w.fonts.reset();
        w.manager.reset();
        gl.Close();
    }
    CPic* Add() {
        auto* pic = w.Add<CPic>();
        return pic;
    }
    uint32_t Pixel(int x, int y) { return ReadRgb(*gl.get(), x, y); }
};

TEST(UiOnGl, PictureDrawsAtItsPixelSize) {
    GlUi s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    g_app.b_engine_running = true;
    CPic* pic = s.Add();
    pic->i_sprite_mips = 1;
    pic->SetSprite("red", s.w.SolidImage("red.tga", 16, 8, 0xFFFF0000).c_str());
    pic->OnDeviceCreated();
    pic->SetScreenPos(20, 30);
    pic->Render();
    for (int y = 30; y < 38; ++y)
        for (int x = 20; x < 36; ++x) EXPECT_EQ(s.Pixel(x, y), 0xFF0000u) << x << "," << y;
    // Half a pixel of border at most on the right and bottom, nothing beyond.
    EXPECT_EQ(s.Pixel(19, 33), 0u);
    EXPECT_EQ(s.Pixel(25, 29), 0u);
    EXPECT_EQ(s.Pixel(38, 33), 0u);
    EXPECT_EQ(s.Pixel(25, 39), 0u);
    // Hidden, it draws nothing.
    s.gl->Clear(platform::ClearTarget, 0xFF000000, 1.0f, 0);
    pic->b_hidden = 1;
    pic->Render();
    EXPECT_EQ(s.Pixel(25, 33), 0u);
}

TEST(UiOnGl, SlotTextIsDrawnWrappedInsideItsRectangleInThePenColour) {
    GlUi s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    CThingFont* fonts = s.w.StartFonts();
    fonts->SetFontHeight(0, 16);
    fonts->SetPenColor(0, 0xFF00FF00);
    const int32_t line = fonts->GetRealFontHeight(0);
    ASSERT_GT(line, 10);
    CPic* page = s.Add();
    page->SetSpriteBlank("page", 96, 64, 0xFF000040);
    page->OnDeviceCreated();
    CResourceTex* tex = page->GetSpriteTexture();
    ASSERT_NE(tex, nullptr);
    const platform::Rect box{8, 8, 88, 56};
    ASSERT_TRUE(tex->RenderText(0, box, u"Words that wrap over lines in a box"));
    page->SetScreenPos(10, 10);
    page->Render();
    int pen = 0, second_line = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t p = s.Pixel(x, y);
            const bool in_box = x >= 10 + box.left && x < 10 + box.right && y >= 10 + box.top && y < 10 + box.bottom;
            if (p == 0x00FF00u) {
                ++pen;
                EXPECT_TRUE(in_box) << x << "," << y;
                second_line += y >= 10 + box.top + line;
            }
            if (p & 0xFF0000u) ADD_FAILURE() << "no red anywhere: " << x << "," << y;
        }
    EXPECT_GT(pen, 30) << "the text in the pen colour";
    EXPECT_GT(second_line, 5) << "the text wrapped onto further lines";
    EXPECT_EQ(s.Pixel(12, 70), 0x000040u) << "the fill around it";
    EXPECT_EQ(s.Pixel(120, 120), 0u);
}

TEST(UiOnGl, FastTextOfAPictureInItsColour) {
    GlUi s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    s.w.StartFonts();
    CPic* label = s.Add();
    label->SetText(0, "MW");
    label->u_text_color = 0xFFFF0000;
    label->SetScreenPos(40, 60);
    label->Render();
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t p = s.Pixel(x, y);
            if (!p) continue;
            EXPECT_EQ(p & 0x00FFFFu, 0u) << "red only";
            EXPECT_TRUE(x >= 39 && x < 70 && y >= 59 && y < 80) << x << "," << y;
            ++lit;
        }
    EXPECT_GT(lit, 20);
}

}  // namespace
