#pragma once
// The sky box: six textured faces of a cube centred on the eye, drawn without depth writes
// behind everything else; it turns with the camera but never moves. The weather makes it.
#include <cstdint>

#include "platform/device.h"
#include "scene/visual.h"

class CSkyBox : public CVisual {
public:
    static constexpr int kFaces = 6;
    static constexpr uint32_t kFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1;

    struct Vertex {
        float x, y, z;
        uint32_t diffuse;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "sky-box vertices are drawn as 24-byte vertices");

    CSkyBox();
    ~CSkyBox() override;

    void Render() override;
    // The faces' textures are looked for again: the manager loads new ones after a reset.
    void OnDeviceLost() override;

    // Faces 0 to 5: top, bottom, -x, +x, +z, -z.
    void SetTextures(const char* const files[kFaces]);
    void ReleaseTextures();
    // The four corners of a face in strip order, for a box of this size and a face-0 texture
    // this many pixels wide.
    static void FaceVertices(int face, float size, int32_t texture_width, Vertex out[4]);

    float f_size = 10.0f;
    int32_t i_texture_width = 0;
    int32_t i_texture_ids[kFaces] = {1, 1, 1, 1, 1, 1};
    platform::TexturePtr p_textures[kFaces];
    // Faces whose device texture has been looked for since the textures were last set.
    bool b_fetched[kFaces] = {};
};
