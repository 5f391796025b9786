#pragma once
// A KDL model (resource type 9, "Kestrune Model"). Every KDL model draws through one shared
// dynamic vertex buffer of 10000 vertices, rewritten at every draw, with its own material.
#include <vector>

#include "scene/kdl_file.h"
#include "scene/resource_anim.h"
#include "shell/material.h"

class CResourceKDL : public CResourceAnim {
public:
    static constexpr uint32_t kSharedBufferBytes = uint32_t(kKdlBufferVertices) * kModelVertexStride;

    CResourceKDL();
    ~CResourceKDL() override;

    void OnDeviceCreated() override;
    // Releases the shared buffer for all KDL models.
    void OnDeviceLost() override;
    void OnDeviceRestored() override;

    int Render(int anim, int frame, float blend, uint32_t tint, int mode) override;
    int GetAnimFrameCount(int anim) override;
    bool LoadModel() override;
    // Case matters: the animation slot asks in capitals.
    int FindAnim(const char* name) override;

    CKDLData data;
    Material material;

    static platform::VertexBufferPtr p_shared_vb;
    static int32_t i_instance_count;

private:
    std::vector<ModelVertex> staging_;
};
