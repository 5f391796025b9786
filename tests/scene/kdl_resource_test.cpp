/*
 * Exercises CResourceKDL through the shared model-resource fixture. Each test writes a KDL file
 * built from the triangle fixtures, loads it, calls Render, then checks what the recording device
 * saw and what state it was left in. LoadModel must succeed before Render draws; failed loads,
 * missing animations and unsupported modes all draw nothing. The vertex buffer is a static member
 * shared by every model, so its lifetime follows device events and the last model rather than any
 * one draw.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kdl_test_models.h"
#include "model_resource_fixture.h"
#include "scene/resource_kdl.h"

using platform::RecordedDraw;
using platform::RenderState;

namespace {

class KdlResource : public ModelResourceTest<CResourceKDL> {
protected:
    KdlResource() : ModelResourceTest(kResKDL, "model.kdl") {}
};

}  // namespace

TEST_F(KdlResource, DrawsWithItsMaterialAndRestoresTheDevicesAfter) {
    // RUN covers frames 10 to 13 with 3 frames counted. Frames sit 2 units apart in x, so frame 13
    // puts vertex 1 at 27 and frame 10 puts it at 21.
    auto model = Load(WriteKdlBytes(KdlTriangleModel(14, {KdlAnim("IDLE", 0, 9, 9), KdlAnim("RUN", 10, 13, 3)})));
    ASSERT_TRUE(model->LoadModel());
    // The bound radius and centre come from the file's sphere fields, which the fixture sets to
    // 2.5 and 0.5.
    EXPECT_FLOAT_EQ(model->f_bound_radius, 2.5f);
    EXPECT_FLOAT_EQ(model->v_sphere_centre.x, 0.5f);
    // A distinct material set beforehand shows that Render puts back the device's own material
    // instead of leaving the model's.
    platform::MaterialDesc before;
    before.ambient = {0.1f, 0.2f, 0.3f, 1.0f};
    device_.SetMaterial(before);

    const int run = model->FindAnim("RUN");
    EXPECT_EQ(run, 1);
    EXPECT_EQ(model->GetAnimFrameCount(run), 3);
    // Frame 3 of RUN is its last frame, 13. The blend target wraps to the animation's start, 10,
    // and a fraction of 0.5 lands halfway between them.
    EXPECT_EQ(model->Render(run, 3, 0.5f, 0xFFFFFFFF, 0), 0);
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& draw = device_.Draws()[0];
    EXPECT_FLOAT_EQ(draw.state.material.ambient.r, 0.9f);
    EXPECT_FLOAT_EQ(draw.state.material.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(device_.GetMaterial().ambient.r, 0.1f);
    EXPECT_EQ(draw.fvf, kModelVertexFormat);
    ASSERT_EQ(draw.VertexCount(), 3u);
    // Halfway between frames 13 and 10: vertex 1 at x = (27 + 21) / 2.
    EXPECT_FLOAT_EQ(DrawnVertex(draw, 1).position.x, 24.0f);
    EXPECT_FLOAT_EQ(DrawnVertex(draw, 2).v, 1.0f);
    // The shared buffer must be unlocked once Render returns, and its length stays fixed.
    EXPECT_FALSE(CResourceKDL::p_shared_vb->IsLocked());
    EXPECT_EQ(CResourceKDL::p_shared_vb->GetLength(), 320000u);
}

TEST_F(KdlResource, NamesMatchWithCaseAndMissingOnesLog) {
    // The two records differ only in case, so lookups must compare case.
    auto model = Load(WriteKdlBytes(KdlTriangleModel(2, {KdlAnim("walk", 0, 0, 0), KdlAnim("WALK", 1, 1, 0)})));
    ASSERT_TRUE(model->LoadModel());
    EXPECT_EQ(model->FindAnim("WALK"), 1);
    // A missing name falls back to index 0 with a logged message instead of failing.
    EXPECT_EQ(model->FindAnim("Walk"), 0);
    EXPECT_TRUE(log_.HasMessage("Unable to find anim Walk."));
    EXPECT_EQ(model->GetAnimFrameCount(2), 0);
    EXPECT_TRUE(log_.HasError("Anim 2 is out of range in KDL file."));
}

TEST_F(KdlResource, ModelWithoutFramesIsNotLoadedAndDrawsNothing) {
    CKDLData empty = KdlTriangleModel(0, {});
    // With no frames and no indices, the file holds nothing to draw.
    empty.indices.clear();
    auto model = Load(WriteKdlBytes(empty));
    EXPECT_FALSE(model->LoadModel());
    EXPECT_TRUE(log_.HasError("KDL " + dir_.File("model.kdl") +
                              " has no frames.  It's not going to be that useful I would guess."));
    EXPECT_EQ(model->Render(0, 0, 0.0f, 0xFFFFFFFF, 0), 0);
    EXPECT_TRUE(log_.HasError("Model " + dir_.File("model.kdl") + " has no frames of animation!"));
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(KdlResource, AModelWhoseFramesWereNotAllReadIsNotLoaded) {
    std::vector<uint8_t> bytes = WriteKdlBytes(KdlTriangleModel(3, {KdlAnim("IDLE", 0, 2, 2)}));
    // Dropping the last 20 bytes leaves frame 2 short, and one short frame is enough to refuse the
    // whole model.
    bytes.resize(bytes.size() - 20);
    auto model = Load(bytes);
    EXPECT_FALSE(model->LoadModel());
    EXPECT_TRUE(log_.HasError("Couldn't read verts for frame 2 in " + dir_.File("model.kdl") + "."));
    model->Render(0, 0, 0.0f, 0xFFFFFFFF, 0);
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(KdlResource, NoAnimationsLoadsTheFramesButDrawsNothing) {
    // The log check below shows this file carries no animations; its frames still load, but Render
    // has nothing to play.
    auto model = Load(WriteKdlBytes(KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)}), 76));
    EXPECT_TRUE(model->LoadModel());
    EXPECT_TRUE(log_.HasMessage("Error!  KDL model has no animations"));
    EXPECT_EQ(model->Render(0, 0, 0.0f, 0xFFFFFFFF, 0), 0);
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(KdlResource, TintedDrawAndUnsupportedMode) {
    auto model = Load(WriteKdlBytes(KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)})));
    ASSERT_TRUE(model->LoadModel());
    // Mode 7 is not a supported interpolation mode, so the call logs and draws nothing.
    EXPECT_EQ(model->Render(0, 0, 0.0f, 0xFFFFFFFF, 7), 0);
    EXPECT_TRUE(log_.HasError("Unsupported interpolation mode"));
    EXPECT_TRUE(device_.Draws().empty());
    // The colour becomes the texture factor for this draw only; afterwards the device holds
    // 0xFFFFFFFF again.
    model->Render(0, 0, 0.0f, 0x40FFFFFF, 0);
    ASSERT_EQ(device_.Draws().size(), 1u);
    EXPECT_EQ(device_.Draws()[0].StateValue(RenderState::TextureFactor), 0x40FFFFFFu);
    EXPECT_EQ(device_.GetRenderState(RenderState::TextureFactor), 0xFFFFFFFFu);
    EXPECT_FALSE(CResourceKDL::p_shared_vb->IsLocked());
}

TEST_F(KdlResource, SharedBufferGoesWithDeviceLossAndIsMadeOnDemand) {
    auto model = Load(WriteKdlBytes(KdlTriangleModel(2, {KdlAnim("IDLE", 0, 1, 1)})));
    ASSERT_TRUE(model->LoadModel());
    // The buffer is static and shared by all KDL models, so device loss must drop it and restore
    // must rebuild it.
    model->OnDeviceCreated();
    ASSERT_TRUE(CResourceKDL::p_shared_vb);
    model->OnDeviceLost();
    EXPECT_FALSE(CResourceKDL::p_shared_vb);
    model->OnDeviceRestored();
    EXPECT_TRUE(CResourceKDL::p_shared_vb);
    // Destroying the only model releases the buffer as well.
    model.reset();
    EXPECT_FALSE(CResourceKDL::p_shared_vb);
}
