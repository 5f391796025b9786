// The texture generator: its recipe reader, its painter, and the demo recipe the game's
// textures come from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "painter.h"
#include "recipe.h"

namespace {

using texgen::Recipe;

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // RRGGBBAA, as the recipe writes colours.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    int Alpha(int x, int y) const { return At(x, y) & 0xFF; }
};

std::vector<Recipe> Read(const std::string& text) {
    std::vector<Recipe> recipes;
    std::string error;
    EXPECT_TRUE(texgen::ReadRecipes(text, &recipes, &error)) << error;
    return recipes;
}

Image PaintOne(const std::string& text) {
    const std::vector<Recipe> recipes = Read(text);
    if (recipes.size() != 1) {
        ADD_FAILURE() << "expected one texture";
        return {};
    }
    return Image{recipes[0].width, recipes[0].height, texgen::Paint(recipes[0])};
}

TEST(TextureRecipe, ErrorsNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"fill #ffffff\n", "line 1: 'fill' outside a texture block"},
        {"texture a 4 4\n  nois 1 1 1 1 1\nend\n", "line 2: unknown layer 'nois'"},
        {"texture a 4 4\n  fill #fff\nend\n", "line 2: '#fff' is not a colour (#rrggbb or #rrggbbaa)"},
        {"texture a 4 4\n  noise 1 1 1 1\nend\n", "line 2: 'noise' takes 5 or 6 arguments"},
        {"texture a 4 4\n  noise 1 1.5 1 1 1\nend\n", "line 2: '1.5' is not a whole number (at most a million)"},
        {"texture a 4 4\n  rect 2000000000 0 2000000000 1 #ffffff\nend\n",
         "line 2: '2000000000' is not a whole number (at most a million)"},
        {"texture a 4 4\n  noise 1 1 nan 1 1\nend\n", "line 2: 'nan' is not a number"},
        {"texture a 4 4\n  ellipse 2 2 inf 1 #ffffff\nend\n", "line 2: 'inf' is not a number"},
        {"texture a 4 4\n  stripes z 2 0 0 0\nend\n", "line 2: 'z' is not an axis (x or y)"},
        {"texture a 0 4\nend\n", "line 1: a texture is 1 to 4096 pixels wide and high"},
        {"texture A 4 4\nend\n", "line 1: 'A' is not a texture name (a-z, 0-9, _, /)"},
        {"texture a 4 4\nend\n\ntexture a 2 2\nend\n", "line 4: 'a' is described twice"},
        {"texture a 4 4\n  fill #000000\n", "line 2: the block of 'a' has no 'end'"},
        {"texture a 4 4\ntexture b 4 4\n", "line 2: 'texture' inside the block of 'a' (missing 'end')"},
        {"end\n", "line 1: 'end' without 'texture'"},
        {"texture a 4 4\n  ellipse 2 2 0 1 #ffffff\nend\n", "line 2: an ellipse's radii must be positive"},
        {"texture a 4 4\n  ramp 1 0 0 0\nend\n", "line 2: a ramp's period is at least 2 rows"},
        {"texture a 4 4\n  pickets 4 1 2 1\nend\n",
         "line 2: pickets need a width of at least 1 and an inset under half of it"},
        {"texture a 4 4\n  trapezoid 2 3 3 1 1 #ffffff\nend\n", "line 2: a trapezoid ends below the row it starts on"},
        {"texture a 4 4\n  noise 1 0 1 1 1\nend\n", "line 2: a cell or band is at least 1 pixel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Recipe> recipes;
        std::string error;
        EXPECT_FALSE(texgen::ReadRecipes(c.text, &recipes, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(TextureRecipe, CommentsAndBlankLinesAreSkipped) {
    const std::vector<Recipe> recipes = Read(
        "# the first\n\ntexture one 2 3\n  fill #102030 # dark blue\n  # a note\nend\n"
        "texture two 1 1\nend\n");
    ASSERT_EQ(recipes.size(), 2u);
    EXPECT_EQ(recipes[0].name, "one");
    EXPECT_EQ(recipes[0].width, 2);
    EXPECT_EQ(recipes[0].height, 3);
    ASSERT_EQ(recipes[0].layers.size(), 1u);
    EXPECT_EQ(recipes[0].layers[0].line, 4);
    EXPECT_EQ(recipes[1].name, "two");
    EXPECT_TRUE(recipes[1].layers.empty());
}

TEST(TexturePainter, ShapesLandOnThePixelsTheyCover) {
    // An empty canvas is fully transparent.
    EXPECT_EQ(PaintOne("texture a 2 2\nend\n").At(1, 1), 0x00000000u);

    const Image checker = PaintOne("texture a 8 8\n checker 4 #000000 #ff00ff\nend\n");
    EXPECT_EQ(checker.At(0, 0), 0x000000FFu);
    EXPECT_EQ(checker.At(3, 3), 0x000000FFu);
    EXPECT_EQ(checker.At(4, 0), 0xFF00FFFFu);
    EXPECT_EQ(checker.At(0, 4), 0xFF00FFFFu);
    EXPECT_EQ(checker.At(7, 7), 0x000000FFu);

    // Mortar on every 8th row and every 16th column, shifted by 8 on alternate courses.
    const Image bricks = PaintOne("texture a 32 16\n fill #963c2d\n bricks 16 8 #c8c3b9\n cut 20 10 4 2\nend\n");
    for (auto [x, y] : {std::pair{5, 0}, {0, 3}, {16, 3}, {8, 12}, {24, 12}, {3, 8}})
        EXPECT_EQ(bricks.At(x, y), 0xC8C3B9FFu) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 1}, {8, 3}, {0, 12}, {16, 12}, {19, 10}, {25, 10}})
        EXPECT_EQ(bricks.At(x, y), 0x963C2DFFu) << x << "," << y;
    // A cut clears colour and alpha, exactly over its rectangle.
    EXPECT_EQ(bricks.At(20, 10), 0x00000000u);
    EXPECT_EQ(bricks.At(23, 11), 0x00000000u);

    // A circle of radius 3 about the middle of an 8x8 canvas: its centre row spans x 1..6.
    const Image disc = PaintOne("texture a 8 8\n ellipse 4 4 3 3 #288232\nend\n");
    EXPECT_EQ(disc.At(1, 4), 0x288232FFu);
    EXPECT_EQ(disc.At(6, 3), 0x288232FFu);
    EXPECT_EQ(disc.Alpha(0, 4), 0);
    EXPECT_EQ(disc.Alpha(7, 4), 0);
    EXPECT_EQ(disc.Alpha(1, 1), 0);  // outside the corner of the circle

    // A glow over a transparent canvas of its colour: opaque at the centre, alpha falling
    // steadily toward the rim, nothing outside; the colour stays the same throughout.
    const Image glow = PaintOne("texture a 16 16\n fill #c8c8c800\n glow 8 8 8 8 #c8c8c8ff\nend\n");
    EXPECT_GE(glow.Alpha(7, 7), 250);
    EXPECT_GT(glow.Alpha(7, 7), glow.Alpha(4, 7));
    EXPECT_GT(glow.Alpha(4, 7), glow.Alpha(2, 7));
    EXPECT_GT(glow.Alpha(2, 7), glow.Alpha(0, 7));
    EXPECT_LT(glow.Alpha(0, 7), 16);
    EXPECT_EQ(glow.Alpha(0, 0), 0);
    EXPECT_EQ(glow.At(2, 7) & 0xFFFFFF00u, 0xC8C8C800u);

    // One blade 4 pixels tall on a flat canvas: it lightens exactly 4 pixels, most at its tip,
    // and keeps inside the canvas wherever the seed puts it.
    const Image blade = PaintOne("texture a 8 8\n fill #202020\n blades 5 1 4 0 100 0\nend\n");
    int lit = 0, brightest = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int green = int((blade.At(x, y) >> 16) & 0xFF);
            if (green != 0x20) ++lit;
            brightest = std::max(brightest, green);
        }
    EXPECT_EQ(lit, 4);
    EXPECT_NEAR(brightest, 0x20 + 85, 1);

    // Half-width 4 at row 0 narrowing toward 2 at row 4 (exclusive): rows 0 and 3 differ.
    const Image cone = PaintOne("texture a 8 6\n trapezoid 4 0 4 4 2 #c81e1e\nend\n");
    EXPECT_EQ(cone.Alpha(0, 0), 255);
    EXPECT_EQ(cone.Alpha(7, 0), 255);
    EXPECT_EQ(cone.Alpha(1, 3), 0);
    EXPECT_EQ(cone.Alpha(2, 3), 255);
    EXPECT_EQ(cone.Alpha(5, 3), 255);
    EXPECT_EQ(cone.Alpha(6, 3), 0);
    EXPECT_EQ(cone.Alpha(4, 4), 0);  // ends before row 4

    // Planks 4 wide with a 2 pixel gap; the top row loses one pixel at each side of a plank.
    const Image fence = PaintOne("texture a 12 4\n fill #966e46\n pickets 4 2 1 1\nend\n");
    for (int x : {4, 5, 10, 11}) EXPECT_EQ(fence.Alpha(x, 2), 0) << x;
    for (int x : {0, 3, 6, 9}) {
        EXPECT_EQ(fence.Alpha(x, 2), 255) << x;
        EXPECT_EQ(fence.Alpha(x, 0), 0) << x;
    }
    EXPECT_EQ(fence.Alpha(1, 0), 255);
    EXPECT_EQ(fence.Alpha(2, 0), 255);

    // Rectangles clip at the canvas edge.
    const Image clipped = PaintOne("texture a 4 4\n rect 2 2 10 10 #5a3c1e\nend\n");
    EXPECT_EQ(clipped.At(3, 3), 0x5A3C1EFFu);
    EXPECT_EQ(clipped.Alpha(1, 1), 0);
}

TEST(TexturePainter, ShadingAddsUpAndIsClampedOnlyAtTheEnd) {
    // Stripes add to every other band of 2 columns; a ramp adds 0 at the top of each period
    // and the whole delta at its bottom row.
    const Image shaded = PaintOne("texture a 4 6\n fill #646464\n stripes x 2 10 0 0\n ramp 3 0 -40 0\nend\n");
    EXPECT_EQ(shaded.At(0, 0), 0x6E6464FFu);
    EXPECT_EQ(shaded.At(2, 0), 0x646464FFu);
    EXPECT_EQ(shaded.At(1, 1), 0x6E5064FFu);
    EXPECT_EQ(shaded.At(3, 2), 0x643C64FFu);
    EXPECT_EQ(shaded.At(3, 3), 0x646464FFu);

    // An overshoot brought back by a later layer is kept; what stays out of range is clamped.
    const Image clamped =
        PaintOne("texture a 2 2\n fill #f0f010\n stripes y 1 100 100 -100\n stripes y 1 -100 0 0\nend\n");
    EXPECT_EQ(clamped.At(0, 0), 0xF0FF00FFu);
    EXPECT_EQ(clamped.At(0, 1), 0xF0F010FFu);
    const Image alpha = PaintOne("texture a 64 64\n fill #6e5032\n alpha_noise 3 4 -300 555\nend\n");
    bool clear = false, opaque = false;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            EXPECT_EQ(alpha.At(x, y) >> 8, 0x6E5032u);
            clear |= alpha.Alpha(x, y) == 0;
            opaque |= alpha.Alpha(x, y) == 255;
        }
    EXPECT_TRUE(clear);
    EXPECT_TRUE(opaque);
}

TEST(TexturePainter, NoiseIsRepeatableWithinItsRangeAndBlockyPerCell) {
    const std::string recipe = "texture a 32 32\n fill #282828\n noise 5 4 40 20 0\nend\n";
    const Image first = PaintOne(recipe), second = PaintOne(recipe);
    EXPECT_EQ(first.rgba, second.rgba);
    const Image other = PaintOne("texture a 32 32\n fill #282828\n noise 6 4 40 20 0\nend\n");
    EXPECT_NE(first.rgba, other.rgba);
    std::set<uint32_t> cells;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = first.At(x, y);
            const int r = int(p >> 24), g = int(p >> 16 & 0xFF), b = int(p >> 8 & 0xFF);
            EXPECT_GE(r, 40);
            EXPECT_LT(r, 80);
            EXPECT_GE(g, 40);
            EXPECT_LT(g, 60);
            EXPECT_EQ(b, 40);
            EXPECT_EQ(p, first.At(x / 4 * 4, y / 4 * 4));  // one value per 4x4 cell
            cells.insert(p);
        }
    EXPECT_GT(cells.size(), 16u);  // of 64 cells: the values spread over the range
}

// The recipe the build paints the game's textures from.
TEST(DemoTextures, TheRecipeHoldsItsTilesHolesAndInterfaceImages) {
    std::ifstream in(std::string(PELLOVAR_TEST_DATA) + "/../../content/texture/demo.textures.txt");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(in);
    std::map<std::string, Image> images;
    for (const Recipe& recipe : Read(text.str()))
        images[recipe.name] = Image{recipe.width, recipe.height, texgen::Paint(recipe)};
    // Every side a power of two, so the mip chain halves down to 1 x 1.
    for (const auto& [name, image] : images) {
        EXPECT_EQ(image.w & (image.w - 1), 0) << name;
        EXPECT_EQ(image.h & (image.h - 1), 0) << name;
    }
    // The gaps between pickets, which the alpha test cuts out; the wall's window is glass (the
    // house has no inside to show through it).
    ASSERT_TRUE(images.count("texture/brick_window") && images.count("texture/fence"));
    EXPECT_EQ(images["texture/brick_window"].Alpha(25, 30), 255);
    EXPECT_EQ(images["texture/brick_window"].Alpha(4, 4), 255);
    EXPECT_EQ(images["texture/fence"].Alpha(13, 30), 0);
    EXPECT_EQ(images["texture/fence"].Alpha(4, 30), 255);
    // Ground tiles are opaque everywhere; the transparent tile is clear everywhere.
    for (const char* name : {"texture/grass", "texture/long_grass", "texture/grass_mowed", "texture/gravel",
                             "texture/dirt", "texture/roof", "texture/hedge", "texture/brick_window", "texture/unknown"}) {
        ASSERT_TRUE(images.count(name)) << name;
        for (size_t i = 3; i < images[name].rgba.size(); i += 4) ASSERT_EQ(images[name].rgba[i], 255) << name;
    }
    ASSERT_TRUE(images.count("texture/transparent"));
    for (size_t i = 3; i < images["texture/transparent"].rgba.size(); i += 4)
        EXPECT_EQ(images["texture/transparent"].rgba[i], 0);
    // Overlays fade: both clear and solid pixels.
    for (const char* name : {"texture/worn", "texture/path_edge"}) {
        ASSERT_TRUE(images.count(name)) << name;
        int clear = 0, solid = 0;
        for (size_t i = 3; i < images[name].rgba.size(); i += 4) {
            clear += images[name].rgba[i] == 0;
            solid += images[name].rgba[i] == 255;
        }
        EXPECT_GT(clear, 0) << name;
        EXPECT_GT(solid, 0) << name;
    }
    // Interface images keep a clear corner so the boxes show no frame around them.
    for (const char* name : {"interface/textbox", "interface/small_textbox", "interface/choice", "interface/arrow_up",
                             "interface/arrow_down", "interface/dialog_ok", "interface/cursor"}) {
        ASSERT_TRUE(images.count(name)) << name;
        EXPECT_EQ(images[name].Alpha(images[name].w - 1, images[name].h - 1), 0) << name;
    }
}

TEST(TexturePainter, SmoothNoiseRepeatsAcrossTheTileAndGradientsRunEndToEnd) {
    const Image noise = PaintOne("texture a 32 32\n  smooth_noise 5 8 100 0 0\nend\n");
    for (int y = 0; y < 32; ++y) {
        // Left and right columns meet smoothly when the tile repeats: neighbours differ little.
        const int left = int(noise.At(0, y) >> 24), right = int(noise.At(31, y) >> 24);
        EXPECT_LE(std::abs(left - right), 40) << y;
    }
    const Image ramp = PaintOne("texture a 4 8\n  gradient y #000000 #ff0000\nend\n");
    EXPECT_EQ(ramp.At(0, 0) >> 24, 0u);
    EXPECT_EQ(ramp.At(0, 7) >> 24, 255u);
    EXPECT_LT(ramp.At(0, 3) >> 24, ramp.At(0, 4) >> 24);
}

TEST(TextureRecipe, NamesHoldFoldersAndFormats) {
    const std::vector<Recipe> ok = Read("texture interface/arrow_up 4 4 dxt5\nend\ntexture a 4 4\nend\n");
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(ok[0].name, "interface/arrow_up");
    EXPECT_EQ(ok[0].format, texgen::StoredFormat::Dxt5);
    EXPECT_EQ(ok[1].format, texgen::StoredFormat::Argb);
    for (const char* bad : {"texture /a 4 4\nend\n", "texture a/ 4 4\nend\n", "texture a//b 4 4\nend\n",
                            "texture a 4 4 dxt2\nend\n"}) {
        std::vector<Recipe> recipes;
        std::string error;
        EXPECT_FALSE(texgen::ReadRecipes(bad, &recipes, &error)) << bad;
    }
}

}  // namespace
