// The font thing: slot and fast font indices and their messages, measuring (line height, whole
// lines, line counts, the first character of a wrapped line), font changes, font files, device
// events, and text drawn into a texture through the scene's texture resource.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_engine.h"
#include "scene/resource_tex.h"
#include "scene/text_drawer.h"
#include "shell/texture_font.h"
#include "ui/thing_font.h"
#include "ui_fixture.h"

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 32-bit image standing in for a texture level.
struct Surface {
    Surface(int w, int h) : pixels(size_t(w) * size_t(h) * 4, 0) {
        surface.bits = pixels.data();
        surface.width = w;
        surface.height = h;
        surface.pitch = w * 4;
    }
    uint32_t At(int x, int y) const {
        uint32_t v;
        memcpy(&v, pixels.data() + (size_t(y) * size_t(surface.width) + size_t(x)) * 4, 4);
        return v;
    }
    // The lowest row (plus one) with any ink; 0 for none.
    int InkBottom() const {
        int bottom = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (At(x, y) >> 24) bottom = y + 1;
        return bottom;
    }
    std::vector<uint8_t> pixels;
    TextSurface surface;
};

TEST(ThingFont, SlotsAndFastFontsAreIndexedInOrderOfAdding) {
    UiWorld w;
    CThingFont fonts;
    EXPECT_STREQ(fonts.GetName(), "CFontEngine");
    EXPECT_EQ(fonts.i_sort_level, -5000);
    EXPECT_EQ(g_app.p_thing_font, &fonts);
    EXPECT_EQ(g_app.p_text_drawer, &fonts);
    ASSERT_EQ(fonts.FontCount(), 1);
    EXPECT_STREQ(fonts.GetFont(0)->log_font.face_name, "Arial");
    EXPECT_EQ(fonts.GetFont(0)->log_font.height, 30);
    EXPECT_FALSE(fonts.GetFont(0)->HasFont()) << "nothing is made before the engine runs";
    ASSERT_EQ(fonts.FastFontCount(), 1);
    EXPECT_STREQ(fonts.GetFastFont(0)->st_face, "Lucida Console");
    EXPECT_EQ(fonts.GetFastFont(0)->i_height, 12);
    EXPECT_EQ(fonts.GetFastFont(0)->i_flags, CTextureFont::kFlagBold);

    EXPECT_EQ(fonts.AddFont("Arial", "", 36), 1);
    EXPECT_EQ(fonts.AddFont("Arial", nullptr, 24), 2);
    EXPECT_EQ(fonts.AddFont("Arial", "", 24), 3);
    EXPECT_EQ(fonts.AddFastFont("Arial", "", 14, 1), 1);
    EXPECT_EQ(fonts.AddFastFont("Arial", "", 16, 1), 2);
    fonts.ResetFastFonts();
    EXPECT_EQ(fonts.FastFontCount(), 1);
    EXPECT_EQ(fonts.AddFastFont("Arial", "", 14, 1), 1);
    // Over-long faces are cut to what the records hold.
    const std::string long_face(100, 'x');
    EXPECT_EQ(strlen(fonts.GetFont(fonts.AddFont(long_face.c_str(), "", 10))->log_font.face_name), 31u);
    EXPECT_EQ(strlen(fonts.GetFastFont(fonts.AddFastFont(long_face.c_str(), "", 10, 0))->st_face), 79u);
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(ThingFont, BadIndexesAreLoggedAndGiveZero) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    for (int i = 0; i < 4; ++i) fonts->AddFont("Arial", "", 24);
    const std::u16string text = u"some text";
    struct Case {
        const char* message;
        std::function<int64_t(int32_t)> call;
    } cases[] = {
        {"Fastfont index %d does not exist.", [&](int32_t i) { fonts->DrawFastText(i, 0, 0, 0, "x"); return 0; }},
        {"Font %d has not been added so it can't be changed.",
         [&](int32_t i) { fonts->ChangeFont(i, "Arial", "", 20); return 0; }},
        {"RenderText: Font %d has not been added so it can't be changed.",
         [&](int32_t i) {
             Surface s(8, 8);
             return int64_t(fonts->RenderText(i, text.c_str(), {0, 0, 8, 8}, &s.surface));
         }},
        {"GetFontHeight : Font %d has not been added so it can't be changed.",
         [&](int32_t i) { return int64_t(fonts->GetFontHeight(i, text.c_str(), 100)); }},
        {"GetFontHeight: Font %d has not been added so it can't be changed.",
         [&](int32_t i) { return int64_t(fonts->ComputeStartingChar(i, text.c_str(), 10, 2)); }},
        {"SetPenColor: Font %d has not been added so it can't be changed.",
         [&](int32_t i) { return int64_t(fonts->SetPenColor(i, 0xFF00FF00)); }},
        {"SetPenOptions: Font %d has not been added so it can't be changed.",
         [&](int32_t i) { return int64_t(fonts->SetPenOptions(i, 1)); }},
        {"SetFontHeight: Font %d has not been added so it can't be changed.",
         [&](int32_t i) { return int64_t(fonts->SetFontHeight(i, 40)); }},
        {"GetRealFontHeight: Font %d has not been added so it can't be changed.",
         [&](int32_t i) { return int64_t(fonts->GetRealFontHeight(i)); }},
        {"SetFontOptions: Font %d has not been added so it can't be changed.",
         [&](int32_t i) { fonts->SetFontOptions(i, 700, 1); return 0; }},
    };
    for (const Case& c : cases)
        for (int32_t index : {7, 5, -1}) {
            w.log.errors.clear();
            EXPECT_EQ(c.call(index), 0) << c.message << " " << index;
            char expected[128];
            snprintf(expected, sizeof expected, c.message, index);
            EXPECT_EQ(w.log.errors, std::vector<std::string>{expected});
        }
    // The good indexes are untouched by all this.
    EXPECT_EQ(fonts->GetFont(4)->u_pen_color, CFontInfo::kDefaultPenColor);
    EXPECT_EQ(fonts->SetPenColor(4, 0xFF00FF00), CFontInfo::kDefaultPenColor);
    EXPECT_EQ(fonts->SetPenColor(4, 0xFF0000FF), 0xFF00FF00u);
    EXPECT_EQ(fonts->SetPenOptions(4, 0x11), platform::TextFormat::WordBreak);
    EXPECT_EQ(fonts->SetFontHeight(4, 20), 24);
}

TEST(ThingFont, LineHeightIsMeasuredFromTest) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    platform::FontDesc desc;
    desc.face = "Arial";
    desc.height = 30;
    desc.weight = 500;
    auto reference = platform::TextFont::Create(desc);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(fonts->GetRealFontHeight(0), reference->LineHeight());
    EXPECT_NEAR(fonts->GetRealFontHeight(0), 30, 3);
    // A new height re-makes the font at once and measures again; the same height makes nothing.
    CFontInfo* first = fonts->GetFont(0);
    const int32_t made = first->i_made_count;
    EXPECT_EQ(fonts->SetFontHeight(0, 16), 30);
    EXPECT_EQ(first->i_made_count, made + 1);
    EXPECT_NEAR(fonts->GetRealFontHeight(0), 16, 2);
    EXPECT_EQ(fonts->SetFontHeight(0, 16), 16);
    EXPECT_EQ(first->i_made_count, made + 1);
    // Weight and italic re-make it too; slot 4's options as the game sets them.
    const int32_t slot = fonts->AddFont("Arial", "", 24);
    EXPECT_EQ(fonts->GetFont(slot)->i_made_count, 1) << "made as it is added, the engine running";
    const int32_t normal_width = fonts->GetFont(slot)->p_font->MeasureWidth(u"Hello");
    fonts->SetFontOptions(slot, 1000, 0);
    EXPECT_EQ(fonts->GetFont(slot)->i_made_count, 2);
    EXPECT_EQ(fonts->GetFont(slot)->log_font.weight, 1000);
    EXPECT_GT(fonts->GetFont(slot)->p_font->MeasureWidth(u"Hello"), normal_width) << "bold is wider";
}

TEST(ThingFont, RenderDrawsWholeLinesOnlyInThePenColour) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    const int32_t line = fonts->GetRealFontHeight(0);
    ASSERT_GT(line, 20);
    fonts->SetPenColor(0, 0xFF00FF00);
    const std::u16string text = u"word word word word word word word word word word word word word word";
    ASSERT_GT(fonts->GetFontHeight(0, text.c_str(), 120), 4);
    // 100 pixels of a 30-pixel line: three lines, never a partial fourth.
    Surface s(200, 200);
    const int32_t bottom = 100;
    ASSERT_TRUE(fonts->RenderText(0, text.c_str(), {0, 0, 120, bottom}, &s.surface));
    EXPECT_GT(s.InkBottom(), 2 * line) << "three lines drawn";
    EXPECT_LE(s.InkBottom(), bottom / line * line);
    bool pen = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint32_t p = s.At(x, y);
            if (!(p >> 24)) continue;
            EXPECT_EQ(p & 0x00FF00FFu, 0u) << "green only";
            EXPECT_LT(x, 120);
            pen = pen || p == 0xFF00FF00u;
        }
    EXPECT_TRUE(pen) << "fully covered pixels are the pen colour";
    // A null text draws nothing.
    Surface empty(50, 50);
    EXPECT_FALSE(fonts->RenderText(0, nullptr, {0, 0, 50, 50}, &empty.surface));
    EXPECT_EQ(empty.InkBottom(), 0);
}

TEST(ThingFont, LineCountsAndLineStarts) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    CFontInfo* slot = fonts->GetFont(0);
    const int32_t word = slot->p_font->MeasureWidth(u"three");
    const int32_t width = word + 4;  // one word per line
    struct Case {
        const char16_t* text;
        int32_t line;
        int32_t expected;
        int32_t lines;
    } cases[] = {
        {u"one two three four", 1, 0, 4},
        {u"one two three four", 2, 4, 4},
        {u"one two three four", 4, 14, 4},
        {u"one   two", 2, 6, 2},           // the spaces at the break are skipped
        {u"ab\r\nthree four", 2, 4, 3},  // after CR LF the line starts past both
        {u"ab\r\nthree four", 3, 10, 3},
        {u"ab\ncd", 2, 3, 2},
        {u"ab\r\n", 2, 4, 2},              // a trailing break makes one more, empty, line
        {u"one two three four", 9, 14, 4}, // past the end: the last word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fonts->ComputeStartingChar(0, c.text, width, c.line), c.expected) << "line " << c.line;
        EXPECT_EQ(fonts->GetFontHeight(0, c.text, width), c.lines);
    }
    EXPECT_TRUE(w.log.errors.empty());
    // Line 1 is 0 even for a null text; other lines of a null text are logged.
    EXPECT_EQ(fonts->ComputeStartingChar(0, nullptr, width, 1), 0);
    EXPECT_EQ(fonts->GetFontHeight(0, nullptr, width), 0);
    EXPECT_EQ(fonts->ComputeStartingChar(0, nullptr, width, 2), 0);
    EXPECT_TRUE(w.log.HasError("p_wchar was null in CFontInfo::ComputeStartingChar"));
    // One long word has no second line: its length, logged.
    const char16_t* long_word = u"unbreakablelongwordwithoutspaces";
    EXPECT_EQ(fonts->ComputeStartingChar(0, long_word, 20, 2), int32_t(std::u16string(long_word).size()));
    EXPECT_TRUE(w.log.HasError("Error compute starting char."));
}

TEST(ThingFont, ZeroLineHeightDrawsAndCountsNothing) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    CFontInfo* slot = fonts->GetFont(0);
    slot->i_line_height = 0;  // as after a garbage measurement
    Surface s(100, 100);
    EXPECT_FALSE(fonts->RenderText(0, u"text", {0, 0, 100, 100}, &s.surface));
    EXPECT_EQ(s.InkBottom(), 0);
    EXPECT_EQ(fonts->GetFontHeight(0, u"some text here", 100), 0);
}

TEST(ThingFont, ChangeFontKeepsAnUnchangedFont) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    const int32_t slot = fonts->AddFont("Arial", "", 24);
    CFontInfo* font = fonts->GetFont(slot);
    ASSERT_TRUE(font->HasFont());
    EXPECT_EQ(font->i_made_count, 1);
    fonts->ChangeFont(slot, "ARIAL", "", 24);
    EXPECT_EQ(font->i_made_count, 1) << "same face in another case and same height";
    fonts->ChangeFont(slot, "Arial", "", 20);
    EXPECT_EQ(font->i_made_count, 2);
    EXPECT_EQ(font->log_font.height, 20);
    fonts->ChangeFont(slot, "Lucida Console", "", 20);
    EXPECT_EQ(font->i_made_count, 3);
    EXPECT_STREQ(font->log_font.face_name, "Lucida Console");
    EXPECT_TRUE(font->HasFont());
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(ThingFont, FontFilesAreRegisteredByName) {
    UiWorld w;
    CThingFont fonts;
    fonts.AddFont("Nowhere", "fonts\\missing.ttf", 20);
    EXPECT_EQ(w.log.errors, (std::vector<std::string>{"Unable to find font fonts\\missing.ttf.",
                                                      "Unable to add font fonts\\missing.ttf."}));
    w.log.errors.clear();
    fonts.ChangeFont(0, "Nowhere", "missing.ttf", 20);
    EXPECT_EQ(w.log.errors, (std::vector<std::string>{"Unable to find font missing.ttf. (Nowhere)",
                                                      "Unable to add font missing.ttf. (Nowhere)"}));
    // A real font file, copied under a name of its own, registers without a word.
    const std::string system_file = platform::FindFontFile("Lucida Console", 400, false);
    ASSERT_FALSE(system_file.empty());
    w.files.Write("Own.ttf", ReadWholeFile(system_file));
    w.log.errors.clear();
    fonts.AddFastFont("Lucida Console", w.files.File("Own.ttf").c_str(), 12, 1);
    EXPECT_TRUE(w.log.errors.empty());
}

// A reset (the back buffer changed, the device is fine) keeps the glyph textures and the slots'
// fonts and gives back only the vertex buffers; a device that was really lost has everything
// built again. Either way the same fonts come back.
TEST(ThingFont, DeviceEventsKeepTheFontsThroughAResetAndRebuildThemAfterALoss) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    fonts->AddFont("Arial", "", 36);
    fonts->AddFont("Arial", "", 24);
    fonts->AddFastFont("Arial", "", 14, 1);
    std::vector<int32_t> heights;
    for (int i = 0; i < fonts->FontCount(); ++i) {
        ASSERT_TRUE(fonts->GetFont(i)->HasFont());
        heights.push_back(fonts->GetFont(i)->i_line_height);
    }
    for (int i = 0; i < fonts->FastFontCount(); ++i) ASSERT_NE(fonts->GetFastFont(i)->p_font, nullptr);
    auto expect_back = [&](const char* when) {
        for (int i = 0; i < fonts->FontCount(); ++i) {
            EXPECT_TRUE(fonts->GetFont(i)->HasFont()) << when;
            EXPECT_EQ(fonts->GetFont(i)->i_line_height, heights[size_t(i)]) << when;
        }
        for (int i = 0; i < fonts->FastFontCount(); ++i) EXPECT_NE(fonts->GetFastFont(i)->p_font, nullptr) << when;
        w.device.ClearRecord();
        fonts->DrawFastText(1, 10, 10, 0xFFFF0000, "back");
        ASSERT_FALSE(w.device.Draws().empty()) << when;
        EXPECT_EQ(w.device.Draws().back().Diffuse(0), 0xFFFF0000u) << when;
    };

    // A reset: nothing is built again, and drawing meanwhile is quiet and draws nothing.
    const std::shared_ptr<CTextureFont> kept = fonts->GetFastFont(1)->p_font;
    w.device.ClearRecord();
    fonts->OnDeviceLost();
    fonts->DrawFastText(0, 10, 10, 0xFFFFFFFF, "resetting");
    EXPECT_TRUE(w.device.Draws().empty());
    fonts->OnDeviceRestored();
    EXPECT_EQ(w.device.CountCalls("CreateTexture"), 0u);
    EXPECT_EQ(fonts->GetFastFont(1)->p_font, kept);
    expect_back("after a reset");

    // A real loss: everything goes, and comes back built anew.
    w.device.SetDeviceState(platform::DeviceState::NeedsReset);
    fonts->OnDeviceLost();
    for (int i = 0; i < fonts->FontCount(); ++i) EXPECT_FALSE(fonts->GetFont(i)->HasFont());
    for (int i = 0; i < fonts->FastFontCount(); ++i) EXPECT_EQ(fonts->GetFastFont(i)->p_font, nullptr);
    w.device.ClearRecord();
    fonts->DrawFastText(0, 10, 10, 0xFFFFFFFF, "lost");
    EXPECT_TRUE(w.device.Draws().empty());
    w.device.SetDeviceState(platform::DeviceState::Ok);
    fonts->OnDeviceRestored();
    EXPECT_EQ(w.device.CountCalls("CreateTexture"), 2u) << "Lucida Console and Arial";
    expect_back("after a loss");
    EXPECT_TRUE(w.log.errors.empty());
}

// The start makes the device's objects and then restores them: the fonts are built once.
TEST(ThingFont, TheStartBuildsTheFontsOnce) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    w.device.ClearRecord();
    fonts->OnDeviceCreated();
    EXPECT_EQ(w.device.CountCalls("CreateTexture"), 1u);
    fonts->OnDeviceRestored();
    EXPECT_EQ(w.device.CountCalls("CreateTexture"), 1u);
    w.device.ClearRecord();
    fonts->DrawFastText(0, 10, 10, 0xFFFFFFFF, "drawn");
    EXPECT_FALSE(w.device.Draws().empty());
}

TEST(ThingFont, TextureResourcesDrawTheirTextThroughTheFontThing) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    fonts->SetFontHeight(0, 16);
    fonts->SetPenColor(0, 0xFFFFFFFF);
    const int32_t id = w.manager->GetResource(kResTexture, "page");
    CResourceTex* tex = w.manager->FindAs<CResourceTex>(id);
    ASSERT_NE(tex, nullptr);
    tex->SetCreateInfo(128, 64, 0xFF000080);
    ASSERT_TRUE(w.manager->EnsureLoaded(id));
    ASSERT_TRUE(tex->RenderText(0, {4, 4, 120, 60}, u"Hello there, this text wraps"));
    int white = 0;
    const auto& level = tex->p_resource->LevelData(0);
    const uint32_t pitch = tex->p_resource->LevelPitch(0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            uint32_t p;
            memcpy(&p, level.data() + size_t(y) * pitch + size_t(x) * 4, 4);
            if (p == 0xFFFFFFFFu) {
                ++white;
                EXPECT_TRUE(x >= 4 && x < 120 && y >= 4 && y < 60) << x << "," << y;
            }
        }
    EXPECT_GT(white, 20);
    EXPECT_FALSE(tex->RenderText(3, {0, 0, 0, 0}, u"no slot 3"));
    EXPECT_TRUE(w.log.HasError("RenderText: Font 3 has not been added so it can't be changed."));
}

}  // namespace

TEST(ThingFont, FastFontsOfOneLookShareOneTextureAndTheirNumberIsBounded) {
    UiWorld w;
    CThingFont* fonts = w.StartFonts();
    const std::string bound_line =
        "AddFastFont: at most 256 fast fonts of 64 faces and heights; the fonts added past that draw with an earlier one.";
    w.device.ClearRecord();
    // Each call gets an index of its own up to the bound, the ones past it the first of that look.
    std::vector<int32_t> indexes;
    for (int k = 0; k < 300; ++k) indexes.push_back(fonts->AddFastFont("Arial", "", 50, 1));
    for (int k = 0; k < 255; ++k) EXPECT_EQ(indexes[size_t(k)], k + 1);
    for (int k = 255; k < 300; ++k) EXPECT_EQ(indexes[size_t(k)], 1);
    EXPECT_EQ(fonts->FastFontCount(), CThingFont::kMaxFastFonts);
    EXPECT_EQ(w.device.CountCalls("CreateTexture"), 1u);
    EXPECT_EQ(w.log.errors, std::vector<std::string>{bound_line});
    // Every index draws, and the look is shared again after the device comes back.
    for (int32_t index : {1, 128, 255}) {
        w.device.ClearRecord();
        fonts->DrawFastText(index, 10, 10, 0xFFFFFFFF, "drawn");
        EXPECT_FALSE(w.device.Draws().empty()) << index;
    }
    // A new device has them all made again, each look once.
    fonts->OnDeviceDestroyed();
    w.device.ClearRecord();
    fonts->OnDeviceCreated();
    EXPECT_EQ(w.device.CountCalls("CreateTexture"), 2u) << "Lucida Console and Arial";
    EXPECT_EQ(fonts->GetFastFont(1)->p_font, fonts->GetFastFont(255)->p_font);
    EXPECT_NE(fonts->GetFastFont(0)->p_font, fonts->GetFastFont(1)->p_font);

    // Looks of their own: fast font 0 and 63 more, room for a mod's interface of several faces
    // in several heights; past them fast font 0 stands in, while a look that exists still gets
    // an index of its own.
    fonts->ResetFastFonts();
    w.log.errors.clear();
    for (int32_t look = 1; look <= 66; ++look)
        EXPECT_EQ(fonts->AddFastFont("Arial", "", 19 + look, 1), look < 64 ? look : 0) << look;
    EXPECT_EQ(fonts->AddFastFont("Arial", "", 20, 1), 64);
    EXPECT_EQ(fonts->AddFastFont("Arial", "", 20, 0), 0) << "other flags are another look";
    EXPECT_EQ(w.log.errors, std::vector<std::string>{bound_line});
    // The records go with ResetFastFonts, and with the last one its texture.
    fonts->ResetFastFonts();
    EXPECT_EQ(fonts->FastFontCount(), 1);
}
