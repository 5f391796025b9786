#pragma once
// The sky dome: follows the camera, unlit, showing the mesh "texture\skydome\skydome.x" with a
// chosen sky texture in place of the dome's own "skydome6".
#include "scene/visual_multi.h"

class CVisualSky : public CVisualMulti {
public:
    CVisualSky();

    void SetSkyTexture(const char* texture_file);
    void Render() override;
};
