#pragma once
// assimp's functions, from the library opened at the first model rather than linked: only X
// meshes need it, with its own libraries in turn, and the first frame draws none.
#include <assimp/cimport.h>
#include <assimp/material.h>

#include <string>

namespace platform {

// Its C interface: a library opened at run time offers plain functions, not classes.
struct AssimpLibrary {
    decltype(::aiImportFileFromMemory)* ImportFileFromMemory = nullptr;
    decltype(::aiReleaseImport)* ReleaseImport = nullptr;
    decltype(::aiGetErrorString)* GetErrorString = nullptr;
    decltype(::aiGetMaterialColor)* GetMaterialColor = nullptr;
    decltype(::aiGetMaterialFloatArray)* GetMaterialFloatArray = nullptr;
    decltype(::aiGetMaterialString)* GetMaterialString = nullptr;
    decltype(::aiGetMaterialTexture)* GetMaterialTexture = nullptr;
};

// assimp 5's soname.
inline constexpr const char* kAssimpLibraryFile = "libassimp.so.5";

// Opens `file` and fills *out with every function; false with the reason when the library
// cannot be opened or lacks one of them.
bool OpenAssimpLibrary(const char* file, AssimpLibrary* out, std::string* error);

// The system's assimp, opened by the first call; null from then on when it could not be (said
// once on stderr): every X mesh then fails its load with that reason.
const AssimpLibrary* Assimp();

}  // namespace platform
