/*
 * Tests zfx::SoundManagerDX through SoundFixture's recording audio output, which records each
 * load, play, halt and mix as an event and lets a test end a channel by hand. Init creates two
 * permanent instances: the effects instance behind PlaySound and the music instance behind
 * PlayMusic. Later handles come from a counter that is never rewound. Update polls for ended
 * channels, frees finished one-shot instances, and commits 3D listener and source settings as
 * per-side gains. Other tests cover file refusals and their log lines, running out of channels,
 * failed devices, and charging sound reads to a script.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "script/script_charge.h"
#include "script/script_engine.h"
#include "sound_fixture.h"

using platform::AudioEvent;

namespace {

class SoundManagerTest : public SoundFixture {
protected:
    // Each test here starts with an initialised manager; the subclasses further down configure the
    // output differently and call InitManager themselves.
    void SetUp() override {
        SoundFixture::SetUp();
        InitManager();
    }

    zfx::SoundHandle Loaded3D(const std::string& name) {
        const zfx::SoundHandle h = manager.SoundInstanceCreate3D();
        EXPECT_NE(h, 0u);
        EXPECT_TRUE(manager.SoundInstanceLoad(h, File(name).c_str()));
        return h;
    }
};

TEST_F(SoundManagerTest, HandlesFollowThePermanentInstancesAndAreNeverReused) {
    EXPECT_TRUE(log.HasMessage("Sound Manager initialized."));
    // The permanent effects and music instances take 1001 and 1002, so the first created instance
    // is 1003.
    EXPECT_EQ(manager.u_effects_handle, 1001u);
    EXPECT_EQ(manager.u_music_handle, 1002u);
    EXPECT_EQ(manager.GetInstanceCount(), 2);

    const zfx::SoundHandle first = manager.SoundInstanceCreate();
    EXPECT_EQ(first, 1003u);
    EXPECT_TRUE(manager.SoundInstanceKill(first));
    EXPECT_FALSE(manager.SoundInstanceExists(first));
    EXPECT_EQ(manager.SoundInstanceCreate(), 1004u);
    EXPECT_EQ(manager.SoundInstanceCreate3D(), 1005u);
    EXPECT_EQ(manager.GetInstanceCount(), 4);

    // A new Init starts over after killing what there was.
    ASSERT_TRUE(manager.Init());
    EXPECT_TRUE(log.HasMessage("Sound Manager killed."));
    EXPECT_EQ(manager.GetInstanceCount(), 2);
    // Handles reached 1005 before the re-Init, and Init's two new permanent instances took 1006
    // and 1007. The counter survives Kill and re-Init, so the next handle is 1008.
    EXPECT_EQ(manager.SoundInstanceCreate(), 1008u);
}

TEST_F(SoundManagerTest, Mp3IsRefusedByTheTextFromTheFirstDot) {
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {
        {"click.mp3", true},
        {"CLICK.MP3", true},
        {"music.v2/tune.Mp3", true},   // the dot of a directory does not count
        {"tune.old.mp3", false},       // ".old.mp3" is not ".mp3"
        {"tune.mp3.wav", false},
    };
    // A name is refused only when the text from the first dot of its file name, after any
    // directory, is .mp3 in any case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.path() + c.name;
        log.messages.clear();
        log.errors.clear();
        EXPECT_EQ(manager.PlaySound(path.c_str()), 0u);
        EXPECT_TRUE(log.HasError("Error loading sound"));
        // A refused file is not even looked for.
        EXPECT_EQ(Logged("Cannot load " + path + " to play. (FILENOTFOUND)"), !c.refused);

        const zfx::SoundHandle h = manager.SoundInstanceCreate();
        log.errors.clear();
        EXPECT_FALSE(manager.SoundInstanceLoad(h, path.c_str()));
        // A refused name logs nothing on SoundInstanceLoad but sets b_mp3_refused; an accepted
        // name that does not exist logs FILENOTFOUND instead.
        EXPECT_EQ(log.errors.empty(), c.refused);
        EXPECT_EQ(manager.Instance(h)->b_mp3_refused, c.refused);
    }
}

TEST_F(SoundManagerTest, PlayingARefusedMp3FailsWithoutAMessage) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    files.Write("a.mp3", "ID3");
    const size_t lines = LineCount();
    EXPECT_FALSE(manager.SoundInstanceLoad(h, files.File("a.mp3").c_str()));
    // The instance's own Play reports failure for the refused file, while SoundInstancePlay only
    // reports that the handle exists. Neither logs a line or plays a clip.
    EXPECT_FALSE(manager.Instance(h)->Play(1));
    EXPECT_TRUE(manager.SoundInstancePlay(h, 1));  // the by-handle call reports the handle good
    EXPECT_EQ(LineCount(), lines);
    EXPECT_EQ(output->Count(AudioEvent::PlayClip), 0);
}

TEST_F(SoundManagerTest, LoadFailuresNameTheFileAndTheReason) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    const std::string missing = files.File("missing.wav");
    EXPECT_FALSE(manager.SoundInstanceLoad(h, missing.c_str()));
    EXPECT_TRUE(log.HasError("Cannot load " + missing + " to play. (FILENOTFOUND)"));

    const std::string segment = File("theme.sgt");
    EXPECT_FALSE(manager.SoundInstanceLoad(h, segment.c_str()));
    EXPECT_TRUE(log.HasError("Cannot load " + segment + " to play. (NOTSUPPORTED)"));

    const std::string broken = File("broken.wav");
    // failing_files makes the recording output fail to load broken.wav, which gives the
    // INVALIDDATA reason.
    output->failing_files.insert(broken);
    EXPECT_EQ(manager.PlaySound(broken.c_str()), 0u);
    EXPECT_TRUE(log.HasError("Cannot load " + broken + " to play. (INVALIDDATA)"));

    // Nothing loaded: playing logs and the by-handle call still reports the handle good.
    EXPECT_TRUE(manager.SoundInstancePlay(h, 1));
    EXPECT_TRUE(log.HasError("Can't play sound, m_pSegment isn't initted."));
    // 9999 was never handed out, so the load is refused with a message naming the call.
    EXPECT_FALSE(manager.SoundInstanceLoad(9999, File("x.wav").c_str()));
    EXPECT_TRUE(log.HasMessage("SoundInstanceLoad: Sound handle 9999 doesn't exist."));
}

// Sound files are read whole: one past 256 MB is refused before anything reads it (sparse
// files, so the test writes nothing of that size).
TEST_F(SoundManagerTest, SoundFilesPast256MegabytesAreRefusedWithALine) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    const std::string limit = files.File("limit.wav");
    const std::string past = files.File("past.wav");
    // truncate extends one empty file to exactly 256 MB and another to one byte more, sizing them
    // without writing data.
    ASSERT_EQ(truncate(File("limit.wav").c_str(), off_t(256) << 20), 0);
    ASSERT_EQ(truncate(File("past.wav").c_str(), (off_t(256) << 20) + 1), 0);
    EXPECT_TRUE(manager.SoundInstanceLoad(h, limit.c_str()));
    EXPECT_FALSE(manager.SoundInstanceLoad(h, past.c_str()));
    EXPECT_TRUE(log.HasError("Cannot load " + past +
                             " to play. (FILETOOLARGE: a sound file holds at most 256 MB, an effect at most 10 "
                             "minutes of sound)"));
    // Only the file at the limit reached the output; the larger one is refused before any load,
    // and PlayMusic refuses it the same way.
    EXPECT_EQ(output->Count(AudioEvent::LoadClip), 1);
    EXPECT_EQ(manager.PlayMusic(past.c_str(), 1), 0u);
    EXPECT_EQ(output->Count(AudioEvent::LoadMusic), 0);
}

TEST_F(SoundManagerTest, PrimaryByCaseSensitiveExtensionOrForcedOnMusic) {
    struct Case {
        const char* name;
        bool primary;
    } cases[] = {{"tune.mid", true}, {"TUNE.MID", false}, {"tune.rmi", true},
                 {"click.wav", false}, {"a.midi.wav", true}};
    // The check is case-sensitive, and a.midi.wav counts as primary although its last extension is
    // .wav.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zfx::SoundHandle h = manager.SoundInstanceCreate();
        ASSERT_TRUE(manager.SoundInstanceLoad(h, File(c.name).c_str()));
        EXPECT_EQ(manager.Instance(h)->b_primary, c.primary);
    }
    // PlayMusic makes its instance primary, whatever the file is named.
    EXPECT_EQ(manager.PlayMusic(File("loop.wav").c_str(), 1), 1002u);
    EXPECT_TRUE(manager.Instance(1002)->b_primary);
}

TEST_F(SoundManagerTest, OneShotInstanceIsFreedInTheStepAfterItsEnd) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    ASSERT_TRUE(manager.SoundInstanceLoad(h, File("click.wav").c_str()));
    ASSERT_TRUE(manager.SoundInstancePlay(h, 1));
    // One step with the sound still playing keeps the instance; after End, the next Update frees
    // it and the handle stops existing.
    manager.Update();
    EXPECT_TRUE(manager.SoundInstanceExists(h));

    End(h);
    manager.Update();
    EXPECT_FALSE(manager.SoundInstanceExists(h));
    EXPECT_EQ(manager.GetInstanceCount(), 2);
    EXPECT_FALSE(manager.SoundInstancePlay(h, 1));
    EXPECT_TRUE(log.HasMessage("SoundInstancePlay: Sound handle 1003 doesn't exist."));
}

TEST_F(SoundManagerTest, StayAliveInstanceSurvivesItsEndAndPlaysAgain) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    ASSERT_TRUE(manager.SoundInstanceLoad(h, File("click.wav").c_str()));
    ASSERT_TRUE(manager.SoundInstanceSetStayAlive(h, true));
    manager.SoundInstancePlay(h, 1);
    End(h);
    manager.Update();
    ASSERT_TRUE(manager.SoundInstanceExists(h));
    EXPECT_TRUE(manager.SoundInstancePlay(h, 1));
    // Two PlayClip events on one channel show that the stay-alive instance kept its voice and clip
    // between plays.
    EXPECT_EQ(output->Count(AudioEvent::PlayClip, Channel(h)), 2);
    EXPECT_TRUE(output->ChannelState(Channel(h)).b_playing);

    // Turned off again, the next end frees it.
    manager.SoundInstanceSetStayAlive(h, false);
    End(h);
    manager.Update();
    EXPECT_FALSE(manager.SoundInstanceExists(h));
}

TEST_F(SoundManagerTest, StoppedOrReplayedSoundsNeverFreeTheirInstance) {
    const zfx::SoundHandle stopped = manager.SoundInstanceCreate();
    manager.SoundInstanceLoad(stopped, File("a.wav").c_str());
    manager.SoundInstancePlay(stopped, 1);
    EXPECT_TRUE(manager.SoundInstanceStop(stopped));
    // Three steps after a stop leave the instance in place: a stop does not count as an end.
    for (int i = 0; i < 3; ++i) manager.Update();
    EXPECT_TRUE(manager.SoundInstanceExists(stopped));
    EXPECT_FALSE(output->ChannelState(Channel(stopped)).b_playing);

    // The first play is cut off by the second; only the second's end counts.
    const zfx::SoundHandle replayed = manager.SoundInstanceCreate();
    manager.SoundInstanceLoad(replayed, File("b.wav").c_str());
    manager.SoundInstancePlay(replayed, 1);
    // The second play halts the first, and only the end raised afterwards with End frees the
    // instance.
    manager.SoundInstancePlay(replayed, 1);
    manager.Update();
    EXPECT_TRUE(manager.SoundInstanceExists(replayed));
    End(replayed);
    manager.Update();
    EXPECT_FALSE(manager.SoundInstanceExists(replayed));
}

TEST_F(SoundManagerTest, PlayCountsBecomeRepeats) {
    struct Case {
        int count;
        int loops;  // further plays after the first; -1 for ever
        int music_plays;
    } cases[] = {{0, -1, -1}, {1, 0, 1}, {3, 2, 3}};
    const std::string wav = File("a.wav");
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    manager.SoundInstanceLoad(h, wav.c_str());
    // A count of 0 loops for ever, which is -1 for both clip and music. Otherwise a clip gets
    // count minus one further loops, and music receives the count itself, so 3 becomes loops 2 and
    // 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        manager.SoundInstancePlay(h, c.count);
        EXPECT_EQ(output->Last(AudioEvent::PlayClip, Channel(h))->loops, c.loops);
        EXPECT_EQ(manager.PlayMusic(wav.c_str(), c.count), 1002u);
        EXPECT_EQ(output->Last(AudioEvent::PlayMusic)->loops, c.music_plays);
    }
    // A sound that loops for ever is never found ended while it plays.
    manager.SoundInstancePlay(h, 0);
    for (int i = 0; i < 5; ++i) manager.Update();
    EXPECT_TRUE(manager.SoundInstanceExists(h));
}

TEST_F(SoundManagerTest, TwoEffectsInOneStepCutEachOtherOff) {
    const std::string a = File("a.wav"), b = File("b.wav");
    EXPECT_EQ(manager.PlaySound(a.c_str()), 1001u);
    // Both PlaySound calls use the effects instance 1001 on one channel. b replaces a, with at
    // least one halt on that channel.
    EXPECT_EQ(manager.PlaySound(b.c_str()), 1001u);
    const int channel = Channel(1001);
    ASSERT_EQ(output->Count(AudioEvent::PlayClip, channel), 2);
    EXPECT_EQ(output->Last(AudioEvent::PlayClip, channel)->path, b);
    EXPECT_GE(output->Count(AudioEvent::HaltChannel, channel), 1);
    EXPECT_TRUE(output->ChannelState(channel).b_playing);

    // The effects instance stays after its sound ends.
    End(1001);
    manager.Update();
    EXPECT_TRUE(manager.SoundInstanceExists(1001));
}

TEST_F(SoundManagerTest, FromDirJoinsTheDirectoryWhenTheFileIsNotFoundAsNamed) {
    File("click.wav");
    // click.wav is not found as named, so it is joined to the given directory; the PlayClip path
    // shows the joined name.
    EXPECT_EQ(manager.PlaySoundFromDir("click.wav", files.path().c_str()), 1001u);
    EXPECT_EQ(output->Last(AudioEvent::PlayClip)->path, files.File("click.wav"));

    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    EXPECT_TRUE(manager.SoundInstanceLoadFromDir(h, "click.wav", files.path().c_str()));
    EXPECT_EQ(manager.PlayMusicFromDir("click.wav", 1, files.path().c_str()), 1002u);

    // A joined name longer than the buffer is cut, never overrun.
    const std::string long_name(400, 'x');
    // The cut name loads nothing, so PlaySound returns 0 and logs its generic error.
    EXPECT_EQ(manager.PlaySoundFromDir(long_name.c_str(), files.path().c_str()), 0u);
    EXPECT_TRUE(log.HasError("Error loading sound"));
}

TEST_F(SoundManagerTest, ThreeDCallsOnAStereoInstanceFailSilently) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    const size_t lines = LineCount();
    // A stereo instance refuses 3D calls without a line; an unknown handle logs a message naming
    // the call.
    EXPECT_FALSE(manager.SoundInstance3DSetPos(h, 1, 2, 3));
    EXPECT_FALSE(manager.SoundInstance3DSetDistance(h, 8, 0));
    EXPECT_EQ(LineCount(), lines);

    EXPECT_FALSE(manager.SoundInstance3DSetPos(4242, 1, 2, 3));
    EXPECT_TRUE(log.HasMessage("SoundInstance3DSetPos: Sound handle 4242 doesn't exist."));
    EXPECT_FALSE(manager.SoundInstance3DSetDistance(4242, 1, 2));
    EXPECT_TRUE(log.HasMessage("SoundInstance3DSetDistance: Sound handle 4242 doesn't exist."));
}

TEST_F(SoundManagerTest, GainAndPanFollowDistanceAndTheListener) {
    struct Case {
        const char* what;
        platform::Vector3 listener, front, source;
        float min, max;
        float left, right;
    } cases[] = {
        {"right at twice the minimum", {0, 0, 0}, {0, 0, 1}, {16, 0, 0}, 8, 0, 0.0f, 0.5f},
        {"left inside the minimum", {0, 0, 0}, {0, 0, 1}, {-8, 0, 0}, 8, 0, 1.0f, 0.0f},
        {"ahead", {0, 0, 0}, {0, 0, 1}, {0, 0, 4}, 8, 0, 1.0f, 1.0f},
        {"behind at four times", {0, 0, 0}, {0, 0, 1}, {0, 0, -32}, 8, 0, 0.25f, 0.25f},
        {"beyond the maximum", {0, 0, 0}, {0, 0, 1}, {0, 0, 64}, 8, 16, 0.5f, 0.5f},
        {"listener facing +x", {0, 0, 0}, {1, 0, 0}, {0, 0, 16}, 8, 0, 0.5f, 0.0f},
        {"listener moved", {16, 0, 0}, {0, 0, 1}, {16, 0, 8}, 8, 0, 1.0f, 1.0f},
        {"half right", {0, 0, 0}, {0, 0, 1}, {8, 0, 8}, 8, 0, 0.207f, 0.707f},
    };
    // Going by the expected values, gain is min distance over distance once the source is farther
    // than min. A nonzero max caps the distance used. The side facing the source gets the full
    // gain, and the other side gets the gain times one minus the sideways part of the direction.
    // For half right at (8,0,8): distance √128 ≈ 11.31, gain 8/11.31 ≈ 0.707 on the right, and
    // 0.707 × (1 − 0.707) ≈ 0.207 on the left. Beyond a max of 16, 64 counts as 16, giving 8/16 =
    // 0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zfx::SoundHandle h = Loaded3D("engine.wav");
        // Each source loops for ever with count 0, so it is still on its channel when Update
        // commits the mix.
        manager.SoundInstancePlay(h, 0);
        manager.SetListenerPosition(c.listener.x, c.listener.y, c.listener.z);
        manager.SetListenerOrientation(c.front.x, c.front.y, c.front.z);
        manager.SoundInstance3DSetPos(h, c.source.x, c.source.y, c.source.z);
        manager.SoundInstance3DSetDistance(h, c.min, c.max);
        manager.Update();
        const auto& state = output->ChannelState(Channel(h));
        EXPECT_NEAR(state.left, c.left, 0.002f);
        EXPECT_NEAR(state.right, c.right, 0.002f);
        manager.SoundInstanceKill(h);
    }
}

TEST_F(SoundManagerTest, ThreeDSettingsReachTheOutputOnlyAtUpdate) {
    const zfx::SoundHandle h = Loaded3D("engine.wav");
    manager.SoundInstancePlay(h, 0);
    const int channel = Channel(h);
    // Before any commit the source sits at the listener, at full gain.
    EXPECT_EQ(output->ChannelState(channel).left, 1.0f);
    const int mixes = output->Count(AudioEvent::ChannelMix, channel);

    manager.SoundInstance3DSetPos(h, 16, 0, 0);
    manager.SoundInstance3DSetDistance(h, 8, 0);
    manager.SetListenerOrientation(0, 0, 1);
    EXPECT_EQ(output->Count(AudioEvent::ChannelMix, channel), mixes);
    // Setting position, distance and orientation changes nothing at the output until Update; the
    // committed source still has the default minimum distance of 1.
    EXPECT_EQ(manager.Audio()->CommittedSource(manager.Instance(h)->u_voice)->min_distance, 1.0f);

    manager.Update();
    EXPECT_EQ(output->Count(AudioEvent::ChannelMix, channel), mixes + 1);
    const platform::AudioSource* source = manager.Audio()->CommittedSource(manager.Instance(h)->u_voice);
    EXPECT_EQ(source->min_distance, 8.0f);
    // A max distance of 0 is committed as 1e9, so no maximum applies.
    EXPECT_EQ(source->max_distance, 1000000000.0f);
    EXPECT_NEAR(output->ChannelState(channel).right, 0.5f, 1e-6f);
    EXPECT_EQ(output->ChannelState(channel).left, 0.0f);

    // Nothing changed: the next commit leaves the channel alone.
    manager.Update();
    EXPECT_EQ(output->Count(AudioEvent::ChannelMix, channel), mixes + 1);
}

TEST_F(SoundManagerTest, KillFreesTheHandleButSparesThePermanentInstances) {
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    manager.SoundInstanceLoad(h, File("a.wav").c_str());
    manager.SoundInstancePlay(h, 0);
    const int channel = Channel(h);
    EXPECT_TRUE(manager.SoundInstanceKill(h));
    // Kill stops the channel at once and frees the handle; each later by-handle call on it logs a
    // message naming the call.
    EXPECT_FALSE(output->ChannelState(channel).b_playing);
    EXPECT_FALSE(manager.SoundInstanceKill(h));
    EXPECT_TRUE(log.HasMessage("SoundInstanceKill: Sound handle 1003 doesn't exist."));
    EXPECT_FALSE(manager.SoundInstanceStop(h));
    EXPECT_TRUE(log.HasMessage("SoundInstanceStop: Sound handle 1003 doesn't exist."));
    EXPECT_FALSE(manager.SoundInstanceSetStayAlive(h, true));
    EXPECT_TRUE(log.HasMessage("SoundInstanceSetStayAlive: Sound handle 1003 doesn't exist."));

    const std::string click = File("click.wav");
    manager.PlaySound(click.c_str());
    manager.PlayMusic(click.c_str(), 0);
    // Killing a permanent instance stops its sound but keeps the instance, so 1001 and 1002 still
    // exist afterwards.
    EXPECT_TRUE(manager.SoundInstanceKill(1001));
    EXPECT_TRUE(manager.SoundInstanceKill(1002));
    EXPECT_TRUE(manager.SoundInstanceExists(1001));
    EXPECT_TRUE(manager.SoundInstanceExists(1002));
    EXPECT_FALSE(output->ChannelState(Channel(1001)).b_playing);
    EXPECT_FALSE(output->b_music_playing);

    // Not even an end can free them, stay-alive or not.
    manager.SoundInstanceSetStayAlive(1001, false);
    // Even with stay-alive off and an End, the effects instance survives, and PlaySound keeps
    // returning 1001.
    EXPECT_EQ(manager.PlaySound(click.c_str()), 1001u);
    End(1001);
    manager.Update();
    EXPECT_TRUE(manager.SoundInstanceExists(1001));
    EXPECT_EQ(manager.PlaySound(click.c_str()), 1001u);
}

TEST_F(SoundManagerTest, StopAllStopsEveryInstanceAndCountsThem) {
    const std::string a = File("a.wav");
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    manager.SoundInstanceLoad(h, a.c_str());
    manager.SoundInstancePlay(h, 0);
    manager.PlaySound(a.c_str());
    // Three: the created instance plus the effects and music instances, counted although music was
    // never played.
    EXPECT_EQ(manager.StopAll(), 3);
    EXPECT_FALSE(output->ChannelState(Channel(h)).b_playing);
    EXPECT_FALSE(output->ChannelState(Channel(1001)).b_playing);
}

TEST_F(SoundManagerTest, ClipsAreSharedByPathWithoutCaseUntilTheCacheIsCleared) {
    File("Click.wav");
    const zfx::SoundHandle a = manager.SoundInstanceCreate();
    const zfx::SoundHandle b = manager.SoundInstanceCreate();
    ASSERT_TRUE(manager.SoundInstanceLoad(a, files.File("Click.wav").c_str()));
    ASSERT_TRUE(manager.SoundInstanceLoad(b, files.File("CLICK.WAV").c_str()));
    // The second path differs only in case and shares the first's clip, so there is one LoadClip.
    EXPECT_EQ(output->Count(AudioEvent::LoadClip), 1);

    manager.ClearCache();  // both still hold it
    EXPECT_EQ(output->Count(AudioEvent::FreeClip), 0);
    manager.SoundInstanceKill(a);
    manager.SoundInstanceKill(b);
    manager.ClearCache();
    // ClearCache frees a clip only once no instance holds it.
    EXPECT_EQ(output->Count(AudioEvent::FreeClip), 1);
    EXPECT_TRUE(output->live_clips.empty());
}

TEST_F(SoundManagerTest, AfterKillEverythingIsQuiet) {
    const std::string a = File("a.wav");
    // An unloaded instance is created and played before Kill, so Kill runs with a live instance.
    manager.SoundInstancePlay(manager.SoundInstanceCreate(), 1);
    manager.Kill();
    EXPECT_TRUE(log.HasMessage("Sound Manager killed."));
    EXPECT_FALSE(manager.IsInitted());
    EXPECT_EQ(manager.Audio(), nullptr);  // the output went with it

    const size_t lines = LineCount();
    // After Kill these calls return 0 or false and log nothing. PlaySound and a second Kill are
    // the calls that still log errors.
    EXPECT_EQ(manager.SoundInstanceCreate(), 0u);
    EXPECT_FALSE(manager.SoundInstancePlay(1003, 1));
    EXPECT_FALSE(manager.SoundInstanceExists(1001));
    EXPECT_EQ(manager.GetInstanceCount(), 0);
    EXPECT_EQ(manager.StopAll(), 0);
    manager.SetListenerPosition(1, 2, 3);
    manager.Update();
    manager.ClearCache();
    EXPECT_EQ(LineCount(), lines);

    EXPECT_EQ(manager.PlaySound(a.c_str()), 0u);
    EXPECT_TRUE(log.HasError("Cannot play sound " + a + ", sound isn't initted."));
    EXPECT_EQ(manager.PlayMusic(a.c_str(), 1), 0u);
    manager.Kill();
    EXPECT_TRUE(log.HasError("Can't kill sound, not initted."));
}

class FewChannelsTest : public SoundFixture {
protected:
    // The effects instance takes one of them.
    void ConfigureOutput(platform::RecordingAudioOutput& out) override { out.i_max_channels = 2; }
};

TEST_F(FewChannelsTest, RunsOutOfChannelsWithTheAudioPathMessages) {
    InitManager();
    EXPECT_EQ(manager.SoundInstanceCreate(), 1003u);
    // With two channels and the effects instance on one, the first created instance takes the last
    // channel; the next creation fails with an error.
    EXPECT_EQ(manager.SoundInstanceCreate(), 0u);
    EXPECT_TRUE(log.HasError("Max audio paths already initted, can't create a new one? (NOTAVAILABLE)"));
    log.errors.clear();
    EXPECT_EQ(manager.SoundInstanceCreate3D(), 0u);
    // The 3D attempt writes the same cause as a message rather than an error, and adds its own
    // error line.
    EXPECT_TRUE(log.HasMessage("Max audio paths already initted, can't create a new one? (NOTAVAILABLE)"));
    EXPECT_TRUE(log.HasError("Failed to init sound, killed it."));
    EXPECT_EQ(manager.GetInstanceCount(), 3);
    // The failed handles were used up all the same.
    manager.SoundInstanceKill(1003);
    // Handles 1004 and 1005 went to the failed attempts, so the next success after freeing a
    // channel is 1006.
    EXPECT_EQ(manager.SoundInstanceCreate(), 1006u);
}

// A script asking for thousands of voices at the bound writes each refusal once, and a fresh
// start of the manager says them again.
TEST_F(FewChannelsTest, ThousandsOfRefusedVoicesWriteEachCauseOnce) {
    InitManager();
    ASSERT_NE(manager.SoundInstanceCreate(), 0u);
    log.errors.clear();
    log.messages.clear();
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(manager.SoundInstanceCreate(), 0u);
        EXPECT_EQ(manager.SoundInstanceCreate3D(), 0u);
    }
    // Across 6000 refusals, the error log holds each cause once, and the cause appears once among
    // the messages.
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Max audio paths already initted, can't create a new one? (NOTAVAILABLE)",
                                                    "Failed to init sound, killed it."}));
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(),
                         "Max audio paths already initted, can't create a new one? (NOTAVAILABLE)"),
              1);
    manager.Kill();
    InitManager();
    log.errors.clear();
    ASSERT_NE(manager.SoundInstanceCreate(), 0u);
    EXPECT_EQ(manager.SoundInstanceCreate(), 0u);
    // After Kill and Init, the once-only record starts over, so the first refusal is logged again.
    EXPECT_EQ(log.errors.size(), 1u);
}

class NoDeviceTest : public SoundFixture {
protected:
    void ConfigureOutput(platform::RecordingAudioOutput& out) override { out.b_fail_open = true; }
};

TEST_F(NoDeviceTest, InitFailsWithItsMessageAndTheGameGoesOnSilent) {
    EXPECT_FALSE(manager.Init());
    // Both Init's initialized message and the device error are logged, and Init returns false.
    EXPECT_TRUE(log.HasMessage("Sound Manager initialized."));
    EXPECT_TRUE(log.HasError("Error creating main performance object."));
    EXPECT_FALSE(manager.IsInitted());

    const std::string a = File("a.wav");
    const std::string b = File("b.wav");
    log.errors.clear();
    // Each file says it once, however often it is played.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(manager.PlaySound(a.c_str()), 0u);
        EXPECT_EQ(manager.PlayMusic(b.c_str(), 1), 0u);
    }
    // Across 50 rounds, each file's line appears once, for sound and music alike.
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Cannot play sound " + a + ", sound isn't initted.",
                                                    "Cannot play sound " + b + ", sound isn't initted."}));
    const size_t lines = LineCount();
    EXPECT_EQ(manager.SoundInstanceCreate3D(), 0u);
    EXPECT_FALSE(manager.SoundInstanceKill(1001));
    EXPECT_FALSE(manager.SoundInstance3DSetPos(1003, 0, 0, 0));
    manager.Update();
    // Without a device, calls other than PlaySound and PlayMusic stay silent.
    EXPECT_EQ(LineCount(), lines);
}

class NoSoundFontTest : public SoundFixture {
protected:
    void ConfigureOutput(platform::RecordingAudioOutput& out) override { out.sound_font.clear(); }
};

TEST_F(NoSoundFontTest, OneLineAtStartSaysMidiWillNotBeHeard) {
    InitManager();
    // The missing sound font is the only error from an otherwise good Init.
    EXPECT_EQ(log.errors, (std::vector<std::string>{"No sound font found: MIDI music will not be heard."}));
}

TEST_F(SoundManagerTest, WithASoundFontStartIsQuiet) { EXPECT_TRUE(log.errors.empty()); }

class NoMusicTest : public SoundFixture {
protected:
    void ConfigureOutput(platform::RecordingAudioOutput& out) override { out.b_fail_music = true; }
};

TEST_F(NoMusicTest, EffectsWithoutMusicWorkWithoutThePermanentInstances) {
    // With music failing, Init returns false but the manager stays initted with no permanent
    // instance. PlaySound therefore fails, and the first created instance gets 1001.
    EXPECT_FALSE(manager.Init());
    EXPECT_TRUE(log.HasError("Error creating music performance object."));
    EXPECT_TRUE(manager.IsInitted());
    EXPECT_EQ(manager.GetInstanceCount(), 0);

    const std::string a = File("a.wav");
    EXPECT_EQ(manager.PlaySound(a.c_str()), 0u);
    EXPECT_TRUE(log.HasError("Cannot play sound " + a + ", sound isn't initted."));
    EXPECT_EQ(manager.PlayMusic(a.c_str(), 1), 0u);

    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    EXPECT_EQ(h, 1001u);
    EXPECT_TRUE(manager.SoundInstanceLoad(h, a.c_str()));
    EXPECT_TRUE(manager.SoundInstancePlay(h, 1));
    End(h);
    manager.Update();
    EXPECT_FALSE(manager.SoundInstanceExists(h));
}

}  // namespace

// A sound read for a script is charged by its file, as models and images are: a larger file
// costs the more by its bytes.
TEST_F(SoundManagerTest, ASoundReadIsChargedByItsFile) {
    // The global g_script_engine_self is saved here and put back after the local engine is gone.
    CScriptEngine* const outer = g_script_engine_self;
    int64_t charged[2] = {};
    const size_t sizes[2] = {800, 8800};
    {
        CScriptEngine engine;  // the engine a script's native would charge
        for (int k = 0; k < 2; ++k) {
            const std::string name = "s" + std::to_string(k) + ".wav";
            files.Write(name, std::string(sizes[k], 'x'));
            const zfx::SoundHandle h = manager.SoundInstanceCreate3D();
            const int64_t before = engine.account.i_work_done;
            EXPECT_TRUE(manager.SoundInstanceLoad(h, files.File(name).c_str()));
            charged[k] = engine.account.i_work_done - before;
        }
    }
    g_script_engine_self = outer;
    // Each load costs kScriptOpsPerFileOpened plus its bytes divided by kScriptFileBytesPerOp; the
    // 8000-byte difference between the two files isolates the per-byte part.
    EXPECT_EQ(charged[0], kScriptOpsPerFileOpened + int64_t(sizes[0]) / kScriptFileBytesPerOp);
    EXPECT_EQ(charged[1] - charged[0], int64_t(sizes[1] - sizes[0]) / kScriptFileBytesPerOp);
}
