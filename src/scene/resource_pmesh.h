#pragma once
// A static model from a DirectX X file: imported, cleaned, welded, given normals when it has
// none, and drawn material by material with its textures. Besides the textures named in the file
// (texture set 0, "ORIGINAL") it keeps named texture sets in which single textures are replaced,
// so one loaded mesh can be drawn with different skins. It also answers ray tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/math.h"
#include "scene/resource.h"

struct MeshBuild;

// One entry of a texture set: what replaces one material's texture.
struct MeshTextureEntry {
    char st_file[256] = {};  // empty: this set does not replace that material's texture
    int32_t i_texture_id = 0;  // owns one reference
    uint8_t b_has_alpha = 0;
    platform::TexturePtr p_texture;  // cached, null until drawn
};

struct MeshTextureSet {
    char st_name[32] = {};
    std::vector<MeshTextureEntry> entries;  // one per material
};

// The device copy of a mesh, faces grouped by material (subset i draws material i).
struct MeshPiece {
    struct Subset {
        uint32_t start_index = 0;
        uint32_t face_count = 0;
    };
    platform::VertexBufferPtr vertex_buffer;
    platform::IndexBufferPtr index_buffer;
    uint32_t vertex_count = 0;
    uint32_t fvf = 0;     // kMeshFvf, or kMeshColorFvf for a mesh with vertex colours
    uint32_t stride = 0;
    std::vector<Subset> subsets;
};

// Mesh vertex as drawn: position, normal, one texture set (32 bytes).
struct MeshVertex {
    platform::Vector3 position;
    platform::Vector3 normal;
    float u = 0, v = 0;
    bool operator==(const MeshVertex& o) const {
        return position == o.position && normal == o.normal && u == o.u && v == o.v;
    }
};
static_assert(sizeof(MeshVertex) == 32);
inline constexpr uint32_t kMeshFvf = platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Tex1;
// A mesh whose file gives vertex colours draws them as the vertex diffuse colour: the vertex as
// above with the colour between the normal and the texture coordinates (36 bytes).
inline constexpr uint32_t kMeshColorFvf = kMeshFvf | platform::Fvf::Diffuse;
inline constexpr uint32_t kMeshColorStride = sizeof(MeshVertex) + 4;

class CResourcePMesh : public CResource {
public:
    static constexpr int kMaxModelDir = 511;

    CResourcePMesh() = default;
    ~CResourcePMesh() override;

    // Loads while referenced (dropping the data it holds first).
    void OnDeviceCreated() override;
    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    void OnDeviceDestroyed() override;

    void Render(uint8_t use_lod, int32_t lod, int32_t set, uint32_t tint, bool shadow_pass);
    // The index of the named set (made when new) in which the texture whose base name matches is
    // replaced by the new file; 0 before the first load.
    int32_t TextureReplace(const char* set_name, const char* texture_base_name, const char* new_texture_file);
    void LoadSetTexture(int32_t set, int32_t material, bool load);
    bool AnyAlphaInSet(int32_t set);
    // Turns an imported mesh into the drawn one (the second half of a load): clean, weld,
    // validate, materials and set 0's textures, bounds, normals, device buffers.
    void Build(MeshBuild* mesh);
    // The nearest hit of the ray (in the mesh's frame) with its triangles.
    bool RayCheck(const platform::Vector3* origin, const platform::Vector3* direction, platform::Vector3* hit);

    platform::Vector3 v_box_min;
    platform::Vector3 v_box_max;
    platform::Vector3 v_sphere_centre;
    float f_bound_radius = 0;
    char st_model_dir[kMaxModelDir + 1] = {};
    std::vector<std::unique_ptr<MeshPiece>> pp_lod_meshes;
    std::unique_ptr<MeshPiece> p_full_mesh;
    uint32_t i_lod_count = 0;
    int32_t i_lod_current = 0;
    std::vector<platform::MaterialDesc> p_materials;
    uint32_t i_material_count = 0;
    std::vector<std::unique_ptr<MeshTextureSet>> v_texture_sets;

    // The triangles as loaded (for ray tests): vertices and three indices per face.
    std::vector<MeshVertex> m_vertices;
    std::vector<uint32_t> m_indices;

private:
    void Load();
    void SetModelDir();
    MeshTextureEntry* Entry(int32_t set, int32_t material);
};
