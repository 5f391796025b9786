/*
 * Tests the KDL model reader. WriteKdlBytes writes a fixture model into the file layout, with a
 * chosen header size, and ParseKdl reads those bytes back into a CKDLData. The lookups
 * FindKdlAnim, GetKdlBlendFrames and BuildKdlVertices then run on the parsed model. The layout is
 * a 4-byte header size, the header, then indices, texture coordinates, normals, animation records
 * and frames; the byte offsets the tests patch follow that order. A refused file must log exactly
 * one error naming the file and leave the output model as it was.
 */
#include <gtest/gtest.h>

#include "kdl_test_models.h"
#include "platform/byte_io.h"
#include "scene/kdl_file.h"
#include "support/log_capture.h"

using platform::Vector3;

namespace {

// Parses as a file named fixture.kdl and records a non-fatal failure if the parser refuses the
// bytes; the model is returned either way, so a later check shows what was filled.
CKDLData Parse(const std::vector<uint8_t>& bytes) {
    CKDLData model;
    EXPECT_TRUE(ParseKdl(bytes.data(), bytes.size(), "fixture.kdl", &model));
    return model;
}

}  // namespace

// A 136-byte header is the full one, so every header field round-trips; vertex 1 sits at x = 2f +
// 1 in frame f, giving 7 in frame 3.
TEST(KdlFile, FullHeaderRoundTrips) {
    const CKDLData source = KdlTriangleModel(4, {KdlAnim("WALK", 0, 3, 3)});
    CKDLData model = Parse(WriteKdlBytes(source, 136));
    EXPECT_EQ(model.i_index_count, 3);
    EXPECT_EQ(model.i_frame_count, 4);
    ASSERT_EQ(model.anims.size(), 1u);
    EXPECT_STREQ(model.anims[0].st_name, "WALK");
    EXPECT_EQ(model.anims[0].i_end, 3);
    EXPECT_EQ(model.anims[0].i_frame_count, 3);
    EXPECT_FLOAT_EQ(model.f_sphere_radius, 2.5f);
    EXPECT_FLOAT_EQ(model.v_sphere_centre.y, 0.5f);
    ASSERT_EQ(model.frames.size(), 4u);
    EXPECT_EQ(model.frames[3].positions[1], (Vector3{7, 0, 0}));
}

// Both cuts still parse: fields past the written header length read as zero rather than failing
// the file.
TEST(KdlFile, ShortHeadersLeaveTheMissingFieldsZero) {
    const CKDLData source = KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)});
    {
        // 100 bytes still hold the animation count at offset 76; the rest stays 0.
        CKDLData model = Parse(WriteKdlBytes(source, 100));
        EXPECT_EQ(model.anims.size(), 1u);
        EXPECT_EQ(model.frames.size(), 2u);
        EXPECT_FLOAT_EQ(model.f_sphere_radius, 2.5f);
    }
    {
        // 76 bytes stop just before the animation count: no animations, frames still read.
        LogCapture log;
        // A zero animation count is logged as an error, yet ParseKdl still succeeds here, since
        // Parse expects true.
        CKDLData model = Parse(WriteKdlBytes(source, 76));
        EXPECT_TRUE(model.anims.empty());
        EXPECT_EQ(model.frames.size(), 2u);
        EXPECT_TRUE(log.HasMessage("Error!  KDL model has no animations"));
    }
}

// A header size above 136 must be skipped by its stated length, or the indices would be read from
// the filler bytes.
TEST(KdlFile, LargerHeaderIsReadAndTheRestSkipped) {
    const CKDLData source = KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)});
    std::vector<uint8_t> bytes = WriteKdlBytes(source, 136);
    // 24 bytes of a later header's fields between the header and the indices.
    std::vector<uint8_t> longer;
    longer.reserve(bytes.size() + 24);
    // Copies the 4-byte size field plus the 136 header bytes, so the 24 filler bytes land just
    // before the indices.
    longer.assign(bytes.begin(), bytes.begin() + 4 + 136);
    longer.insert(longer.end(), 24, 0xAB);
    longer.insert(longer.end(), bytes.begin() + 4 + 136, bytes.end());
    platform::ByteWriter w;
    w.bytes = longer;
    // The size field now says 160 = 136 + 24, covering the filler.
    w.PutI32At(0, 160);
    CKDLData model = Parse(w.bytes);
    EXPECT_EQ(model.frames.size(), 2u);
    // Index 2 reading as 2 shows the indices were taken from after the skipped bytes, not from the
    // 0xAB filler.
    EXPECT_EQ(model.indices[2], 2);
}

TEST(KdlFile, AnimationNameFillingTwelveBytesKeepsItsTerminator) {
    CKDLData source = KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)});
    std::vector<uint8_t> bytes = WriteKdlBytes(source, 136);
    // The animation record follows header, indices (6 bytes), tex coords (24), normals (36).
    const size_t record = 4 + 136 + 6 + 24 + 36;
    // The name field is 12 bytes at the record's start (offset 206 here), and all 12 become 'A'
    // with no terminator; the parser keeps 11 and ends the string itself.
    for (size_t i = 0; i < 12; ++i) bytes[record + i] = 'A';
    CKDLData model = Parse(bytes);
    EXPECT_STREQ(model.anims[0].st_name, "AAAAAAAAAAA");
}

// The two names differ only in case, so each exact spelling finds its own record and a third
// spelling finds none (-1).
TEST(KdlFile, FindAnimMatchesCase) {
    CKDLData model = Parse(WriteKdlBytes(
        KdlTriangleModel(4, {KdlAnim("walk", 0, 1, 1), KdlAnim("WALK", 2, 3, 1)})));
    EXPECT_EQ(FindKdlAnim(model, "WALK"), 1);
    EXPECT_EQ(FindKdlAnim(model, "walk"), 0);
    EXPECT_EQ(FindKdlAnim(model, "Walk"), -1);
}

// RUN spans frames 10 to 13; asking for frame 3 gives 13, and the next frame wraps back to the
// start, 10.
TEST(KdlFile, BlendsAcrossTheAnimationEndBackToItsStart) {
    CKDLData model = Parse(WriteKdlBytes(KdlTriangleModel(14, {KdlAnim("RUN", 10, 13, 3)})));
    int32_t cur = 0, next = 0;
    ASSERT_TRUE(GetKdlBlendFrames(model, 0, 3, &cur, &next));
    EXPECT_EQ(cur, 13);
    EXPECT_EQ(next, 10);
    ModelVertex v[3];
    // A blend of 0.5 between x = 27 (frame 13) and x = 21 (frame 10) is 24; the call returns the 3
    // vertices written into the 3-slot array.
    ASSERT_EQ(BuildKdlVertices(model, 0, 3, 0.5f, v, 3), 3u);
    // Vertex 1 sits at x = 27 in frame 13 and x = 21 in frame 10.
    EXPECT_FLOAT_EQ(v[1].position.x, 24.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].normal.z, -1.0f);
    // A frame beyond the range wraps back in rather than reading past the frames.
    ASSERT_TRUE(GetKdlBlendFrames(model, 0, 9, &cur, &next));
    // Frame 9 wraps within the 4 frames 10..13: 9 mod 4 = 1, so 10 + 1 = 11.
    EXPECT_EQ(cur, 11);
    // Animation 1 does not exist, so no frames are chosen and no vertices are built.
    EXPECT_FALSE(GetKdlBlendFrames(model, 1, 0, &cur, &next));
    EXPECT_EQ(BuildKdlVertices(model, 1, 0, 0.5f, v, 3), 0u);
}

// Without frames or indices the file is still accepted, but a blend lookup has no frame to give
// and fails.
TEST(KdlFile, NoFramesParsesButHoldsNothing) {
    CKDLData source = KdlTriangleModel(0, {});
    source.indices.clear();
    CKDLData model = Parse(WriteKdlBytes(source));
    EXPECT_TRUE(model.frames.empty());
    int32_t cur, next;
    EXPECT_FALSE(GetKdlBlendFrames(model, 0, 0, &cur, &next));
}

// Each case changes a good three-frame file in one way, and the parser must refuse it with the
// listed message.
TEST(KdlFile, MalformedFilesAreRefused) {
    const CKDLData source = KdlTriangleModel(3, {KdlAnim("IDLE", 0, 2, 2)});
    const std::vector<uint8_t> good = WriteKdlBytes(source);
    auto patched = [&](size_t header_offset, int32_t value) {
        platform::ByteWriter w;
        w.bytes = good;
        w.PutI32At(4 + header_offset, value);
        return w.bytes;
    };
    auto cut = [&](size_t keep) { return std::vector<uint8_t>(good.begin(), good.begin() + keep); };
    // Offsets from a 136-byte header: indices 140, texture coordinates 146 (3 × 2 bytes later),
    // normals 170 (+24), animation records 206 (+36), and the first frame's vertex count 250 (+44
    // for one record).
    const size_t indices_at = 4 + 136, tex_at = indices_at + 6, normals_at = tex_at + 24,
                 anims_at = normals_at + 36, frames_at = anims_at + 44;
    auto anim_field = [&](size_t offset, int32_t value) {
        platform::ByteWriter w;
        w.bytes = good;
        w.PutI32At(anims_at + offset, value);
        return w.bytes;
    };
    // Writes the second index little-endian; 3 is past the three vertices each frame holds.
    auto index_value = [&](uint16_t value) {
        std::vector<uint8_t> b = good;
        b[indices_at + 2] = uint8_t(value);
        b[indices_at + 3] = uint8_t(value >> 8);
        return b;
    };
    // Adding kKdlBufferVertices indices to the three already present overflows the shared vertex
    // buffer.
    CKDLData huge = KdlTriangleModel(1, {KdlAnim("IDLE", 0, 0, 1)});
    for (int i = 0; i < kKdlBufferVertices; ++i) {
        huge.indices.push_back(0);
        huge.tex_coords.push_back({0, 0});
        huge.normals.push_back({0, 1, 0});
    }
    auto frame_vertex_count = [&](int32_t value) {
        platform::ByteWriter w;
        w.bytes = good;
        w.PutI32At(frames_at, value);
        return w.bytes;
    };
    // Frame 1 loses its last vertex, so index 2 points past that frame alone.
    CKDLData fewer = source;
    fewer.frames[1].positions.pop_back();
    // Claiming 3000 indices, texture coordinates and normals runs out of bytes at the indices, the
    // first of the three blocks read.
    auto all_counts = [&](int32_t value) {
        platform::ByteWriter w;
        w.bytes = good;
        for (size_t offset : {kKdlOfsIndexCount, kKdlOfsTexCoordCount, kKdlOfsNormalCount})
            w.PutI32At(4 + offset, value);
        return w.bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "Couldn't read KDL info"},
        {"header cut short", cut(60), "Couldn't read KDL info"},
        {"negative header size", [&] { platform::ByteWriter w; w.bytes = good; w.PutI32At(0, -4); return w.bytes; }(),
         "negative header size"},
        {"header size past the end", [&] { platform::ByteWriter w; w.bytes = good; w.PutI32At(0, 1 << 30); return w.bytes; }(),
         "Couldn't read KDL info"},
        {"indices cut short", cut(indices_at + 3), "Couldn't read KDL face info"},
        {"texture coordinates cut short", cut(tex_at + 10), "Couldn't read KDL tex info"},
        {"normals cut short", cut(normals_at + 1), "Couldn't read KDL normal info"},
        {"animation record cut short", cut(anims_at + 43), "Couldn't read anim record 0"},
        {"frame vertex count cut short", cut(frames_at + 2), "Couldn't read vert size for frame 0"},
        {"last frame cut short", std::vector<uint8_t>(good.begin(), good.end() - 1),
         "Couldn't read verts for frame 2"},
        {"negative index count", patched(kKdlOfsIndexCount, -3), "negative count"},
        {"negative tex count", patched(kKdlOfsTexCoordCount, -1), "negative count"},
        {"negative frame count", patched(kKdlOfsFrameCount, -1), "negative count"},
        {"negative anim count", patched(kKdlOfsAnimCount, -1), "negative count"},
        {"too few texture coordinates", patched(kKdlOfsTexCoordCount, 2), "do not cover"},
        {"too few normals", patched(kKdlOfsNormalCount, 1), "do not cover"},
        {"more indices than the buffer", WriteKdlBytes(huge), "shared vertex buffer"},
        {"counts past the end", all_counts(3000), "Couldn't read KDL face info"},
        {"index past the vertices", index_value(3), "index past a frame's vertices"},
        {"one frame with fewer vertices", WriteKdlBytes(fewer), "index past a frame's vertices"},
        {"negative frame vertex count", frame_vertex_count(-1), "negative vertex count"},
        {"animation end past the frames", anim_field(16, 3), "animation range"},
        {"animation start negative", anim_field(12, -1), "animation range"},
        {"animation end before start", anim_field(16, -1), "animation range"},
        {"negative animation frame count", anim_field(20, -1), "animation range"},
        {"frame count past the end", patched(kKdlOfsFrameCount, 5), "Couldn't read vert size for frame 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CKDLData model;
        // A failed parse must not touch the output, so this value has to survive.
        model.i_frame_count = 77;  // marks the previous state
        EXPECT_FALSE(ParseKdl(c.bytes.data(), c.bytes.size(), "bad.kdl", &model));
        EXPECT_EQ(model.i_frame_count, 77);
        EXPECT_TRUE(model.frames.empty());
        // Exactly one error per refusal, and it must name the file.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.message), std::string::npos) << log.errors[0];
        EXPECT_NE(log.errors[0].find("bad.kdl"), std::string::npos);
    }
}

// Reading the missing file fails and logs its path, while the model from the earlier successful
// read keeps its two frames.
TEST(KdlFile, ReadsFromDiskAndLogsAMissingFile) {
    LogCapture log;
    TempDir dir;
    const std::vector<uint8_t> bytes = WriteKdlBytes(KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)}));
    dir.Write("m.kdl", std::string(bytes.begin(), bytes.end()));
    CKDLData model;
    EXPECT_TRUE(ReadKdlFile(dir.File("m.kdl").c_str(), &model));
    EXPECT_EQ(model.frames.size(), 2u);
    EXPECT_FALSE(ReadKdlFile(dir.File("none.kdl").c_str(), &model));
    EXPECT_TRUE(log.HasError("Error finding file " + dir.File("none.kdl") + " to load."));
    EXPECT_EQ(model.frames.size(), 2u);
}
