#pragma once
// The device over OpenGL 2.1's fixed-function pipeline. It is built on a window whose GL
// context the window code has created and made current; every draw translates the Direct3D
// state it was given into GL (lights from world space through the current view, the projection
// from depth 0..1 to -1..1, stages into texture-environment combine), so a state one draw
// leaves set reaches the next exactly as on Direct3D.
#include <memory>

#include "platform/device_base.h"

struct SDL_Window;

namespace platform {

struct GlFunctions;

class GlDevice : public DeviceBase {
public:
    explicit GlDevice(SDL_Window* window);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // GL does not lose its device; the state stays Ok.
    DeviceState TestCooperativeLevel() override { return DeviceState::Ok; }
    // Takes the drawable's current size (the window code has already resized the window); the
    // rest of the description is kept from `desc`. The viewport covers the new back buffer.
    Result Reset(const BackBufferDesc& desc) override;
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                      std::vector<uint32_t>* argb) override;

    // Whether the context offered what the device needs (GL 1.3 multitexture and combine).
    bool Usable() const { return usable_; }

protected:
    Result ExecuteDraw(const DrawCall& call) override;
    TexturePtr MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                           Format format, Pool pool) override;

private:
    void ApplyViewport();
    void ApplyRasterState();
    void ApplyTransformsAndLights(bool pretransformed, bool cpu_lighting);
    void ApplyFog(bool pretransformed);
    // Whether the enabled stages read the specular colour, and the diffuse colour beside it.
    enum class SpecularUse { None, Instead, WithDiffuse };
    SpecularUse StagesReadSpecular() const;
    // `specular_unit`: the spare unit the stages read the specular colour from, or -1.
    void ApplyStages(int specular_unit);
    void BindTexture(uint32_t unit, Texture* texture);
    void SetupArrays(const DrawCall& call, uint32_t stage_count);

    SDL_Window* window_;
    std::unique_ptr<GlFunctions> gl_;
    std::shared_ptr<bool> alive_;
    uint32_t white_texture_ = 0;
    uint32_t specular_texture_ = 0;
    uint32_t texture_units_ = 1;
    bool usable_ = false;
};

}  // namespace platform
