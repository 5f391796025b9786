// Models chosen by a visual and driven by its animation slot, drawn on the recording device.
#include <gtest/gtest.h>


#include "kdl_test_models.h"
#include "md2_test_models.h"
#include "model_resource_fixture.h"
#include "platform/recording_device.h"
#include "scene/anim_slot.h"
#include "scene/manager.h"
#include "scene/resource_kdl.h"
#include "scene/resource_md2.h"
#include "scene/visual_multi.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "support/log_capture.h"

namespace {

// The x of one vertex of a recorded draw, as DrawnVertex returns it.
float DrawnX(const platform::RecordedDraw& draw, uint32_t vertex) { return DrawnVertex(draw, vertex).position.x; }

// Points the global app at a recording device and a local application for each test, and restores
// the saved pointers afterwards.
class ModelSlot : public ::testing::Test {
protected:
    void SetUp() override {
        saved_device_ = g_app.p_device;
        saved_app_ = g_app.p_application;
        g_app.p_device = &device_;
        g_app.p_application = &app_;
        manager_ = std::make_unique<CManager>();
    }
    // Releases the visual, then the manager, before the saved globals come back, reversing the
    // order of SetUp.
    void TearDown() override {
        visual_.reset();
        manager_.reset();
        g_app.p_device = saved_device_;
        g_app.p_application = saved_app_;
    }

    std::string Write(const char* file, const std::vector<uint8_t>& bytes) {
        dir_.Write(file, std::string(bytes.begin(), bytes.end()));
        return dir_.File(file);
    }

    LogCapture log_;
    TempDir dir_;
    platform::RecordingDevice device_;
    CD3DApplication app_;
    std::unique_ptr<CManager> manager_;
    std::unique_ptr<CVisualMulti> visual_ = std::make_unique<CVisualMulti>();
    platform::Device* saved_device_ = nullptr;
    CD3DApplication* saved_app_ = nullptr;
};

}  // namespace

TEST_F(ModelSlot, KdlSlotUpperCasesTheNameAndAdvancesSeventeenFramesASecond) {
    // "walk" in lower case must not be the one found: the slot asks for "WALK".
    const std::string path = Write("m.kdl", WriteKdlBytes(KdlTriangleModel(
                                                 6, {KdlAnim("walk", 0, 1, 1), KdlAnim("WALK", 2, 5, 3)})));
    ASSERT_TRUE(visual_->SetResource(path.c_str(), kResKDL));
    ASSERT_TRUE(visual_->p_anim);
    // The slot upper-cases the request to "WALK", which is record 1; a plain lookup of "walk"
    // would have found record 0.
    visual_->SetAnimation("walk", 0);
    EXPECT_EQ(visual_->p_anim->i_anim, 1);

    // Half a model frame per drawn frame.
    app_.f_elapsed_time = 0.5f / 17.0f;
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        visual_->Render();
        ASSERT_EQ(device_.Draws().size(), size_t(i + 1));
        xs.push_back(DrawnX(device_.Draws().back(), 1));
    }
    // Vertex 1 sits at x = 2f + 1 in frame f; the animation starts at frame 2 (x = 5).
    EXPECT_NEAR(xs[0], 6.0f, 1e-4f);  // frame 2.5
    EXPECT_NEAR(xs[1], 7.0f, 1e-4f);  // frame 3
    EXPECT_NEAR(xs[2], 8.0f, 1e-4f);  // frame 3.5
    EXPECT_NEAR(xs[3], 9.0f, 1e-4f);  // frame 4
}

TEST_F(ModelSlot, Md2SlotFindsAnimationsWhateverTheCaseAndTintsTheDraw) {
    const std::string path = Write("m.md2", Md2TriangleBytes({"stand1", "stand2", "stand3", "run1", "run2", "run3"}));
    ASSERT_TRUE(visual_->SetResource(path.c_str(), kResMD2));
    CResourceAnim* model = dynamic_cast<CResourceAnim*>(visual_->GetResourcePtr());
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->f_bound_radius, 0.0f);
    // "run" matches the frames run1 to run3, the second group, whatever their case; frame 1 of
    // that group is model frame 4.
    visual_->SetAnimation("run", 1);
    EXPECT_EQ(visual_->p_anim->i_anim, 1);
    // The colour reaches the draw as the TextureFactor render state.
    visual_->SetColor(0x80FFFFFF);
    // With no elapsed time the slot stays on frame 1 of "run".
    app_.f_elapsed_time = 0;
    visual_->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    // Frame 1 of "run" is model frame 4: vertex 1 at x = 11 + 8.
    EXPECT_FLOAT_EQ(DrawnX(device_.Draws()[0], 1), 19.0f);
    EXPECT_EQ(device_.Draws()[0].StateValue(platform::RenderState::TextureFactor), 0x80FFFFFFu);
}

// SetResource still accepts a frameless model and logs an error, but Render then issues no draw.
TEST_F(ModelSlot, KdlWithoutFramesStillChoosesButDrawsNothing) {
    CKDLData empty = KdlTriangleModel(0, {});
    empty.indices.clear();
    const std::string path = Write("e.kdl", WriteKdlBytes(empty));
    EXPECT_TRUE(visual_->SetResource(path.c_str(), kResKDL));
    EXPECT_TRUE(log_.HasError("KDL " + path + " has no frames.  It's not going to be that useful I would guess."));
    visual_->Render();
    EXPECT_TRUE(device_.Draws().empty());
}
