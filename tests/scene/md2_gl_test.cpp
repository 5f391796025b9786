// Animated models drawn on the real GL device (Mesa's software renderer under Xvfb): the model
// moves on screen as the frame advances between its two key frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kdl_test_models.h"
#include "platform/gl_device.h"
#include "platform/window.h"
#include "scene/manager.h"
#include "scene/md2_file.h"
#include "scene/resource_kdl.h"
#include "scene/resource_md2.h"
#include "scene/visual_multi.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "support/gl_window.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"

using namespace platform;

namespace {

constexpr uint32_t kSize = 96;

// A quad in clip space (identity transforms) at depth 0.5, x from x0 to x0 + 0.6, y from -0.4
// to 0.4, as y-up positions.
std::vector<Vector3> QuadAt(float x0) {
    return {{x0, -0.4f, 0.5f}, {x0 + 0.6f, -0.4f, 0.5f}, {x0, 0.4f, 0.5f}, {x0 + 0.6f, 0.4f, 0.5f}};
}

std::vector<uint8_t> MovingQuadMd2() {
    Md2FileImage image;
    image.vertex_count = 4;
    image.tex_coords = {0, 0, 64, 0, 0, 64, 64, 64};
    image.triangles = {0, 1, 2, 0, 1, 2, 2, 1, 3, 2, 1, 3};
    // Frames "move1", "move2" and a resting "rest1": "move" blends frame 0 toward frame 1.
    const float xs[3] = {-0.9f, 0.3f, 0.3f};
    const char* names[3] = {"move1", "move2", "rest1"};
    for (int f = 0; f < 3; ++f) {
        std::vector<Vector3> zup;
        for (const Vector3& p : QuadAt(xs[f])) zup.push_back({p.x, -p.z, p.y});
        Md2FileFrame frame = MakeMd2FileFrame(names[f], zup);
        // Keep every frame on one quantisation grid so the positions come back exactly.
        frame.scale = {1.8f / 255.0f, 1.0f / 255.0f, 0.8f / 255.0f};
        frame.translate = {-0.9f, -0.5f, -0.4f};
        frame.packed.clear();
        for (const Vector3& p : zup) {
            frame.packed.push_back(uint8_t(std::lround((p.x + 0.9f) / frame.scale.x)));
            frame.packed.push_back(uint8_t(std::lround((p.y + 0.5f) / frame.scale.y)));
            frame.packed.push_back(uint8_t(std::lround((p.z + 0.4f) / frame.scale.z)));
            frame.packed.push_back(0);
        }
        image.frames.push_back(frame);
    }
    return WriteMd2Bytes(image);
}

std::vector<uint8_t> MovingQuadKdl() {
    CKDLData m;
    m.indices = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        m.tex_coords.push_back({0, 0});
        m.normals.push_back({0, 0, -1});
    }
    m.frames = {{QuadAt(-0.9f)}, {QuadAt(0.3f)}};
    m.anims = {KdlAnim("MOVE", 0, 1, 1)};
    m.f_sphere_radius = 1;
    return WriteKdlBytes(m);
}

class ModelGlDraw : public ::testing::Test {
protected:
    // One window and context for the whole run, never torn down (unloading the GL driver would
    // leave its allocations unattributable).
    static void SetUpTestSuite() {
        if (window_) return;
        WindowConfig config;
        config.title = "model draw test";
        config.client_width = kSize;
        config.client_height = kSize;
        config.min_width = 16;
        config.min_height = 16;
        config.depth_buffer = true;
        window_ = OpenGlTestWindow(config);
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr) << "no window (run under xvfb-run)";
        ASSERT_TRUE(device_.Open(window_));
        device_->SetRenderState(RenderState::CullMode, CullMode::None);
        device_->SetRenderState(RenderState::Lighting, false);
    }
    void TearDown() override {
        CResourceMD2::p_shared_vb.reset();
        CResourceKDL::p_shared_vb.reset();
        device_.Close();
    }

    // Draws the model at (frame, blend) on black and gives the mean x of the lit pixels (-1
    // when none are lit).
    double DrawAndFindCentre(CResourceAnim* model, int anim, float frame_with_blend) {
        device_->BeginScene();
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        const int whole = int(frame_with_blend);
        model->Render(anim, whole, frame_with_blend - float(whole), 0xFFFFFFFF, 0);
        device_->EndScene();
        return LitCentre();
    }

    // The same through a visual, whose animation slot advances by the drawn frame's time.
    double DrawVisualAndFindCentre(CVisualMulti* visual) {
        device_->BeginScene();
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        visual->Render();
        device_->EndScene();
        return LitCentre();
    }

    double LitCentre() {
        std::vector<uint32_t> px;
        EXPECT_EQ(device_->ReadPixels(0, 0, kSize, kSize, &px), Result::Ok);
        double sum = 0;
        int lit = 0;
        for (uint32_t y = 0; y < kSize && px.size() == kSize * kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
                if ((px[y * kSize + x] & 0xFFu) > 0x80u) {
                    sum += x;
                    ++lit;
                }
        return lit ? sum / lit : -1.0;
    }

    LogCapture log_;
    TempDir dir_;
    GlTestDevice device_;
    static inline Window* window_ = nullptr;
};

// The quad runs from x -0.9..-0.3 (pixels ~5..34) to 0.3..0.9 (~62..91) in clip space.
void ExpectMovesAcross(double at0, double at_half, double at1) {
    EXPECT_NEAR(at0, kSize * 0.2, 3.0);
    EXPECT_NEAR(at_half, kSize * 0.5, 3.0);
    EXPECT_NEAR(at1, kSize * 0.8, 3.0);
}

}  // namespace

TEST_F(ModelGlDraw, Md2ModelMovesBetweenItsFramesAsTheAnimationAdvances) {
    const std::vector<uint8_t> bytes = MovingQuadMd2();
    dir_.Write("quad.md2", std::string(bytes.begin(), bytes.end()));
    CResourceMD2 model;
    model.SetName(dir_.File("quad.md2").c_str());
    model.AddRef();
    ASSERT_TRUE(model.LoadModel());
    const int move = model.FindAnim("MOVE");
    ASSERT_EQ(model.GetAnimFrameCount(move), 2);
    ExpectMovesAcross(DrawAndFindCentre(&model, move, 0.0f), DrawAndFindCentre(&model, move, 0.5f),
                      DrawAndFindCentre(&model, move, 0.999f));
}

TEST_F(ModelGlDraw, KdlModelMovesBetweenItsFramesAsTheAnimationAdvances) {
    const std::vector<uint8_t> bytes = MovingQuadKdl();
    dir_.Write("quad.kdl", std::string(bytes.begin(), bytes.end()));
    CResourceKDL model;
    model.SetName(dir_.File("quad.kdl").c_str());
    model.AddRef();
    ASSERT_TRUE(model.LoadModel());
    ExpectMovesAcross(DrawAndFindCentre(&model, 0, 0.0f), DrawAndFindCentre(&model, 0, 0.5f),
                      DrawAndFindCentre(&model, 0, 0.999f));
    // Past the end frame the animation blends back to its start.
    EXPECT_NEAR(DrawAndFindCentre(&model, 0, 1.5f), kSize * 0.5, 3.0);
}

TEST_F(ModelGlDraw, ModelChosenByAVisualMovesAsItsAnimationAdvances) {
    const std::vector<uint8_t> bytes = MovingQuadMd2();
    dir_.Write("quad.md2", std::string(bytes.begin(), bytes.end()));
    CD3DApplication app;
    ScopedValue<CD3DApplication*> in_p_application(g_app.p_application, &app);
    {
        CManager manager;
        CVisualMulti visual;
        ASSERT_TRUE(visual.SetResource(dir_.File("quad.md2").c_str(), kResMD2));
        visual.SetAnimation("move", 0);
        // Half a model frame per drawn frame: left, halfway, right, halfway back.
        app.f_elapsed_time = 0.5f / 17.0f;
        const double a = DrawVisualAndFindCentre(&visual);  // frame 0.5
        const double b = DrawVisualAndFindCentre(&visual);  // frame 1
        const double c = DrawVisualAndFindCentre(&visual);  // frame 1.5, blending back to 0
        EXPECT_NEAR(a, kSize * 0.5, 3.0);
        EXPECT_NEAR(b, kSize * 0.8, 3.0);
        EXPECT_NEAR(c, kSize * 0.5, 3.0);
    }
}
