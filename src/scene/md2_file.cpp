/*
 * Reads MD2 model bytes into an Md2Model, answers draw-time questions from that model, and writes
 * MD2 bytes back for tools and tests. ParseMd2 checks the whole header and each section's extent
 * before reading. It then decodes texture coordinates, triangles and per-frame positions, groups
 * frames into animations by name, and builds first-frame normals; ReadMd2File feeds it a whole
 * file. GetMd2BlendFrames turns an (animation, frame) pair into two frame indices, which
 * BuildMd2Vertices blends into three vertices per triangle. MakeMd2FileFrame and WriteMd2Bytes
 * work the other way, quantising z-up positions into bytes and laying out the sections in file
 * order.
 */
#include "scene/md2_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/byte_io.h"
#include "script/script_charge.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "platform/file_reader.h"

using platform::Vector2;
using platform::Vector3;

namespace {

// MD2 files are a few hundred kilobytes; anything far beyond is not a model.
constexpr size_t kMaxMd2FileSize = 64u << 20;
// Each skin entry is a fixed 64-byte name field, sized this way both in the section check and by
// the writer.
constexpr int32_t kSkinNameSize = 64;

// The header's seventeen 32-bit fields; ParseMd2 reads them through a pointer list in file order,
// so that list, not this member order, decides which bytes land in which field.
struct Md2Header {
    int32_t ident, version, skin_width, skin_height, frame_size, skin_count, vertex_count,
        tex_coord_count, triangle_count, glcmd_count, frame_count, ofs_skins, ofs_tex_coords,
        ofs_triangles, ofs_frames, ofs_glcmds, ofs_end;
};

// Logs one line naming the file and the reason and returns false, so each check can fail with a
// single return statement.
bool Refuse(const char* label, const char* reason) {
    LogError("Invalid MD2 file %s (%s)!", label, reason);
    return false;
}

// Whether count records of elem_size bytes starting at offset lie inside the file.
bool SectionFits(int32_t offset, int64_t count, int64_t elem_size, size_t file_size) {
    // Negative offsets or counts fail, and the sum is taken in 64 bits, so a huge count times a
    // large element size cannot wrap around and pass. Example: offset 100 with 10 records of 12
    // bytes needs a file of at least 220 bytes.
    if (offset < 0 || count < 0) return false;
    return uint64_t(offset) + uint64_t(count) * uint64_t(elem_size) <= file_size;
}

// The animation name of a frame: cut at the first digit among its last two characters.
std::string AnimNameOfFrame(const char* raw16) {
    // The 16-byte field need not be NUL-terminated, so its length is bounded at 16. At most two
    // trailing digits are cut: "run01" gives "run", "stand9" gives "stand" and "pain101" gives
    // "pain1"; a name with no digit there stays whole.
    size_t len = strnlen(raw16, 16);
    std::string name(raw16, len);
    if (len >= 2 && std::isdigit(static_cast<unsigned char>(name[len - 2])))
        name.resize(len - 2);
    else if (len >= 1 && std::isdigit(static_cast<unsigned char>(name[len - 1])))
        name.resize(len - 1);
    return name;
}

void AddAnim(std::vector<Md2Anim>* anims, const std::string& name, int32_t start, int32_t end) {
    Md2Anim anim;
    // The name is copied bounded into the fixed 256-byte field.
    CopyText(anim.st_name, sizeof anim.st_name, name.c_str());
    anim.i_start = start;
    anim.i_end = end;
    anims->push_back(anim);
}

}  // namespace

// Every check runs before the model is touched, and the result is built in a local and moved into
// *out only on success, so a failing file leaves *out as it was.
bool ParseMd2(const uint8_t* data, size_t size, const char* label, Md2Model* out) {
    platform::ByteReader in(data, size);
    Md2Header h{};
    int32_t* fields[] = {&h.ident, &h.version, &h.skin_width, &h.skin_height, &h.frame_size,
                         &h.skin_count, &h.vertex_count, &h.tex_coord_count, &h.triangle_count,
                         &h.glcmd_count, &h.frame_count, &h.ofs_skins, &h.ofs_tex_coords,
                         &h.ofs_triangles, &h.ofs_frames, &h.ofs_glcmds, &h.ofs_end};
    // All 17 fields, 68 bytes, must be present; a shorter buffer fails here before any other byte
    // is read.
    for (int32_t* f : fields)
        if (!in.I32(f)) return Refuse(label, "header cut short");
    if (h.ident != kMd2Ident) return Refuse(label, "not an MD2 file");
    if (h.version != kMd2Version) {
        LogError("Invalid file format (Version not 8): %s!", label);
        return false;
    }
    // Signs are checked before the sizes reach the resize calls below, where a negative count
    // would become a huge size_t.
    if (h.skin_count < 0 || h.vertex_count < 0 || h.tex_coord_count < 0 || h.triangle_count < 0 ||
        h.frame_count < 0 || h.frame_size < 0)
        return Refuse(label, "negative count");
    if (h.frame_count < 1 || h.vertex_count < 1) return Refuse(label, "no frames or vertices");
    if (h.vertex_count > kMd2MaxVertices) return Refuse(label, "more than 2048 vertices per frame");
    // The limit is whole triangles in the shared buffer: 5000 / 3 gives at most 1666 triangles, or
    // 4998 vertices.
    if (h.triangle_count > kMd2MaxTriangles)
        return Refuse(label, "more triangles than the shared vertex buffer holds");
    // Each frame needs its 40-byte header plus 4 bytes per vertex. A larger frame_size passes, and
    // its extra bytes are skipped because each frame is read from its own offset. Example: 100
    // vertices need a frame_size of at least 440.
    if (int64_t(h.frame_size) < kMd2FrameHeaderSize + 4 * int64_t(h.vertex_count))
        return Refuse(label, "frame size too small for the vertex count");
    // Once these pass, the unchecked reads below stay inside the buffer: texture coordinates take
    // 4 bytes each, triangles 12 (six 16-bit indices), frames frame_size each. Skins are checked
    // here but never read.
    if (!SectionFits(h.ofs_skins, h.skin_count, kSkinNameSize, size) ||
        !SectionFits(h.ofs_tex_coords, h.tex_coord_count, 4, size) ||
        !SectionFits(h.ofs_triangles, h.triangle_count, 12, size) ||
        !SectionFits(h.ofs_frames, h.frame_count, h.frame_size, size))
        return Refuse(label, "section past the end of the file");

    Md2Model model;
    model.i_vertex_count = h.vertex_count;

    // A skin size of 0 leaves the coordinates at 0 rather than dividing by it.
    const float su = h.skin_width != 0 ? 1.0f / float(h.skin_width) : 0.0f;
    // Example: s = 32 with a 64-pixel-wide skin gives u = 0.5.
    const float sv = h.skin_height != 0 ? 1.0f / float(h.skin_height) : 0.0f;
    in.Seek(uint32_t(h.ofs_tex_coords));
    model.tex_coords.resize(size_t(h.tex_coord_count));
    for (Vector2& uv : model.tex_coords) {
        int16_t s = 0, t = 0;
        in.I16(&s);
        in.I16(&t);
        uv.x = float(s) * su;
        uv.y = float(t) * sv;
    }

    in.Seek(uint32_t(h.ofs_triangles));
    model.triangles.resize(size_t(h.triangle_count));
    for (Md2Triangle& tri : model.triangles) {
        uint16_t v[6] = {};
        for (uint16_t& x : v) in.U16(&x);
        for (int k = 0; k < 3; ++k) {
            // Every corner must address an existing vertex and texture coordinate, so the normal
            // pass below can index the first frame without checks; with no texture coordinates at
            // all, any triangle fails here.
            if (v[k] >= h.vertex_count) return Refuse(label, "triangle vertex index past the vertices");
            if (v[k + 3] >= h.tex_coord_count)
                return Refuse(label, "triangle texture index past the texture coordinates");
            tri.vertex[k] = v[k];
            tri.tex_coord[k] = v[k + 3];
        }
    }

    std::vector<std::string> frame_names;
    model.frames.resize(size_t(h.frame_count));
    frame_names.reserve(size_t(h.frame_count));
    for (int32_t i = 0; i < h.frame_count; ++i) {
        // Seeking to each frame's own offset is what skips the padding of a frame_size larger than
        // its vertices need.
        in.Seek(uint64_t(h.ofs_frames) + uint64_t(i) * uint64_t(h.frame_size));
        Vector3 scale, translate;
        in.F32(&scale.x), in.F32(&scale.y), in.F32(&scale.z);
        in.F32(&translate.x), in.F32(&translate.y), in.F32(&translate.z);
        char name[16];
        in.Read(name, sizeof name);
        frame_names.push_back(AnimNameOfFrame(name));
        Md2Frame& frame = model.frames[size_t(i)];
        frame.positions.resize(size_t(h.vertex_count));
        for (Vector3& p : frame.positions) {
            uint8_t b[4] = {};
            in.Read(b, 4);
            // Each axis is translate + scale * byte. Example: scale 0.5 and translate -10 turn
            // byte 40 into 10.
            const float x = translate.x + scale.x * b[0];
            const float y = translate.y + scale.y * b[1];
            const float z = translate.z + scale.z * b[2];
            // The file is z-up; the scene is y-up.
            p = {x, z, -y};
        }
    }

    // An animation runs from the frame where its name first appears to the frame where the
    // next name does; the last one ends at the last frame, and keeps at least one frame.
    std::string previous;
    int32_t start = 0;
    for (int32_t i = 0; i < h.frame_count; ++i) {
        const std::string& name = frame_names[size_t(i)];
        // A run of equal names is one animation. Example: frames run01 run02 jump01 jump02 cut to
        // run, run, jump, jump, so run is added as frames 0 to 2 when jump first appears. A
        // stretch whose cut name is empty is never added.
        if (name != previous) {
            if (!previous.empty()) AddAnim(&model.anims, previous, start, i);
            start = i;
            previous = name;
        }
    }
    if (!previous.empty()) AddAnim(&model.anims, previous, start, std::max(h.frame_count - 1, start + 1));

    // Normals come from the first frame only and are reused for every frame and every blend.
    const std::vector<Vector3>& first = model.frames[0].positions;
    model.normals.assign(size_t(h.vertex_count), Vector3{});
    for (const Md2Triangle& tri : model.triangles) {
        const Vector3& c0 = first[size_t(tri.vertex[0])];
        const Vector3& c1 = first[size_t(tri.vertex[1])];
        const Vector3& c2 = first[size_t(tri.vertex[2])];
        // The unnormalised cross product grows with the triangle's area, so larger faces weigh
        // more in each vertex's sum.
        const Vector3 n = platform::Vec3Cross(c0 - c2, c2 - c1);
        for (int k = 0; k < 3; ++k) model.normals[size_t(tri.vertex[k])] += n;
    }
    for (Vector3& n : model.normals) {
        const float len = platform::Vec3Length(n);
        // A vertex that no triangle uses keeps a zero normal rather than being divided by zero.
        if (len > 0) n = n / len;
    }

    *out = std::move(model);
    return true;
}

bool ReadMd2File(const char* path, Md2Model* out) {
    std::vector<uint8_t> bytes;
    // Any failure of ReadWholeFile, whatever its cause, is logged with the same not-found message.
    if (!platform::ReadWholeFile(path, kMaxMd2FileSize, &bytes)) {
        LogError("Unable to find the file: %s!", path);
        return false;
    }
    ScriptChargeFileRead(bytes.size());  // read and parsed for the script that asked, if one did
    return ParseMd2(bytes.data(), bytes.size(), path, out);
}

int32_t FindMd2Anim(const Md2Model& model, const char* name) {
    // A null name finds nothing; otherwise the first case-insensitive match wins, so of two names
    // that differ only in case the earlier is returned.
    if (!name) return -1;
    for (size_t i = 0; i < model.anims.size(); ++i)
        if (StringEqualNoCase(model.anims[i].st_name, name)) return int32_t(i);
    return -1;
}

bool GetMd2BlendFrames(const Md2Model& model, int32_t anim, int32_t frame, int32_t* cur, int32_t* next,
                       int32_t step) {
    const int32_t frame_count = int32_t(model.frames.size());
    if (frame_count == 0) return false;
    // Without animations the whole model is one range starting at frame 0, reachable only as
    // animation 0.
    int32_t start = 0, length = frame_count;
    if (!model.anims.empty()) {
        if (anim < 0 || size_t(anim) >= model.anims.size()) return false;
        start = model.anims[size_t(anim)].i_start;
        length = model.anims[size_t(anim)].i_end - start;
    } else if (anim != 0) {
        return false;
    }
    // A range whose end does not lie past its start is treated as one frame long, so the wrap
    // always has a non-zero length.
    if (length < 1) length = 1;
    *cur = start + WrapIndex(frame, length);
    *next = start + WrapIndex(int64_t(frame) + (step < 0 ? -1 : 1), length);
    // Example: start 10, length 4, frame 3 and step 1 give cur 13 and next 10, wrapping back to
    // the first frame. The final test fails when the animation's stored range lies outside the
    // model's frames.
    return start >= 0 && *cur < frame_count && *next < frame_count;
}

size_t BuildMd2Vertices(const Md2Model& model, int32_t anim, int32_t frame, float blend,
                        ModelVertex* out, size_t capacity, int32_t step) {
    int32_t cur = 0, next = 0;
    if (!GetMd2BlendFrames(model, anim, frame, &cur, &next, step)) return 0;
    const std::vector<Vector3>& a = model.frames[size_t(cur)].positions;
    const std::vector<Vector3>& b = model.frames[size_t(next)].positions;
    size_t written = 0;
    for (const Md2Triangle& tri : model.triangles) {
        // Only whole triangles are written. Once fewer than three slots remain, the remaining
        // triangles are skipped and the count so far is returned. Example: capacity 8 holds two
        // triangles, 6 vertices.
        if (written + 3 > capacity) break;
        for (int k = 0; k < 3; ++k) {
            const size_t v = size_t(tri.vertex[k]);
            const size_t t = size_t(tri.tex_coord[k]);
            // Any bad index makes the whole draw return 0, even though earlier triangles were
            // already written into out.
            if (v >= a.size() || v >= b.size() || v >= model.normals.size() || t >= model.tex_coords.size())
                return 0;
            ModelVertex& out_v = out[written + size_t(k)];
            out_v.position = BlendPositions(a[v], b[v], blend);
            out_v.normal = model.normals[v];
            out_v.u = model.tex_coords[t].x;
            out_v.v = model.tex_coords[t].y;
        }
        written += 3;
    }
    return written;
}

void Md2Bounds(const Md2Model& model, Vector3* box_min, Vector3* box_max, Vector3* sphere_centre,
               float* radius) {
    *box_min = *box_max = *sphere_centre = Vector3{};
    *radius = 0;
    // An empty model leaves every output at zero.
    if (model.frames.empty() || model.frames[0].positions.empty()) return;
    const std::vector<Vector3>& p = model.frames[0].positions;
    Vector3 lo = p[0], hi = p[0], sum;
    for (const Vector3& v : p) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        sum += v;
    }
    // The sphere centre is the mean of the vertices, not the box centre, and the radius is the
    // farthest vertex from that mean. The sphere holds every first-frame vertex but need not be
    // the smallest one that does.
    const Vector3 centre = sum / float(p.size());
    float r = 0;
    for (const Vector3& v : p) r = std::max(r, platform::Vec3Length(v - centre));
    *box_min = lo;
    *box_max = hi;
    *sphere_centre = centre;
    *radius = r;
}

Md2FileFrame MakeMd2FileFrame(const std::string& name, const std::vector<Vector3>& zup_positions) {
    Md2FileFrame frame;
    frame.name = name;
    if (zup_positions.empty()) return frame;
    Vector3 lo = zup_positions[0], hi = zup_positions[0];
    for (const Vector3& v : zup_positions) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // Each axis maps its minimum to byte 0 and its maximum to 255. A flat axis gets scale 1, so
    // nothing is divided by zero and all its bytes come out 0. Example: x from -2 to 3 gives scale
    // 5/255, and x = 0.5 quantises to round(127.5) = 128.
    auto axis_scale = [](float range) { return range > 0 ? range / 255.0f : 1.0f; };
    frame.translate = lo;
    frame.scale = {axis_scale(hi.x - lo.x), axis_scale(hi.y - lo.y), axis_scale(hi.z - lo.z)};
    auto quantise = [](float v, float lo_v, float scale) {
        const float q = std::round((v - lo_v) / scale);
        // Clamping keeps a value that rounds just past either end inside the byte.
        return uint8_t(std::clamp(q, 0.0f, 255.0f));
    };
    for (const Vector3& v : zup_positions) {
        frame.packed.push_back(quantise(v.x, lo.x, frame.scale.x));
        frame.packed.push_back(quantise(v.y, lo.y, frame.scale.y));
        frame.packed.push_back(quantise(v.z, lo.z, frame.scale.z));
        // The fourth byte, the normal index, is always written as 0.
        frame.packed.push_back(0);
    }
    return frame;
}

std::vector<uint8_t> WriteMd2Bytes(const Md2FileImage& image) {
    // Offsets follow one another in section order from the end of the 68-byte header. Example: one
    // skin, 4 coordinate pairs, 2 triangles, 3 vertices and 2 frames give frame_size 52 and
    // offsets 68, 132, 148, 172, with the end at 276.
    const int32_t frame_size = kMd2FrameHeaderSize + 4 * image.vertex_count;
    const int32_t skin_count = int32_t(image.skins.size());
    // Trailing values that do not make a whole pair or a whole triangle are dropped by the integer
    // division and never written.
    const int32_t st_count = int32_t(image.tex_coords.size() / 2);
    const int32_t tri_count = int32_t(image.triangles.size() / 6);
    const int32_t frame_count = int32_t(image.frames.size());
    const int32_t ofs_skins = int32_t(kMd2HeaderSize);
    const int32_t ofs_st = ofs_skins + skin_count * kSkinNameSize;
    const int32_t ofs_tris = ofs_st + st_count * 4;
    const int32_t ofs_frames = ofs_tris + tri_count * 12;
    const int32_t ofs_end = ofs_frames + frame_count * frame_size;

    platform::ByteWriter w;
    // No GL commands are written: their count is 0, and their offset is the file's end, so ofs_end
    // appears twice.
    for (int32_t v : {kMd2Ident, kMd2Version, image.skin_width, image.skin_height, frame_size,
                      skin_count, image.vertex_count, st_count, tri_count, 0, frame_count, ofs_skins,
                      ofs_st, ofs_tris, ofs_frames, ofs_end, ofs_end})
        w.I32(v);
    for (const std::string& skin : image.skins) w.FixedText(skin, kSkinNameSize);
    for (int32_t i = 0; i < st_count * 2; ++i) w.I16(image.tex_coords[size_t(i)]);
    for (int32_t i = 0; i < tri_count * 6; ++i) w.U16(image.triangles[size_t(i)]);
    for (const Md2FileFrame& f : image.frames) {
        for (float v : {f.scale.x, f.scale.y, f.scale.z, f.translate.x, f.translate.y, f.translate.z})
            w.F32(v);
        // Frame names fill all 16 bytes when they are that long; the reader bounds them.
        for (size_t i = 0; i < 16; ++i) w.U8(i < f.name.size() ? uint8_t(f.name[i]) : 0);
        // A frame with fewer packed bytes than vertex_count * 4 is padded with zeros, and extra
        // bytes are left out, so every frame is exactly frame_size bytes.
        for (int32_t i = 0; i < image.vertex_count * 4; ++i)
            w.U8(size_t(i) < f.packed.size() ? f.packed[size_t(i)] : 0);
    }
    return w.bytes;
}
