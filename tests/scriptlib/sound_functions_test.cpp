// The sound functions through scripts: handles and results, the manager's messages, the
// positional sound things, and a game without a sound device.
#include <gtest/gtest.h>

#include "library_world.h"
#include "scriptlib/sound_functions.h"
#include "shell/file_helpers.h"
#include "sound/thing_sound.h"
#include "world/ent_item.h"

using Lines = std::vector<std::string>;

namespace {

class SoundFunctions : public ::testing::Test {
protected:
    // Sound starts before each test, so every test begins with the same instance handles.
    void SetUp() override { world.StartSound(); }

    // The instance's sound plays to its end, as the device would report it.
    void End(uint32_t handle) {
        // ASSERT inside a helper ends only the helper. The test goes on, but the failure is still
        // recorded.
        zfx::SoundInstance* instance = world.sound->Instance(handle);
        ASSERT_NE(instance, nullptr);
        // Ending the voice's channel is what the device would report when the clip finishes.
        world.audio->EndChannel(world.sound->Audio()->VoiceChannel(instance->u_voice));
    }
    // Walks the whole list, so things marked killed but not yet deleted are counted as well.
    int CountThingsNamed(const char* name) {
        int n = 0;
        world.list.ResetIterator();
        while (CThing* t = world.list.GetNext())
            if (std::string(t->GetName()) == name) ++n;
        return n;
    }

    LibraryWorld world;
};

}  // namespace

TEST_F(SoundFunctions, EffectsShareOneInstanceAndInstancesGetTheirOwnHandles) {
    const std::string click = world.Write("click.wav", "sound");
    const std::string bell = world.Write("bell.wav", "sound");
    world.Run("int a = SoundPlay(\"" + click + "\");\nint b = SoundPlay(\"" + bell +
              "\");\nint c = SoundPlayInstance(\"" + click + "\");\nint d = SoundPlayInstance(\"" + bell +
              "\");\nLogMsg(\"$a$ $b$ $c$ $d$\");\n");
    // Both SoundPlay calls return 1001, the shared effects instance. Each SoundPlayInstance call
    // gets a new handle: 1003, then 1004.
    EXPECT_EQ(world.log.messages.back(), "1001 1001 1003 1004");
    // Both effects played on the effects instance's one channel: the second cut the first off.
    const zfx::SoundInstance* effects = world.sound->Instance(1001);
    ASSERT_NE(effects, nullptr);
    const int channel = world.sound->Audio()->VoiceChannel(effects->u_voice);
    EXPECT_EQ(world.audio->Count(platform::AudioEvent::PlayClip, channel), 2);
    // The channel now holds bell, the later of the two clips.
    EXPECT_EQ(world.audio->ClipPath(world.audio->ChannelState(channel).clip), bell);
    EXPECT_TRUE(world.log.errors.empty());
}

TEST_F(SoundFunctions, FilesThatDoNotLoadGiveZeroOrASilentInstance) {
    world.Run("int a = SoundPlay(\"missing.wav\");\nint c = SoundPlayInstance(\"missing.wav\");\n"
              "SoundPlayH(c, 1);\nint m = SoundMusicPlay(\"missing.mid\", 1);\nSoundMusicStop();\n"
              "LogMsg(\"$a$ $c$ $m$\");\n");
    // SoundPlay and SoundMusicPlay give 0 on a failed load. SoundPlayInstance still returns a
    // handle, 1003, whose instance has no sound.
    EXPECT_EQ(world.log.messages.back(), "0 1003 0");
    EXPECT_TRUE(world.log.HasError("Error loading sound"));
    EXPECT_TRUE(world.log.HasError("Can't play sound, m_pSegment isn't initted."));
    EXPECT_TRUE(world.log.HasMessage("SoundInstanceStop: Sound handle 0 doesn't exist."));
    // The failed music leaves the music handle at 0, so SoundMusicStop looks for handle 0 and logs
    // that it does not exist.
    EXPECT_EQ(g_music_handle, 0u);
    // The silent instance stays until it is killed.
    world.Steps(2);
    EXPECT_NE(world.sound->Instance(1003), nullptr);
    // The first kill removes the instance. The second finds nothing and logs it.
    world.Run("SoundKill(1003);\nSoundKill(1003);\n");
    EXPECT_EQ(world.sound->Instance(1003), nullptr);
    EXPECT_TRUE(world.log.HasMessage("SoundInstanceKill: Sound handle 1003 doesn't exist."));
}

TEST_F(SoundFunctions, StayAliveKeepsAnInstanceForAnotherPlay) {
    const std::string click = world.Write("click.wav", "sound");
    world.Run("int kept = SoundPlayInstance(\"" + click + "\");\nSoundStayAlive(kept, 1);\n"
              "int gone = SoundPlayInstance(\"" + click + "\");\nLogMsg(\"$kept$ $gone$\");\n");
    // Only 1003 is kept alive; 1004 is not.
    ASSERT_EQ(world.log.messages.back(), "1003 1004");
    End(1003);
    End(1004);
    // After both clips end, a step lets the sound manager drop 1004, since it was not kept alive.
    world.Steps(1);
    world.log.messages.clear();
    world.Run("SoundPlayH(1003, 1);\nSoundPlayH(1004, 1);\nSoundStayAlive(1004, 1);\n");
    EXPECT_EQ(world.log.messages, (Lines{"SoundInstancePlay: Sound handle 1004 doesn't exist.",
                                         "SoundInstanceSetStayAlive: Sound handle 1004 doesn't exist."}));
    // Three clips played: the two first plays, and the replay of the kept 1003.
    EXPECT_EQ(world.audio->Count(platform::AudioEvent::PlayClip), 3);
}

TEST_F(SoundFunctions, MusicPlaysOnTheMusicInstanceAndStops) {
    const std::string tune = world.Write("tune.mid", "sound");
    world.Run("int m = SoundMusicPlay(\"" + tune + "\", 0);\nLogMsg(\"$m$\");\nSoundMusicStop();\n");
    // Music plays on instance 1002, which lies between the effects instance 1001 and the first
    // free instance 1003.
    EXPECT_EQ(world.log.messages.back(), "1002");
    EXPECT_EQ(g_music_handle, 1002u);
    EXPECT_EQ(world.audio->Count(platform::AudioEvent::PlayMusic), 1);
    EXPECT_EQ(world.audio->Last(platform::AudioEvent::PlayMusic)->loops, -1);  // count 0 loops
    EXPECT_FALSE(world.audio->b_music_playing);
}

TEST_F(SoundFunctions, PositionalSoundsPlayFromAThingThatRemovesItself) {
    const std::string bounce = world.Write("bounce.wav", "sound");
    CEntItem* item = world.Run("");
    item->v_pos = {7, 1, 2};
    world.log.messages.clear();
    world.Run("vector3 p = MakeVector3(3.0, 0.0, 4.0);\nint a = Sound3DPlay(p, \"" + bounce +
              "\", 1);\nint b = Sound3DPlay(p, \"missing.wav\", 1);\nint c = SoundEntPlay(" +
              std::to_string(item->i_id) + ", \"" + bounce + "\");\nLogMsg(\"$a$ $b$ $c$\");\n");
    EXPECT_EQ(world.log.messages.back(), "1003 0 1005");
    // Each of the three calls made a thing named "3dSnd", even the one whose file failed to load.
    EXPECT_EQ(CountThingsNamed("3dSnd"), 3);
    const zfx::SoundInstance* at_item = world.sound->Instance(1005);
    ASSERT_NE(at_item, nullptr);
    // Update commits the voices' positions, so the source read next holds the item's position.
    world.sound->Update();
    const platform::AudioSource* source = world.sound->Audio()->CommittedSource(at_item->u_voice);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->position, platform::Vector3(7, 1, 2));
    EXPECT_FLOAT_EQ(source->min_distance, 25.0f);
    // Only the thing whose load failed was marked killed in this step, so one step later two
    // remain.
    world.Steps(1);  // the failed one was marked killed and goes with the next step
    EXPECT_EQ(CountThingsNamed("3dSnd"), 2);
}

TEST_F(SoundFunctions, SoundEntPlayOnAThingThatIsNotThereGivesNoResult) {
    // Thing 99 does not exist, so the call returns nothing, the failed SET leaves r at 5, and no
    // sound thing is made.
    world.Run("int r = 5;\nr = SoundEntPlay(99, \"x.wav\");\nLogMsg(\"$r$\");\n");
    EXPECT_EQ(world.log.messages.back(), "5");
    EXPECT_TRUE(world.log.HasError("SoundEntPlay> Int 99 is invalid."));
    EXPECT_EQ(CountThingsNamed("3dSnd"), 0);
}

TEST(SoundFunctionsWithoutDevice, NothingPlaysAndOnlyThePlayFunctionsSaySo) {
    LibraryWorld world;
    world.StartSoundWithoutDevice();
    world.log.errors.clear();
    world.log.messages.clear();
    const std::string click = world.Write("click.wav", "sound");
    world.Run("int a = SoundPlay(\"" + click + "\");\nint b = SoundPlayInstance(\"" + click +
              "\");\nint c = SoundMusicPlay(\"" + click + "\", 1);\nvector3 p = MakeVector3(1.0, 0.0, 1.0);\n"
              "int d = Sound3DPlay(p, \"" + click + "\", 1);\nint e = SoundEntPlay(i_my_id, \"" + click +
              "\");\nSoundPlayH(1003, 1);\nSoundStayAlive(1003, 1);\nSoundKill(1001);\nSoundMusicStop();\n"
              "SoundClearCache();\nLogMsg(\"$a$ $b$ $c$ $d$ $e$\");\n");
    EXPECT_EQ(world.log.messages, Lines{"0 0 0 0 0"});
    // Played twice, the file says so once.
    EXPECT_EQ(world.log.errors, (Lines{"Cannot play sound " + click + ", sound isn't initted."}));
    // Both positional sound things were made; each goes at its first check.
    int sounds = 0;
    world.list.ResetIterator();
    while (CThing* t = world.list.GetNext()) sounds += std::string(t->GetName()) == "3dSnd";
    EXPECT_EQ(sounds, 2);
    // The 101 steps give both sound things their check, after which none are left.
    world.Steps(101);
    sounds = 0;
    world.list.ResetIterator();
    while (CThing* t = world.list.GetNext()) sounds += std::string(t->GetName()) == "3dSnd";
    EXPECT_EQ(sounds, 0);
}
