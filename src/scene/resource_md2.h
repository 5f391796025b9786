#pragma once
// An MD2 model (resource type 8). Every MD2 model draws through one shared dynamic vertex buffer
// of 5000 vertices, rewritten at every draw; the texture is whatever the animation slot set.
#include <memory>
#include <vector>

#include "scene/md2_file.h"
#include "scene/resource_anim.h"

class CResourceMD2 : public CResourceAnim {
public:
    static constexpr uint32_t kSharedBufferBytes = uint32_t(kMd2BufferVertices) * kModelVertexStride;

    CResourceMD2();
    ~CResourceMD2() override;

    void OnDeviceCreated() override;
    // Releases the shared buffer for all MD2 models.
    void OnDeviceLost() override;
    void OnDeviceRestored() override;

    int Render(int anim, int frame, float blend, uint32_t tint, int mode) override;
    int GetAnimFrameCount(int anim) override;
    bool LoadModel() override;
    int FindAnim(const char* name) override;

    const Md2Model* Model() const { return p_model.get(); }

    std::unique_ptr<Md2Model> p_model;
    int32_t i_face_count = 0;

    // Class-wide: the shared buffer and the number of live MD2 resources.
    static platform::VertexBufferPtr p_shared_vb;
    static int32_t i_instance_count;

private:
    std::vector<ModelVertex> staging_;
};
