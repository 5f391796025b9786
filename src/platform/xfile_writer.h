#pragma once
// Writes a mesh as a DirectX X file in text, binary or compressed (MSZIP) form: the content
// tools' models and the tests' fixtures. The frame wraps the mesh with the transform given.
#include <cstdint>
#include <vector>

#include "platform/xmesh_import.h"

namespace platform {

enum class XFileForm { Text, Binary, CompressedText, CompressedBinary };

// Faces use `face_materials`; every material is written inside the mesh's material list.
std::vector<uint8_t> WriteXFile(const XMesh& mesh, XFileForm form, const Matrix& frame = Matrix{});

}  // namespace platform
