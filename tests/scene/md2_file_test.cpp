/*
 * Checks the MD2 loader end to end. ParseMd2 turns a byte image into an Md2Model: it groups frames
 * into animations by name, turns positions from z-up to y-up, takes normals from the first frame,
 * and refuses malformed input without touching the model. FindMd2Anim, GetMd2BlendFrames and
 * BuildMd2Vertices are then tested on parsed models for lookup, frame wrapping and interpolated
 * vertices. The triangle fixtures move vertex 0 by 2 units in x per frame, which is what the
 * expected positions rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "md2_test_models.h"
#include "platform/byte_io.h"
#include "scene/md2_file.h"
#include "support/log_capture.h"

using platform::Vector3;

namespace {

// Parses under a fixed file name. A parse failure is recorded as a test failure rather than an
// abort, so the caller still gets a default-built model.
Md2Model Parse(const std::vector<uint8_t>& bytes) {
    Md2Model model;
    EXPECT_TRUE(ParseMd2(bytes.data(), bytes.size(), "fixture.md2", &model));
    return model;
}

// Compares vectors per component within 1e-5, which is enough for float sums of small integers and
// halves.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

// Trailing digits are stripped, and consecutive frames sharing a base name form one animation. The
// first animation ends at 3, which is where run starts.
TEST(Md2File, AnimationsComeFromFrameNames) {
    Md2Model model = Parse(Md2TriangleBytes({"stand1", "stand2", "stand3", "run1", "run2"}));
    ASSERT_EQ(model.anims.size(), 2u);
    EXPECT_STREQ(model.anims[0].st_name, "stand");
    EXPECT_EQ(model.anims[0].i_start, 0);
    EXPECT_EQ(model.anims[0].i_end, 3);
    EXPECT_STREQ(model.anims[1].st_name, "run");
    EXPECT_EQ(model.anims[1].i_start, 3);
    EXPECT_EQ(model.anims[1].i_end, 4);
}

TEST(Md2File, AnimationStartsWhereItsNameFirstAppearsWhateverTheNumbers) {
    // Numbering from 0, from 5 and two-digit numbers: the start is the frame index.
    Md2Model model = Parse(Md2TriangleBytes({"idle0", "idle1", "walk5", "walk6", "walk7", "die10", "die11"}));
    ASSERT_EQ(model.anims.size(), 3u);
    EXPECT_STREQ(model.anims[1].st_name, "walk");
    EXPECT_EQ(model.anims[1].i_start, 2);
    EXPECT_EQ(model.anims[1].i_end, 5);
    EXPECT_STREQ(model.anims[2].st_name, "die");
    // die starts at frame 5, where its name first appears, not at its number 10.
    EXPECT_EQ(model.anims[2].i_start, 5);
    EXPECT_EQ(model.anims[2].i_end, 6);
}

TEST(Md2File, LastAnimationIsKeptEvenWhenItsNameAppearsOnlyOnTheLastFrame) {
    // jump1 is the only jump frame, so the last animation is a single frame starting at index 2.
    Md2Model model = Parse(Md2TriangleBytes({"Stand1", "Stand2", "jump1"}));
    ASSERT_EQ(model.anims.size(), 2u);
    EXPECT_STREQ(model.anims[0].st_name, "Stand");  // case kept from the file
    EXPECT_EQ(model.anims[0].i_end, 2);
    EXPECT_STREQ(model.anims[1].st_name, "jump");
    EXPECT_EQ(model.anims[1].i_start, 2);
    EXPECT_EQ(model.anims[1].i_end, 3);

    // A model with one frame still yields one animation, and it covers frame 0.
    Md2Model single = Parse(Md2TriangleBytes({"base"}));
    ASSERT_EQ(single.anims.size(), 1u);
    EXPECT_EQ(single.anims[0].i_start, 0);
    EXPECT_EQ(single.anims[0].i_end, 1);
}

TEST(Md2File, FrameNameFillingAllSixteenBytesIsBounded) {
    // These names fill the 16-byte field with no terminator, so the parse must stop at the field's
    // end. Stripping 01 and 02 then leaves one shared base name.
    Md2Model model = Parse(Md2TriangleBytes({"abcdefghijklmn01", "abcdefghijklmn02"}));
    ASSERT_EQ(model.anims.size(), 1u);
    EXPECT_STREQ(model.anims[0].st_name, "abcdefghijklmn");
}

TEST(Md2File, FindAnimIgnoresCase) {
    Md2Model model = Parse(Md2TriangleBytes({"stand1", "stand2", "run1", "run2"}));
    // Mixed case still matches, and an unknown name yields -1 rather than 0.
    EXPECT_EQ(FindMd2Anim(model, "RuN"), 1);
    EXPECT_EQ(FindMd2Anim(model, "STAND"), 0);
    EXPECT_EQ(FindMd2Anim(model, "walk"), -1);
}

TEST(Md2File, PositionsTurnFromZUpToYUp) {
    Md2FileImage image = Md2TriangleImage({"a1"});
    image.frames[0].scale = {2, 3, 4};
    image.frames[0].translate = {10, 20, 30};
    Md2Model model = Parse(WriteMd2Bytes(image));
    // File (x, y, z) = (10 + 2*1, 20 + 3*2, 30 + 4*3) lands at (x, z, -y).
    ExpectNear(model.frames[0].positions[0], {12, 42, -26});
    // Texture coordinates are divided by the skin size.
    EXPECT_FLOAT_EQ(model.tex_coords[1].x, 1.0f);
    EXPECT_FLOAT_EQ(model.tex_coords[2].x, 0.5f);
    EXPECT_FLOAT_EQ(model.tex_coords[2].y, 0.5f);
}

TEST(Md2File, NormalsComeFromTheFirstFrameOnly) {
    Md2FileImage image = Md2TriangleImage({"a1", "a2"});
    // The second frame is flat along another plane; it must not change the normals.
    image.frames[1].packed = {1, 2, 3, 0, 1, 2, 13, 0, 1, 12, 3, 0};
    // Only frame 0's corners decide the normals. Normalising (0,-100,0) gives (0,-1,0), and every
    // vertex gets that same normal.
    Md2Model model = Parse(WriteMd2Bytes(image));
    // Frame 0 corners: (1,3,-2), (11,3,-2), (1,3,-12): a triangle in the y = 3 plane.
    // (c0 - c2) x (c2 - c1) = (0,0,10) x (-10,0,-10) = (0,-100,0).
    for (const Vector3& n : model.normals) ExpectNear(n, {0, -1, 0});
}

TEST(Md2File, BlendsHalfwayAndWrapsToTheAnimationStart) {
    std::vector<std::string> names;
    // i % 10 restarts the numbers every ten frames, but all forty frames share the base name pre,
    // so they form one animation.
    for (int i = 0; i < 40; ++i) names.push_back("pre" + std::to_string(i % 10));
    for (int i = 1; i <= 5; ++i) names.push_back("wave" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) names.push_back("tail" + std::to_string(i));
    // Forty "pre" frames, then "wave" from 40 to 45.
    Md2Model model = Parse(Md2TriangleBytes(names));
    const int32_t wave = FindMd2Anim(model, "wave");
    ASSERT_GE(wave, 0);
    EXPECT_EQ(model.anims[size_t(wave)].i_start, 40);
    EXPECT_EQ(model.anims[size_t(wave)].i_end, 45);

    int32_t cur = -1, next = -1;
    // Frame 4 is the animation's last, 44, so the next frame wraps to its start, 40, instead of
    // running on into tail.
    ASSERT_TRUE(GetMd2BlendFrames(model, wave, 4, &cur, &next));
    EXPECT_EQ(cur, 44);
    EXPECT_EQ(next, 40);
    // Frames past the end and before the start wrap into the animation.
    ASSERT_TRUE(GetMd2BlendFrames(model, wave, 5, &cur, &next));
    EXPECT_EQ(cur, 40);
    EXPECT_EQ(next, 41);
    // -1 counts back from the start to the last frame, 44.
    ASSERT_TRUE(GetMd2BlendFrames(model, wave, -1, &cur, &next));
    EXPECT_EQ(cur, 44);
    // Animation indices outside the list are refused, whether above or below it.
    EXPECT_FALSE(GetMd2BlendFrames(model, 99, 0, &cur, &next));
    EXPECT_FALSE(GetMd2BlendFrames(model, -1, 0, &cur, &next));

    ModelVertex v[3];
    // Fraction 0.5 blends frame 44 with its wrapped successor 40, and all three vertices fit the
    // capacity of 3.
    ASSERT_EQ(BuildMd2Vertices(model, wave, 4, 0.5f, v, 3), 3u);
    // Vertex 0 moves 2 per frame along x: frame 44 at x = 89, frame 40 at x = 81.
    ExpectNear(v[0].position, {85, 3, -2});
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    ExpectNear(v[0].normal, model.normals[0]);
}

TEST(Md2File, BuildStopsAtTheCapacity) {
    Md2Model model = Parse(Md2TriangleBytes({"a1", "a2"}));
    ModelVertex v[5];
    // A capacity of 2 cannot hold the triangle's 3 vertices, so the call returns 0 rather than a
    // partial count.
    EXPECT_EQ(BuildMd2Vertices(model, 0, 0, 0.0f, v, 2), 0u);
    EXPECT_EQ(BuildMd2Vertices(model, 0, 0, 0.0f, v, 5), 3u);
}

TEST(Md2File, SkinSizeZeroDoesNotDivide) {
    Md2FileImage image = Md2TriangleImage({"a1"});
    // A zero skin size must not be divided by; the coordinates come out as 0 instead.
    image.skin_width = 0;
    image.skin_height = 0;
    Md2Model model = Parse(WriteMd2Bytes(image));
    for (const auto& uv : model.tex_coords) {
        EXPECT_EQ(uv.x, 0.0f);
        EXPECT_EQ(uv.y, 0.0f);
    }
}

TEST(Md2File, LargerFrameSizeSkipsTheRestOfEachFrame) {
    std::vector<uint8_t> bytes = Md2TriangleBytes({"a1", "a2"});
    // Rebuild with 8 padding bytes after each frame and the frame size raised to match.
    const int32_t frame_size = platform::LoadI32(bytes.data() + 16);
    const int32_t ofs_frames = platform::LoadI32(bytes.data() + 56);
    // Keeps everything before the frames, then appends each frame followed by 8 bytes of 0xEE.
    std::vector<uint8_t> padded(bytes.begin(), bytes.begin() + ofs_frames);
    for (int f = 0; f < 2; ++f) {
        padded.insert(padded.end(), bytes.begin() + ofs_frames + f * frame_size,
                      bytes.begin() + ofs_frames + (f + 1) * frame_size);
        padded.insert(padded.end(), 8, 0xEE);
    }
    platform::ByteWriter w;
    w.bytes = padded;
    // Raising the stored frame size by 8 makes the parser step over the padding.
    w.PutI32At(16, frame_size + 8);
    Md2Model model = Parse(w.bytes);
    ASSERT_EQ(model.frames.size(), 2u);
    // Frame 1's vertex 0 at x = 1 + 2 = 3 shows the second frame was read at the padded stride and
    // not from the padding.
    ExpectNear(model.frames[1].positions[0], {3, 3, -2});
}

// Malformed files: each is refused with a log line and leaves the model as it was.
TEST(Md2File, MalformedFilesAreRefused) {
    const std::vector<uint8_t> good = Md2TriangleBytes({"a1", "a2"});
    // Copies the good file with one 32-bit header field replaced.
    auto patched = [&](size_t offset, int32_t value) {
        platform::ByteWriter w;
        w.bytes = good;
        w.PutI32At(offset, value);
        return w.bytes;
    };
    const int32_t ofs_tris = platform::LoadI32(good.data() + 52);
    // Triangles are 16-bit little-endian words starting at ofs_tris. Word 1 is the first
    // triangle's second vertex index and word 5 its third texture index; setting either to 3, one
    // past the three entries, must be refused.
    auto with_triangle_word = [&](int word, uint16_t value) {
        std::vector<uint8_t> b = good;
        b[size_t(ofs_tris + 2 * word)] = uint8_t(value);
        b[size_t(ofs_tris + 2 * word + 1)] = uint8_t(value >> 8);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Each case gives a fragment that the single logged error must contain. The frame-size case
    // sits one byte below the 40 + 4 * 3 bytes that a frame of three vertices needs.
    const std::vector<Case> cases = {
        {"empty", {}, "header cut short"},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "header cut short"},
        {"truncated frames", std::vector<uint8_t>(good.begin(), good.end() - 1), "past the end"},
        {"wrong ident", patched(0, 0x32504449 + 1), "not an MD2 file"},
        {"version 7", patched(4, 7), "Version not 8"},
        {"negative vertex count", patched(24, -3), "negative count"},
        {"negative triangle count", patched(32, -1), "negative count"},
        {"negative frame count", patched(40, -2), "negative count"},
        {"negative frame size", patched(16, -52), "negative count"},
        {"zero frames", patched(40, 0), "no frames"},
        {"too many vertices", patched(24, 2049), "2048"},
        {"too many triangles", patched(32, kMd2MaxTriangles + 1), "shared vertex buffer"},
        {"frame size below the vertices", patched(16, 40 + 4 * 3 - 1), "frame size"},
        {"frame count past the end", patched(40, 1000), "past the end"},
        {"triangle count past the end", patched(32, 1000), "past the end"},
        {"texture coordinates past the end", patched(28, 1 << 20), "past the end"},
        {"skins past the end", patched(20, 1 << 20), "past the end"},
        {"negative offset", patched(48, -4), "past the end"},
        {"vertex index past the vertices", with_triangle_word(1, 3), "vertex index"},
        {"texture index past the coordinates", with_triangle_word(5, 3), "texture index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Md2Model model;
        model.i_vertex_count = 77;  // marks the previous state
        // A refused parse must leave the model as it was, so the sentinel 77 and the empty frame
        // list have to survive.
        EXPECT_FALSE(ParseMd2(c.bytes.data(), c.bytes.size(), "bad.md2", &model));
        EXPECT_EQ(model.i_vertex_count, 77);
        EXPECT_TRUE(model.frames.empty());
        // Each refusal logs exactly one error, and that error names the file.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.message), std::string::npos) << log.errors[0];
        EXPECT_NE(log.errors[0].find("bad.md2"), std::string::npos);
    }
}

TEST(Md2File, ReadsFromDiskAndLogsAMissingFile) {
    LogCapture log;
    TempDir dir;
    const std::vector<uint8_t> bytes = Md2TriangleBytes({"a1", "a2"});
    dir.Write("m.md2", std::string(bytes.begin(), bytes.end()));
    Md2Model model;
    EXPECT_TRUE(ReadMd2File(dir.File("m.md2").c_str(), &model));
    EXPECT_EQ(model.frames.size(), 2u);
    // A missing file is logged and leaves the model from the earlier read in place.
    EXPECT_FALSE(ReadMd2File(dir.File("missing.md2").c_str(), &model));
    EXPECT_TRUE(log.HasError("Unable to find the file: " + dir.File("missing.md2") + "!"));
    EXPECT_EQ(model.frames.size(), 2u);
}

TEST(Md2File, QuantisedFramesComeBackWithinHalfAStep) {
    // Positions in the file's z-up frame, as the model generator writes them.
    const std::vector<Vector3> zup = {{-1.0f, 2.0f, 0.0f}, {3.0f, -2.0f, 1.5f}, {0.25f, 0.5f, 4.0f}};
    Md2FileImage image = Md2TriangleImage({"a1"});
    // Each axis spans 4 units here: x from -1 to 3, y from -2 to 2, z from 0 to 4. Over 255 steps,
    // half a step is 2/255, which the tolerance below allows with a small margin.
    image.frames = {MakeMd2FileFrame("pose1", zup)};
    Md2Model model = Parse(WriteMd2Bytes(image));
    ASSERT_EQ(model.frames.size(), 1u);
    // pose1 loses its digit like any other frame name.
    EXPECT_STREQ(model.anims[0].st_name, "pose");
    for (size_t i = 0; i < zup.size(); ++i) {
        const Vector3& p = model.frames[0].positions[i];
        // The file's z becomes y and its y becomes -z, as in the unquantised position test.
        EXPECT_NEAR(p.x, zup[i].x, 2.01f / 255.0f);
        EXPECT_NEAR(p.y, zup[i].z, 2.01f / 255.0f);
        EXPECT_NEAR(p.z, -zup[i].y, 2.01f / 255.0f);
    }
}
