/*
 * Binds assimp's C functions from a library opened at run time, and opens the system's copy once
 * for every caller.
 */
#include "platform/assimp_library.h"

#include "platform/shared_library.h"

namespace platform {

bool OpenAssimpLibrary(const char* file, AssimpLibrary* out, std::string* error) {
    return OpenFunctionTable(file, out, error, [error](const SharedLibrary& library, AssimpLibrary& a) {
        // Bitwise & runs every Bind even after one fails, so each function is tried; the result is
        // true only when all of them bound.
        return library.Bind(&a.ImportFileFromMemory, "aiImportFileFromMemory", error) &
               library.Bind(&a.ReleaseImport, "aiReleaseImport", error) &
               library.Bind(&a.GetErrorString, "aiGetErrorString", error) &
               library.Bind(&a.GetMaterialColor, "aiGetMaterialColor", error) &
               library.Bind(&a.GetMaterialFloatArray, "aiGetMaterialFloatArray", error) &
               library.Bind(&a.GetMaterialString, "aiGetMaterialString", error) &
               library.Bind(&a.GetMaterialTexture, "aiGetMaterialTexture", error);
    });
}

const AssimpLibrary* Assimp() {
    return OpenOnce(OpenAssimpLibrary, kAssimpLibraryFile, "X meshes cannot be read: assimp could not be opened");
}

}  // namespace platform
