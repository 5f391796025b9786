// The text engine finds the faces the game names, keeps the line height it was asked for and
// breaks, measures, aligns and clips as DrawText does.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/text_engine.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Fails the current test with the creation error when no font is made, and still returns the null
// pointer, so callers ASSERT before using it.
std::unique_ptr<TextFont> Arial(int32_t height, int32_t weight = 400) {
    FontDesc d;
    d.face = "Arial";
    d.height = height;
    d.weight = weight;
    std::string error;
    auto f = TextFont::Create(d, &error);
    EXPECT_NE(f, nullptr) << error;
    return f;
}

struct Image {
    uint32_t w, h;
    std::vector<uint8_t> px;
    Image(uint32_t w_, uint32_t h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
    // The pitch is w * 4, so rows are packed with no gap.
    TextTarget Target() { return TextTarget{px.data(), w, h, w * 4}; }
    // Byte 3 of each 4-byte pixel is taken as alpha. Since px starts zeroed, untouched pixels read
    // 0.
    uint8_t Alpha(uint32_t x, uint32_t y) const { return px[(size_t(y) * w + x) * 4 + 3]; }
    // The inked columns' extent, or {-1, -1}.
    std::pair<int, int> InkColumns() const {
        // The scan runs column by column, so lo is the first inked column and hi is the last.
        int lo = -1, hi = -1;
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t y = 0; y < h; ++y)
                if (Alpha(x, y)) {
                    if (lo < 0) lo = int(x);
                    hi = int(x);
                }
        return {lo, hi};
    }
    int InkRows() const {
        // Returns the last row holding any ink, or -1 when nothing was drawn.
        int last = -1;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (Alpha(x, y)) last = int(y);
        return last;
    }
};

}  // namespace

TEST(TextEngine, WindowsFacesResolveToTheirStandIns) {
    EXPECT_NE(FindFontFile("Arial", 400, false).find("LiberationSans-Regular"), std::string::npos);
    // The lookup ignores the face name's case, and weight 700 selects the bold file.
    EXPECT_NE(FindFontFile("arial", 700, false).find("LiberationSans-Bold"), std::string::npos);
    EXPECT_NE(FindFontFile("Lucida Console", 700, false).find("DejaVuSansMono"), std::string::npos);
    auto f = Arial(30);
    ASSERT_NE(f, nullptr);
    // The family reported is the resolved file's, not the name that was asked for.
    EXPECT_EQ(f->FamilyName(), "Liberation Sans");
}

// A start begins reading the configuration early; fonts asked for meanwhile, from any thread,
// wait for that reading and find the same faces.
TEST(TextEngine, FacesAreFoundWhileTheConfigurationIsStillBeingRead) {
    BeginReadingFontConfiguration();
    std::vector<std::string> found(4);
    std::vector<std::thread> finders;
    // Each thread writes only the string it captured by reference, so the four threads never share
    // a write.
    for (std::string& file : found) finders.emplace_back([&file] { file = FindFontFile("Arial", 700, false); });
    for (std::thread& finder : finders) finder.join();
    for (const std::string& file : found) EXPECT_NE(file.find("LiberationSans-Bold"), std::string::npos) << file;
    // Starting the reading again leaves the lookup result unchanged.
    BeginReadingFontConfiguration();
    EXPECT_EQ(FindFontFile("Arial", 700, false), found[0]);
}

TEST(TextEngine, LineHeightFollowsTheRequestedHeight) {
    for (int32_t h : {12, 16, 24, 30, 36}) {
        auto f = Arial(h);
        ASSERT_NE(f, nullptr);
        // A positive height is the whole cell, so the line height equals it exactly.
        EXPECT_EQ(f->LineHeight(), h);
        TextRect r{0, 0, 500, 0};
        // The target is null, so only the return value and the rectangle are checked. One line of
        // text returns h, and bottom becomes top + h.
        EXPECT_EQ(f->DrawText(u"TEST", &r, TextFormat::WordBreak | TextFormat::CalcRect, 0xFFFFFF00u, nullptr), h);
        EXPECT_EQ(r.bottom, h);
        EXPECT_EQ(r.right, 500);  // word breaking keeps the width
    }
    // A negative height is the em: the cell is larger by the font's leading.
    auto em = Arial(-16);
    // A 16 em plus leading falls between 17 and 19 pixels.
    EXPECT_GE(em->LineHeight(), 17);
    EXPECT_LE(em->LineHeight(), 19);
    // Bold is wider.
    EXPECT_GT(Arial(24, 700)->MeasureWidth(u"Hello world"), Arial(24)->MeasureWidth(u"Hello world"));
}

TEST(TextEngine, BreaksAtSpacesAndLineEnds) {
    auto f = Arial(20);
    // Widths of hello + 2 hold "hello" but not "hello world", which forces a break at the space.
    const int32_t hello = f->MeasureWidth(u"hello");
    struct Case {
        std::u16string text;
        int32_t width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"hello world", 1000, {u"hello world"}},
        {u"hello world", hello + 2, {u"hello", u"world"}},
        {u"hello   world again", hello + 2, {u"hello", u"world", u"again"}},
        {u"a\rb\nc\r\nd", 1000, {u"a", u"b", u"c", u"d"}},
        {u"a\r\n\r\nb", 1000, {u"a", u"", u"b"}},
        {u"ends with a break\r\n", 1000, {u"ends with a break", u""}},
        {u"a\n", 1000, {u"a", u""}},
        {u"unbreakablewordthatislong x", 10, {u"unbreakablewordthatislong", u"x"}},
    };
    // The cases cover these rules. Runs of spaces at a break belong to neither line. \r, \n and
    // \r\n each end one line. A trailing break adds an empty last line. A word wider than the
    // limit stays whole on its own line.
    for (const Case& c : cases) {
        auto lines = f->Layout(c.text, c.width, TextFormat::WordBreak);
        std::vector<std::u16string> got;
        // Layout returns begin and end offsets into the text, and substr rebuilds each line from
        // them.
        for (const auto& l : lines) got.push_back(c.text.substr(l.begin, l.end - l.begin));
        EXPECT_EQ(got, c.lines) << "width " << c.width << " lines " << got.size();
    }
    // Measured through DrawText: two lines are twice the line height.
    TextRect r{0, 0, hello + 2, 0};
    // The width forces two lines of 20 each, giving 40.
    EXPECT_EQ(f->DrawText(u"hello world", &r, TextFormat::WordBreak | TextFormat::CalcRect, 0, nullptr), 40);
    EXPECT_EQ(r.bottom, 40);
    // Without word breaking the rectangle grows to the text.
    r = TextRect{5, 5, 6, 6};
    // Without WordBreak, the starting width of 1 is ignored and right becomes left plus the text's
    // width.
    f->DrawText(u"hello", &r, TextFormat::CalcRect, 0, nullptr);
    EXPECT_EQ(r.right, 5 + hello);
    r = TextRect{0, 0, 100, 0};
    // Empty text measures as no lines, leaving bottom at top.
    EXPECT_EQ(f->DrawText(u"", &r, TextFormat::WordBreak | TextFormat::CalcRect, 0, nullptr), 0);
    EXPECT_EQ(r.bottom, 0);
}

TEST(TextEngine, DrawsInsideItsRectangleAligned) {
    auto f = Arial(24);
    Image img(200, 60);
    TextTarget t = img.Target();
    // Right and bottom are exclusive, so ink may reach column 179 and row 39 but not 180 or 40. A
    // start up to 4 columns right of 20 allows for the glyph's side bearing.
    TextRect r{20, 10, 180, 40};
    f->DrawText(u"Hi there, clipped beyond", &r, TextFormat::Left, 0xFFFFFFFFu, &t);
    auto [lo, hi] = img.InkColumns();
    EXPECT_GE(lo, 20);
    EXPECT_LE(lo, 24);
    EXPECT_LE(hi, 179);
    EXPECT_LE(img.InkRows(), 39);
    // This pixel lies left of the rectangle and must stay untouched.
    EXPECT_EQ(img.Alpha(10, 20), 0);

    Image centred(200, 40);
    t = centred.Target();
    r = TextRect{0, 0, 200, 40};
    f->DrawText(u"II", &r, TextFormat::Center, 0xFF00FF00u, &t);
    auto [clo, chi] = centred.InkColumns();
    // The ink's midpoint must sit within 3 columns of the target's centre.
    EXPECT_NEAR((clo + chi) / 2.0, 100.0, 3.0);
    // The pen colour, blended as Direct3D would onto a transparent texture.
    bool solid = false;
    for (size_t i = 0; i < centred.px.size(); i += 4)
        if (centred.px[i + 3] == 255) {
            solid = true;
            // The pixel bytes run blue, green, red, alpha, so the pen's green 0xFF lands at offset
            // 1 and its red 0 at offset 2.
            EXPECT_EQ(centred.px[i + 1], 255);
            EXPECT_EQ(centred.px[i + 2], 0);
        }
    EXPECT_TRUE(solid);

    // A rectangle partly outside the target draws only what lies inside.
    Image small(16, 16);
    t = small.Target();
    // The rectangle starts left of and above the 16 by 16 target. The check only needs some ink to
    // land inside it.
    r = TextRect{-40, -10, 100, 100};
    f->DrawText(u"WWWWWWWW\nWWWW", &r, TextFormat::WordBreak, 0xFFFFFFFFu, &t);
    EXPECT_GE(small.InkRows(), 0);
}

TEST(TextEngine, RegistersFontFiles) {
    TempDir dir;
    // A real font file is copied byte for byte, so registration is tested on a file at a new path.
    std::string source = FindFontFile("DejaVu Sans", 400, false);
    ASSERT_FALSE(source.empty());
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.Write("copy.ttf", bytes);
    EXPECT_TRUE(RegisterFontFile(dir.File("copy.ttf")));
    dir.Write("junk.ttf", "not a font");
    EXPECT_FALSE(RegisterFontFile(dir.File("junk.ttf")));
    // Both the non-font bytes and the absent file must return false.
    EXPECT_FALSE(RegisterFontFile(dir.File("missing.ttf")));
    // Surrogate pairs are measured as one character.
    auto f = Arial(20);
    EXPECT_EQ(f->Layout(u"a\U0001F600b", 1000, 0).size(), 1u);
}

TEST(TextEngine, ExtremeRectanglesAndBadTargetsAreSafe) {
    auto f = Arial(16);
    Image img(32, 32);
    TextTarget t = img.Target();
    // The full int32 range makes centring and wrapping arithmetic reach the limits. Nothing is
    // asserted; the call only has to return.
    TextRect r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    f->DrawText(u"far away text", &r, TextFormat::Center | TextFormat::WordBreak, 0xFFFFFFFFu, &t);
    r = TextRect{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX};
    // The rectangle starts 5 short of INT32_MAX, so top plus any line height would pass the limit.
    // Bottom is expected to stop at INT32_MAX rather than wrap.
    EXPECT_GT(f->DrawText(u"x y z", &r, TextFormat::WordBreak | TextFormat::CalcRect, 0, nullptr), 0);
    EXPECT_EQ(r.bottom, INT32_MAX);
    // A pitch narrower than the width is refused rather than overrun.
    TextTarget narrow{img.px.data(), 32, 32, 16};
    r = TextRect{0, 0, 32, 32};
    f->DrawText(u"WWWW", &r, TextFormat::Left, 0xFFFFFFFFu, &narrow);
    EXPECT_EQ(img.InkRows(), -1);
}
