#pragma once
// The device over OpenGL 2.1. It is built on a window whose GL context the window code has
// created and made current; every draw translates the Direct3D state it was given into GL, so a
// state one draw leaves set reaches the next exactly as on Direct3D. It draws through GLSL
// programs made for each set-up of that state (gl_programs.h) or, with PELLOVAR_FIXED_FUNCTION
// set or where the programs do not build, through the fixed-function pipeline (lights from
// world space through the current view, the projection from depth 0..1 to -1..1, stages into
// texture-environment combine).
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/device_base.h"
#include "platform/draw_set_up.h"
#include "platform/gl_buffers.h"
#include "platform/gl_programs.h"
#include "platform/gl_state_cache.h"
#include "platform/waiting_draw.h"

struct SDL_Window;

namespace platform {

struct GlFunctions;

// The set-ups of the fixed-function state the game's own content draws with, whose programs
// the device builds as its first frames are shown.
std::vector<ProgramKey> FirstPrograms();

// Told the set-up of every draw the devices on this thread hand GL (a draw held back, when it
// is drawn), before it is drawn; returns whether it goes on watching. How the record of what a
// start draws is made (draw_set_up.h), and how the start's first frame waits for what the
// warm-up builds (draw_warm_up.h). None by default.
void WatchDrawSetUps(std::function<bool(const DrawSetUp&)> watcher);
bool WatchingDrawSetUps();
// How many frames the devices on this thread have presented.
uint64_t FramesPresented();

class GlDevice : public DeviceBase, private WaitingDrawHolder {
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

    // A setter that leaves the value as it was lets a held-back draw wait for the next one.
    using DeviceBase::SetRenderState;
    using DeviceBase::SetTextureStageState;
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    Result SetTexture(uint32_t stage, TexturePtr texture) override;

    // Whether the context offered what the device needs (GL 1.3 multitexture and combine).
    bool Usable() const { return usable_; }
    // Whether it draws through its GLSL programs (else through the fixed-function pipeline).
    bool DrawsThroughPrograms() const { return programs_.Built(); }
    // The distinct programs it has linked so far.
    size_t ProgramsLinked() const { return programs_.Linked(); }

protected:
    void OnCall(const char* name, uint32_t a, uint32_t b, uint32_t c) override;
    // A list draw from a vertex buffer is held back while the next one continues it in the same
    // buffer with the same state; the two are drawn as one (the same triangles in the same order).
    Result ExecuteDraw(const DrawCall& call) override;
    TexturePtr MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                           Format format, Pool pool) override;
    VertexBufferPtr MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) override;
    IndexBufferPtr MakeIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool) override;

private:
    void DrawWaiting() override;
    void LeaveProgram() override;
    Result DrawNow(const DrawCall& call);
    // The draw through the programs, with the stages that draw (at most kProgramStages).
    Result DrawThroughProgram(const DrawCall& call, uint32_t stages);
    // The uniforms of the program in use, from the state.
    void SetProgramInputs(bool pretransformed, bool lighting, uint32_t stages);
    Result DrawFixedFunction(const DrawCall& call);
    void ApplyViewport();
    // `through_program`: the programs do the alpha test (GL's stays off).
    void ApplyRasterState(bool through_program);
    void ApplyTransformsAndLights(bool pretransformed, bool cpu_lighting);
    void ApplyLights(bool cpu_lighting);
    void ApplyMaterial();
    void ApplyFog(bool pretransformed);
    // Forgets what GL was told (after a reset, or when other code drew with GL).
    void ForgetGlState();
    // Whether the enabled stages read the specular colour, and the diffuse colour beside it.
    enum class SpecularUse { None, Instead, WithDiffuse };
    SpecularUse StagesReadSpecular() const;
    // `specular_unit`: the spare unit the stages read the specular colour from, or -1.
    void ApplyStages(int specular_unit);
    void BindTexture(uint32_t unit, Texture* texture);
    // The buffer's GL copy when this device made it, else null (its bytes are streamed).
    GlVertexBuffer* OwnCopy(VertexBuffer* buffer) const;
    GlIndexBuffer* OwnCopy(IndexBuffer* buffer) const;

    SDL_Window* window_;
    std::unique_ptr<GlFunctions> gl_;
    std::shared_ptr<bool> alive_;
    // Everything this device made, so what is still held when it goes can give back its GL storage.
    std::vector<std::weak_ptr<Texture>> textures_made_;
    std::vector<std::weak_ptr<VertexBuffer>> vertex_buffers_made_;
    std::vector<std::weak_ptr<IndexBuffer>> index_buffers_made_;
    std::shared_ptr<GlBufferFunctions> buffer_functions_;
    GlStreamBuffer stream_;
    uint32_t white_texture_ = 0;
    uint32_t specular_texture_ = 0;
    uint32_t texture_units_ = 1;
    bool usable_ = false;
    GlStateCache cache_;
    GlPrograms programs_;
    // Whether the draw through the programs has its vertices lit on the CPU.
    bool cpu_lit_ = false;
    // The LOD bias each unit was given.
    std::array<float, kProgramStages> unit_bias_{};
    std::array<bool, kProgramStages> unit_bias_known_{};
    // The texture each unit has bound: a texture's serial, 0 for the white stand-in,
    // kNothingBound for none, ~0 unknown.
    static constexpr uint64_t kNothingBound = ~uint64_t(0) - 1;
    std::array<uint64_t, kMaxTextureStages> bound_{};
    uint64_t foreign_drawings_ = 0;
    DrawCall waiting_;
    bool has_waiting_ = false;
    // Reused by every draw.
    std::vector<uint8_t> colors_, speculars_, specular_source_;
    std::vector<float> positions_, fog_depths_, specular_coords_;
};

}  // namespace platform
