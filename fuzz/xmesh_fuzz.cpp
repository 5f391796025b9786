// libFuzzer target for the X mesh import: our MSZIP inflation and what assimp makes of the rest
// (not part of CI). Build and run from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
//     -Isrc fuzz/xmesh_fuzz.cpp src/platform/xmesh_import.cpp src/platform/xfile_check.cpp \
//     src/platform/paths.cpp \
//     $(pkg-config --libs assimp) -lz -o fuzz_xmesh
//   ./fuzz_xmesh -max_total_time=600 -detect_leaks=0 corpus_xmesh/
// (assimp leaks what it was parsing when it gives up on a file, hence no leak detection.)
#include <cstddef>
#include <cstdint>

#include "platform/xmesh_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::XMesh mesh;
    if (platform::ImportXMeshFromMemory(data, size, &mesh)) {
        // Every index the import hands out must name a vertex and a material.
        for (uint32_t i : mesh.indices)
            if (i >= mesh.positions.size()) __builtin_trap();
        for (uint32_t m : mesh.face_materials)
            if (m >= mesh.materials.size()) __builtin_trap();
    }
    return 0;
}
