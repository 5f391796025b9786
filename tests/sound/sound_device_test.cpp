// The sound manager on the real SDL_mixer output: SDL's disk driver writes what is mixed to a
// file, so the tests can look at what would have reached the speakers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/content/sounds/midi_writer.h"
#include "../../tools/content/sounds/wav_writer.h"
#include "sound/sound_manager.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

struct StereoLevels {
    double left = 0, right = 0;  // mean absolute sample, 0 to 32768
};

class DiskAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.Set("SDL_AUDIODRIVER", "disk");
        env.Set("SDL_DISKAUDIOFILE", dir.File("out.raw").c_str());
        ASSERT_TRUE(manager.Init());
    }

    std::string WriteTone(const char* name, float seconds) {
        std::vector<float> samples;
        const int rate = 22050;  // resampled by the mixer on the way
        for (int i = 0; i < int(seconds * float(rate)); ++i) {
            samples.push_back(0.5f * std::sin(float(i) * 2.0f * 3.14159265f * 440.0f / float(rate)));
        }
        dir.Write(name, soundgen::EncodeWav(samples, rate, 1));
        return dir.File(name);
    }

    std::string WriteTune(const char* name, bool riff_wrapped) {
        soundgen::MidiTune tune;
        tune.programs = {0};
        for (int i = 0; i < 4; ++i) {
            tune.notes.push_back({uint32_t(i) * 120, 120, uint8_t(60 + 4 * i), 110, 0});
        }
        std::string bytes = soundgen::EncodeMidi(tune);
        if (riff_wrapped) {
            std::string riff = "RIFF";
            soundgen::PutLe(riff, uint32_t(4 + 8 + bytes.size() + (bytes.size() & 1)), 4);
            riff += "RMIDdata";
            soundgen::PutLe(riff, uint32_t(bytes.size()), 4);
            riff += bytes;
            if (bytes.size() & 1) riff.push_back('\0');
            bytes = riff;
        }
        dir.Write(name, bytes);
        return dir.File(name);
    }

    // Runs logic steps in real time while the condition holds, for at most the time given.
    template <typename While>
    void Steps(int max_ms, While keep_going) {
        const uint32_t start = SDL_GetTicks();
        while (keep_going() && SDL_GetTicks() - start < uint32_t(max_ms)) {
            manager.Update();
            SDL_Delay(10);
        }
    }

    // Closes the device (which finishes the file) and measures what was written.
    StereoLevels Written() {
        manager.Kill();
        const std::string raw = dir.Read("out.raw");
        StereoLevels levels;
        const size_t frames = raw.size() / 4;
        if (frames == 0) return levels;
        for (size_t f = 0; f < frames; ++f) {
            const auto sample = [&](size_t at) {
                return int16_t(uint16_t(uint8_t(raw[at])) | uint16_t(uint8_t(raw[at + 1])) << 8);
            };
            levels.left += std::abs(int(sample(f * 4)));
            levels.right += std::abs(int(sample(f * 4 + 2)));
        }
        levels.left /= double(frames);
        levels.right /= double(frames);
        return levels;
    }

    ScopedEnv env;
    LogCapture log;
    TempDir dir;
    zfx::SoundManagerDX manager;
};

TEST_F(DiskAudioTest, AWavePlaysToItsEndAndIsHeard) {
    const std::string wav = WriteTone("tone.wav", 0.3f);
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    ASSERT_TRUE(manager.SoundInstanceLoad(h, wav.c_str()));
    ASSERT_TRUE(manager.SoundInstancePlay(h, 1));
    // The end is found by polling, and frees the instance.
    Steps(3000, [&] { return manager.SoundInstanceExists(h); });
    EXPECT_FALSE(manager.SoundInstanceExists(h));
    const StereoLevels levels = Written();
    EXPECT_GT(levels.left, 100.0);
    EXPECT_GT(levels.right, 100.0);
}

TEST_F(DiskAudioTest, ASourceOnTheListenersRightIsLouderOnTheRight) {
    const std::string wav = WriteTone("tone.wav", 0.3f);
    const zfx::SoundHandle h = manager.SoundInstanceCreate3D();
    ASSERT_TRUE(manager.SoundInstanceLoad(h, wav.c_str()));
    manager.SetListenerPosition(0, 0, 0);
    manager.SetListenerOrientation(0, 0, 1);
    ASSERT_TRUE(manager.SoundInstance3DSetPos(h, 16, 0, 0));
    ASSERT_TRUE(manager.SoundInstance3DSetDistance(h, 8, 0));
    manager.Update();
    ASSERT_TRUE(manager.SoundInstancePlay(h, 1));
    Steps(3000, [&] { return manager.SoundInstanceExists(h); });
    const StereoLevels levels = Written();
    EXPECT_GT(levels.right, 50.0);
    EXPECT_LT(levels.left, levels.right * 0.05);
}

TEST_F(DiskAudioTest, MidiMusicPlaysThroughTheSynthesiser) {
    for (bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "tune.rmi" : "tune.mid");
        if (!manager.IsInitted()) {
            ASSERT_TRUE(manager.Init());
        }
        const std::string tune = WriteTune(wrapped ? "tune.rmi" : "tune.mid", wrapped);
        ASSERT_EQ(manager.PlayMusic(tune.c_str(), 1), manager.u_music_handle);
        Steps(1200, [] { return true; });
        const StereoLevels levels = Written();
        EXPECT_GT(levels.left + levels.right, 50.0);
    }
}

// SoundPlay on a file of 2 KB claiming one sample a second: decoded, it would last 17 minutes
// and take hundreds of megabytes. One line says why it is refused, and the next sound plays.
TEST_F(DiskAudioTest, ASoundTooLongForAnEffectIsRefusedWithALineAndTheNextOnePlays) {
    dir.Write("slow.wav", soundgen::EncodeWav(std::vector<float>(1000, 0.25f), 1, 1));
    const std::string slow = dir.File("slow.wav");
    log.errors.clear();
    EXPECT_EQ(manager.PlaySound(slow.c_str()), 0u);
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Cannot load " + slow +
                                                        " to play. (FILETOOLARGE: a sound file holds at most 256 MB, "
                                                        "an effect at most 10 minutes of sound)",
                                                    "Error loading sound"}));
    EXPECT_EQ(manager.PlaySound(WriteTone("tone.wav", 0.3f).c_str()), manager.u_effects_handle);
}

class NoSoundDeviceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NoSoundDeviceTest, InitFailsWithItsMessageAndTheGameGoesOnSilent) {
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", GetParam());
    LogCapture log;
    zfx::SoundManagerDX manager;
    EXPECT_FALSE(manager.Init());
    EXPECT_TRUE(log.HasError("Error creating main performance object."));
    EXPECT_FALSE(manager.IsInitted());
    EXPECT_EQ(manager.PlaySound("sound\\click.wav"), 0u);
    EXPECT_TRUE(log.HasError("Cannot play sound sound\\click.wav, sound isn't initted."));
    manager.Update();
    // SDL's audio is left as it was found: a later Init with a device works.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The dummy driver opens but plays into nothing; an unknown driver does not open at all.
INSTANTIATE_TEST_SUITE_P(Drivers, NoSoundDeviceTest, ::testing::Values("dummy", "no_such_driver"));

}  // namespace
