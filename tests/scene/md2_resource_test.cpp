/*
 * Checks the MD2 model resource against a recording device: each test writes MD2 bytes to a
 * temporary file through the fixture, loads them, then inspects the recorded draws, device states,
 * log lines and the static shared vertex buffer. That buffer belongs to the class, not to one
 * model, so tests see it across instances. After any Render it has to be left unlocked, a device
 * loss drops it, and it goes away with the last instance. A last test covers a 3DS resource that
 * never loads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "md2_test_models.h"
#include "model_resource_fixture.h"
#include "platform/byte_io.h"
#include "scene/resource_md2.h"

using platform::RecordedDraw;
using platform::RenderState;
using platform::TextureStageState;

namespace {

// Binds the fixture to resource type kResMD2 and the default file name that Load writes to.
class Md2Resource : public ModelResourceTest<CResourceMD2> {
protected:
    Md2Resource() : ModelResourceTest(kResMD2, "model.md2") {}
};

}  // namespace

TEST_F(Md2Resource, DrawsTheBlendOfTwoFramesThroughTheSharedBuffer) {
    auto model = Load(Md2TriangleBytes({"stand1", "stand2", "stand3", "run1", "run2"}));
    ASSERT_TRUE(model->LoadModel());
    EXPECT_GT(model->f_bound_radius, 0.0f);
    // Animation names are looked up without regard to case: "STAND" and "Run" find the stand and
    // run frames.
    EXPECT_EQ(model->FindAnim("STAND"), 0);
    EXPECT_EQ(model->FindAnim("Run"), 1);
    EXPECT_EQ(model->GetAnimFrameCount(0), 3);
    EXPECT_EQ(model->GetAnimFrameCount(1), 1);

    // Arguments are animation, whole frame, blend fraction, tint colour and interpolation mode; 0
    // means the call went through.
    EXPECT_EQ(model->Render(0, 1, 0.5f, 0xFFFFFFFF, 0), 0);
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& draw = device_.Draws()[0];
    EXPECT_EQ(draw.fvf, kModelVertexFormat);
    // 32 bytes is the size of one ModelVertex: position, normal, u and v, as DrawnVertex reads
    // them.
    EXPECT_EQ(draw.stride, 32u);
    EXPECT_EQ(draw.primitive_count, 1u);
    ASSERT_EQ(draw.VertexCount(), 3u);
    // Vertex 1 sits at file x = 11 + 2 x frame: halfway between frames 1 and 2 is x = 14.
    const ModelVertex v1 = DrawnVertex(draw, 1);
    EXPECT_FLOAT_EQ(v1.position.x, 14.0f);
    // File vertex 1 is (13 or 15, 2, 3) in the z-up frame; drawn y is file z (3) and drawn z is
    // minus file y (-2).
    EXPECT_FLOAT_EQ(v1.position.y, 3.0f);
    EXPECT_FLOAT_EQ(v1.position.z, -2.0f);
    // File texture s of 64 over a skin width of 64 gives u = 1.
    EXPECT_FLOAT_EQ(v1.u, 1.0f);
    EXPECT_FLOAT_EQ(v1.normal.y, -1.0f);
    ASSERT_TRUE(CResourceMD2::p_shared_vb);
    // The buffer is sized once at 160000 bytes, room for 5000 of the 32-byte vertices, whatever
    // the model.
    EXPECT_EQ(CResourceMD2::p_shared_vb->GetLength(), 160000u);
    EXPECT_FALSE(CResourceMD2::p_shared_vb->IsLocked());
    EXPECT_EQ(draw.StateValue(RenderState::AlphaBlendEnable), 0u);  // untinted: nothing set
}

TEST_F(Md2Resource, TintBlendsByItsAlphaAndResetsTheStagesAfter) {
    auto model = Load(Md2TriangleBytes({"a1", "a2"}));
    ASSERT_TRUE(model->LoadModel());
    // A tint with alpha 0x80 turns on blending and sets the texture factor; a fully white tint
    // sets none of this.
    model->Render(0, 0, 0.0f, 0x80FFFFFF, 0);
    ASSERT_EQ(device_.Draws().size(), 1u);
    const auto& state = device_.Draws()[0].state;
    EXPECT_EQ(state.render_states[uint32_t(RenderState::TextureFactor)], 0x80FFFFFFu);
    EXPECT_EQ(state.render_states[uint32_t(RenderState::AlphaBlendEnable)], 1u);
    EXPECT_EQ(state.render_states[uint32_t(RenderState::SrcBlend)], uint32_t(platform::BlendFactor::SrcAlpha));
    EXPECT_EQ(state.render_states[uint32_t(RenderState::DestBlend)], uint32_t(platform::BlendFactor::InvSrcAlpha));
    EXPECT_EQ(state.render_states[uint32_t(RenderState::AlphaRef)], 8u);
    EXPECT_EQ(state.stage_states[0][uint32_t(TextureStageState::ColorArg2)], platform::TextureArg::TFactor);
    EXPECT_EQ(state.stage_states[1][uint32_t(TextureStageState::ColorOp)], uint32_t(platform::TextureOp::Modulate));
    // After the draw: factor white, stage 1 off, stage 0 back to texture x diffuse; blending stays.
    EXPECT_EQ(device_.GetRenderState(RenderState::TextureFactor), 0xFFFFFFFFu);
    EXPECT_EQ(device_.GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(platform::TextureOp::Disable));
    EXPECT_EQ(device_.GetTextureStageState(0, TextureStageState::ColorArg2), platform::TextureArg::Diffuse);
    EXPECT_EQ(device_.GetRenderState(RenderState::AlphaBlendEnable), 1u);
}

TEST_F(Md2Resource, AWrongVersionLeavesAnEmptyModelThatDrawsNothing) {
    platform::ByteWriter w;
    w.bytes = Md2TriangleBytes({"a1", "a2"});
    // Overwrites the 32-bit field at byte offset 4, which the loader checks as the version.
    w.PutI32At(4, 7);
    auto model = Load(w.bytes);
    EXPECT_FALSE(model->LoadModel());
    EXPECT_TRUE(log_.HasError("Invalid file format (Version not 8): " + dir_.File("model.md2") + "!"));
    // An unloaded model returns -1 from Render, unlike the 0 a loaded model returns even when it
    // draws nothing.
    EXPECT_EQ(model->Render(0, 0, 0.0f, 0xFFFFFFFF, 0), -1);
    EXPECT_EQ(model->GetAnimFrameCount(0), 0);
    EXPECT_TRUE(log_.HasError("Anim 0 out of range."));
    // Even with no frames, the lookup gives 0 and logs a message instead of an error.
    EXPECT_EQ(model->FindAnim("stand"), 0);
    EXPECT_TRUE(log_.HasMessage("Unable to find animation stand in MD2."));
    EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(Md2Resource, UnsupportedModeAndMissingAnimationDrawNothingAndLeaveNoLock) {
    auto model = Load(Md2TriangleBytes({"a1", "a2"}));
    ASSERT_TRUE(model->LoadModel());
    // Mode 2 logs an error and an unknown animation (5) is skipped; both return 0, record no draw
    // and leave the buffer unlocked.
    EXPECT_EQ(model->Render(0, 0, 0.0f, 0xFFFFFFFF, 2), 0);
    EXPECT_TRUE(log_.HasError("Unsupported interpolation mode"));
    EXPECT_EQ(model->Render(5, 0, 0.0f, 0xFFFFFFFF, 0), 0);
    EXPECT_TRUE(device_.Draws().empty());
    ASSERT_TRUE(CResourceMD2::p_shared_vb);
    EXPECT_FALSE(CResourceMD2::p_shared_vb->IsLocked());
    // Mode 1 plays backwards: frame 0 blends toward the animation's last frame.
    EXPECT_EQ(model->Render(0, 0, 1.0f, 0xFFFFFFFF, 1), 0);
    ASSERT_EQ(device_.Draws().size(), 1u);
}

TEST_F(Md2Resource, SharedBufferFollowsDeviceLossAndTheLastInstance) {
    auto a = Load(Md2TriangleBytes({"a1", "a2"}), "a.md2");
    auto b = Load(Md2TriangleBytes({"b1", "b2"}), "b.md2");
    ASSERT_TRUE(a->LoadModel());
    ASSERT_TRUE(b->LoadModel());
    a->OnDeviceCreated();
    // One triangle and three texture coordinates in the file give this line.
    EXPECT_TRUE(log_.HasMessage("Total faces for " + dir_.File("a.md2") + " is 1.  3 tex verts."));
    const auto first = CResourceMD2::p_shared_vb;
    ASSERT_TRUE(first);
    b->OnDeviceCreated();
    // The second model's device creation reuses the buffer the first made.
    EXPECT_EQ(CResourceMD2::p_shared_vb, first);  // one buffer for all
    b->OnDeviceLost();
    EXPECT_FALSE(CResourceMD2::p_shared_vb);
    b->Render(0, 0, 0.0f, 0xFFFFFFFF, 0);  // made again on demand
    EXPECT_TRUE(CResourceMD2::p_shared_vb);
    EXPECT_EQ(device_.Draws().size(), 1u);
    // Destroying the last instance releases the buffer and brings the count back to zero.
    a.reset();
    b.reset();
    EXPECT_FALSE(CResourceMD2::p_shared_vb);
    EXPECT_EQ(CResourceMD2::i_instance_count, 0);
}

TEST_F(Md2Resource, TheLargestModelFillsTheBufferWithoutOverrun) {
    Md2FileImage image = Md2TriangleImage({"a1", "a2"});
    image.triangles.clear();
    // Each triangle repeats vertices 0, 1, 2 and texture coordinates 0, 1, 2: six indices per
    // triangle.
    for (int t = 0; t < kMd2MaxTriangles; ++t)
        for (uint16_t v : {0, 1, 2, 0, 1, 2}) image.triangles.push_back(v);
    auto model = Load(WriteMd2Bytes(image));
    ASSERT_TRUE(model->LoadModel());
    model->Render(0, 0, 0.0f, 0xFFFFFFFF, 0);
    ASSERT_EQ(device_.Draws().size(), 1u);
    // The largest allowed model still goes in a single draw.
    EXPECT_EQ(device_.Draws()[0].primitive_count, uint32_t(kMd2MaxTriangles));
}

TEST_F(Md2Resource, AFailedLoadIsTriedAgainOnTheNextChoice) {
    auto model = std::make_unique<CResourceMD2>();
    model->SetName(dir_.File("late.md2").c_str());
    model->AddRef();
    // No file exists yet, so exactly one error is logged.
    EXPECT_FALSE(model->LoadModel());
    // A name that is not a file is tried under the executable's directory.
    ASSERT_EQ(log_.errors.size(), 1u);
    EXPECT_EQ(log_.errors[0].rfind("Unable to find the file: ", 0), 0u);
    EXPECT_NE(log_.errors[0].find(dir_.File("late.md2") + "!"), std::string::npos);
    const std::vector<uint8_t> bytes = Md2TriangleBytes({"a1", "a2"});
    dir_.Write("late.md2", std::string(bytes.begin(), bytes.end()));
    // The failure is not remembered: once the file exists, the same resource loads.
    EXPECT_TRUE(model->LoadModel());
}

TEST(Resource3ds, NeverLoadsAndHasNoDeviceData) {
    CResource3DS mesh;
    mesh.AddRef();
    mesh.OnDeviceCreated();
    mesh.OnDeviceRestored();
    // Device creation and restore leave the mesh unloaded.
    EXPECT_EQ(mesh.b_loaded, 0);
}
