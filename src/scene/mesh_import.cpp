#include "scene/mesh_build.h"

bool ImportMeshFile(const std::string& path, MeshBuild* mesh) {
    (void)path, (void)mesh;
    return false;
}
