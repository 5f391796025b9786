/*
 * Implements the mesh resource read from a mesh file. Load finds and imports the file. Build
 * cleans, welds and validates the geometry, copies the materials, resolves each material's texture
 * into set 0, and uploads one vertex and index buffer pair. Render draws each material subset with
 * its texture, alpha and tint states. Texture sets hold one entry per material. Set 0, named
 * ORIGINAL, comes from the file, and TextureReplace adds named sets whose entries override it.
 * Each entry owns one manager reference to its texture. Device loss drops buffers and cached
 * pointers, and a device create or restore rebuilds from the file.
 */
#include "scene/resource_pmesh.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "scene/manager.h"
#include "scene/mesh_build.h"
#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

using platform::RenderState;
using platform::TextureStageState;
using platform::TextureOp;
namespace TextureArg = platform::TextureArg;

CResourcePMesh::~CResourcePMesh() {
    // Device objects go first. Texture references are returned only when a material count is set
    // and a manager exists; entries with id 0 hold none.
    OnDeviceLost();
    if (i_material_count && g_app.p_manager)
        for (auto& set : v_texture_sets)
            for (MeshTextureEntry& entry : set->entries)
                if (entry.i_texture_id) g_app.p_manager->Release(entry.i_texture_id);
    v_texture_sets.clear();
}

void CResourcePMesh::OnDeviceCreated() {
    // Unreferenced meshes are not built; a built one is torn down first so Load starts from empty
    // device state.
    if (i_ref_count < 1) return;
    if (b_loaded) OnDeviceLost();
    Load();
}

void CResourcePMesh::OnDeviceLost() {
    // Only cached texture pointers and alpha flags are dropped. File names and texture ids stay,
    // so Render can look the textures up again.
    for (auto& set : v_texture_sets)
        for (MeshTextureEntry& entry : set->entries) {
            entry.p_texture.reset();
            entry.b_has_alpha = 0;
        }
    p_full_mesh.reset();
    pp_lod_meshes.clear();
    p_materials.clear();
    // An i_lod_count of 0 is what OnDeviceRestored reads as needing a rebuild.
    i_lod_count = 0;
    b_loaded = 0;
}

void CResourcePMesh::OnDeviceRestored() {
    if (i_lod_count == 0) OnDeviceCreated();
}

// Empty: the device objects are released in OnDeviceLost.
void CResourcePMesh::OnDeviceDestroyed() {}

// Bounds-checked lookup of one texture entry; null for a set or material index outside the lists.
MeshTextureEntry* CResourcePMesh::Entry(int32_t set, int32_t material) {
    if (set < 0 || size_t(set) >= v_texture_sets.size()) return nullptr;
    auto& entries = v_texture_sets[size_t(set)]->entries;
    if (material < 0 || size_t(material) >= entries.size()) return nullptr;
    return &entries[size_t(material)];
}

void CResourcePMesh::LoadSetTexture(int32_t set, int32_t material, bool load) {
    MeshTextureEntry* entry = Entry(set, material);
    CManager* manager = g_app.p_manager;
    if (!entry || !manager) return;
    // The stored name is used as-is when that file exists on disk.
    std::string path = entry->st_file;
    if (!FileExistsOnDisk(path.c_str())) {
        // Otherwise three paths are tried in order. First the file's base name with a .dds
        // extension in the model directory, then the bare file name there. Last, the .dds name
        // under the executable's directory, used without checking that it exists. The name is cut
        // at its first dot, so C:\art\wall.old.tga becomes wall.dds.
        const char* slash = strrchr(entry->st_file, '\\');
        const std::string file = slash ? slash + 1 : entry->st_file;
        const std::string dds = file.substr(0, file.find('.')) + ".dds";
        const std::string dir = st_model_dir;
        if (FileExistsOnDisk((dir + "\\" + dds).c_str()))
            path = dir + "\\" + dds;
        else if (FileExistsOnDisk((dir + "\\" + file).c_str()))
            path = dir + "\\" + file;
        else
            path = std::string(GetExeDirCached()) + dir + "\\" + dds;
    }
    // The entry owns one reference: a reload gives the previous one back first.
    const int32_t previous = entry->i_texture_id;
    // The new reference is taken before the old one is released, so reloading the same path never
    // drops that texture's count to zero in between.
    entry->i_texture_id = manager->GetResource(kResTexture, path.c_str());
    if (previous) manager->Release(previous);
    // The texture is read now only when load is set. Build passes false, and Render loads it on
    // first use.
    if (load && entry->i_texture_id) manager->EnsureLoaded(entry->i_texture_id);
}

// Loads each textured entry of the set in turn and binds it to stage 0, stopping at the first with
// alpha; stage 0 keeps the last texture checked.
bool CResourcePMesh::AnyAlphaInSet(int32_t set) {
    CManager* manager = g_app.p_manager;
    if (!manager || set < 0 || size_t(set) >= v_texture_sets.size()) return false;
    for (MeshTextureEntry& entry : v_texture_sets[size_t(set)]->entries) {
        if (!entry.i_texture_id) continue;
        CResourceTex* texture = manager->FindAs<CResourceTex>(entry.i_texture_id);
        if (!texture) continue;
        manager->EnsureLoaded(entry.i_texture_id);
        if (g_app.p_device) g_app.p_device->SetTexture(0, texture->p_resource);
        if (texture->HasAlpha()) return true;
    }
    return false;
}

int32_t CResourcePMesh::TextureReplace(const char* set_name, const char* texture_base_name, const char* new_texture_file) {
    // Null arguments are treated as empty strings.
    if (!set_name) set_name = "";
    if (!texture_base_name) texture_base_name = "";
    if (!new_texture_file) new_texture_file = "";
    if (v_texture_sets.empty()) {
        LogError("Can't switch textures, not initted yet.");
        return 0;
    }
    // Set 0 is never matched by name. The search starts at 1, and the last set with an equal name,
    // ignoring case, wins.
    int32_t index = 0;
    for (size_t i = 1; i < v_texture_sets.size(); ++i)
        if (platform::EqualNoCase(v_texture_sets[i]->st_name, set_name)) index = int32_t(i);
    // An unknown name appends a set with one empty entry per material, so even a failed replace
    // returns a usable set index.
    if (!index) {
        auto set = std::make_unique<MeshTextureSet>();
        CopyText(set->st_name, sizeof set->st_name, set_name);
        set->entries.resize(i_material_count);
        v_texture_sets.push_back(std::move(set));
        index = int32_t(v_texture_sets.size() - 1);
    }
    // Before a build there are no file names to match; the set exists but gets no texture.
    if (!b_loaded) {
        LogMsg("Texture replace error");
        LogError("TextureReplace failed, can't find texture %s to replace with %s.", texture_base_name, new_texture_file);
        return index;
    }
    // Matches against the ORIGINAL set's file names with the path and everything from the first
    // dot removed, so C:\tex\Wall.tga matches "wall".
    auto& original = v_texture_sets[0]->entries;
    for (size_t m = 0; m < original.size() && m < i_material_count; ++m) {
        const char* slash = strrchr(original[m].st_file, '\\');
        std::string base = slash ? slash + 1 : original[m].st_file;
        base = base.substr(0, base.find('.'));
        if (!platform::EqualNoCase(base, texture_base_name)) continue;
        MeshTextureEntry& entry = v_texture_sets[size_t(index)]->entries[m];
        CopyText(entry.st_file, sizeof entry.st_file, new_texture_file);
        // The entry's id is zeroed after release so LoadSetTexture does not release the same
        // reference a second time; the new texture is loaded at once.
        if (entry.i_texture_id && g_app.p_manager) g_app.p_manager->Release(entry.i_texture_id);
        entry.i_texture_id = 0;
        entry.p_texture.reset();
        entry.b_has_alpha = 0;
        LoadSetTexture(index, int32_t(m), true);
        // Only the first material whose texture matches is replaced.
        return index;
    }
    LogError("TextureReplace failed, can't find texture %s to replace with %s.", texture_base_name, new_texture_file);
    return index;
}

bool CResourcePMesh::RayCheck(const platform::Vector3* origin, const platform::Vector3* direction, platform::Vector3* hit) {
    if (!origin || !direction) return false;
    // p_full_mesh exists only after a completed Build. The triangles tested are the CPU copies
    // that Build keeps in m_vertices and m_indices.
    if (!p_full_mesh) {
        LogError("PMeshRayCheckError with %s - (%s)", GetName(), platform::ResultName(platform::Result::InvalidCall));
        return false;
    }
    bool found = false;
    float best = 0;
    // Indices are read in threes; a trailing partial triangle is ignored.
    for (size_t i = 0; i + 2 < m_indices.size(); i += 3) {
        float distance = 0;
        if (!platform::IntersectTri(m_vertices[m_indices[i]].position, m_vertices[m_indices[i + 1]].position,
                                    m_vertices[m_indices[i + 2]].position, *origin, *direction, nullptr, nullptr,
                                    &distance))
            continue;
        // Keeps the nearest hit, and the hit point is origin + direction × best.
        if (!found || distance < best) best = distance, found = true;
    }
    if (found && hit) *hit = *origin + *direction * best;
    return found;
}

void CResourcePMesh::Render(uint8_t use_lod, int32_t lod, int32_t set, uint32_t tint, bool shadow_pass) {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    // The caller's material is restored at the end because each subset sets its own.
    const platform::MaterialDesc saved = device->GetMaterial();
    // 0xFFFFFFFF, opaque white, means untinted.
    const bool tinted = tint != 0xFFFFFFFF;
    // Faint means a tint alpha below 0x82 (130); such draws use alpha reference 8 instead of 128.
    const bool faint_tint = tinted && (tint >> 24) < 0x82;
    const bool alpha_ge = true;  // every device we draw on compares greater-or-equal
    // Tint setup: stage 0 combines the texture with the tint factor for colour and alpha, using
    // the ops the stage already has. Stage 1 multiplies the result by the vertex diffuse colour.
    // All of it is undone after the subsets.
    if (tinted) {
        device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
        device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::TFactor);
        device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::TFactor);
        device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Texture);
        device->SetRenderState(RenderState::TextureFactor, tint);
        device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate);
        device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Current);
        device->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Diffuse);
    }
    // Subsets are drawn only after a completed Build; otherwise only the tint states are set and
    // undone.
    if (!pp_lod_meshes.empty() && p_full_mesh) {
        if (!shadow_pass) device->SetRenderState(RenderState::SpecularEnable, true);
        // With use_lod the level is clamped to 0..i_lod_count-1. Build makes exactly one level, so
        // any lod picks index 0.
        MeshPiece* piece = use_lod ? pp_lod_meshes[size_t(std::clamp<int64_t>(lod, 0, int64_t(i_lod_count) - 1))].get()
                                   : p_full_mesh.get();
        // One pass per material, bounded by both the count and the material list.
        for (uint32_t i = 0; i < i_material_count && i < p_materials.size(); ++i) {
            device->SetMaterial(p_materials[i]);
            // A non-zero set uses its own entry only when that entry names a file. A set index out
            // of range, or an entry with no file, falls back to the ORIGINAL entry.
            MeshTextureEntry* entry = set != 0 ? Entry(set, int32_t(i)) : nullptr;
            if (!entry || !entry->st_file[0]) entry = Entry(0, int32_t(i));
            const bool textured = entry && entry->i_texture_id;
            bool blended = false;
            if (textured) {
                // The texture pointer and alpha flag are cached on the first draw after a build or
                // device loss.
                if (!entry->p_texture && g_app.p_manager) {
                    if (CResourceTex* texture = g_app.p_manager->FindAs<CResourceTex>(entry->i_texture_id)) {
                        g_app.p_manager->EnsureLoaded(entry->i_texture_id);
                        entry->p_texture = texture->p_resource;
                        entry->b_has_alpha = texture->HasAlpha();
                    }
                }
                device->SetTexture(0, entry->p_texture);
                // Alpha textures and every tinted draw blend by source alpha and keep only pixels
                // with alpha greater than the reference.
                if (entry->b_has_alpha || tinted) {
                    blended = true;
                    device->SetRenderState(RenderState::AlphaBlendEnable, true);
                    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
                    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
                    if (alpha_ge) {
                        device->SetRenderState(RenderState::AlphaTestEnable, true);
                        device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::Greater);
                        device->SetRenderState(RenderState::AlphaRef, shadow_pass || faint_tint ? 8 : 128);
                    }
                    // In a shadow pass stage 1's diffuse modulation is switched off; it is not
                    // turned back on per subset.
                    if (shadow_pass) device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
                }
            } else {
                // Untextured subsets take diffuse from the material and disable stage 0's colour
                // op; both are put back right after the draw.
                device->SetRenderState(RenderState::DiffuseMaterialSource, platform::MaterialSource::Material);
                device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Disable);
            }
            // Subsets without faces are skipped, but their material and texture states are still
            // set and reset.
            if (i < piece->subsets.size() && piece->subsets[i].face_count) {
                device->SetVertexFormat(piece->fvf);
                device->SetStreamSource(0, piece->vertex_buffer, piece->stride);
                device->SetIndices(piece->index_buffer, 0);
                device->DrawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, piece->vertex_count,
                                             piece->subsets[i].start_index, piece->subsets[i].face_count);
            }
            // Blending and alpha testing are switched off afterwards rather than restored to
            // earlier values.
            if (!textured) {
                device->SetRenderState(RenderState::DiffuseMaterialSource, platform::MaterialSource::Color1);
                device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
            } else if (blended) {
                device->SetRenderState(RenderState::AlphaTestEnable, false);
                device->SetRenderState(RenderState::AlphaBlendEnable, false);
                device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
                device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
            }
        }
        // Specular is switched off even after a shadow pass, where it was never turned on.
        device->SetRenderState(RenderState::SpecularEnable, false);
    }
    // Stage 0 arguments go back to texture and diffuse, stage 1 is disabled, and the factor
    // returns to opaque white.
    if (tinted) {
        device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
        device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
        device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
        device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
        device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
        device->SetRenderState(RenderState::TextureFactor, 0xFFFFFFFFu);
    }
    device->SetMaterial(saved);
}

void CResourcePMesh::SetModelDir() {
    // The directory is the name up to its last backslash: models\house\hut.x gives models\house,
    // and a bare name gives an empty directory.
    const std::string name = GetName();
    const size_t slash = name.find_last_of('\\');
    CopyText(st_model_dir, sizeof st_model_dir, slash == std::string::npos ? "" : name.substr(0, slash).c_str());
}

void CResourcePMesh::Load() {
    SetModelDir();
    const std::string name = GetName();
    std::string path = name;
    // The name as given is tried first, then under the executable's directory. A missing file or a
    // failed import only logs, leaving the mesh unbuilt.
    if (!FileExistsOnDisk(path.c_str())) {
        path = std::string(GetExeDirCached()) + "\\" + name;
        if (!FileExistsOnDisk(path.c_str())) {
            LogError("Could not find model %s.", path.c_str());
            return;
        }
    }
    MeshBuild build;
    if (!ImportMeshFile(path, &build)) {
        LogError("D3DXLoadMeshFromX failed. (%s)", GetName());
        return;
    }
    Build(&build);
}

namespace {

// The vertices as the device draws them: position and normal, the diffuse colour when the mesh
// has vertex colours, then the texture coordinates.
std::vector<uint8_t> VertexData(const MeshBuild& build, uint32_t stride) {
    // Vertices at full MeshVertex stride are copied whole. Any other stride is written as the
    // coloured layout: position and normal (24 bytes), 4 colour bytes, then u at 28 and v at 32.
    std::vector<uint8_t> out(build.vertices.size() * stride);
    const size_t head = sizeof(platform::Vector3) * 2;
    for (size_t i = 0; i < build.vertices.size(); ++i) {
        const MeshVertex& v = build.vertices[i];
        uint8_t* p = out.data() + i * stride;
        if (stride == sizeof(MeshVertex)) {
            memcpy(p, &v, sizeof v);
            continue;
        }
        memcpy(p, &v, head);
        memcpy(p + head, &build.colors[i], 4);
        memcpy(p + head + 4, &v.u, 4);
        memcpy(p + head + 8, &v.v, 4);
    }
    return out;
}

}  // namespace

void CResourcePMesh::Build(MeshBuild* mesh) {
    MeshBuild& build = *mesh;
    // A rebuild starts by dropping the previous device state.
    if (b_loaded) OnDeviceLost();
    SetModelDir();
    const uint32_t material_count = uint32_t(build.materials.size());
    // Padded so every material index can be read; an empty name means no texture.
    build.texture_files.resize(material_count);
    // Set 0 is created once and kept across rebuilds, along with any sets added by TextureReplace.
    if (v_texture_sets.empty()) {
        auto original = std::make_unique<MeshTextureSet>();
        CopyText(original->st_name, sizeof original->st_name, "ORIGINAL");
        v_texture_sets.push_back(std::move(original));
    }
    // Every set has one entry per material of the file as it is now.
    for (auto& set : v_texture_sets)
        if (set->entries.size() < material_count) set->entries.resize(material_count);
    // Sets are only grown, so entries beyond a later, smaller material count remain.
    i_material_count = material_count;

    // An empty index list after cleaning, or a failed validation, zeroes i_material_count so
    // Render draws nothing.
    CleanMesh(&build);
    if (build.indices.empty()) {
        i_material_count = 0;
        LogError("Unable to clean mesh %s.", GetName());
        return;
    }
    WeldMesh(&build);
    std::string why;
    if (!ValidateMesh(build, &why)) {
        i_material_count = 0;
        LogError("Mesh %s failed validation (%s).", GetName(), why.c_str());
        return;
    }

    p_materials = build.materials;
    // Ambient is replaced by diffuse in every material, so ambient light shows each material's own
    // colour.
    for (platform::MaterialDesc& m : p_materials) m.ambient = m.diffuse;
    // Set 0 follows the file. A material with a texture gets its name and a reference, not yet
    // loaded; one without clears the entry and returns any reference left from a previous build.
    for (uint32_t m = 0; m < material_count; ++m) {
        MeshTextureEntry& entry = v_texture_sets[0]->entries[m];
        if (!build.texture_files[m].empty()) {
            CopyText(entry.st_file, sizeof entry.st_file, build.texture_files[m].c_str());
            LoadSetTexture(0, int32_t(m), false);
        } else {
            entry.st_file[0] = '\0';
            if (entry.i_texture_id && g_app.p_manager) g_app.p_manager->Release(entry.i_texture_id);
            entry.i_texture_id = 0;
        }
    }

    // The box is computed only when the sphere succeeded. A failure, or a file without materials,
    // leaves the mesh unbuilt with p_materials empty.
    const bool bounded =
        platform::ComputeBoundingSphere(build.vertices.data(), uint32_t(build.vertices.size()), sizeof(MeshVertex),
                                        &v_sphere_centre, &f_bound_radius) &&
        platform::ComputeBoundingBox(build.vertices.data(), uint32_t(build.vertices.size()), sizeof(MeshVertex),
                                     &v_box_min, &v_box_max);
    if (!bounded || material_count == 0) {
        LogError("Unable to find all materials in %s?", GetName());
        p_materials.clear();
        return;
    }
    // Normals are computed only when the file lacked them. Faces are then ordered by material, and
    // each subset gives Render a material's start index and face count.
    if (!build.has_normals) ComputeMeshNormals(&build);
    const std::vector<MeshPiece::Subset> subsets = SortFacesByMaterial(&build);

    platform::Device* device = g_app.p_device;
    // Without a device nothing is uploaded and b_loaded stays 0, though materials and texture
    // entries are already set.
    if (!device) return;
    auto piece = std::make_unique<MeshPiece>();
    // Vertex colours are used only when there is exactly one per vertex.
    const bool colored = build.colors.size() == build.vertices.size();
    piece->fvf = colored ? kMeshColorFvf : kMeshFvf;
    piece->stride = colored ? kMeshColorStride : uint32_t(sizeof(MeshVertex));
    const std::vector<uint8_t> vertex_data = VertexData(build, piece->stride);
    const uint32_t vertex_bytes = uint32_t(vertex_data.size());
    const uint32_t index_bytes = uint32_t(build.indices.size() * sizeof(uint32_t));
    uint8_t* data = nullptr;
    // Both buffers go in the managed pool at their exact byte sizes, with 32-bit indices.
    if (platform::Failed(device->CreateVertexBuffer(vertex_bytes, 0, kMeshFvf, platform::Pool::Managed, &piece->vertex_buffer)) ||
        platform::Failed(device->CreateIndexBuffer(index_bytes, 0, platform::Format::Index32, platform::Pool::Managed,
                                                   &piece->index_buffer))) {
        LogError("Failed to generate PMesh %s.", GetName());
        p_materials.clear();
        return;
    }
    // Each buffer is filled through one whole-buffer lock.
    if (platform::Succeeded(piece->vertex_buffer->Lock(0, 0, &data, 0)) && data) {
        memcpy(data, vertex_data.data(), vertex_bytes);
        piece->vertex_buffer->Unlock();
    }
    if (platform::Succeeded(piece->index_buffer->Lock(0, 0, &data, 0)) && data) {
        memcpy(data, build.indices.data(), index_bytes);
        piece->index_buffer->Unlock();
    }
    piece->vertex_count = uint32_t(build.vertices.size());
    piece->subsets = subsets;
    // The progressive mesh always draws at full detail: one piece, sharing the full mesh's buffers.
    p_full_mesh = std::make_unique<MeshPiece>(*piece);
    pp_lod_meshes.clear();
    pp_lod_meshes.push_back(std::move(piece));
    i_lod_count = 1;
    i_lod_current = 0;
    // Vertices and indices are kept on the CPU for RayCheck. They are moved out of build, so the
    // caller's MeshBuild is left without them.
    m_vertices = std::move(build.vertices);
    m_indices = std::move(build.indices);
    // Set only here, after both buffers exist, so b_loaded means a drawable mesh.
    b_loaded = 1;
}
