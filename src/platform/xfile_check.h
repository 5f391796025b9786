#pragma once
// A structural check of an uncompressed X file before assimp reads it: assimp 5.2 trusts the
// counts and indices of a file and reads or writes through them when they do not fit the data.
// The check walks the objects (text or binary) as assimp's reader sees them and refuses a file
// in which any object that carries counts or indices (meshes with their normals, texture
// coordinates, colours, material lists, skin weights, skin headers, vertex duplication indices,
// FVF and declaration data; materials, frame transforms, animation keys) does not fit itself or
// its mesh, frames nest too deep, or the form could be read two ways.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// True when every object of the file is consistent; false with the reason otherwise.
bool CheckXFileStructure(const uint8_t* data, size_t size, std::string* error);

}  // namespace platform
