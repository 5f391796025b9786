#pragma once
// A lit, textured triangle strip with a material. Nothing of the game fills its vertices; the
// resource stays empty (no draw) until a caller gives it some.
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "scene/resource.h"
#include "shell/material.h"

// 44 bytes: position, normal, diffuse, two texture coordinate pairs (also the terrain's vertex).
struct CSphereVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 1, nz = 0;
    uint32_t diffuse = 0;
    float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
};
static_assert(sizeof(CSphereVertex) == 44);

inline constexpr uint32_t kSphereFvf = platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse | platform::Fvf::Tex2;

class CResourceSphere : public CResource {
public:
    static constexpr int kMaxTextureFile = 511;

    CResourceSphere();
    ~CResourceSphere() override;

    void OnDeviceCreated() override;
    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    virtual void Render();

    Material material;
    int32_t i_vertex_count = 0;
    std::vector<CSphereVertex> p_vertices;
    platform::VertexBufferPtr p_vertex_buffer;
    char st_texture_file[kMaxTextureFile + 1] = "texture\\sky.dds";
    int32_t i_texture_id = 0;
};
