// Text drawn into created textures through a FreeType-backed stand-in of the font thing, and two
// drawing checks on the GL device (under Xvfb): a picture at its pixel size and a text texture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/text_engine.h"
#include "scene/resource_sprite.h"
#include "scene/resource_tex.h"
#include "scene/text_drawer.h"
#include "scene/visual_multi.h"
#include "scene_fixture.h"
#include "shell/texture_font.h"
#include "support/gl_window.h"

namespace {

using platform::Format;

// Font slot 0 only, drawing word-wrapped text in its pen colour, whole lines only, as the font
// thing's slots do.
class FreeTypeDrawer : public CTextDrawer {
public:
    // Creates a 16-pixel Arial font and becomes the global text drawer, restoring the previous
    // drawer on destruction. If the font cannot be made, font_ stays null and every draw is
    // refused.
    explicit FreeTypeDrawer(uint32_t colour) : colour_(colour), previous_(g_app.p_text_drawer) {
        platform::FontDesc desc;
        desc.face = "Arial";
        desc.height = 16;
        font_ = platform::TextFont::Create(desc);
        g_app.p_text_drawer = this;
    }
    ~FreeTypeDrawer() override { g_app.p_text_drawer = previous_; }
    bool DrawTextInto(int32_t font, const char16_t* text, const platform::Rect& rect, TextSurface* surface) override {
        // Refuses any slot other than 0, a missing font and null text, which is how RenderText
        // reports failure for an unknown slot.
        if (font != 0 || !font_ || !text) return false;
        platform::TextTarget target;
        target.pixels = surface->bits;
        target.width = uint32_t(surface->width);
        target.height = uint32_t(surface->height);
        target.pitch = uint32_t(surface->pitch);
        const int32_t line = font_->LineHeight();
        // Rounds the bottom down to a multiple of the line height, so a part line is never drawn:
        // with 18-pixel lines a bottom of 49 becomes 36.
        platform::TextRect r{rect.left, rect.top, rect.right, line > 0 ? rect.bottom / line * line : rect.bottom};
        font_->DrawText(text, &r, platform::TextFormat::WordBreak, colour_, &target);
        return true;
    }
    // Zero when the font could not be made.
    int32_t LineHeight() const { return font_ ? font_->LineHeight() : 0; }

private:
    std::unique_ptr<platform::TextFont> font_;
    uint32_t colour_;
    CTextDrawer* previous_;
};

// Reads the 32-bit texel at (x, y) of level 0, stepping rows by the level's pitch. It assumes four
// bytes per texel.
uint32_t TexelAt(const CResourceTex* tex, int x, int y) {
    uint32_t v;
    memcpy(&v, tex->p_resource->LevelData(0).data() + size_t(y) * tex->p_resource->LevelPitch(0) + size_t(x) * 4, 4);
    return v;
}

// A 128x64 transparent texture gets a box two and a half lines tall. Every texel with nonzero
// alpha must lie in the box's first two whole lines.
TEST(RenderText, FreeTypeTextStaysInsideItsRectangle) {
    SceneFixture f;
    FreeTypeDrawer drawer(0xFFFFFF00);
    ASSERT_GT(drawer.LineHeight(), 0);
    const int32_t id = f.manager->GetResource(kResTexture, "page");
    CResourceTex* tex = f.manager->FindAs<CResourceTex>(id);
    tex->SetCreateInfo(128, 64, 0x00000000);
    f.manager->EnsureLoaded(id);
    const platform::Rect box{8, 4, 100, 4 + 2 * drawer.LineHeight() + drawer.LineHeight() / 2};
    ASSERT_TRUE(tex->RenderText(0, box, u"Hello there, a text that wraps over several lines"));
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // The counted area stops at two lines below the top, so any ink in the third, partial
            // line counts as outside.
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.top + 2 * drawer.LineHeight();
            if (TexelAt(tex, x, y) >> 24) (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0) << "text outside the box or in the partial third line";
    // A slot the font engine does not have draws nothing and says so.
    EXPECT_FALSE(tex->RenderText(3, box, u"x"));
}

// Opens a 128x128 GL device and starts a scene cleared to opaque black. The destructor ends the
// scene only if the device opened, then drops the manager before closing the device.
struct GlScene {
    GlTestDevice device;
    std::unique_ptr<CManager> manager;
    LogCapture log;
    // False when no display can be opened, which the GL tests turn into a skip.
    bool Start() {
        if (!device.Open(128, 128)) return false;
        manager = std::make_unique<CManager>();
        device->BeginScene();
        device->Clear(platform::ClearTarget | platform::ClearZBuffer, 0xFF000000, 1.0f, 0);
        return true;
    }
    ~GlScene() {
        if (device) device->EndScene();
        manager.reset();
        device.Close();
    }
    uint32_t Pixel(int x, int y) { return ReadRgb(*device.get(), x, y); }
};

TEST(SceneOnGl, PictureDrawsItsTexelsInPlace) {
    GlScene s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    // 4x4 texels, each a different colour.
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 16; ++i) {
        // Texel i gets red i * 16, green 255 - i * 16 and blue i * 7: i = 1 gives 0xFF10EF07, and
        // the expected screen value drops the alpha, 0x10EF07.
        const uint32_t c = 0xFF000000u | uint32_t((i * 16) << 16) | uint32_t((255 - i * 16) << 8) | uint32_t(i * 7);
        colours.push_back(c & 0xFFFFFF);
        for (int b = 0; b < 4; ++b) pixels.push_back(uint8_t(c >> (8 * b)));
    }
    s.log.dir().Write("grid.dds", MakeDds(4, 4, Format::A8R8G8B8, pixels));
    CVisualMulti pic;
    pic.i_type = kThingPicture;
    pic.SetSprite("grid", s.log.dir().File("grid.dds").c_str());
    pic.OnDeviceCreated();
    auto* sprite = dynamic_cast<CResourceSprite*>(pic.GetResourcePtr());
    ASSERT_NE(sprite, nullptr);
    pic.SetScreenPos(20, 30);
    // The texels start at screen position (20, 30), so texel (x, y) must appear at pixel (20 + x,
    // 30 + y).
    sprite->DrawScreenQuad(pic.mat_world, 3, 0xFFFFFFFF, 0, 1);
    // The picture covers its size in pixels, each texel on a pixel of its own: no column or row
    // of it shows twice.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.Pixel(20 + x, 30 + y), colours[size_t(y * 4 + x)]) << x << "," << y;
    // Nothing beyond it.
    for (int i = -1; i <= 4; ++i) {
        EXPECT_EQ(s.Pixel(19, 30 + i), 0u) << i;
        EXPECT_EQ(s.Pixel(24, 30 + i), 0u) << i;
        EXPECT_EQ(s.Pixel(20 + i, 29), 0u) << i;
        EXPECT_EQ(s.Pixel(20 + i, 34), 0u) << i;
    }
}

TEST(SceneOnGl, TextDrawnIntoATextureShowsOnScreen) {
    GlScene s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    FreeTypeDrawer drawer(0xFFFFFFFF);
    CVisualMulti box;
    box.i_type = kThingPicture;
    // A 64x32 blank texture filled with opaque navy. The zero rectangle below means the text may
    // run to the texture's edges.
    box.SetSpriteBlank("text box", 64, 32, 0xFF000080);
    box.OnDeviceCreated();
    CResourceTex* tex = box.GetSpriteTexture();
    ASSERT_NE(tex, nullptr);
    ASSERT_TRUE(tex->RenderText(0, platform::Rect{0, 0, 0, 0}, u"HH"));
    box.SetScreenPos(10, 10);
    dynamic_cast<CResourceSprite*>(box.GetResourcePtr())->DrawScreenQuad(box.mat_world, 3, 0xFFFFFFFF, 0, 1);
    // Counts exact white text pixels and navy fill pixels over the 64x32 area drawn at (10, 10).
    int white = 0, blue = 0;
    for (int y = 10; y < 42; ++y)
        for (int x = 10; x < 74; ++x) {
            const uint32_t p = s.Pixel(x, y);
            white += p == 0xFFFFFF;
            blue += p == 0x000080;
        }
    EXPECT_GT(white, 10) << "the text reached the screen";
    EXPECT_GT(blue, 1000) << "the fill colour around it";
    // (80, 20) lies right of the box, which ends at x = 73.
    EXPECT_EQ(s.Pixel(80, 20), 0u);
}

TEST(SceneOnGl, TextureFontDrawsInsideItsBox) {
    GlScene s;
    if (!s.Start()) GTEST_SKIP() << "no display (run under xvfb-run)";
    CTextureFont font("Lucida Console", 12, 0);
    ASSERT_EQ(font.OnDeviceCreated(s.device.get()), platform::Result::Ok);
    ASSERT_EQ(font.OnDeviceRestored(), platform::Result::Ok);
    ASSERT_EQ(font.DrawText(40, 60, 0xFFFF0000, "MW", 0), platform::Result::Ok);
    // Glyph texture coordinates are looked up by character code minus 32. Each entry is read as
    // left, top, right, bottom, and a glyph's span times 256 gives its expected size in pixels.
    const float* m = font.tex_coords['M' - 32];
    const float* w = font.tex_coords['W' - 32];
    const int right = 40 + int((m[2] - m[0]) * 256 + (w[2] - w[0]) * 256);
    const int bottom = 60 + int((m[3] - m[1]) * 256);
    int lit = 0, stray = 0;
    for (int y = 50; y < 90; ++y)
        for (int x = 30; x < right + 10; ++x) {
            const uint32_t p = s.Pixel(x, y);
            if (!p) continue;
            // The text is drawn in pure red, so any green or blue in a lit pixel is an error.
            EXPECT_EQ(p & 0x00FFFF, 0u) << "red only";
            // The box allows one pixel of slack above and to the left, and includes its right and
            // bottom edges.
            const bool in = x >= 39 && x <= right && y >= 59 && y <= bottom;
            (in ? lit : stray)++;
        }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(stray, 0);
}

}  // namespace
