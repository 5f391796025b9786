#include "scene/resource_tex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/text_drawer.h"
#include "script/script_engine.h"
#include "scene_fixture.h"
#include "script/script_charge.h"
#include "shell/file_helpers.h"
#include "support/scoped_state.h"

namespace {

using platform::Format;

// Remembers where it was asked to draw and paints the rectangle's top-left pixel.
class RecordingDrawer : public CTextDrawer {
public:
    RecordingDrawer() : previous_(g_app.p_text_drawer) { g_app.p_text_drawer = this; }
    ~RecordingDrawer() override { g_app.p_text_drawer = previous_; }
    bool DrawTextInto(int32_t font, const char16_t* text, const platform::Rect& rect, TextSurface* surface) override {
        fonts.push_back(font);
        rects.push_back(rect);
        texts.emplace_back(text);
        if (rect.left < surface->width && rect.top < surface->height) {
            uint32_t white = 0xFFFFFFFF;
            memcpy(surface->bits + size_t(rect.top) * size_t(surface->pitch) + size_t(rect.left) * 4, &white, 4);
        }
        return true;
    }
    std::vector<int32_t> fonts;
    std::vector<platform::Rect> rects;
    std::vector<std::u16string> texts;

private:
    CTextDrawer* previous_;
};

CResourceTex* LoadFileTexture(SceneFixture& f, const std::string& name, const std::string& bytes, int32_t mips = 0) {
    f.log.dir().Write(name, bytes);
    const int32_t id = f.manager->GetResource(kResTexture, f.log.dir().File(name).c_str());
    CResourceTex* tex = f.manager->FindAs<CResourceTex>(id);
    tex->i_mip_levels = mips;
    f.manager->EnsureLoaded(id);
    return tex;
}

uint32_t PixelAt(CResourceTex* tex, uint32_t x, uint32_t y) {
    const auto& data = tex->p_resource->LevelData(0);
    uint32_t v = 0;
    memcpy(&v, data.data() + size_t(y) * tex->p_resource->LevelPitch(0) + size_t(x) * 4, 4);
    return v;
}

// A texture loaded for a script is work done for it by its texels (those of the texture when it
// was made larger than its file), a third more with the levels made below: a script loading
// textures in a loop pays for what they cost, not only for its calls.
TEST(CResourceTex, ALoadedTextureIsChargedByItsTexels) {
    struct Case { uint32_t width, height; int32_t mips; int64_t texels; };
    const Case cases[] = {{64, 32, 1, 64 * 32}, {64, 32, 0, 64 * 32 + 64 * 32 / 3}, {40, 20, 1, 64 * 32}};
    for (const Case& c : cases) {
        SceneFixture f;
        const std::string name = "tex" + std::to_string(c.width) + "_" + std::to_string(c.mips) + ".dds";
        f.log.dir().Write(name, MakeSolidDds(c.width, c.height, 0xFF336699));
        const int32_t id = f.manager->GetResource(kResTexture, f.log.dir().File(name).c_str());
        CResourceTex* tex = f.manager->FindAs<CResourceTex>(id);
        tex->i_mip_levels = c.mips;
        CScriptEngine* const outer = g_script_engine_self;
        int64_t charged = 0;
        {
            CScriptEngine engine;  // the engine a script's native would charge
            const int64_t before = engine.account.i_work_done;
            f.manager->EnsureLoaded(id);
            charged = engine.account.i_work_done - before;
        }
        g_script_engine_self = outer;
        ASSERT_TRUE(tex->b_loaded) << name;
        EXPECT_EQ(charged, c.texels * kScriptOpsPerTexel) << name;
    }
}

TEST(CResourceTex, HasAlphaByFormat) {
    SceneFixture f;
    struct Case { Format format; bool alpha; };
    const Case cases[] = {{Format::A8R8G8B8, true}, {Format::A4R4G4B4, true}, {Format::X8R8G8B8, false},
                          {Format::R5G6B5, false}, {Format::DXT1, false}, {Format::DXT3, true}, {Format::DXT5, false}};
    int n = 0;
    for (const Case& c : cases) {
        const bool block = c.format == Format::DXT1 || c.format == Format::DXT3 || c.format == Format::DXT5;
        const uint32_t bpp = c.format == Format::A8R8G8B8 || c.format == Format::X8R8G8B8 ? 4 : 2;
        const std::string bytes = block ? MakeBlockDds(8, 8, c.format) : MakeDds(8, 8, c.format, std::vector<uint8_t>(64 * bpp, 0));
        char name[24];
        std::snprintf(name, sizeof name, "t%d.dds", n++);
        CResourceTex* tex = LoadFileTexture(f, name, bytes);
        ASSERT_TRUE(tex->b_loaded) << uint32_t(c.format);
        EXPECT_EQ(tex->surface_desc.format, c.format);
        EXPECT_EQ(tex->HasAlpha(), c.alpha) << uint32_t(c.format);
    }
    CResourceTex unloaded;
    EXPECT_FALSE(unloaded.HasAlpha());
}

TEST(CResourceTex, AlphaAtPixel) {
    SceneFixture f;
    // 4x2 A4R4G4B4 texels (little-endian: low byte GB, high byte AR).
    const std::vector<uint8_t> texels = {
        0xFF, 0x00,  0xFF, 0x10,  0x00, 0x01,  0x00, 0xF0,
        0x00, 0x00,  0xFF, 0xFF,  0x12, 0x00,  0x34, 0x00,
    };
    CResourceTex* tex = LoadFileTexture(f, "a4.dds", MakeDds(4, 2, Format::A4R4G4B4, texels));
    ASSERT_EQ(tex->surface_desc.format, Format::A4R4G4B4);
    struct Case { int x, y; bool opaque; };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {2, 0, true}, {3, 0, true},
                          {0, 1, false}, {1, 1, true}, {2, 1, false}, {3, 1, false},
                          {-1, 0, false}, {4, 0, false}, {0, 2, false}, {100000, 100000, false}};
    for (const Case& c : cases) EXPECT_EQ(tex->AlphaAtPixel(c.x, c.y), c.opaque) << c.x << "," << c.y;

    CResourceTex* argb = LoadFileTexture(f, "argb.dds", MakeSolidDds(4, 4, 0x00000000));
    EXPECT_TRUE(argb->AlphaAtPixel(1, 1));  // only A4R4G4B4 is read
    EXPECT_FALSE(argb->AlphaAtPixel(4, 1));
}

TEST(CResourceTex, ResizedFileKeepsItsImageSize) {
    SceneFixture f;
    CResourceTex* tex = LoadFileTexture(f, "wide.dds", MakeSolidDds(300, 200, 0xFF336699));
    ASSERT_TRUE(tex->b_loaded);
    EXPECT_EQ(tex->surface_desc.width, 512u);
    EXPECT_EQ(tex->surface_desc.height, 256u);
    EXPECT_EQ(tex->image_info.width, 300u);
    EXPECT_EQ(tex->image_info.height, 200u);
    EXPECT_GT(tex->p_resource->GetLevelCount(), 1u);  // full chain by default

    // Text positions are in the image's pixels: (150, 100) lands at (256, 128).
    RecordingDrawer drawer;
    ASSERT_TRUE(tex->RenderText(2, platform::Rect{150, 100, 0, 0}, u"hi"));
    ASSERT_EQ(drawer.rects.size(), 1u);
    EXPECT_EQ(drawer.fonts[0], 2);
    EXPECT_EQ(drawer.texts[0], u"hi");
    EXPECT_EQ(drawer.rects[0].left, 256);
    EXPECT_EQ(drawer.rects[0].top, 128);
    EXPECT_EQ(drawer.rects[0].right, 512);  // 0: up to the edges
    EXPECT_EQ(drawer.rects[0].bottom, 256);
    EXPECT_EQ(PixelAt(tex, 256, 128), 0xFFFFFFFFu);
    // The render states of the text pass stay set; the filters go back to linear.
    using platform::RenderState;
    EXPECT_EQ(f.device.GetRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(f.device.GetRenderState(RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(f.device.GetRenderState(RenderState::AlphaFunc), uint32_t(platform::CompareFunc::GreaterEqual));
    EXPECT_EQ(f.device.GetTextureStageState(0, platform::TextureStageState::MinFilter),
              uint32_t(platform::TextureFilter::Linear));
}

TEST(CResourceTex, RenderTextClampsAndRefuses) {
    SceneFixture f;
    RecordingDrawer drawer;
    const int32_t id = f.manager->GetResource(kResTexture, "banner");
    CResourceTex* tex = f.manager->FindAs<CResourceTex>(id);
    tex->SetCreateInfo(64, 32, 0xFF000000);

    // Not created yet: it is created on demand.
    f.log.messages.clear();
    EXPECT_TRUE(tex->RenderText(0, platform::Rect{900, -5, 40, 20}, u"x"));
    EXPECT_TRUE(f.log.HasMessage("Creating resoruce banner, wasn't ready for render text."));
    ASSERT_EQ(drawer.rects.size(), 1u);
    EXPECT_EQ(drawer.rects[0].left, 64);
    EXPECT_EQ(drawer.rects[0].top, 0);
    EXPECT_EQ(drawer.rects[0].right, 40);
    EXPECT_EQ(drawer.rects[0].bottom, 20);
    EXPECT_EQ(f.log.errors.size(), 2u);
    EXPECT_TRUE(f.log.HasError("Can't draw text to point 900,-5 in texture banner, moving it."));

    // A position whose scaling would overflow 32 bits is still clamped, not wrapped.
    EXPECT_TRUE(tex->RenderText(0, platform::Rect{INT32_MAX, INT32_MIN, 0, 0}, u"x"));
    EXPECT_EQ(drawer.rects[1].left, 64);
    EXPECT_EQ(drawer.rects[1].top, 0);

    f.log.errors.clear();
    EXPECT_FALSE(tex->RenderText(0, platform::Rect{}, nullptr));
    EXPECT_TRUE(f.log.HasError("Rendertext passed a null"));

    // Without a font engine nothing is drawn, and it says so.
    {
        ScopedValue<CTextDrawer*> no_drawer(g_app.p_text_drawer, nullptr);
        EXPECT_FALSE(tex->RenderText(0, platform::Rect{}, u"x"));
    }

    // A texture that cannot be made reports failure.
    CResourceTex orphan;
    EXPECT_FALSE(orphan.RenderText(0, platform::Rect{}, u"x"));
    EXPECT_FALSE(orphan.FillColour(0));
    EXPECT_TRUE(f.log.HasError("Can't do fill with color, texture resource  not initted."));
}

TEST(CResourceTex, CreatedTextureComesBackFilledAfterReset) {
    SceneFixture f;
    RecordingDrawer drawer;
    const int32_t id = f.manager->GetResource(kResTexture, "box");
    CResourceTex* tex = f.manager->FindAs<CResourceTex>(id);
    tex->SetCreateInfo(16.7f, 8.2f, 0x80112233);
    f.manager->EnsureLoaded(id);
    ASSERT_TRUE(tex->b_loaded);
    EXPECT_EQ(tex->surface_desc.width, 16u);
    EXPECT_EQ(tex->surface_desc.height, 8u);
    EXPECT_EQ(tex->surface_desc.format, Format::A8R8G8B8);
    EXPECT_EQ(tex->image_info.width, 16u);
    EXPECT_EQ(PixelAt(tex, 15, 7), 0x80112233u);

    tex->RenderText(0, platform::Rect{3, 2, 0, 0}, u"t");
    EXPECT_EQ(PixelAt(tex, 3, 2), 0xFFFFFFFFu);
    EXPECT_TRUE(tex->FillColour(0xFF00FF00));
    EXPECT_EQ(PixelAt(tex, 3, 2), 0xFF00FF00u);

    f.manager->OnDeviceLost();
    EXPECT_FALSE(tex->b_loaded);
    EXPECT_EQ(tex->p_resource, nullptr);
    f.manager->OnDeviceRestored();
    ASSERT_TRUE(tex->b_loaded);
    EXPECT_EQ(PixelAt(tex, 3, 2), 0x80112233u);  // the fill colour, not the text
}

TEST(CResourceTex, MissingFileStaysUnloadedAndRetries) {
    SceneFixture f;
    const int32_t id = f.manager->GetResource(kResTexture, "texture\\nowhere.dds");
    EXPECT_TRUE(f.manager->EnsureLoaded(id));
    EXPECT_FALSE(f.manager->Find(id)->b_loaded);
    ASSERT_EQ(f.log.errors.size(), 1u);
    EXPECT_NE(f.log.errors[0].find("CResourceTex: Unable to load texture "), std::string::npos);
    EXPECT_NE(f.log.errors[0].find("texture\\nowhere.dds"), std::string::npos);
    EXPECT_TRUE(f.manager->EnsureLoaded(id));  // tries again, and says it once
    EXPECT_EQ(f.log.errors.size(), 1u);

    CResourceTex* tex = f.manager->FindAs<CResourceTex>(id);
    tex->i_mip_levels = 1;
    tex->OnDeviceCreated();
    ASSERT_EQ(f.log.errors.size(), 2u);
    EXPECT_EQ(f.log.errors.back().rfind(" (MM1) CResourceTex: Unable to load texture ", 0), 0u);

    // A file that appears later is loaded by the next try.
    const std::string late = f.log.dir().File("late.dds");
    const int32_t late_id = f.manager->GetResource(kResTexture, late.c_str());
    f.manager->EnsureLoaded(late_id);
    EXPECT_FALSE(f.manager->Find(late_id)->b_loaded);
    f.log.dir().Write("late.dds", MakeSolidDds(8, 8, 0xFF00FF00));
    f.manager->EnsureLoaded(late_id);
    EXPECT_TRUE(f.manager->Find(late_id)->b_loaded);

    // A lying header is refused without a memory error.
    std::string bad = MakeSolidDds(64, 64, 0);
    bad.resize(200);
    CResourceTex* truncated = LoadFileTexture(f, "short.dds", bad);
    EXPECT_FALSE(truncated->b_loaded);
}

// The lines a texture that cannot be loaded logs: the engine's own, with the path tried and the
// error's name, and for a file refused for what it holds a line of its own saying why.
TEST(CResourceTex, ATextureThatCannotBeLoadedSaysWhereAndWhy) {
    struct Case {
        const char* file;
        const char* bytes;  // null: no such file
        int32_t mips;
        const char* first;
        const char* error;
        const char* reason;  // null: no line of its own
    };
    const Case cases[] = {
        {"gone.dds", nullptr, 0, "CResourceTex: Unable to load texture ", "FILENOTFOUND", nullptr},
        {"gone1.dds", nullptr, 1, " (MM1) CResourceTex: Unable to load texture ", "FILENOTFOUND", nullptr},
        {"short.dds", "DDS \x7c", 0, "CResourceTex: Unable to load texture ", "INVALIDDATA", "truncated header"},
        {"short1.dds", "DDS \x7c", 1, " (MM1) CResourceTex: Unable to load texture ", "INVALIDDATA", "truncated header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SceneFixture f;
        const std::string path = f.log.dir().File(c.file);
        if (c.bytes) f.log.dir().Write(c.file, c.bytes);
        const int32_t id = f.manager->GetResource(kResTexture, path.c_str());
        f.manager->FindAs<CResourceTex>(id)->i_mip_levels = c.mips;
        f.manager->EnsureLoaded(id);
        EXPECT_FALSE(f.manager->Find(id)->b_loaded);
        const std::string tried = ResolveDataFile(path.c_str());
        std::vector<std::string> expected{std::string(c.first) + tried + ". (" + c.error + ")"};
        if (c.reason) expected.push_back("The texture " + tried + " was refused: " + c.reason + ".");
        EXPECT_EQ(f.log.errors, expected);
    }
}

TEST(CResourceTex, OneMipLevelForDrawnIntoSprites) {
    SceneFixture f;
    CResourceTex* tex = LoadFileTexture(f, "pic.dds", MakeSolidDds(32, 32, 0xFFFFFFFF), 1);
    ASSERT_TRUE(tex->b_loaded);
    EXPECT_EQ(tex->p_resource->GetLevelCount(), 1u);
    EXPECT_EQ(tex->surface_desc.pool, platform::Pool::Default);
}

}  // namespace

// A texture's texels are a row of the scripts' account while it is loaded: past the row's bound
// a texture, loaded from a file or made for a picture, is not kept (one line says why), and
// one that goes gives its bytes back.
TEST(CResourceTex, TheTexelsLoadedAreBoundedByTheScriptsAccount) {
    SceneFixture f;
    CScriptEngine engine;
    const int64_t one = (64 * 64 + 64 * 64 / 3) * 4;  // with its smaller levels
    engine.account.MutableTerms(ScriptRow::Resources).bound = one + 1000;
    CResourceTex* first = LoadFileTexture(f, "first.dds", MakeSolidDds(64, 64, 0xFF00FF00));
    ASSERT_TRUE(first->b_loaded);
    EXPECT_EQ(engine.account.Held(ScriptRow::Resources), one);
    CResourceTex* second = LoadFileTexture(f, "second.dds", MakeSolidDds(64, 64, 0xFF0000FF));
    EXPECT_FALSE(second->b_loaded);
    const int32_t made = f.manager->GetResource(kResTexture, "made");
    CResourceTex* picture = f.manager->FindAs<CResourceTex>(made);
    picture->SetCreateInfo(64, 64, 0xFFFFFFFF);
    f.manager->EnsureLoaded(made);
    EXPECT_FALSE(picture->b_loaded);
    EXPECT_EQ(engine.account.Held(ScriptRow::Resources), one);
    EXPECT_EQ(std::count(f.log.errors.begin(), f.log.errors.end(),
                         "The game holds " + std::to_string(one + 1000) +
                             " bytes of loaded resources, the most it may; new bytes of loaded resources are refused "
                             "until some are gone."),
              1);
    first->OnDeviceLost();
    EXPECT_EQ(engine.account.Held(ScriptRow::Resources), 0);
    f.manager->EnsureLoaded(made);
    EXPECT_TRUE(picture->b_loaded);
    EXPECT_EQ(engine.account.Held(ScriptRow::Resources), 64 * 64 * 4);
}
