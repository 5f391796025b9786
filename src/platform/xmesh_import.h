#pragma once
// DirectX X meshes (text, binary and compressed) read through assimp and rebuilt as the D3DX
// loader gives them: one mesh of every mesh in the file with its frame transforms applied,
// left-handed, positions, normals, texture coordinates and vertex colours as written (per mesh of
// the file), triangles wound as in
// the file (polygons split into fans), one material per entry of the file's material lists in
// file order, and each face tagged with its material.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace platform {

struct XMaterial {
    std::string name;
    ColorValue diffuse{1, 1, 1, 1};  // the file's face colour
    float power = 0;
    ColorValue specular{0, 0, 0, 1};
    ColorValue emissive{0, 0, 0, 1};
    std::string texture_file;        // as written ('\' kept), empty for none
};

// Normals, texture coordinates and colours are kept per mesh of the file: each is either empty
// (no mesh had it) or one per vertex, with zero (white for colours) where a mesh lacked it.
struct XMesh {
    // The bytes of the file it was read from (0 when imported from memory).
    size_t file_bytes = 0;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<uint8_t> normal_written;  // one per vertex with normals: 1 where the file gave it
    std::vector<Vector2> tex_coords;
    std::vector<uint32_t> colors;         // ARGB
    std::vector<uint32_t> indices;    // three per face
    std::vector<uint32_t> face_materials;  // one per face: an index into materials
    std::vector<XMaterial> materials;

    size_t FaceCount() const { return face_materials.size(); }
    bool HasNormals() const { return !normals.empty(); }
    bool HasTexCoords() const { return !tex_coords.empty(); }
};

// False with the reason in *error for a file assimp cannot read or that holds no triangles.
// Faces come grouped by material, in material order (subset i is one run of faces).
bool ImportXMesh(const std::string& path, XMesh* mesh, std::string* error = nullptr);
bool ImportXMeshFromMemory(const void* data, size_t size, XMesh* mesh, std::string* error = nullptr);

}  // namespace platform
