// The interface drawn by the real GL device under Xvfb and read back: a picture at its pixel
// size with each of its texels on a pixel of its own, text of a font slot drawn into a picture's texture inside its rectangle, word-wrapped
// in the pen colour, and a picture's fast-font text in its colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "scene/resource_sprite.h"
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
    bool Start(uint32_t width = kSize, uint32_t height = kSize) {
        if (!gl.Open(width, height)) return false;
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
    // Nothing beyond it.
    EXPECT_EQ(s.Pixel(19, 33), 0u);
    EXPECT_EQ(s.Pixel(25, 29), 0u);
    EXPECT_EQ(s.Pixel(36, 33), 0u);
    EXPECT_EQ(s.Pixel(25, 38), 0u);
    // Hidden, it draws nothing.
    s.gl->Clear(platform::ClearTarget, 0xFF000000, 1.0f, 0);
    pic->b_hidden = 1;
    pic->Render();
    EXPECT_EQ(s.Pixel(25, 33), 0u);
}

// A picture scaled up past the screen covers all of it: the quit question's shade, eight pixels
// blown up 110 times from the top left corner, its depth put back by its place as the question
// places it (its scale alone puts the quad beyond the far plane), draws over every pixel. Half
// see-through, it darkens what is under.
TEST(UiOnGl, PictureScaledPastTheScreenCoversAllOfIt) {
    GlUi s;
    if (!s.Start(800, 600)) GTEST_SKIP() << "no display (run under xvfb-run)";
    g_app.b_engine_running = true;
    s.gl->Clear(platform::ClearTarget, 0xFF00C800, 1.0f, 0);
    CPic* shade = s.Add();
    shade->i_sprite_mips = 1;
    shade->SetSprite("shade", s.w.SolidImage("shade.tga", 8, 8, 0x80000000).c_str());
    shade->OnDeviceCreated();
    shade->SetScaleUniform(110.0f);
    shade->v_pos.z = -10.9f;
    shade->SetScreenPos(0, 0);
    shade->Render();
    for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}}) {
        const uint32_t green = (s.Pixel(x, y) >> 8) & 0xFF;
        EXPECT_GT(green, 0x50u) << x << "," << y;
        EXPECT_LT(green, 0x70u) << x << "," << y;
    }
}

// A texel's own colour: its column and row, opaque.
uint32_t TexelCode(int x, int y) { return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t(x >> 8) << 7 | 1u; }

// Each texel of a picture lands on one pixel, none twice and none beyond the picture (or the part
// of it a meter shows): the page of a text box (512 x 256, where the opening dialog puts it)
// showed a column near its middle twice, so the left edge of a letter there stood out as a white
// dot beside it.
TEST(UiOnGl, PictureShowsEachTexelOnAPixelOfItsOwn) {
    GlUi s;
    if (!s.Start(800, 600)) GTEST_SKIP() << "no display (run under xvfb-run)";
    g_app.b_engine_running = true;
    const struct {
        int width, height, centre_mode;
        float x, y;
        float fraction;
    } cases[] = {
        {512, 256, 3, 198, 203, 1.0f},  // the opening dialog's page of text
        {37, 19, 3, 5, 7, 1.0f},
        {38, 20, 1, 400, 500, 1.0f},  // centred: even sides
        {37, 19, 1, 700, 500, 1.0f},  // and odd ones
        {40, 10, 3, 100, 560, 0.5f},  // a meter's left half
    };
    for (const auto& c : cases) {
        char name[32];
        std::snprintf(name, sizeof name, "page%dx%d_%d", c.width, c.height, c.centre_mode);
        SCOPED_TRACE(name);
        s.gl->Clear(platform::ClearTarget, 0xFF000000, 1.0f, 0);
        CPic* pic = s.Add();
        pic->SetSpriteBlank(name, float(c.width), float(c.height), 0);
        pic->i_center_mode = c.centre_mode;
        pic->OnDeviceCreated();
        CResourceTex* tex = pic->GetSpriteTexture();
        ASSERT_TRUE(tex && tex->p_resource);
        platform::LockedRect locked;
        ASSERT_EQ(tex->p_resource->LockRect(0, &locked, nullptr, 0), platform::Result::Ok);
        for (int y = 0; y < c.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(locked.bits + size_t(y) * size_t(locked.pitch));
            for (int x = 0; x < c.width; ++x) row[x] = TexelCode(x, y);
        }
        tex->p_resource->UnlockRect(0);
        pic->SetScreenPos(c.x, c.y);
        if (c.fraction < 1.0f)
            dynamic_cast<CResourceSprite&>(*pic->GetResourcePtr())
                .DrawScreenQuad(pic->mat_world, c.centre_mode, 0xFFFFFFFF, 1, c.fraction);
        else
            pic->Render();
        const int shown_width = int(float(c.width) * c.fraction);
        const int left = int(c.x) - (c.centre_mode == 1 ? c.width / 2 : 0);
        const int top = int(c.y) - (c.centre_mode == 1 ? c.height / 2 : 0);
        std::vector<uint32_t> shown;
        ASSERT_EQ(s.gl->ReadPixels(uint32_t(left - 1), uint32_t(top - 1), uint32_t(c.width + 2), uint32_t(c.height + 2),
                                   &shown),
                  platform::Result::Ok);
        int wrong = 0;
        for (int y = -1; y <= c.height; ++y)
            for (int x = -1; x <= c.width; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < shown_width && y < c.height;
                const uint32_t want = inside ? TexelCode(x, y) & 0xFFFFFFu : 0u;
                const uint32_t got = shown[size_t(y + 1) * size_t(c.width + 2) + size_t(x + 1)] & 0xFFFFFFu;
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " of the picture shows " << std::hex << got
                                  << ", not " << want;
            }
        EXPECT_EQ(wrong, 0);
        pic->b_kill = 1;
    }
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
