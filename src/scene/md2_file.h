#pragma once
// MD2 model files (the published format, version 8): the reader into plain records, the
// animations made from the frame names, frame blending, and a writer for tools and tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "scene/resource_anim_vertex.h"

inline constexpr int32_t kMd2Ident = 0x32504449;  // "IDP2"
inline constexpr int32_t kMd2Version = 8;
inline constexpr size_t kMd2HeaderSize = 68;
// The format's own limit of vertices per frame.
inline constexpr int32_t kMd2MaxVertices = 2048;
// The shared MD2 vertex buffer: 5000 vertices of 32 bytes, three per triangle.
inline constexpr int32_t kMd2BufferVertices = 5000;
inline constexpr int32_t kMd2MaxTriangles = kMd2BufferVertices / 3;
// Scale + translate + name before the vertices of a frame.
inline constexpr int32_t kMd2FrameHeaderSize = 40;

struct Md2Triangle {
    int32_t vertex[3] = {0, 0, 0};
    int32_t tex_coord[3] = {0, 0, 0};
};

struct Md2Frame {
    // One per vertex, already turned from the file's z-up frame into the y-up frame: (x, z, -y).
    std::vector<platform::Vector3> positions;
};

struct Md2Anim {
    char st_name[256] = {};
    int32_t i_start = 0;
    // The first frame past the animation; GetAnimFrameCount is end - start.
    int32_t i_end = 0;
};

struct Md2Model {
    int32_t i_vertex_count = 0;
    // Texture coordinates and triangles (of the first frame; MD2 shares them between frames).
    std::vector<platform::Vector2> tex_coords;
    std::vector<Md2Triangle> triangles;
    // Vertex normals of the first frame, used for every frame.
    std::vector<platform::Vector3> normals;
    std::vector<Md2Frame> frames;
    std::vector<Md2Anim> anims;

    bool Empty() const { return frames.empty(); }
};

// Parses a whole MD2 file image. `label` names the file in log lines. On any fault it logs one
// line and returns false with *out unchanged.
bool ParseMd2(const uint8_t* data, size_t size, const char* label, Md2Model* out);
// Reads and parses the file at path (logging "Unable to find the file: %s!" when it cannot be
// opened).
bool ReadMd2File(const char* path, Md2Model* out);

// Animation index of the name, compared without case; -1 when absent.
int32_t FindMd2Anim(const Md2Model& model, const char* name);

// The two model frames a draw of (anim, frame) blends between, wrapped into the animation's
// range; false when the model has no frames or the animation does not exist. A model without
// animations plays all its frames as animation 0. step -1 blends toward the previous frame
// (playing backwards).
bool GetMd2BlendFrames(const Md2Model& model, int32_t anim, int32_t frame, int32_t* cur,
                       int32_t* next, int32_t step = 1);

// Writes three vertices per triangle for (anim, frame, blend) into out, at most capacity
// vertices; returns the number of vertices written (0 when nothing can be drawn).
size_t BuildMd2Vertices(const Md2Model& model, int32_t anim, int32_t frame, float blend,
                        ModelVertex* out, size_t capacity, int32_t step = 1);

// The bounds of the first frame's positions.
void Md2Bounds(const Md2Model& model, platform::Vector3* box_min, platform::Vector3* box_max,
               platform::Vector3* sphere_centre, float* radius);

// What a writer puts into a file, in the file's own terms.
struct Md2FileFrame {
    platform::Vector3 scale{1, 1, 1};
    platform::Vector3 translate;
    std::string name;
    // Per vertex: x, y, z bytes (z up) and a normal index.
    std::vector<uint8_t> packed;
};

struct Md2FileImage {
    int32_t skin_width = 64;
    int32_t skin_height = 64;
    std::vector<std::string> skins;
    std::vector<int16_t> tex_coords;   // s, t pairs
    std::vector<uint16_t> triangles;   // v0 v1 v2 t0 t1 t2 per triangle
    int32_t vertex_count = 0;
    std::vector<Md2FileFrame> frames;
};

// Quantises positions given in the file's z-up frame into one frame of bytes.
Md2FileFrame MakeMd2FileFrame(const std::string& name, const std::vector<platform::Vector3>& zup_positions);
// The little-endian file image: header, skins, texture coordinates, triangles, frames, laid
// out in that order.
std::vector<uint8_t> WriteMd2Bytes(const Md2FileImage& image);
