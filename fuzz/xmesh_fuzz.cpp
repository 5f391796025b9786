// libFuzzer target for the X mesh import: our MSZIP inflation and what assimp makes of the rest.
// Built as fuzz_xmesh by fuzz/CMakeLists.txt (clang, -DPELLOVAR_FUZZ=ON); not part of CI.
// Run with LSAN_OPTIONS=suppressions=tools/lsan.supp (as tools/fuzz does): assimp leaks what it
// was parsing when it gives up on a file.
#include <cstddef>
#include <cstdint>

#include "platform/xmesh_import.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    platform::XMesh mesh;
    if (platform::ImportXMeshFromMemory(data, size, &mesh)) {
        // Every index the import hands out must name a vertex and a material.
        for (uint32_t i : mesh.indices)
            if (i >= mesh.positions.size()) __builtin_trap();
        for (uint32_t m : mesh.face_materials)
            if (m >= mesh.materials.size()) __builtin_trap();
        // Every stream the mesh keeps has one entry per vertex.
        const size_t n = mesh.positions.size();
        if ((mesh.HasNormals() && (mesh.normals.size() != n || mesh.normal_written.size() != n)) ||
            (mesh.HasTexCoords() && mesh.tex_coords.size() != n) || (!mesh.colors.empty() && mesh.colors.size() != n))
            __builtin_trap();
    }
    return 0;
}
