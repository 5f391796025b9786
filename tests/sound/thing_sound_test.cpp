/*
 * Tests a sound thing placed in a thing list. It covers loading it at a position, removing it once
 * its sound ends or after sixty seconds of looping, and what deleting it does to loops and
 * one-shots. The fixture points the global sound manager at its own manager for each test and
 * clears it afterwards. Time comes from a test clock, so one second is a hundred 10 ms steps, each
 * doing thinking followed by a manager update.
 */
#include "sound/thing_sound.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "sound_fixture.h"

using platform::AudioEvent;

namespace {

class ThingSoundTest : public SoundFixture {
protected:
    // Things reach the manager only through the global pointer, so it has to be set before any
    // test calls Start.
    void SetUp() override {
        SoundFixture::SetUp();
        InitManager();
        g_app.zfxSound = &manager;
    }
    // Things are deleted while the global pointer is still set, because deleting a looping thing
    // stops its instance through the manager. The pause level is reset so that a raised level does
    // not carry into the next test.
    void TearDown() override {
        list.DeleteAll();
        g_app.zfxSound = nullptr;
        g_app.i_pause_level = 0;
    }

    // A thing listed, loaded and played as its creators do it.
    CThingSound* Start(const char* file, int count, uint32_t* handle) {
        auto* thing = new CThingSound;
        EXPECT_GT(list.AddThing(thing), 0);
        const platform::Vector3 where{16, 0, 0};
        *handle = thing->Load(&where, file);
        // Play is called only for a nonzero handle. On a failed load the thing stays listed and is
        // still returned, which the missing-file test relies on.
        if (*handle) thing->Play(count);
        return thing;
    }

    // One second of logic steps with the sound manager's update after each.
    void RunSecond() {
        for (int i = 0; i < 100; ++i) {
            clock.AdvanceMs(10);
            list.ThinkAll();
            manager.Update();
        }
    }

    platform::TestClock clock;
    // Members are built in declaration order, so this takes effect after clock exists and is
    // undone before clock is destroyed.
    platform::ScopedClock use_clock{&clock};
    CThingList list;
};

TEST_F(ThingSoundTest, IsNamedAndPlacedWithTheDefaultDistances) {
    uint32_t handle = 0;
    CThingSound* thing = Start(File("bounce.wav").c_str(), 1, &handle);
    EXPECT_STREQ(thing->GetName(), "3dSnd");
    // The manager already holds two instances, so the thing's instance gets the third handle.
    EXPECT_EQ(handle, 1003u);
    EXPECT_EQ(thing->u_sound_handle, handle);
    manager.Update();
    const platform::AudioSource* source = manager.Audio()->CommittedSource(manager.Instance(handle)->u_voice);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->position, platform::Vector3(16, 0, 0));
    EXPECT_EQ(source->min_distance, 8.0f);
    EXPECT_EQ(source->max_distance, 1000000000.0f);
    EXPECT_EQ(output->Last(AudioEvent::PlayClip, Channel(handle))->loops, 0);
}

TEST_F(ThingSoundTest, WithoutASoundManagerNothingIsMade) {
    g_app.zfxSound = nullptr;
    CThingSound thing;
    const platform::Vector3 where{1, 2, 3};
    EXPECT_EQ(thing.Load(&where, File("bounce.wav").c_str()), 0u);
    // The count is still only the manager's own two instances, since no manager meant no instance
    // was made.
    EXPECT_EQ(manager.GetInstanceCount(), 2);
    thing.Play(1);  // harmless
    EXPECT_EQ(output->Count(AudioEvent::PlayClip), 0);
}

TEST_F(ThingSoundTest, AFileThatDoesNotLoadLeavesNoInstanceAndTheThingGoesAtItsFirstCheck) {
    uint32_t handle = 0;
    CThingSound* thing = Start(files.File("missing.wav").c_str(), 1, &handle);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(manager.GetInstanceCount(), 2);
    const int id = thing->i_id;
    RunSecond();
    // The thing is only marked here. It leaves the list at the next ThinkAll, as the following
    // lines check.
    EXPECT_EQ(thing->b_kill, 1);
    list.ThinkAll();
    EXPECT_EQ(list.FindById(id), nullptr);
}

TEST_F(ThingSoundTest, RemovesItselfAtTheCheckAfterItsSoundEnds) {
    uint32_t handle = 0;
    CThingSound* thing = Start(File("bounce.wav").c_str(), 1, &handle);
    const int id = thing->i_id;
    RunSecond();
    EXPECT_EQ(list.FindById(id), thing);
    EXPECT_EQ(thing->b_kill, 0);

    End(handle);
    manager.Update();
    EXPECT_FALSE(manager.SoundInstanceExists(handle));
    RunSecond();
    EXPECT_EQ(thing->b_kill, 1);
    list.ThinkAll();
    EXPECT_EQ(list.FindById(id), nullptr);
}

TEST_F(ThingSoundTest, ALoopIsStoppedAtTheSixtyFirstCheckWhateverThePause) {
    g_app.i_pause_level = 3;  // the thing's own level is 0: a pausable thing would stop
    uint32_t handle = 0;
    CThingSound* thing = Start(File("engine.wav").c_str(), 0, &handle);
    const int id = thing->i_id;
    // At 60000 ms the loop is still playing and unmarked. The stop comes only in the sixty-first
    // second.
    for (int second = 1; second <= 60; ++second) RunSecond();
    EXPECT_EQ(thing->i_elapsed_ms, 60000);
    EXPECT_EQ(thing->b_kill, 0);
    EXPECT_TRUE(output->ChannelState(Channel(handle)).b_playing);

    const int channel = Channel(handle);
    RunSecond();
    EXPECT_EQ(thing->b_kill, 1);
    list.ThinkAll();
    EXPECT_EQ(list.FindById(id), nullptr);
    EXPECT_FALSE(manager.SoundInstanceExists(handle));
    EXPECT_FALSE(output->ChannelState(channel).b_playing);
    // Once the handle is gone, no further kill of handle 1003 is attempted.
    EXPECT_FALSE(log.HasMessage("SoundInstanceKill: Sound handle 1003 doesn't exist."));
}

TEST_F(ThingSoundTest, DeletingTheThingStopsALoopButLetsAOneShotPlayOn) {
    uint32_t loop = 0, once = 0;
    Start(File("engine.wav").c_str(), 0, &loop);
    Start(File("bounce.wav").c_str(), 1, &once);
    const int loop_channel = Channel(loop), once_channel = Channel(once);
    list.DeleteAll();
    EXPECT_FALSE(manager.SoundInstanceExists(loop));
    EXPECT_FALSE(output->ChannelState(loop_channel).b_playing);
    EXPECT_TRUE(manager.SoundInstanceExists(once));
    EXPECT_TRUE(output->ChannelState(once_channel).b_playing);
}

}  // namespace
