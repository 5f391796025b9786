#include "scene/mesh_build.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

uint32_t CleanMesh(MeshBuild* mesh) {
    const size_t faces = std::min(mesh->indices.size() / 3, mesh->attributes.size());
    std::vector<uint32_t> indices, attributes;
    uint32_t dropped = uint32_t(mesh->indices.size() / 3 - faces);
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t a = mesh->indices[3 * f], b = mesh->indices[3 * f + 1], c = mesh->indices[3 * f + 2];
        const bool in_range = a < mesh->vertices.size() && b < mesh->vertices.size() && c < mesh->vertices.size() &&
                              mesh->attributes[f] < mesh->materials.size();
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
    auto key = [](const MeshVertex& v) {
        return std::make_tuple(v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v);
    };
    std::map<decltype(key(MeshVertex())), uint32_t> first;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> remap(mesh->vertices.size(), UINT32_MAX);
    for (uint32_t& index : mesh->indices) {
        if (index >= mesh->vertices.size()) continue;
        if (remap[index] == UINT32_MAX) {
            auto [it, added] = first.emplace(key(mesh->vertices[index]), uint32_t(vertices.size()));
            if (added) vertices.push_back(mesh->vertices[index]);
            remap[index] = it->second;
        }
        index = remap[index];
    }
    mesh->vertices = std::move(vertices);
}

bool ValidateMesh(const MeshBuild& mesh, std::string* why) {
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
    for (MeshVertex& v : mesh->vertices) v.normal = platform::Vector3();
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        MeshVertex& a = mesh->vertices[mesh->indices[i]];
        MeshVertex& b = mesh->vertices[mesh->indices[i + 1]];
        MeshVertex& c = mesh->vertices[mesh->indices[i + 2]];
        // Clockwise front faces (Direct3D): (b - a) x (c - a) points out.
        const platform::Vector3 n = platform::Vec3Cross(b.position - a.position, c.position - a.position);
        a.normal += n, b.normal += n, c.normal += n;
    }
    for (MeshVertex& v : mesh->vertices) v.normal = platform::Vec3Normalize(v.normal);
    mesh->has_normals = true;
}

std::vector<MeshPiece::Subset> SortFacesByMaterial(MeshBuild* mesh) {
    const size_t faces = mesh->attributes.size();
    std::vector<size_t> order(faces);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return mesh->attributes[x] < mesh->attributes[y]; });
    std::vector<uint32_t> indices, attributes;
    indices.reserve(mesh->indices.size());
    for (size_t f : order) {
        indices.insert(indices.end(), mesh->indices.begin() + std::ptrdiff_t(3 * f), mesh->indices.begin() + std::ptrdiff_t(3 * f + 3));
        attributes.push_back(mesh->attributes[f]);
    }
    mesh->indices = std::move(indices);
    mesh->attributes = std::move(attributes);
    std::vector<MeshPiece::Subset> subsets(mesh->materials.size());
    for (size_t f = 0; f < mesh->attributes.size(); ++f) {
        MeshPiece::Subset& s = subsets[mesh->attributes[f]];
        if (s.face_count == 0) s.start_index = uint32_t(3 * f);
        ++s.face_count;
    }
    return subsets;
}
