// Particles on the real GL device (Mesa's software renderer under Xvfb): the quads reach the
// screen with the script's blending, and a destination factor GL cannot take falls back.
#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "support/gl_window.h"

namespace {

constexpr uint32_t kSize = 96;

class ParticleGlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_.Open(kSize, kSize)) << "no window or device (run under xvfb-run)";
        // The scene draws with culling off.
        device_->SetRenderState(platform::RenderState::CullMode, platform::CullMode::None);
    }
    void TearDown() override {
        list_.DeleteAll();
        device_.Close();
    }

    // One red particle of alpha 0.5 over the centre of a grey screen, in clip space.
    uint32_t DrawRedOverGrey(const char* blend_lines) {
        auto* emitter = new CParticleEmitter();
        list_.AddThing(emitter);
        const std::string script = "ParticleSystem \"Gl\" 1 { Position = XYZ(0, 0, 0.5)\n"
                                   "EventSequence \"S\" { LifeTime = 10\nEmitRate = 100\nNumParticles = 1\n" +
                                   std::string(blend_lines) +
                                   "\ninitial Size = 0.5\ninitial Color = RGBA(1, 0, 0, 0.5) } }";
        EXPECT_TRUE(emitter->Compile(script.c_str())) << emitter->st_last_error;
        emitter->OnDeviceCreated();
        emitter->Update(0.01f, Vector3());
        device_->BeginScene();
        device_->Clear(platform::ClearTarget | platform::ClearZBuffer, 0xFF404040u, 1.0f, 0);
        emitter->Render();
        const uint32_t centre = ReadRgb(*device_.get(), kSize / 2, kSize / 2);
        const uint32_t corner = ReadRgb(*device_.get(), 10, 10);
        device_->EndScene();
        EXPECT_EQ(corner, 0x404040u);
        emitter->b_kill = 1;
        list_.PurgeKilled();
        return centre;
    }

    static uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

    LogCapture log_;
    CThingList list_;
    GlTestDevice device_;
};

}  // namespace

TEST_F(ParticleGlDraw, AdditiveQuadLightsTheCentre) {
    const uint32_t rgb = DrawRedOverGrey("SourceBlendMode = D3DBLEND_ONE\nDestBlendMode = D3DBLEND_ONE");
    EXPECT_EQ(Channel(rgb, 16), 0xFFu);
    EXPECT_NEAR(Channel(rgb, 8), 0x40, 2);
    EXPECT_NEAR(Channel(rgb, 0), 0x40, 2);
}

TEST_F(ParticleGlDraw, SaturatedSourceAlphaAsDestinationDrawsAsSourceAlpha) {
    // The particles' own alpha, not the texture's, so the destination factor shows.
    device_->SetTextureStageState(0, platform::TextureStageState::AlphaOp, platform::TextureOp::SelectArg2);
    const uint32_t rgb = DrawRedOverGrey("SourceBlendMode = D3DBLEND_ONE\nDestBlendMode = D3DBLEND_SRCALPHASAT");
    EXPECT_EQ(Channel(rgb, 16), 0xFFu);
    EXPECT_NEAR(Channel(rgb, 8), 0x20, 2);  // grey x 0.5
    EXPECT_NEAR(Channel(rgb, 0), 0x20, 2);
    EXPECT_EQ(log_.messages.size(), 1u);
}
