#pragma once
// KDL model files, this system's own animated-model format: a header, the triangle corners
// (vertex index, texture coordinate, normal per corner), named animations as frame ranges, and
// the key frames' vertex positions. Little-endian throughout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "scene/resource_anim_vertex.h"

inline constexpr int32_t kKdlHeaderSize = 136;
inline constexpr int32_t kKdlAnimRecordSize = 44;
// The shared KDL vertex buffer: 10000 vertices of 32 bytes, one per corner.
inline constexpr int32_t kKdlBufferVertices = 10000;

// Offsets of the fields the reader takes from the 136-byte header.
inline constexpr size_t kKdlOfsTexCoordCount = 4;
inline constexpr size_t kKdlOfsIndexCount = 8;
inline constexpr size_t kKdlOfsNormalCount = 12;
inline constexpr size_t kKdlOfsFrameCount = 16;
inline constexpr size_t kKdlOfsSphereCentre = 44;
inline constexpr size_t kKdlOfsSphereRadius = 56;
inline constexpr size_t kKdlOfsAnimCount = 76;

struct KdlAnimRecord {
    char st_name[12] = {};
    int32_t i_start = 0;
    int32_t i_end = 0;  // inclusive
    int32_t i_frame_count = 0;
};

struct KdlFrame {
    std::vector<platform::Vector3> positions;
};

struct CKDLData {
    int32_t i_tex_coord_count = 0;
    int32_t i_index_count = 0;
    int32_t i_normal_count = 0;
    int32_t i_frame_count = 0;
    int32_t i_anim_count = 0;
    platform::Vector3 v_sphere_centre;
    float f_sphere_radius = 0;

    std::vector<uint16_t> indices;
    std::vector<platform::Vector2> tex_coords;
    std::vector<platform::Vector3> normals;
    std::vector<KdlAnimRecord> anims;
    std::vector<KdlFrame> frames;
};

// Parses a whole KDL file image. `label` names the file in log lines. On any fault it logs one
// line and returns false with *out unchanged.
bool ParseKdl(const uint8_t* data, size_t size, const char* label, CKDLData* out);
// Reads and parses the file ("Error finding file %s to load." when it cannot be opened).
bool ReadKdlFile(const char* path, CKDLData* out);

// Index of the animation record with exactly this name (case matters); -1 when absent.
int32_t FindKdlAnim(const CKDLData& model, const char* name);

// The two frames a draw of (anim, frame) blends between: the frame wraps into the record's
// range and the end frame blends back to the start (step -1: the start blends to the end, for
// playing backwards). False when nothing can be drawn.
bool GetKdlBlendFrames(const CKDLData& model, int32_t anim, int32_t frame, int32_t* cur, int32_t* next,
                       int32_t step = 1);

// One vertex per corner of the whole triangles, at most capacity; returns the count written.
size_t BuildKdlVertices(const CKDLData& model, int32_t anim, int32_t frame, float blend,
                        ModelVertex* out, size_t capacity, int32_t step = 1);

// The file image of a model, with a header of header_size bytes (the first bytes of the
// 136-byte header, or the whole header followed by zeros when larger).
std::vector<uint8_t> WriteKdlBytes(const CKDLData& model, int32_t header_size = kKdlHeaderSize);
