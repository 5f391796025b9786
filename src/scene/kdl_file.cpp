/*
 * Reads, checks, animates and writes KDL model images. ParseKdl reads the sections in file order:
 * header, indices, texture coordinates, normals, animation records, then frames. Each count is
 * checked against the bytes left before anything is allocated, and the result moves to *out only
 * after every check passes. ReadKdlFile loads the whole file under a size cap and hands it to
 * ParseKdl. GetKdlBlendFrames picks the two frames to blend, and BuildKdlVertices uses them to
 * emit one vertex per triangle corner. WriteKdlBytes emits the same layout; a shortened header
 * drops the sections whose counts it cuts off, and the reader then reads those counts as zero.
 */
#include "scene/kdl_file.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"
#include "script/script_charge.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "platform/file_reader.h"

using platform::Vector2;
using platform::Vector3;

namespace {

// 64 << 20 bytes, that is 64 MiB: larger files are not read at all.
constexpr size_t kMaxKdlFileSize = 64u << 20;

// Logs and returns false, so each check can end with `return Refuse(...)`.
bool Refuse(const char* label, const char* reason) {
    LogError("Invalid KDL file %s (%s).", label, reason);
    return false;
}

}  // namespace

bool ParseKdl(const uint8_t* data, size_t size, const char* label, CKDLData* out) {
    platform::ByteReader in(data, size);
    int32_t header_size = 0;
    uint8_t header[kKdlHeaderSize] = {};
    if (!in.I32(&header_size)) {
        LogError("Couldn't read KDL info from %s.", label);
        return false;
    }
    if (header_size < 0) return Refuse(label, "negative header size");
    // Example: a 200-byte header keeps 136 bytes and skips 64. A 20-byte header keeps 20 bytes and
    // leaves the rest of `header` zero, so the frame count, sphere and animation count read as 0.
    const size_t kept = std::min<size_t>(size_t(header_size), kKdlHeaderSize);
    // A larger header from a later writer: keep what this reader knows and skip the rest.
    if (!in.Read(header, kept) || !in.Skip(uint64_t(header_size) - kept)) {
        LogError("Couldn't read KDL info from %s.", label);
        return false;
    }

    // Built locally and moved out only at the end, so every early return leaves *out untouched.
    CKDLData model;
    model.i_tex_coord_count = platform::LoadI32(header + kKdlOfsTexCoordCount);
    model.i_index_count = platform::LoadI32(header + kKdlOfsIndexCount);
    model.i_normal_count = platform::LoadI32(header + kKdlOfsNormalCount);
    model.i_frame_count = platform::LoadI32(header + kKdlOfsFrameCount);
    model.v_sphere_centre = {platform::LoadF32(header + kKdlOfsSphereCentre),
                             platform::LoadF32(header + kKdlOfsSphereCentre + 4),
                             platform::LoadF32(header + kKdlOfsSphereCentre + 8)};
    model.f_sphere_radius = platform::LoadF32(header + kKdlOfsSphereRadius);
    model.i_anim_count = platform::LoadI32(header + kKdlOfsAnimCount);

    if (model.i_tex_coord_count < 0 || model.i_index_count < 0 || model.i_normal_count < 0 ||
        model.i_frame_count < 0 || model.i_anim_count < 0)
        return Refuse(label, "negative count");
    // Each corner becomes one vertex in the shared buffer, so more than kKdlBufferVertices corners
    // cannot be drawn.
    if (model.i_index_count > kKdlBufferVertices)
        return Refuse(label, "more indices than the shared vertex buffer holds");
    // BuildKdlVertices reads the texture coordinate and normal at each corner's own position j.
    // Both arrays must therefore be at least as long as the index list.
    if (model.i_tex_coord_count < model.i_index_count || model.i_normal_count < model.i_index_count)
        return Refuse(label, "texture coordinates or normals do not cover the indices");

    if (model.i_index_count > 0) {
        // Size is checked before resize, so a huge count in a short file fails instead of
        // allocating. The count is non-negative int32 and the product is computed in 64 bits, so
        // it cannot overflow.
        if (!in.Has(uint64_t(model.i_index_count) * 2)) {
            LogError("Couldn't read KDL face info from %s.", label);
            return false;
        }
        model.indices.resize(size_t(model.i_index_count));
        // Reads are not checked one by one because Has has already guaranteed the bytes.
        for (uint16_t& i : model.indices) in.U16(&i);
    }
    if (model.i_tex_coord_count > 0) {
        if (!in.Has(uint64_t(model.i_tex_coord_count) * 8)) {
            LogError("Couldn't read KDL tex info from %s.", label);
            return false;
        }
        model.tex_coords.resize(size_t(model.i_tex_coord_count));
        for (Vector2& uv : model.tex_coords) in.F32(&uv.x), in.F32(&uv.y);
    }
    if (model.i_normal_count > 0) {
        if (!in.Has(uint64_t(model.i_normal_count) * 12)) {
            LogError("Couldn't read KDL normal info from %s.", label);
            return false;
        }
        model.normals.resize(size_t(model.i_normal_count));
        for (Vector3& n : model.normals) in.F32(&n.x), in.F32(&n.y), in.F32(&n.z);
    }

    // Missing animations are only logged and parsing goes on. Such a model then fails
    // GetKdlBlendFrames for every anim, so nothing is drawn.
    if (model.i_anim_count < 1) {
        LogMsg("Error!  KDL model has no animations");
    } else {
        if (!in.Has(uint64_t(model.i_anim_count) * kKdlAnimRecordSize)) {
            // Name the first record that is cut short, as a record-by-record read would.
            LogError("Couldn't read anim record %d in %s. Aborting read.",
                     int32_t(in.Remaining() / kKdlAnimRecordSize), label);
            return false;
        }
        model.anims.resize(size_t(model.i_anim_count));
        for (KdlAnimRecord& a : model.anims) {
            uint8_t record[kKdlAnimRecordSize] = {};
            in.Read(record, sizeof record);
            // The stored name may fill all 12 bytes; keep the terminator.
            char name[sizeof a.st_name + 1] = {};
            std::memcpy(name, record, sizeof a.st_name);
            CopyText(a.st_name, sizeof a.st_name, name);
            // Bytes 12 to 23 hold the three ints. The last 20 bytes of the 44-byte record are not
            // read, and the writer fills them with zeros.
            a.i_start = platform::LoadI32(record + 12);
            a.i_end = platform::LoadI32(record + 16);
            a.i_frame_count = platform::LoadI32(record + 20);
            // Every range must lie inside the frames read below, with end inclusive. For example,
            // with 8 frames, end 7 passes and end 8 is refused.
            if (a.i_start < 0 || a.i_end < a.i_start || a.i_end >= model.i_frame_count ||
                a.i_frame_count < 0)
                return Refuse(label, "animation range outside the frames");
        }
    }

    // Each frame takes at least 4 bytes for its vertex count. Capping the reservation by
    // Remaining() / 4 keeps a false frame count from reserving more than the file could hold.
    model.frames.reserve(std::min<size_t>(size_t(model.i_frame_count), in.Remaining() / 4));
    for (int32_t f = 0; f < model.i_frame_count; ++f) {
        int32_t vertex_count = 0;
        if (!in.I32(&vertex_count)) {
            LogError("Couldn't read vert size for frame %d in %s.", f, label);
            return false;
        }
        // A negative count would become a huge size_t in the Has check, so it is refused first.
        if (vertex_count < 0) return Refuse(label, "negative vertex count in a frame");
        if (!in.Has(uint64_t(vertex_count) * 12)) {
            LogError("Couldn't read verts for frame %d in %s.", f, label);
            return false;
        }
        KdlFrame frame;
        frame.positions.resize(size_t(vertex_count));
        for (Vector3& p : frame.positions) in.F32(&p.x), in.F32(&p.y), in.F32(&p.z);
        model.frames.push_back(std::move(frame));
    }

    // Every index must lie below every frame's vertex count: compare the largest index with the
    // smallest frame, so a file of many frames costs no more than reading it.
    if (!model.frames.empty() && !model.indices.empty()) {
        const uint16_t largest = *std::max_element(model.indices.begin(), model.indices.end());
        size_t smallest = model.frames[0].positions.size();
        for (const KdlFrame& frame : model.frames) smallest = std::min(smallest, frame.positions.size());
        if (largest >= smallest) return Refuse(label, "index past a frame's vertices");
    }

    *out = std::move(model);
    return true;
}

bool ReadKdlFile(const char* path, CKDLData* out) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, kMaxKdlFileSize, &bytes)) {
        LogError("Error finding file %s to load.", path);
        return false;
    }
    ScriptChargeFileRead(bytes.size());  // read and parsed for the script that asked, if one did
    return ParseKdl(bytes.data(), bytes.size(), path, out);
}

int32_t FindKdlAnim(const CKDLData& model, const char* name) {
    // A null name matches nothing.
    if (!name) return -1;
    for (size_t i = 0; i < model.anims.size(); ++i)
        if (std::strcmp(model.anims[i].st_name, name) == 0) return int32_t(i);
    return -1;
}

bool GetKdlBlendFrames(const CKDLData& model, int32_t anim, int32_t frame, int32_t* cur, int32_t* next,
                       int32_t step) {
    if (model.frames.empty() || anim < 0 || size_t(anim) >= model.anims.size()) return false;
    const KdlAnimRecord& a = model.anims[size_t(anim)];
    // Checked again here, so the range is valid even for a model that did not come through
    // ParseKdl.
    if (a.i_start < 0 || a.i_end < a.i_start || size_t(a.i_end) >= model.frames.size()) return false;
    // Example: start 10 and end 13 give length 4. If the wrapped frame lands on cur = 13, then
    // step 1 gives next = 10, and on cur = 10, step -1 gives next = 13.
    const int32_t length = a.i_end - a.i_start + 1;
    *cur = a.i_start + WrapIndex(frame, length);
    if (step < 0)
        *next = *cur - 1 < a.i_start ? a.i_end : *cur - 1;
    else
        *next = *cur + 1 > a.i_end ? a.i_start : *cur + 1;
    return true;
}

size_t BuildKdlVertices(const CKDLData& model, int32_t anim, int32_t frame, float blend,
                        ModelVertex* out, size_t capacity, int32_t step) {
    int32_t cur = 0, next = 0;
    if (!GetKdlBlendFrames(model, anim, frame, &cur, &next, step)) return 0;
    const std::vector<Vector3>& a = model.frames[size_t(cur)].positions;
    const std::vector<Vector3>& b = model.frames[size_t(next)].positions;
    // Only corners that have an index, a texture coordinate and a normal are used.
    const size_t corners = std::min(model.indices.size(), std::min(model.tex_coords.size(), model.normals.size()));
    // Rounded down to whole triangles on both sides. Example: 10 corners and capacity 8 give
    // min(9, 6) = 6 vertices.
    const size_t whole = std::min(corners / 3 * 3, capacity / 3 * 3);
    for (size_t j = 0; j < whole; ++j) {
        const size_t v = model.indices[j];
        // Any index past either frame returns 0 at once. Vertices already written to out are left
        // there.
        if (v >= a.size() || v >= b.size()) return 0;
        out[j].position = BlendPositions(a[v], b[v], blend);
        // The normal and texture coordinate come from the corner j, not from the vertex v, so
        // corners that share a vertex can differ in both.
        out[j].normal = model.normals[j];
        out[j].u = model.tex_coords[j].x;
        out[j].v = model.tex_coords[j].y;
    }
    return whole;
}

// The header counts come from the vector sizes, not from the i_ count fields, so they always match
// the sections written after them.
std::vector<uint8_t> WriteKdlBytes(const CKDLData& model, int32_t header_size) {
    platform::ByteWriter head;
    head.Zeros(kKdlHeaderSize);
    head.PutI32At(kKdlOfsTexCoordCount, int32_t(model.tex_coords.size()));
    head.PutI32At(kKdlOfsIndexCount, int32_t(model.indices.size()));
    head.PutI32At(kKdlOfsNormalCount, int32_t(model.normals.size()));
    head.PutI32At(kKdlOfsFrameCount, int32_t(model.frames.size()));
    // The four floats are stored as their bit patterns through the int writer. The radius lands at
    // 44 + 3 * 4 = 56, which is kKdlOfsSphereRadius.
    const float sphere[4] = {model.v_sphere_centre.x, model.v_sphere_centre.y, model.v_sphere_centre.z,
                             model.f_sphere_radius};
    for (int i = 0; i < 4; ++i) {
        int32_t bits;
        std::memcpy(&bits, &sphere[i], 4);
        head.PutI32At(kKdlOfsSphereCentre + 4 * size_t(i), bits);
    }
    head.PutI32At(kKdlOfsAnimCount, int32_t(model.anims.size()));

    platform::ByteWriter w;
    w.I32(header_size);
    // A negative header_size is written as given, followed by no header bytes; ParseKdl refuses
    // it.
    const size_t size = size_t(std::max(header_size, 0));
    // The first `size` bytes of the 136-byte header are written; anything past 136 is zero
    // padding.
    for (size_t i = 0; i < size; ++i) w.U8(i < head.bytes.size() ? head.bytes[i] : 0);
    // A section whose count lies beyond a short header is not written: the reader takes it as 0.
    auto counted = [&](size_t offset) { return offset + 4 <= size; };
    // Sections go out in the order ParseKdl reads them. Example: header_size 16 keeps the index,
    // texture and normal counts (offsets 8, 4 and 12 fit), but drops the frame count (16 + 4 > 16)
    // and the animation count.
    if (counted(kKdlOfsIndexCount))
        for (uint16_t i : model.indices) w.U16(i);
    if (counted(kKdlOfsTexCoordCount))
        for (const Vector2& uv : model.tex_coords) w.F32(uv.x), w.F32(uv.y);
    if (counted(kKdlOfsNormalCount))
        for (const Vector3& n : model.normals) w.F32(n.x), w.F32(n.y), w.F32(n.z);
    for (const KdlAnimRecord& a : model.anims) {
        if (!counted(kKdlOfsAnimCount)) break;
        w.FixedText(a.st_name, sizeof a.st_name);
        w.I32(a.i_start);
        w.I32(a.i_end);
        w.I32(a.i_frame_count);
        // 12 name bytes, three ints and 20 zero bytes make the 44-byte record the reader expects.
        w.Zeros(20);
    }
    for (const KdlFrame& f : model.frames) {
        if (!counted(kKdlOfsFrameCount)) break;
        w.I32(int32_t(f.positions.size()));
        for (const Vector3& p : f.positions) w.F32(p.x), w.F32(p.y), w.F32(p.z);
    }
    return w.bytes;
}
