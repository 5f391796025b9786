#pragma once
// A structural check of an uncompressed X file before assimp reads it: assimp 5.2 trusts the
// counts of a mesh and reads through bad pointers when they do not fit the data. The check walks
// the objects (text or binary) and refuses a mesh whose vertex, face, normal, texture-coordinate
// or material counts and indices do not fit one another.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// True when every mesh of the file is consistent; false with the reason otherwise.
bool CheckXFileStructure(const uint8_t* data, size_t size, std::string* error);

}  // namespace platform
