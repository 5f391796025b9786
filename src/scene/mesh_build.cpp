/*
 * Prepares an imported mesh for drawing through separate passes over one MeshBuild. The passes
 * drop unusable faces, merge exactly equal vertices, validate, fill missing normals and sort faces
 * into per-material subsets. Indices, per-face attributes and the per-vertex colour and flag
 * arrays must stay aligned, so each pass rebuilds them together. ComputeMeshNormals and
 * SortFacesByMaterial index without checks and rely on the ranges CleanMesh enforces and
 * ValidateMesh confirms.
 */
#include "scene/mesh_build.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

uint32_t CleanMesh(MeshBuild* mesh) {
    // Faces are counted by whichever runs out first, index triples or per-face materials. Complete
    // triples beyond that count as dropped, while a trailing partial triple or extra materials are
    // discarded uncounted. Example: 10 indices and 2 materials give 2 faces checked and 1 dropped
    // up front.
    const size_t faces = std::min(mesh->indices.size() / 3, mesh->attributes.size());
    std::vector<uint32_t> indices, attributes;
    uint32_t dropped = uint32_t(mesh->indices.size() / 3 - faces);
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t a = mesh->indices[3 * f], b = mesh->indices[3 * f + 1], c = mesh->indices[3 * f + 2];
        const bool in_range = a < mesh->vertices.size() && b < mesh->vertices.size() && c < mesh->vertices.size() &&
                              mesh->attributes[f] < mesh->materials.size();
        // A face with a repeated corner has no area, so it is dropped along with out-of-range
        // ones.
        if (!in_range || a == b || b == c || a == c) {
            ++dropped;
            continue;
        }
        indices.insert(indices.end(), {a, b, c});
        attributes.push_back(mesh->attributes[f]);
    }
    mesh->indices = std::move(indices);
    mesh->attributes = std::move(attributes);
    return dropped;
}

void WeldMesh(MeshBuild* mesh) {
    // Colours and flags join the key only when there is one per vertex; otherwise they end up
    // replaced by empty arrays.
    const bool colored = mesh->colors.size() == mesh->vertices.size();
    const bool flagged = mesh->normal_given.size() == mesh->vertices.size();
    auto key = [&](size_t i) {
        const MeshVertex& v = mesh->vertices[i];
        // Floats are compared exactly, so positions that differ only in the last bit stay separate
        // vertices.
        return std::make_tuple(v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v,
                               colored ? mesh->colors[i] : 0u, flagged ? mesh->normal_given[i] : uint8_t(0));
    };
    std::map<decltype(key(0)), uint32_t> first;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> colors;
    std::vector<uint8_t> given;
    std::vector<uint32_t> remap(mesh->vertices.size());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        // The first vertex with a key keeps its data, and every later equal vertex maps to that
        // vertex's new index, so first occurrences keep their order.
        auto [it, added] = first.emplace(key(i), uint32_t(vertices.size()));
        if (added) {
            vertices.push_back(mesh->vertices[i]);
            if (colored) colors.push_back(mesh->colors[i]);
            if (flagged) given.push_back(mesh->normal_given[i]);
        }
        remap[i] = it->second;
    }
    for (uint32_t& index : mesh->indices)
        if (index < remap.size()) index = remap[index];
    mesh->vertices = std::move(vertices);
    mesh->colors = std::move(colors);
    mesh->normal_given = std::move(given);
}

bool ValidateMesh(const MeshBuild& mesh, std::string* why) {
    // The checks run in this order and only the first failure sets why, which may be null.
    if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) {
        if (why) *why = "no faces";
        return false;
    }
    if (mesh.attributes.size() != mesh.indices.size() / 3) {
        if (why) *why = "face materials do not match the faces";
        return false;
    }
    for (uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size()) {
            if (why) *why = "index out of range";
            return false;
        }
    for (uint32_t material : mesh.attributes)
        if (material >= mesh.materials.size()) {
            if (why) *why = "material out of range";
            return false;
        }
    return true;
}

void ComputeMeshNormals(MeshBuild* mesh) {
    if (mesh->has_normals) return;
    // keep marks the normals the file wrote. Padding with 0 means a short or empty normal_given
    // recomputes every remaining vertex.
    std::vector<uint8_t> keep = mesh->normal_given;
    keep.resize(mesh->vertices.size(), 0);
    for (size_t v = 0; v < mesh->vertices.size(); ++v)
        if (!keep[v]) mesh->vertices[v].normal = platform::Vector3();
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const uint32_t corner[3] = {mesh->indices[i], mesh->indices[i + 1], mesh->indices[i + 2]};
        const platform::Vector3 a = mesh->vertices[corner[0]].position, b = mesh->vertices[corner[1]].position,
                                c = mesh->vertices[corner[2]].position;
        // Clockwise front faces (Direct3D): (b - a) x (c - a) points out.
        const platform::Vector3 n = platform::Vec3Cross(b - a, c - a);
        // The unnormalised cross product is summed, so larger faces weigh more in each vertex's
        // normal.
        for (uint32_t k : corner)
            if (!keep[k]) mesh->vertices[k].normal += n;
    }
    for (size_t v = 0; v < mesh->vertices.size(); ++v)
        if (!keep[v]) mesh->vertices[v].normal = platform::Vec3Normalize(mesh->vertices[v].normal);
    mesh->has_normals = true;
    // Every vertex now has a normal, so the per-vertex flags are no longer needed.
    mesh->normal_given.clear();
}

std::vector<MeshPiece::Subset> SortFacesByMaterial(MeshBuild* mesh) {
    const size_t faces = mesh->attributes.size();
    std::vector<size_t> order(faces);
    std::iota(order.begin(), order.end(), size_t(0));
    // A stable sort keeps the original face order within each material.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return mesh->attributes[x] < mesh->attributes[y]; });
    std::vector<uint32_t> indices, attributes;
    indices.reserve(mesh->indices.size());
    for (size_t f : order) {
        indices.insert(indices.end(), mesh->indices.begin() + std::ptrdiff_t(3 * f), mesh->indices.begin() + std::ptrdiff_t(3 * f + 3));
        attributes.push_back(mesh->attributes[f]);
    }
    mesh->indices = std::move(indices);
    mesh->attributes = std::move(attributes);
    // Every attribute must be below materials.size(). Example: materials [1, 0, 1] sort to [0, 1,
    // 1], giving subset 0 start 0 with 1 face and subset 1 start 3 with 2 faces.
    std::vector<MeshPiece::Subset> subsets(mesh->materials.size());
    for (size_t f = 0; f < mesh->attributes.size(); ++f) {
        MeshPiece::Subset& s = subsets[mesh->attributes[f]];
        if (s.face_count == 0) s.start_index = uint32_t(3 * f);
        ++s.face_count;
    }
    return subsets;
}
