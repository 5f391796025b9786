#pragma once
// The processing of an imported X mesh before it is drawn: clean (drop faces that cannot be
// drawn), weld identical vertices, validate, compute normals when the file had none, and group
// the faces by material.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "scene/resource_pmesh.h"

struct MeshBuild {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> colors;      // diffuse colour (ARGB) of each vertex; empty when the file has none
    std::vector<uint32_t> indices;     // three per face
    std::vector<uint32_t> attributes;  // material of each face
    std::vector<platform::MaterialDesc> materials;
    std::vector<std::string> texture_files;  // one per material, empty for none
    bool has_normals = false;            // every vertex has the normal the file gave it
    std::vector<uint8_t> normal_given;   // otherwise, when not empty: 1 for each vertex that has
};

// Drops faces whose indices or material lie out of range, and faces with a repeated corner;
// the number of faces dropped.
uint32_t CleanMesh(MeshBuild* mesh);
// Merges vertices that are identical in every component (weld with all epsilons 0). Vertices
// no face uses stay: the bounds cover every vertex of the mesh.
void WeldMesh(MeshBuild* mesh);
// Whether every index and material is in range and there is at least one face.
bool ValidateMesh(const MeshBuild& mesh, std::string* why);
// Area-weighted vertex normals from the faces, for the vertices the file gave none.
void ComputeMeshNormals(MeshBuild* mesh);
// Faces sorted by material, stable within one material; subset i of the result holds the faces
// of material i (start index and face count).
std::vector<MeshPiece::Subset> SortFacesByMaterial(MeshBuild* mesh);

// Reads an X file (text, binary or compressed) into the build record; false when it cannot be
// read.
bool ImportMeshFile(const std::string& path, MeshBuild* mesh);
