/*
 * Turns what platform::ImportXMesh reads from an X file into a fresh MeshBuild, charging the
 * file's size to the asking script. It copies vertices, colours, faces and materials across
 * without cleaning them, which the mesh_build passes do.
 */
#include <algorithm>

#include "platform/xmesh_import.h"
#include "scene/mesh_build.h"
#include "script/script_charge.h"
#include "shell/log.h"

bool ImportMeshFile(const std::string& path, MeshBuild* mesh) {
    platform::XMesh x;
    std::string error;
    if (!platform::ImportXMesh(path, &x, &error)) {
        LogMsg("X mesh %s: %s", path.c_str(), error.c_str());
        return false;
    }
    // Read and parsed for the script that asked, if one did, as the other model files are.
    ScriptChargeFileRead(x.file_bytes);
    *mesh = MeshBuild();
    mesh->vertices.resize(x.positions.size());
    for (size_t i = 0; i < x.positions.size(); ++i) {
        MeshVertex& v = mesh->vertices[i];
        v.position = x.positions[i];
        if (i < x.normals.size()) v.normal = x.normals[i];
        if (i < x.tex_coords.size()) v.u = x.tex_coords[i].x, v.v = x.tex_coords[i].y;
    }
    const bool normals = x.HasNormals() && x.normals.size() == x.positions.size();
    // Normals count as complete only when each vertex has one and every one was written. With
    // partial flags, those flags go to normal_given so that only the unwritten vertices get
    // computed normals.
    mesh->has_normals = normals && std::all_of(x.normal_written.begin(), x.normal_written.end(), [](uint8_t w) { return w != 0; });
    if (normals && !mesh->has_normals) mesh->normal_given = x.normal_written;
    if (x.colors.size() == x.positions.size()) mesh->colors = std::move(x.colors);
    mesh->indices = std::move(x.indices);
    mesh->attributes = std::move(x.face_materials);
    for (const platform::XMaterial& m : x.materials) {
        platform::MaterialDesc desc;
        desc.diffuse = m.diffuse;
        desc.specular = m.specular;
        desc.emissive = m.emissive;
        desc.power = m.power;
        mesh->materials.push_back(desc);
        // texture_files stays parallel to materials, with one entry per material.
        mesh->texture_files.push_back(m.texture_file);
    }
    return true;
}
