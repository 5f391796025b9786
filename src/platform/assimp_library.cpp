#include "platform/assimp_library.h"

#include <cstdio>

#include "platform/shared_library.h"

namespace platform {

bool OpenAssimpLibrary(const char* file, AssimpLibrary* out, std::string* error) {
    SharedLibrary library;
    if (!library.Open(file, error)) return false;
    AssimpLibrary a;
    // Every one is bound, so the reason names each function missing.
    bool all = true;
    all &= library.Bind(&a.ImportFileFromMemory, "aiImportFileFromMemory", error);
    all &= library.Bind(&a.ReleaseImport, "aiReleaseImport", error);
    all &= library.Bind(&a.GetErrorString, "aiGetErrorString", error);
    all &= library.Bind(&a.GetMaterialColor, "aiGetMaterialColor", error);
    all &= library.Bind(&a.GetMaterialFloatArray, "aiGetMaterialFloatArray", error);
    all &= library.Bind(&a.GetMaterialString, "aiGetMaterialString", error);
    all &= library.Bind(&a.GetMaterialTexture, "aiGetMaterialTexture", error);
    if (!all) return false;
    *out = a;
    return true;
}

const AssimpLibrary* Assimp() {
    static const AssimpLibrary* const opened = []() -> const AssimpLibrary* {
        static AssimpLibrary library;
        std::string error;
        if (OpenAssimpLibrary(kAssimpLibraryFile, &library, &error)) return &library;
        std::fprintf(stderr, "X meshes cannot be read: assimp could not be opened (%s).\r\n", error.c_str());
        return nullptr;
    }();
    return opened;
}

}  // namespace platform
