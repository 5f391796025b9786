// The GL device draws what Direct3D 8 would: pixels read back from a real (software) context.
// Runs under Xvfb with Mesa's renderer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gl_device.h"
#include "platform/gl_programs.h"
#include "platform/pixel_format.h"
#include "platform/window.h"
#include "support/scoped_state.h"

using namespace platform;

namespace {

constexpr int kSize = 128;

struct ScreenVertex {  // Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kScreenFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;

struct LitVertex {  // Fvf::Xyz | Fvf::Normal
    float x, y, z, nx, ny, nz;
};

struct LitColorVertex {  // Fvf::Xyz | Fvf::Normal | Fvf::Diffuse
    float x, y, z, nx, ny, nz;
    uint32_t color;
};

struct ColorVertex {  // Fvf::Xyz | Fvf::Diffuse
    float x, y, z;
    uint32_t color;
};

// Every case runs on both of the device's paths: its GLSL programs (false) and the
// fixed-function pipeline (true).
class GlDeviceTest : public ::testing::TestWithParam<bool> {
protected:
    // One window and context for the whole run, never torn down: unloading the GL driver
    // would leave its own allocations unattributable to any library.
    static void SetUpTestSuite() {
        if (window_) return;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!platform::StartVideo(nullptr)) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("device test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL);
        if (window_) context_ = SDL_GL_CreateContext(window_);
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr) << "no window (run under xvfb-run): " << SDL_GetError();
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        SDL_SetWindowSize(window_, kSize, kSize);
        SDL_GL_MakeCurrent(window_, context_);
        path_.Set("PELLOVAR_FIXED_FUNCTION", GetParam() ? "1" : nullptr);
        device_ = std::make_unique<GlDevice>(window_);
        ASSERT_TRUE(device_->Usable());
        ASSERT_EQ(device_->DrawsThroughPrograms(), !GetParam());
        ASSERT_EQ(device_->GetBackBufferDesc().width, uint32_t(kSize));
        device_->SetRenderState(RenderState::CullMode, CullMode::None);
        device_->BeginScene();
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override { device_.reset(); }

    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        EXPECT_EQ(device_->ReadPixels(uint32_t(x), uint32_t(y), 1, 1, &px), Result::Ok);
        return px.empty() ? 0 : px[0] & 0x00FFFFFFu;
    }

    // A pre-transformed quad in screen pixels, uv 0..1 over it.
    void DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f) {
        ScreenVertex q[4] = {{x0, y0, z, 1, color, 0, 0}, {x1, y0, z, 1, color, 1, 0},
                             {x0, y1, z, 1, color, 0, 1}, {x1, y1, z, 1, color, 1, 1}};
        ASSERT_EQ(device_->SetVertexFormat(kScreenFvf), Result::Ok);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(ScreenVertex)), Result::Ok);
    }

    TexturePtr MakeTexture(uint32_t w, uint32_t h, Format format, const std::vector<uint32_t>& argb) {
        TexturePtr t;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, Pool::Managed, &t), Result::Ok);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(lr.bits + y * lr.pitch, argb.data() + y * w, w * 4);
        EXPECT_EQ(t->UnlockRect(0), Result::Ok);
        return t;
    }

    void LookFromOrigin() {
        device_->SetTransform(TransformState::View, Matrix::Identity());
        device_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f));
    }

    // Light 0 as a sun behind the viewer, shining along +z onto faces that look back at the eye.
    void LightBySun(const ColorValue& diffuse, const ColorValue& specular = {0, 0, 0, 0}) {
        Light sun;
        sun.type = LightType::Directional;
        sun.diffuse = diffuse;
        sun.specular = specular;
        sun.direction = {0, 0, 1};
        device_->SetLight(0, sun);
        device_->LightEnable(0, true);
    }

    // A red sun behind the viewer, a white material with a blue highlight, drawn from points and
    // normals: kWall faces the viewer 5 units ahead (with LookFromOrigin).
    void LightBySunOnAWhiteMaterialWithABlueHighlight() {
        LightBySun({1, 0, 0, 1}, {1, 1, 1, 1});
        MaterialDesc m;
        m.diffuse = {1, 1, 1, 1};
        m.specular = {0, 0, 1, 1};
        m.power = 1;
        device_->SetMaterial(m);
        device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal);
    }
    static constexpr LitVertex kWall[4] = {
        {-4, -4, 5, 0, 0, -1}, {-4, 4, 5, 0, 0, -1}, {4, -4, 5, 0, 0, -1}, {4, 4, 5, 0, 0, -1}};

    static inline SDL_Window* window_ = nullptr;
    static inline SDL_GLContext context_ = nullptr;
    // The path every device of the case draws by.
    ScopedEnv path_;
    std::unique_ptr<GlDevice> device_;
};

// A GL program other code draws with, every pixel magenta.
struct ForeignProgram {
    GlProgramFunctions gl;
    GLuint name = 0;
    std::string failure;
    bool Make() {
        if (!gl.Load()) return failure = "no GL 2.0 entry points", false;
        const char* const vertex = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
        const char* const fragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";
        name = gl.CreateProgram();
        for (const auto& [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}}) {
            const GLuint shader = gl.CreateShader(type);
            gl.ShaderSource(shader, 1, &text, nullptr);
            gl.CompileShader(shader);
            gl.AttachShader(name, shader);
            gl.DeleteShader(shader);
        }
        gl.LinkProgram(name);
        GLint ok = 0;
        gl.GetProgramiv(name, GL_LINK_STATUS, &ok);
        if (!ok) failure = "the program does not link";
        return ok != 0;
    }
    ~ForeignProgram() {
        if (!name) return;
        gl.UseProgram(0);
        gl.DeleteProgram(name);
    }
};

// Channels within a tolerance.
::testing::AssertionResult Near(uint32_t got, uint32_t want, int tol = 3) {
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((got >> shift) & 0xff), b = int((want >> shift) & 0xff);
        if (std::abs(a - b) > tol)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_P(GlDeviceTest, ClearCoversTheViewportOnly) {
    device_->Clear(ClearTarget, 0xFF0000FFu, 1.0f, 0);
    Viewport vp{10, 20, 30, 40, 0, 1};
    ASSERT_EQ(device_->SetViewport(vp), Result::Ok);
    device_->Clear(ClearTarget, 0xFFFF0000u, 1.0f, 0);
    EXPECT_EQ(Pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(39, 59), 0xFF0000u);
    EXPECT_EQ(Pixel(9, 20), 0x0000FFu);
    EXPECT_EQ(Pixel(10, 60), 0x0000FFu);
}

TEST_P(GlDeviceTest, PretransformedQuadCoversItsPixels) {
    device_->SetRenderState(RenderState::Lighting, true);  // never applies to screen vertices
    DrawScreenQuad(10, 10, 20, 30, 0xFFFF8000u);
    EXPECT_EQ(Pixel(10, 10), 0xFF8000u);
    EXPECT_EQ(Pixel(19, 29), 0xFF8000u);
    EXPECT_EQ(Pixel(20, 10), 0u);
    EXPECT_EQ(Pixel(10, 30), 0u);
    EXPECT_EQ(Pixel(9, 9), 0u);
}

TEST_P(GlDeviceTest, PointFilteredTextureShowsTexelsInPlace) {
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | 0x40;
    TexturePtr t = MakeTexture(4, 4, Format::A8R8G8B8, texels);
    device_->SetTexture(0, t);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            uint32_t want = texels[ty * 4 + tx] & 0xFFFFFF;
            EXPECT_EQ(Pixel(tx * 16 + 1, ty * 16 + 1), want) << tx << "," << ty;
            EXPECT_EQ(Pixel(tx * 16 + 14, ty * 16 + 14), want) << tx << "," << ty;
        }
    // The texture's CPU copy changes: the next draw shows the change.
    LockedRect lr;
    Rect r{1, 0, 2, 1};
    ASSERT_EQ(t->LockRect(0, &lr, &r, 0), Result::Ok);
    const uint32_t white = 0xFFFFFFFFu;
    std::memcpy(lr.bits, &white, 4);
    t->UnlockRect(0);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(20, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(5, 5), texels[0] & 0xFFFFFF);
    // Modulated by the vertex colour (stage 0's default).
    DrawScreenQuad(0, 0, 64, 64, 0xFF808080u);
    EXPECT_TRUE(Near(Pixel(20, 5), 0x808080u, 2));
}

TEST_P(GlDeviceTest, AlphaTestAndAlphaBlend) {
    device_->Clear(ClearTarget, 0xFF0000FFu, 1.0f, 0);
    // Left texel half transparent white, right texel fully transparent.
    TexturePtr t = MakeTexture(2, 1, Format::A8R8G8B8, {0x80FFFFFFu, 0x00FFFFFFu});
    device_->SetTexture(0, t);
    device_->SetRenderState(RenderState::AlphaBlendEnable, true);
    device_->SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    DrawScreenQuad(0, 0, 64, 32, 0xFFFFFFFFu);
    EXPECT_TRUE(Near(Pixel(10, 10), 0x8080FFu, 2));
    EXPECT_EQ(Pixel(50, 10), 0x0000FFu);

    device_->SetRenderState(RenderState::AlphaBlendEnable, false);
    device_->SetRenderState(RenderState::AlphaTestEnable, true);
    device_->SetRenderState(RenderState::AlphaRef, 0x40);
    device_->SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
    DrawScreenQuad(0, 64, 64, 96, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(10, 70), 0xFFFFFFu);  // alpha 0x80 passes, drawn unblended
    EXPECT_EQ(Pixel(50, 70), 0x0000FFu);  // alpha 0 fails the test
}

// Every comparison at its edge: an alpha of 0x80 against a reference just below, at and just
// above it.
TEST_P(GlDeviceTest, EveryAlphaTestFunctionAtItsEdge) {
    device_->SetTexture(0, MakeTexture(1, 1, Format::A8R8G8B8, {0x80FFFFFFu}));
    device_->SetRenderState(RenderState::AlphaTestEnable, true);
    struct Case {
        CompareFunc func;
        bool below, at, above;  // passes with the reference below, at and above the alpha
    };
    const Case cases[] = {{CompareFunc::Never, false, false, false},     {CompareFunc::Less, false, false, true},
                          {CompareFunc::Equal, false, true, false},      {CompareFunc::LessEqual, false, true, true},
                          {CompareFunc::Greater, true, false, false},    {CompareFunc::NotEqual, true, false, true},
                          {CompareFunc::GreaterEqual, true, true, false}, {CompareFunc::Always, true, true, true}};
    for (const Case& c : cases) {
        const uint32_t refs[3] = {0x7F, 0x80, 0x81};
        const bool passes[3] = {c.below, c.at, c.above};
        for (int k = 0; k < 3; ++k) {
            device_->Clear(ClearTarget, 0xFF0000FFu, 1.0f, 0);
            device_->SetRenderState(RenderState::AlphaFunc, c.func);
            device_->SetRenderState(RenderState::AlphaRef, refs[k]);
            DrawScreenQuad(0, 0, 32, 32, 0xFFFFFFFFu);
            EXPECT_EQ(Pixel(16, 16), passes[k] ? 0xFFFFFFu : 0x0000FFu) << "function " << uint32_t(c.func) << ", reference " << refs[k];
        }
    }
}

// The texture factor is a value the stage reads, not a set-up of its own: a fade of it draws
// each of its colours and, through the programs, with the program it began with.
TEST_P(GlDeviceTest, AFadeOfTheTextureFactorNeedsNoNewProgram) {
    // The factor's colour over the blue quad by the factor's alpha.
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::BlendFactorAlpha);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::TFactor);
    device_->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device_->SetRenderState(RenderState::TextureFactor, 0xFF00FF00u);
    DrawScreenQuad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_TRUE(Near(Pixel(16, 16), 0x00FF00u));
    const size_t linked = device_->ProgramsLinked();
    const struct {
        uint32_t factor, want;
    } fade[] = {{0x00FF0000u, 0x0000FFu}, {0x80FF0000u, 0x80007Fu}, {0xFFFFFF00u, 0xFFFF00u}};
    for (const auto& step : fade) {
        device_->SetRenderState(RenderState::TextureFactor, step.factor);
        DrawScreenQuad(0, 0, 32, 32, 0xFF0000FFu);
        EXPECT_TRUE(Near(Pixel(16, 16), step.want)) << std::hex << step.factor;
    }
    EXPECT_EQ(device_->ProgramsLinked(), linked);
}

// The start links one program; the game's own set-ups follow a few a frame once frames are
// shown, so the screen's textured quad, one of them, then draws without a link of its own.
TEST_P(GlDeviceTest, TheGamesSetUpsAreLinkedAsFramesAreShown) {
    const size_t at_start = device_->ProgramsLinked();
    EXPECT_EQ(at_start, GetParam() ? 0u : 1u);
    for (int k = 0; k < 30; ++k) ASSERT_EQ(device_->Present(), Result::Ok);
    const size_t shown = device_->ProgramsLinked();
    if (!GetParam()) {
        EXPECT_GT(shown, at_start + 10);
    }
    DrawScreenQuad(0, 0, 32, 32, 0xFF00FF00u);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00u);
    EXPECT_EQ(device_->ProgramsLinked(), shown);
}

TEST_P(GlDeviceTest, DirectionalLightInWorldSpaceWithMaterialColours) {
    LookFromOrigin();
    device_->SetRenderState(RenderState::CullMode, CullMode::Ccw);
    device_->SetRenderState(RenderState::Ambient, 0xFF404040u);
    LightBySun({1, 1, 1, 1});
    MaterialDesc m;
    m.diffuse = {1, 0.5f, 0, 1};
    m.ambient = {0, 0, 1, 1};
    device_->SetMaterial(m);
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal);
    // Clockwise on the screen: a front face for Direct3D's default culling.
    LitVertex tri[3] = {{-4, -4, 5, 0, 0, -1}, {0, 4, 5, 0, 0, -1}, {4, -4, 5, 0, 0, -1}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(LitVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(64, 70), 0xFF8040u));

    // The same world seen from the side: the light stays put in the world, so a face turned to
    // the new eye along -x is lit only by the ambient term.
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    device_->SetTransform(TransformState::View, MatrixLookAtLH({-5, 0, 5}, {0, 0, 5}, {0, 1, 0}));
    LitVertex side[3] = {{0, -4, 9, 0, 0, 0}, {0, 4, 5, 0, 0, 0}, {0, -4, 1, 0, 0, 0}};
    for (auto& v : side) v.nx = -1;
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, side, sizeof(LitVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(64, 70), 0x000040u));

    // Wound the other way it is culled.
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    LookFromOrigin();
    std::swap(tri[1], tri[2]);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(LitVertex));
    EXPECT_EQ(Pixel(64, 70), 0u);
}

TEST_P(GlDeviceTest, LinearFogOnEyeDepth) {
    LookFromOrigin();
    device_->SetRenderState(RenderState::Lighting, false);
    device_->SetRenderState(RenderState::FogEnable, true);
    device_->SetRenderState(RenderState::FogColor, 0xFFFF0000u);
    device_->SetRenderState(RenderState::FogTableMode, FogMode::Linear);
    device_->SetRenderStateFloat(RenderState::FogStart, 1.0f);
    device_->SetRenderStateFloat(RenderState::FogEnd, 11.0f);
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Diffuse);
    // Halfway between start and end: half white, half fog.
    ColorVertex quad[4] = {{-10, -10, 6, 0xFFFFFFFFu}, {-10, 10, 6, 0xFFFFFFFFu},
                           {10, -10, 6, 0xFFFFFFFFu}, {10, 10, 6, 0xFFFFFFFFu}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColorVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(64, 64), 0xFF8080u, 4));
    // Beyond the end: all fog.
    for (auto& v : quad) v.z = 50;
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColorVertex));
    EXPECT_TRUE(Near(Pixel(64, 64), 0xFF0000u, 2));
}

TEST_P(GlDeviceTest, SecondStageBlendsByTextureAlpha) {
    TexturePtr red = MakeTexture(1, 1, Format::X8R8G8B8, {0x00FF0000u});  // X: alpha counts as 1
    TexturePtr green = MakeTexture(1, 1, Format::A8R8G8B8, {0x4000FF00u});
    device_->SetTexture(0, red);
    device_->SetTexture(1, green);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::BlendTextureAlpha);
    device_->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
    device_->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
    device_->SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
    DrawScreenQuad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_TRUE(Near(Pixel(16, 16), 0xBF4000u));
    // Stage 1 off again: stage 0 alone.
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    DrawScreenQuad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 16), 0xFF0000u);
    // Alpha from the texture factor through stage 0, used by the blend.
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::TFactor);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::TFactor);
    device_->SetRenderState(RenderState::TextureFactor, 0x80FFFFFFu);
    device_->SetRenderState(RenderState::AlphaBlendEnable, true);
    device_->SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    DrawScreenQuad(40, 0, 72, 32, 0xFF000000u);
    EXPECT_TRUE(Near(Pixel(50, 16), 0x808080u, 2));
}

// Through the programs, a draw with one stage after one with two leaves nothing on the second
// unit (no texture, no LOD bias): what the renderer builds code for is then the draw's own state,
// whatever drew before it, which the start's warm-up of the first frame's set-ups relies on.
TEST_P(GlDeviceTest, TheUnitPastADrawsStagesHoldsNothing) {
    if (GetParam()) GTEST_SKIP() << "the fixed-function pipeline turns the unit off instead";
    TexturePtr red = MakeTexture(1, 1, Format::X8R8G8B8, {0x00FF0000u});
    TexturePtr green = MakeTexture(1, 1, Format::A8R8G8B8, {0x4000FF00u});
    device_->SetTexture(0, red);
    device_->SetTexture(1, green);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::BlendTextureAlpha);
    device_->SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
    device_->SetTextureStageState(1, TextureStageState::MipMapLodBias, FloatBits(-0.5f));
    DrawScreenQuad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_TRUE(Near(Pixel(16, 16), 0xBF4000u));
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    DrawScreenQuad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 16), 0xFF0000u);

    auto active_texture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glActiveTexture"));
    ASSERT_NE(active_texture, nullptr);
    active_texture(GL_TEXTURE1);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLfloat bias = 1.0f;
    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
    active_texture(GL_TEXTURE0);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(bias, 0.0f);
}

TEST_P(GlDeviceTest, WireframeDrawsOnlyEdges) {
    device_->SetRenderState(RenderState::FillMode, FillMode::Wireframe);
    DrawScreenQuad(10, 10, 100, 100, 0xFF00FF00u);
    EXPECT_EQ(Pixel(55, 80), 0u);
    int edge = 0;
    for (int x = 8; x <= 12; ++x) edge += Pixel(x, 50) == 0x00FF00u;
    EXPECT_GE(edge, 1);
    // The state stays for the next draw.
    DrawScreenQuad(10, 10, 100, 100, 0xFFFF0000u);
    EXPECT_EQ(Pixel(55, 80), 0u);
}

TEST_P(GlDeviceTest, BuffersAndIndexedDraws) {
    VertexBufferPtr vb;
    IndexBufferPtr ib;
    ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(ScreenVertex), Usage::WriteOnly, kScreenFvf, Pool::Managed, &vb),
              Result::Ok);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, Usage::WriteOnly, Format::Index16, Pool::Managed, &ib), Result::Ok);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, Lock::Discard), Result::Ok);
    ScreenVertex verts[8] = {};
    auto corner = [](float x, float y) { return ScreenVertex{x, y, 0.5f, 1, 0xFF00FFFFu, 0, 0}; };
    verts[4] = corner(20, 20);
    verts[5] = corner(60, 20);
    verts[6] = corner(20, 60);
    verts[7] = corner(60, 60);
    std::memcpy(p, verts, sizeof verts);
    EXPECT_EQ(device_->SetVertexFormat(kScreenFvf), Result::Ok);
    device_->SetStreamSource(0, vb, sizeof(ScreenVertex));
    // Drawing while locked is refused.
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), Result::Ok);
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    device_->SetIndices(ib, 4);  // indices count from vertex 4
    ASSERT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Ok);
    EXPECT_EQ(Pixel(40, 40), 0x00FFFFu);
    EXPECT_EQ(Pixel(70, 40), 0u);
    // Past the end of the index buffer, or an index past the vertices: nothing is drawn.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 3, 2), Result::InvalidCall);
    device_->SetIndices(ib, 6);
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::InvalidCall);
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 4, 3), Result::InvalidCall);
}

TEST_P(GlDeviceTest, ResetFollowsTheDrawable) {
    SDL_SetWindowSize(window_, 96, 64);
    BackBufferDesc desc;
    ASSERT_EQ(device_->Reset(desc), Result::Ok);
    EXPECT_EQ(device_->GetBackBufferDesc().width, 96u);
    EXPECT_EQ(device_->GetBackBufferDesc().height, 64u);
    EXPECT_EQ(device_->GetViewport().width, 96u);
    EXPECT_EQ(device_->TestCooperativeLevel(), DeviceState::Ok);
    device_->EndScene();
    EXPECT_EQ(device_->Present(), Result::Ok);
}

TEST_P(GlDeviceTest, StatesLeftByOneDrawReachTheNext) {
    device_->Clear(ClearTarget, 0xFF0000FFu, 1.0f, 0);
    device_->SetRenderState(RenderState::AlphaBlendEnable, true);
    device_->SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    // Without a texture the stage's texture argument is opaque white: take the alpha from the
    // vertices.
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    DrawScreenQuad(0, 0, 20, 20, 0x80FF0000u);
    // Another thing draws later without touching the blend states: still blended.
    device_->SetTexture(0, nullptr);
    DrawScreenQuad(40, 40, 60, 60, 0x8000FF00u);
    EXPECT_TRUE(Near(Pixel(10, 10), 0x80007Fu, 2));
    EXPECT_TRUE(Near(Pixel(50, 50), 0x00807Fu, 2));
}

TEST_P(GlDeviceTest, LinesPointsAndFans) {
    ScreenVertex line[2] = {{10, 50, 0.5f, 1, 0xFFFFFF00u, 0, 0}, {100, 50, 0.5f, 1, 0xFFFFFF00u, 0, 0}};
    device_->SetVertexFormat(kScreenFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(ScreenVertex)), Result::Ok);
    EXPECT_EQ(Pixel(50, 50), 0xFFFF00u);
    EXPECT_EQ(Pixel(50, 52), 0u);
    ScreenVertex point{70, 70, 0.5f, 1, 0xFF00FFFFu, 0, 0};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::PointList, 1, &point, sizeof(ScreenVertex)), Result::Ok);
    EXPECT_EQ(Pixel(70, 70), 0x00FFFFu);
    EXPECT_EQ(Pixel(72, 70), 0u);
    ScreenVertex fan[4] = {{0, 100, 0.5f, 1, 0xFFFF00FFu, 0, 0}, {0, 90, 0.5f, 1, 0xFFFF00FFu, 0, 0},
                           {30, 90, 0.5f, 1, 0xFFFF00FFu, 0, 0}, {30, 100, 0.5f, 1, 0xFFFF00FFu, 0, 0}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, fan, sizeof(ScreenVertex)), Result::Ok);
    EXPECT_EQ(Pixel(15, 95), 0xFF00FFu);
    // Depth: a nearer screen quad hides a farther one drawn after it.
    device_->SetRenderState(RenderState::ZEnable, ZBufferType::True);
    DrawScreenQuad(100, 100, 120, 120, 0xFF0000FFu, 0.2f);
    DrawScreenQuad(100, 100, 120, 120, 0xFFFF0000u, 0.8f);
    EXPECT_EQ(Pixel(110, 110), 0x0000FFu);
}

TEST_P(GlDeviceTest, PointLightAttenuatesInWorldSpace) {
    // The eye stands back and to the side; the light sits at the world origin.
    device_->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, -3}, {0, 0, 5}, {0, 1, 0}));
    device_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f));
    Light lamp;
    lamp.type = LightType::Point;
    lamp.diffuse = {1, 1, 1, 1};
    lamp.position = {0, 0, 0};
    lamp.range = 100;
    lamp.attenuation0 = 2;  // half strength at any distance
    device_->SetLight(2, lamp);
    device_->LightEnable(2, true);
    MaterialDesc m;
    m.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(m);
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal);
    // Small, since lighting is per vertex: the corners face the lamp almost squarely.
    LitVertex wall[4] = {{-0.5f, -0.5f, 5, 0, 0, -1}, {-0.5f, 0.5f, 5, 0, 0, -1}, {0.5f, -0.5f, 5, 0, 0, -1},
                         {0.5f, 0.5f, 5, 0, 0, -1}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, wall, sizeof(LitVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(64, 64), 0x808080u, 4));
    // Switched off: black (no ambient).
    device_->LightEnable(2, false);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, wall, sizeof(LitVertex));
    EXPECT_EQ(Pixel(64, 64), 0u);
}

// Each level of the chain reaches GL as its own: A4R4G4B4 levels go up decoded, A8R8G8B8 ones as
// stored.
TEST_P(GlDeviceTest, MipFilterLodBiasAndMaxLevel) {
    for (Format format : {Format::A4R4G4B4, Format::A8R8G8B8}) {
        SCOPED_TRACE(int(format));
        TexturePtr t;
        ASSERT_EQ(device_->CreateTexture(4, 4, 3, 0, format, Pool::Managed, &t), Result::Ok);
        const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        for (uint32_t level = 0; level < 3; ++level) ASSERT_TRUE(FillTextureLevel(*t, level, colours[level]));
        device_->SetTexture(0, t);
        device_->SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::None);
        device_->SetTextureStageStateFloat(0, TextureStageState::MipMapLodBias, 0.0f);
        device_->SetTextureStageState(0, TextureStageState::MaxMipLevel, 0);
        // Four texels onto one pixel: level 2 when mips are on, level 0 when they are off.
        DrawScreenQuad(10, 10, 11, 11, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
        device_->SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::Point);
        DrawScreenQuad(10, 10, 11, 11, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
        device_->SetTextureStageStateFloat(0, TextureStageState::MipMapLodBias, -1.0f);
        DrawScreenQuad(10, 10, 11, 11, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
        device_->SetTextureStageStateFloat(0, TextureStageState::MipMapLodBias, 0.0f);
        device_->SetTextureStageState(0, TextureStageState::MaxMipLevel, 2);
        DrawScreenQuad(20, 20, 60, 60, 0xFFFFFFFFu);  // magnified, yet never finer than level 2
        EXPECT_EQ(Pixel(40, 40), 0x0000FFu);
    }
}

namespace {

// A small square at depth z facing the eye at the origin (normal -z), centred on (x, y).
void Square(LitVertex out[4], float x, float y, float z, float half = 0.05f) {
    out[0] = {x - half, y - half, z, 0, 0, -1};
    out[1] = {x - half, y + half, z, 0, 0, -1};
    out[2] = {x + half, y - half, z, 0, 0, -1};
    out[3] = {x + half, y + half, z, 0, 0, -1};
}

uint32_t Grey(float v) {
    const uint32_t c = uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    return c << 16 | c << 8 | c;
}

}  // namespace

TEST_P(GlDeviceTest, AMaterialAfterAVertexColouredDrawIsTheMaterial) {
    LookFromOrigin();
    LightBySun({1, 1, 1, 1});
    MaterialDesc white;
    white.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(white);
    // Lit with its vertex colours as the diffuse colour (the default material source).
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal | Fvf::Diffuse);
    LitColorVertex red[4] = {{-4, -4, 5, 0, 0, -1, 0xFFFF0000u}, {-4, 4, 5, 0, 0, -1, 0xFFFF0000u},
                             {4, -4, 5, 0, 0, -1, 0xFFFF0000u}, {4, 4, 5, 0, 0, -1, 0xFFFF0000u}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, red, sizeof(LitColorVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(64, 64), 0xFF0000u));
    // Then a mesh without vertex colours in a blue material: blue.
    MaterialDesc blue;
    blue.diffuse = {0, 0, 1, 1};
    device_->SetMaterial(blue);
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal);
    LitVertex plain[4] = {{-4, -4, 4, 0, 0, -1}, {-4, 4, 4, 0, 0, -1}, {4, -4, 4, 0, 0, -1}, {4, 4, 4, 0, 0, -1}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, plain, sizeof(LitVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(64, 64), 0x0000FFu));
}

TEST_P(GlDeviceTest, PointAndSpotLightsEndAtTheirRange) {
    LookFromOrigin();
    MaterialDesc m;
    m.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(m);
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal);
    for (LightType type : {LightType::Point, LightType::Spot}) {
        SCOPED_TRACE(int(type));
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        Light lamp;
        lamp.type = type;
        lamp.diffuse = {1, 1, 1, 1};
        lamp.position = {0, 0, 0};
        lamp.direction = {0, 0, 1};
        lamp.theta = 1.0f;
        lamp.phi = 2.0f;
        lamp.falloff = 1;
        lamp.attenuation0 = 1;
        lamp.range = 5;
        device_->SetLight(0, lamp);
        device_->LightEnable(0, true);
        // One square inside the range, one beyond it (both inside the cone).
        LitVertex near[4], far[4];
        Square(near, -0.5f, 0, 4.9f, 0.3f);
        Square(far, 1.0f, 0, 5.1f, 0.3f);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, near, sizeof(LitVertex)), Result::Ok);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, far, sizeof(LitVertex)), Result::Ok);
        EXPECT_GT(Pixel(57, 64) & 0xFF, 0xE0u);
        EXPECT_EQ(Pixel(76, 64), 0u);
    }
}

TEST_P(GlDeviceTest, SpotLightConesAsDirect3DDefinesThem) {
    LookFromOrigin();
    MaterialDesc m;
    m.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(m);
    device_->SetVertexFormat(Fvf::Xyz | Fvf::Normal);
    Light spot;
    spot.type = LightType::Spot;
    spot.diffuse = {1, 1, 1, 1};
    spot.position = {0, 0, 0};
    spot.direction = {0, 0, 1};
    spot.range = 100;
    spot.attenuation0 = 1;
    spot.theta = 30 * kPi / 180;  // full inner angle
    spot.phi = 60 * kPi / 180;    // full outer angle
    spot.falloff = 2;
    device_->SetLight(0, spot);
    device_->LightEnable(0, true);
    // Squares on the plane z = 10 seen at 5 degrees (inside the inner cone), 22.5 degrees
    // (between the cones) and 40 degrees (outside): the lamp's light falls on each with
    // cos(angle), times Direct3D's spot factor.
    const float inner = std::cos(15 * kPi / 180), outer = std::cos(30 * kPi / 180);
    struct Case {
        float degrees;
        float spot;
    } cases[] = {{5, 1}, {22.5f, 0}, {40, 0}};
    const float between = std::cos(22.5f * kPi / 180);
    cases[1].spot = std::pow((between - outer) / (inner - outer), 2.0f);
    // Looked at through a narrow view, so that the square's corners, lit one by one, see the
    // lamp at nearly the same angle.
    device_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(5 * kPi / 180, 1.0f, 1.0f, 100.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float a = c.degrees * kPi / 180;
        const float x = 10 * std::tan(a);
        device_->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, 0}, {x, 0, 10}, {0, 1, 0}));
        LitVertex square[4];
        Square(square, x, 0, 10, 0.03f);
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, square, sizeof(LitVertex)), Result::Ok);
        EXPECT_TRUE(Near(Pixel(64, 64), Grey(std::cos(a) * c.spot), 2));
    }
}

TEST_P(GlDeviceTest, PretransformedVerticesAreClippedToTheViewport) {
    Viewport vp{32, 16, 64, 48, 0, 1};
    ASSERT_EQ(device_->SetViewport(vp), Result::Ok);
    DrawScreenQuad(0, 0, 128, 128, 0xFF00FF00u);
    EXPECT_EQ(Pixel(32, 16), 0x00FF00u);
    EXPECT_EQ(Pixel(95, 63), 0x00FF00u);
    EXPECT_EQ(Pixel(31, 30), 0u);
    EXPECT_EQ(Pixel(96, 30), 0u);
    EXPECT_EQ(Pixel(50, 15), 0u);
    EXPECT_EQ(Pixel(50, 64), 0u);
}

TEST_P(GlDeviceTest, PretransformedVerticesGetTableFog) {
    device_->SetRenderState(RenderState::FogEnable, true);
    device_->SetRenderState(RenderState::FogColor, 0xFFFF0000u);
    device_->SetRenderState(RenderState::FogTableMode, FogMode::Linear);
    device_->SetRenderStateFloat(RenderState::FogStart, 1.0f);
    device_->SetRenderStateFloat(RenderState::FogEnd, 11.0f);
    // At an eye depth of 6 (1/w): halfway between start and end, as a draw in the world there.
    ScreenVertex q[4] = {{0, 0, 0.5f, 1 / 6.0f, 0xFFFFFFFFu, 0, 0}, {64, 0, 0.5f, 1 / 6.0f, 0xFFFFFFFFu, 1, 0},
                         {0, 64, 0.5f, 1 / 6.0f, 0xFFFFFFFFu, 0, 1}, {64, 64, 0.5f, 1 / 6.0f, 0xFFFFFFFFu, 1, 1}};
    ASSERT_EQ(device_->SetVertexFormat(kScreenFvf), Result::Ok);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(ScreenVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFF8080u, 4));
    // Fog off: the vertex colour.
    device_->SetRenderState(RenderState::FogEnable, false);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(ScreenVertex)), Result::Ok);
    EXPECT_EQ(Pixel(32, 32), 0xFFFFFFu);
}

TEST_P(GlDeviceTest, AddSmoothAddsWithoutSaturating) {
    // 0x80 smooth-added to 0x80 and to 0xFF: a + b - a * b.
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::AddSmooth);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::TFactor);
    device_->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device_->SetRenderState(RenderState::TextureFactor, 0xFF808080u);
    DrawScreenQuad(0, 0, 32, 32, 0xFF80FF00u);
    EXPECT_TRUE(Near(Pixel(16, 16), 0xC0FF80u, 2));
}

TEST_P(GlDeviceTest, StencilWrapOperationsWrap) {
    device_->SetRenderState(RenderState::StencilEnable, true);
    // Decrementing 0 with wrapping gives 255 where the first quad is drawn.
    device_->Clear(ClearStencil, 0, 1.0f, 0);
    device_->SetRenderState(RenderState::StencilFunc, CompareFunc::Always);
    device_->SetRenderState(RenderState::StencilPass, 8);  // decrement, wrapping
    DrawScreenQuad(64, 0, 96, 32, 0xFF0000FFu);
    device_->SetRenderState(RenderState::StencilPass, 1);  // keep
    device_->SetRenderState(RenderState::StencilFunc, CompareFunc::Equal);
    device_->SetRenderState(RenderState::StencilRef, 255);
    DrawScreenQuad(32, 0, 128, 32, 0xFF00FF00u);
    EXPECT_EQ(Pixel(80, 16), 0x00FF00u);
    EXPECT_EQ(Pixel(48, 16), 0u);
    // Incrementing 255 with wrapping gives 0.
    device_->Clear(ClearStencil, 0, 1.0f, 255);
    device_->SetRenderState(RenderState::StencilFunc, CompareFunc::Always);
    device_->SetRenderState(RenderState::StencilPass, 7);  // increment, wrapping
    DrawScreenQuad(0, 64, 32, 96, 0xFF0000FFu);
    device_->SetRenderState(RenderState::StencilPass, 1);
    device_->SetRenderState(RenderState::StencilFunc, CompareFunc::Equal);
    device_->SetRenderState(RenderState::StencilRef, 0);
    DrawScreenQuad(0, 64, 64, 96, 0xFFFFFF00u);
    EXPECT_EQ(Pixel(16, 80), 0xFFFF00u);
    EXPECT_EQ(Pixel(48, 80), 0u);
}

TEST_P(GlDeviceTest, TheSpecularArgumentReadsTheSpecularColour) {
    struct SpecularVertex {  // Fvf::XyzRhw | Fvf::Diffuse | Fvf::Specular
        float x, y, z, rhw;
        uint32_t diffuse, specular;
    };
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    SpecularVertex q[4] = {{0, 0, 0.5f, 1, red, green}, {32, 0, 0.5f, 1, red, green},
                           {0, 32, 0.5f, 1, red, green}, {32, 32, 0.5f, 1, red, green}};
    device_->SetVertexFormat(Fvf::XyzRhw | Fvf::Diffuse | Fvf::Specular);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Specular);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::TFactor);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(SpecularVertex)), Result::Ok);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00u);
    // Beside the diffuse colour: a grey diffuse times a green specular.
    for (auto& v : q) v.diffuse = 0xFF808080u, v.x += 64;
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(SpecularVertex)), Result::Ok);
    EXPECT_TRUE(Near(Pixel(80, 16), 0x008000u, 2));
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);

    // Lit: the lit specular colour (a white highlight), not the diffuse colour.
    LookFromOrigin();
    device_->SetRenderState(RenderState::SpecularEnable, true);
    LightBySunOnAWhiteMaterialWithABlueHighlight();
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, kWall, sizeof(LitVertex)), Result::Ok);
    const uint32_t seen = Pixel(64, 64);
    EXPECT_EQ(seen & 0xFFFF00u, 0u) << std::hex << seen;  // no red diffuse
    EXPECT_GT(seen & 0xFF, 0xC0u) << std::hex << seen;    // the blue highlight, twice: stage and sum
}

TEST_P(GlDeviceTest, ALitDrawWithoutSpecularAddsNoHighlight) {
    LookFromOrigin();
    LightBySunOnAWhiteMaterialWithABlueHighlight();
    // Off, on and off again: the highlight is there only while specular is on, over the red of
    // the light on the white diffuse material.
    for (const bool specular : {false, true, false}) {
        device_->SetRenderState(RenderState::SpecularEnable, specular);
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, kWall, sizeof(LitVertex)), Result::Ok);
        const uint32_t seen = Pixel(64, 64);
        EXPECT_GT(seen >> 16, 0xC0u) << std::hex << seen << " specular " << specular;
        if (specular)
            EXPECT_GT(seen & 0xFF, 0xC0u) << std::hex << seen;
        else
            EXPECT_EQ(seen & 0xFFFF, 0u) << std::hex << seen;
    }
}

// The device tells GL only what changed since its last draw; these are the paths that must
// make it tell GL everything again.
TEST_P(GlDeviceTest, AClearDoesNotLeaveTheDepthWritesItOpened) {
    device_->SetRenderState(RenderState::ZEnable, uint32_t(ZBufferType::True));
    device_->SetRenderState(RenderState::ZFunc, uint32_t(CompareFunc::LessEqual));
    device_->SetRenderState(RenderState::ZWriteEnable, false);
    DrawScreenQuad(0, 0, 64, 64, 0xFF0000FFu);
    // The clear writes depth; the next draw must again not.
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFF0000u, 0.2f);
    DrawScreenQuad(0, 0, 64, 64, 0xFF00FF00u, 0.8f);
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
}

TEST_P(GlDeviceTest, StatesSetBeforeAResetReachTheDrawAfterIt) {
    TexturePtr red = MakeTexture(1, 1, Format::A8R8G8B8, {0xFFFF0000u});
    device_->SetTexture(0, red);
    device_->SetRenderState(RenderState::AlphaBlendEnable, true);
    device_->SetRenderState(RenderState::SrcBlend, uint32_t(BlendFactor::One));
    device_->SetRenderState(RenderState::DestBlend, uint32_t(BlendFactor::One));
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
    // GL loses what the device told it (as a new context would); the reset forgets it too.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    ASSERT_EQ(device_->Reset(device_->GetBackBufferDesc()), Result::Ok);
    device_->Clear(ClearTarget, 0xFF0000FFu, 1.0f, 0);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(32, 32), 0xFF00FFu);  // red added to the blue
    EXPECT_EQ(Pixel(100, 100), 0x0000FFu);
}

TEST_P(GlDeviceTest, DrawingByOthersMakesTheDeviceTellGlEverything) {
    TexturePtr green = MakeTexture(1, 1, Format::A8R8G8B8, {0xFF00FF00u});
    device_->SetTexture(0, green);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
    // What ImGui's frame leaves: another texture bound, blending and a scissor on.
    GLuint other = 0;
    const uint32_t magenta = 0xFFFF00FFu;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &magenta);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    // Beside the device's programs, a program of its own left current (drawing in magenta).
    ForeignProgram foreign;
    if (!GetParam()) {
        ASSERT_TRUE(foreign.Make()) << foreign.failure;
        foreign.gl.UseProgram(foreign.name);
    }
    NoteForeignGlDrawing();
    device_->Clear(ClearTarget, 0xFF0000FFu, 1.0f, 0);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
    glDeleteTextures(1, &other);
}

// The programs linked as frames are shown are linked between the draws of a set-up: its next
// draw still draws through its own program.
TEST_P(GlDeviceTest, ADrawAfterTheFramesLinksDrawsWithItsProgram) {
    TexturePtr white = MakeTexture(1, 1, Format::A8R8G8B8, {0xFFFFFFFFu});
    device_->SetTexture(0, white);
    DrawScreenQuad(0, 0, 64, 64, 0xFF00FF00u);
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
    const size_t linked = device_->ProgramsLinked();
    ASSERT_EQ(device_->Present(), Result::Ok);
    if (!GetParam()) {
        ASSERT_GT(device_->ProgramsLinked(), linked);
    }
    device_->Clear(ClearTarget, 0xFF000000u, 1.0f, 0);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFF0000u);
    EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
}

TEST_P(GlDeviceTest, ASamplerChangeOnTheSameTextureReachesGl) {
    // Black and white halves: point filtering keeps the edge, linear filtering blends it.
    TexturePtr t = MakeTexture(2, 1, Format::A8R8G8B8, {0xFF000000u, 0xFFFFFFFFu});
    device_->SetTexture(0, t);
    device_->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Point);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(28, 32), 0x000000u);
    device_->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    device_->SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Clamp);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    const int level = int(Pixel(28, 32) & 0xFF);
    EXPECT_GT(level, 0x40);
    EXPECT_LT(level, 0xC0);
    // The same texture on a second unit with other sampler states leaves the first unit's.
    device_->SetTexture(1, t);
    device_->SetTextureStageState(1, TextureStageState::MagFilter, TextureFilter::Point);
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::SelectArg2);
    device_->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    DrawScreenQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    EXPECT_EQ(int(Pixel(28, 32) & 0xFF), level);
}

// List draws that continue each other in one buffer may be drawn together; each still shows
// the state, the buffer contents and the texture contents it was given.
TEST_P(GlDeviceTest, ConsecutiveListDrawsShowWhatEachWasGiven) {
    constexpr int kQuads = 5;
    VertexBufferPtr vb;
    ASSERT_EQ(device_->CreateVertexBuffer(kQuads * 6 * sizeof(ScreenVertex), Usage::WriteOnly, kScreenFvf, Pool::Managed, &vb),
              Result::Ok);
    // Quad k covers x 20k..20k+10, y 10..20, white.
    auto write_quad = [&](int k, float y0, uint32_t color) {
        uint8_t* p = nullptr;
        ASSERT_EQ(vb->Lock(uint32_t(k * 6 * sizeof(ScreenVertex)), 6 * sizeof(ScreenVertex), &p, 0), Result::Ok);
        const float x0 = float(20 * k), x1 = x0 + 10, y1 = y0 + 10;
        const ScreenVertex q[6] = {{x0, y0, 0.5f, 1, color, 0, 0}, {x1, y0, 0.5f, 1, color, 1, 0}, {x0, y1, 0.5f, 1, color, 0, 1},
                                   {x0, y1, 0.5f, 1, color, 0, 1}, {x1, y0, 0.5f, 1, color, 1, 0}, {x1, y1, 0.5f, 1, color, 1, 1}};
        std::memcpy(p, q, sizeof q);
        vb->Unlock();
    };
    for (int k = 0; k < kQuads; ++k) write_quad(k, 10, 0xFFFFFFFFu);
    const TexturePtr red = MakeTexture(1, 1, Format::A8R8G8B8, {0xFFFF0000u});
    const TexturePtr changing = MakeTexture(1, 1, Format::A8R8G8B8, {0xFF00FF00u});
    ASSERT_EQ(device_->SetVertexFormat(kScreenFvf), Result::Ok);
    device_->SetStreamSource(0, vb, sizeof(ScreenVertex));
    auto draw_quad = [&](int k) { ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(6 * k), 2), Result::Ok); };

    // Joined: quads 0 and 1 with the same state; quad 2 after a texture change.
    draw_quad(0);
    device_->SetTexture(0, nullptr);  // no change
    draw_quad(1);
    device_->SetTexture(0, red);
    draw_quad(2);
    // Quad 3 drawn, then its vertices moved down and drawn again.
    device_->SetTexture(0, nullptr);
    draw_quad(3);
    write_quad(3, 40, 0xFF0000FFu);
    draw_quad(3);
    // Quad 4 drawn with a texture whose contents change after the draw.
    device_->SetTexture(0, changing);
    draw_quad(4);
    LockedRect lr;
    ASSERT_EQ(changing->LockRect(0, &lr, nullptr, 0), Result::Ok);
    const uint32_t blue = 0xFF0000FFu;
    std::memcpy(lr.bits, &blue, 4);
    ASSERT_EQ(changing->UnlockRect(0), Result::Ok);
    write_quad(4, 40, 0xFFFFFFFFu);
    draw_quad(4);

    EXPECT_EQ(Pixel(5, 15), 0xFFFFFFu);
    EXPECT_EQ(Pixel(25, 15), 0xFFFFFFu);
    EXPECT_EQ(Pixel(45, 15), 0xFF0000u);
    EXPECT_EQ(Pixel(65, 15), 0xFFFFFFu);
    EXPECT_EQ(Pixel(65, 45), 0x0000FFu);
    EXPECT_EQ(Pixel(85, 15), 0x00FF00u);
    EXPECT_EQ(Pixel(85, 45), 0x0000FFu);
    EXPECT_EQ(Pixel(15, 15), 0u);
}

namespace {

// Two triangles over a rectangle given in clip coordinates (x right, y up, -1..1), for draws with
// identity transforms: the buffers' bytes reach GL unconverted.
void ClipQuad(float x0, float y0, float x1, float y1, uint32_t color, ColorVertex out[6]) {
    const ColorVertex a{x0, y0, 0.5f, color}, b{x1, y0, 0.5f, color}, c{x0, y1, 0.5f, color}, d{x1, y1, 0.5f, color};
    out[0] = a, out[1] = b, out[2] = c, out[3] = c, out[4] = b, out[5] = d;
}

// Quad k of a strip of eight side by side, each 16 pixels wide and the window's height.
void StripQuad(int k, uint32_t color, ColorVertex out[6]) {
    ClipQuad(-1.0f + 0.25f * float(k), -1.0f, -1.0f + 0.25f * float(k + 1), 1.0f, color, out);
}

class GlBufferTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        device_->SetRenderState(RenderState::Lighting, false);
        device_->SetTransform(TransformState::View, Matrix::Identity());
        device_->SetTransform(TransformState::Projection, Matrix::Identity());
        device_->SetVertexFormat(Fvf::Xyz | Fvf::Diffuse);
    }
    VertexBufferPtr MakeStrip(uint32_t usage, uint32_t color) {
        VertexBufferPtr vb;
        EXPECT_EQ(device_->CreateVertexBuffer(8 * 6 * sizeof(ColorVertex), usage, Fvf::Xyz | Fvf::Diffuse,
                                              Pool::Managed, &vb),
                  Result::Ok);
        WriteQuads(vb, 0, 8, color, 0);
        return vb;
    }
    // Quads [from, to) of a strip written with one lock of just their bytes.
    void WriteQuads(const VertexBufferPtr& vb, int from, int to, uint32_t color, uint32_t flags) {
        uint8_t* p = nullptr;
        ASSERT_EQ(vb->Lock(uint32_t(from * 6 * sizeof(ColorVertex)), uint32_t((to - from) * 6 * sizeof(ColorVertex)), &p, flags),
                  Result::Ok);
        for (int k = from; k < to; ++k) StripQuad(k, color, reinterpret_cast<ColorVertex*>(p) + (k - from) * 6);
        ASSERT_EQ(vb->Unlock(), Result::Ok);
    }
    void DrawQuads(const VertexBufferPtr& vb, int from, int to) {
        device_->SetStreamSource(0, vb, sizeof(ColorVertex));
        ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(from * 6), uint32_t((to - from) * 2)),
                  Result::Ok);
    }
    // The colour at the middle of each quad of the strip.
    std::vector<uint32_t> Strip() {
        std::vector<uint32_t> row;
        for (int k = 0; k < 8; ++k) row.push_back(Pixel(16 * k + 8, 64));
        return row;
    }
};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

}  // namespace

// Each case draws a strip of eight quads, changes part of it by a lock, and draws it again over
// a cleared target: the second draw shows exactly what the buffer then holds.
TEST_P(GlBufferTest, ALockAfterADrawShowsTheNewBytes) {
    struct Case {
        const char* name;
        uint32_t usage, flags;
        int from, to;  // the quads the second lock rewrites in blue
    };
    const Case cases[] = {
        {"whole static buffer", Usage::WriteOnly, 0, 0, 8},
        {"sub-range of a static buffer", Usage::WriteOnly, 0, 3, 5},
        {"last quad", Usage::WriteOnly, 0, 7, 8},
        {"discard of a dynamic buffer", Usage::Dynamic | Usage::WriteOnly, Lock::Discard, 0, 8},
        {"sub-range of a dynamic buffer", Usage::Dynamic | Usage::WriteOnly, Lock::NoOverwrite, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexBufferPtr vb = MakeStrip(c.usage, kRed);
        DrawQuads(vb, 0, 8);
        EXPECT_EQ(Strip(), std::vector<uint32_t>(8, 0xFF0000u));
        WriteQuads(vb, c.from, c.to, kBlue, c.flags);
        device_->Clear(ClearTarget, 0xFF000000u, 1.0f, 0);
        DrawQuads(vb, 0, 8);
        std::vector<uint32_t> want(8, 0xFF0000u);
        for (int k = c.from; k < c.to; ++k) want[size_t(k)] = 0x0000FFu;
        EXPECT_EQ(Strip(), want);
    }
}

// A particle batch: the buffer is locked whole with Discard, its start rewritten and only that
// drawn, batch after batch; bytes changed but not yet drawn reach a later draw that reads them.
TEST_P(GlBufferTest, DiscardedBatchesDrawWhatEachWrote) {
    const VertexBufferPtr vb = MakeStrip(Usage::Dynamic | Usage::WriteOnly, kRed);
    const uint32_t colors[3] = {kGreen, kBlue, kRed};
    for (int batch = 0; batch < 3; ++batch) {
        uint8_t* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, Lock::Discard), Result::Ok);
        // Two quads of this batch at its own place in the strip, written to the buffer's start.
        for (int q = 0; q < 2; ++q) StripQuad(2 * batch + q, colors[batch], reinterpret_cast<ColorVertex*>(p) + q * 6);
        // Beyond them, what a later draw reads: the strip's last quad in the batch's colour.
        StripQuad(7, colors[batch], reinterpret_cast<ColorVertex*>(p) + 7 * 6);
        ASSERT_EQ(vb->Unlock(), Result::Ok);
        DrawQuads(vb, 0, 2);
    }
    DrawQuads(vb, 7, 8);
    EXPECT_EQ(Strip(), (std::vector<uint32_t>{0x00FF00u, 0x00FF00u, 0x0000FFu, 0x0000FFu, 0xFF0000u, 0xFF0000u, 0u,
                                              0xFF0000u}));
}

// Indices counted from a base vertex; the index buffer and the vertex buffer each changed in
// part after a draw.
TEST_P(GlBufferTest, IndexedDrawsFollowChangedIndicesAndVertices) {
    const VertexBufferPtr vb = MakeStrip(Usage::WriteOnly, kRed);
    IndexBufferPtr ib;
    ASSERT_EQ(device_->CreateIndexBuffer(12 * 2, Usage::WriteOnly, Format::Index16, Pool::Managed, &ib), Result::Ok);
    auto write_indices = [&](uint32_t slot, uint16_t quad) {
        uint8_t* p = nullptr;
        ASSERT_EQ(ib->Lock(slot * 12, 12, &p, 0), Result::Ok);
        for (uint16_t i = 0; i < 6; ++i) {
            const uint16_t v = uint16_t(quad * 6 + i);
            std::memcpy(p + i * 2, &v, 2);
        }
        ASSERT_EQ(ib->Unlock(), Result::Ok);
    };
    // Indices from vertex 6 on (quad 1): slots address quads 1 and 2 of the strip as 0 and 1.
    write_indices(0, 0);
    write_indices(1, 1);
    device_->SetStreamSource(0, vb, sizeof(ColorVertex));
    device_->SetIndices(ib, 6);
    ASSERT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 12, 0, 4), Result::Ok);
    EXPECT_EQ(Strip(), (std::vector<uint32_t>{0u, 0xFF0000u, 0xFF0000u, 0u, 0u, 0u, 0u, 0u}));

    device_->Clear(ClearTarget, 0xFF000000u, 1.0f, 0);
    write_indices(1, 5);           // the second slot now addresses quad 6
    WriteQuads(vb, 6, 7, kBlue, 0);  // which turns blue
    WriteQuads(vb, 1, 2, kGreen, 0);
    ASSERT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 48, 0, 4), Result::Ok);
    EXPECT_EQ(Strip(), (std::vector<uint32_t>{0u, 0x00FF00u, 0u, 0u, 0u, 0u, 0x0000FFu, 0u}));
    // Only the second slot.
    device_->Clear(ClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 48, 6, 2), Result::Ok);
    EXPECT_EQ(Strip(), (std::vector<uint32_t>{0u, 0u, 0u, 0u, 0u, 0u, 0x0000FFu, 0u}));
}

// After a reset the application makes its buffers again; one it kept still draws its bytes,
// and so does a buffer that outlived the device that made it.
TEST_P(GlBufferTest, BuffersAcrossAResetAndADevice) {
    const VertexBufferPtr kept = MakeStrip(Usage::WriteOnly, kRed);
    VertexBufferPtr remade = MakeStrip(Usage::Dynamic | Usage::WriteOnly, kRed);
    DrawQuads(kept, 0, 4);
    DrawQuads(remade, 4, 8);
    ASSERT_EQ(device_->Reset(device_->GetBackBufferDesc()), Result::Ok);
    remade = MakeStrip(Usage::Dynamic | Usage::WriteOnly, kGreen);
    WriteQuads(kept, 2, 4, kBlue, 0);
    device_->Clear(ClearTarget, 0xFF000000u, 1.0f, 0);
    DrawQuads(kept, 0, 4);
    DrawQuads(remade, 4, 8);
    EXPECT_EQ(Strip(), (std::vector<uint32_t>{0xFF0000u, 0xFF0000u, 0x0000FFu, 0x0000FFu, 0x00FF00u, 0x00FF00u,
                                              0x00FF00u, 0x00FF00u}));

    // A new device draws the old device's buffer from its bytes.
    device_.reset();
    device_ = std::make_unique<GlDevice>(window_);
    SetUp();
    WriteQuads(kept, 0, 1, kGreen, 0);
    DrawQuads(kept, 0, 8);
    EXPECT_EQ(Strip(), (std::vector<uint32_t>{0x00FF00u, 0xFF0000u, 0x0000FFu, 0x0000FFu, 0xFF0000u, 0xFF0000u,
                                              0xFF0000u, 0xFF0000u}));
}

// The window's context outlives a device: a texture or buffer still held when its device goes
// gives its GL object back then (nothing could delete it later), and a later device draws it
// again from its CPU copy, into storage that device gives back in turn.
TEST_P(GlBufferTest, ObjectsHeldPastTheirDeviceGiveBackTheirGlObjects) {
    auto is_buffer = reinterpret_cast<GLboolean (*)(GLuint)>(SDL_GL_GetProcAddress("glIsBuffer"));
    ASSERT_NE(is_buffer, nullptr);
    // The GL objects of the suite's context (names are small numbers).
    auto live = [&] {
        int textures = 0, buffers = 0;
        for (GLuint name = 1; name <= 4096; ++name) {
            textures += glIsTexture(name) != GL_FALSE;
            buffers += is_buffer(name) != GL_FALSE;
        }
        return std::pair(textures, buffers);
    };
    const VertexBufferPtr strip = MakeStrip(Usage::WriteOnly, kBlue);
    DrawQuads(strip, 0, 8);
    ASSERT_EQ(Pixel(8, 64), 0x0000FFu);
    const TexturePtr texture = MakeTexture(1, 1, Format::A8R8G8B8, {kGreen});
    device_->SetTexture(0, texture);
    DrawScreenQuad(0, 0, 32, 32, 0xFFFFFFFFu);
    ASSERT_EQ(Pixel(5, 5), 0x00FF00u);
    const auto [textures, buffers] = live();
    ASSERT_GE(textures, 2) << "the white stand-in and ours";
    ASSERT_GE(buffers, 2) << "the stream and ours";

    device_.reset();
    EXPECT_EQ(live(), std::pair(0, 0));

    SetUp();
    DrawQuads(strip, 0, 8);
    device_->SetTexture(0, texture);
    DrawScreenQuad(0, 0, 32, 32, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(40, 64), 0x0000FFu);
    // The storage the later device gave the texture is that device's to give back.
    device_.reset();
    EXPECT_EQ(live(), std::pair(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Paths, GlDeviceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "FixedFunction" : "Programs"; });
INSTANTIATE_TEST_SUITE_P(Paths, GlBufferTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "FixedFunction" : "Programs"; });
