#pragma once
// Writes DirectX X files in text, binary or compressed (MSZIP) form: the content tools' models,
// the tests' fixtures and the fuzz corpus. Besides meshes a file can hold what skinned and
// animated models carry (skin weights, bone frames, an animation set), so every object the
// import must survive can be written consistently and then broken on purpose.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/xmesh_import.h"

namespace platform {

enum class XFileForm { Text, Binary, CompressedText, CompressedBinary };

// The weights one bone frame gives some vertices of a mesh (SkinWeights).
struct XSkinBone {
    std::string frame;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;  // one per vertex
    Matrix offset;
};

// A mesh and the frame that holds it.
struct XFileMesh {
    XMesh mesh;
    Matrix frame;
    std::vector<XSkinBone> bones;  // written with an XSkinMeshHeader
    // VertexDuplicationIndices, FVFData and DeclData (the texture coordinates again), as some
    // exporters add them.
    bool vertex_extras = false;
};

// One key sequence: type 0 rotation (4 values a key), 1 scale and 2 position (3), 4 matrix (16).
struct XAnimationKey {
    uint32_t type = 0;
    std::vector<uint32_t> times;
    std::vector<std::vector<float>> values;  // one per time
};

struct XAnimation {
    std::string frame;
    std::vector<XAnimationKey> keys;
};

struct XFileScene {
    Matrix root;                           // the transform of the root frame
    std::vector<XFileMesh> meshes;         // each in a frame of its own under the root
    std::vector<std::string> bone_frames;  // empty frames under the root, each inside the one before
    uint32_t ticks_per_second = 0;         // AnimTicksPerSecond when not 0
    std::vector<XAnimation> animations;    // one animation set when not empty
};

std::vector<uint8_t> WriteXFile(const XFileScene& scene, XFileForm form);
// One mesh under a root frame with the transform given. Faces use `face_materials`; every
// material is written inside the mesh's material list.
std::vector<uint8_t> WriteXFile(const XMesh& mesh, XFileForm form, const Matrix& frame = Matrix{});
// A compressed text file ("tzip") of the text after the header's line, whatever it holds.
std::vector<uint8_t> WriteCompressedXText(const std::string& text);

}  // namespace platform
