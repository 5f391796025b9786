// Fonts draw from the bytes the game read, never from the file: a registered font file that is
// rewritten, or replaced by a FIFO, while its face is in use changes nothing that is drawn, and
// a new font of that face is made without the file being opened again.
#include "platform/font_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/text_engine.h"
#include "support/renamed_font.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace {

using platform::FontDesc;
using platform::TextFont;

TEST(FontFiles, ARegisteredFontRewrittenOrMadeAFifoWhileInUseDrawsOn) {
    TempDir dir;
    const std::string bytes = FontFileWithFamily("Mowers Test");
    ASSERT_FALSE(bytes.empty()) << "needs DejaVu Sans (fonts-dejavu-core)";
    dir.Write("own.ttf", bytes);
    ASSERT_TRUE(platform::RegisterFontFile(dir.File("own.ttf")));
    const FontDesc desc{"Mowers Test", 24, 400, false};
    std::unique_ptr<TextFont> font = TextFont::Create(desc);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->FamilyName(), "Mowers Test");
    std::unique_ptr<TextFont> reference = TextFont::Create({"DejaVu Sans", 24, 400, false});
    ASSERT_NE(reference, nullptr);

    // Shrunk in place to a few bytes: the glyphs not loaded yet come from what was read.
    {
        std::ofstream out(dir.File("own.ttf"), std::ios::binary | std::ios::trunc);
        out << "gone";
    }
    const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789";
    EXPECT_GT(font->MeasureWidth(text), 0);
    EXPECT_EQ(font->MeasureWidth(text), reference->MeasureWidth(text));

    // Replaced by a FIFO: a new font of the face is made without opening the name.
    std::filesystem::remove(dir.File("own.ttf"));
    ASSERT_EQ(::mkfifo(dir.File("own.ttf").c_str(), 0600), 0);
    std::unique_ptr<TextFont> again;
    EXPECT_TRUE(ReturnsWithoutAWriter(dir.File("own.ttf"), [&] { again = TextFont::Create(desc); }));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->FamilyName(), "Mowers Test");
    EXPECT_EQ(again->MeasureWidth(text), reference->MeasureWidth(text));
}

// The bytes of a file several fonts use are held once, and go with the last of those fonts.
TEST(FontFiles, TheFontsOfOneFileShareItsBytes) {
    platform::FontFile first, second;
    std::string error;
    ASSERT_TRUE(platform::OpenFontFile("Lucida Console", 400, false, &first, &error)) << error;
    ASSERT_TRUE(platform::OpenFontFile("Lucida Console", 400, false, &second, &error)) << error;
    EXPECT_EQ(first.name, second.name);
    EXPECT_EQ(first.bytes, second.bytes);
    const std::weak_ptr<const std::vector<uint8_t>> held = first.bytes;
    first.bytes.reset();
    second.bytes.reset();
    EXPECT_TRUE(held.expired());
}

}  // namespace
