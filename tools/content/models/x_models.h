#pragma once
// The demo's static models, built from boxes, cones and spheres and kept as X meshes: the
// player's mower, the garden's trees, rocks, gnomes and sign, and the sky dome.
#include <string>
#include <vector>

#include "platform/xmesh_import.h"

struct NamedXMesh {
    std::string path;  // under the game directory, '/' between folders
    platform::XMesh mesh;
};

std::vector<NamedXMesh> DemoXMeshes();
