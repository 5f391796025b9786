// The particle functions through scripts: pausing emission, the kill timer that acts at the
// emitter's next drawing and starts again when armed again, frame-follow, and ids of things
// that are no emitter.
#include <gtest/gtest.h>

#include "library_world.h"
#include "particles/particle_emitter.h"
#include "ui/pic.h"

using Lines = std::vector<std::string>;

// Any nonzero argument is stored as 1, so pause 2 and frame-follow 5 both read back as 1, and 0
// clears each flag. AddThing's return value is the id the scripts use.
TEST(ParticleFunctions, PauseAndFrameFollowAreFlags) {
    LibraryWorld world;
    auto* emitter = new CParticleEmitter();
    const std::string id = std::to_string(world.list.AddThing(emitter));
    world.Run("ParticleSetPause(" + id + ", 2);\nParticleSetFrameFollow(" + id + ", 5);\n");
    EXPECT_EQ(emitter->b_paused, 1);
    EXPECT_EQ(emitter->b_frame_follow, 1);
    world.Run("ParticleSetPause(" + id + ", 0);\nParticleSetFrameFollow(" + id + ", 0);\n");
    EXPECT_EQ(emitter->b_paused, 0);
    EXPECT_EQ(emitter->b_frame_follow, 0);
    EXPECT_TRUE(world.log.errors.empty());
}

// With a timer of 0, five steps move the clock 50 ms and the emitter still lives, because the
// timer is acted on only when the emitter is drawn. One RenderAll flags it, and the next step
// removes it from the list.
TEST(ParticleFunctions, KillTimerActsAtTheNextDrawing) {
    LibraryWorld world;
    world.StartInterface();
    auto* emitter = new CParticleEmitter();
    const int id = world.list.AddThing(emitter);
    emitter->OnDeviceCreated();
    world.Run("ParticleKillTimer(" + std::to_string(id) + ", 0);\n");
    world.Steps(5);  // no frame drawn: it lives on
    ASSERT_EQ(world.list.FindById(id), emitter);
    EXPECT_FALSE(emitter->b_kill);
    world.clock.AdvanceMs(1);
    world.list.RenderAll();
    EXPECT_TRUE(emitter->b_kill);
    world.Steps(1);
    EXPECT_EQ(world.list.FindById(id), nullptr);
}

// The first draw comes at least 120 ms after the first call, which is past its 100 ms, yet nothing
// happens. The kill comes only once the draw is 110 ms after the second call, so the second call
// must have restarted the interval.
TEST(ParticleFunctions, ASecondKillTimerRestartsTheInterval) {
    LibraryWorld world;
    world.StartInterface();
    auto* emitter = new CParticleEmitter();
    const std::string id = std::to_string(world.list.AddThing(emitter));
    emitter->OnDeviceCreated();
    world.Run("ParticleKillTimer(" + id + ", 100);\n");
    world.clock.AdvanceMs(80);
    world.Run("ParticleKillTimer(" + id + ", 100);\n");
    world.clock.AdvanceMs(40);  // 120 ms after the first call
    world.list.RenderAll();
    EXPECT_FALSE(emitter->b_kill);
    world.clock.AdvanceMs(70);  // 110 ms after the second
    world.list.RenderAll();
    EXPECT_TRUE(emitter->b_kill);
}

TEST(ParticleFunctions, IdsOfOtherThingsAreRefused) {
    LibraryWorld world;
    auto* pic = new CPic();
    const std::string id = std::to_string(world.list.AddThing(pic));
    // Errors logged while the fixture and the picture were set up are dropped, so only the
    // script's refusals are compared.
    world.log.errors.clear();
    // Each refusal lets the script go on, so all three functions report in order with the same
    // "Int <id> is invalid." form.
    world.Run("ParticleSetPause(" + id + ", 1);\nParticleKillTimer(" + id + ", 0);\nParticleSetFrameFollow(" + id +
              ", 1);\n");
    EXPECT_EQ(world.log.errors, (Lines{"ParticleSetPause> Int " + id + " is invalid.",
                                       "ParticleKillTimer> Int " + id + " is invalid.",
                                       "ParticleSetFrameFollow> Int " + id + " is invalid."}));
}
