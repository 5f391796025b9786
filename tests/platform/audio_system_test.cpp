// The audio system's bookkeeping over the recording output: channels per voice, the one music
// stream, primary plays, ends and the clip cache.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/audio_recording.h"
#include "platform/paths.h"

namespace {

using platform::AudioEvent;
using platform::AudioGroup;
using platform::AudioPlayId;
using platform::AudioVoice;
using platform::Result;

// Each test gets its own temporary directory for sound files and an AudioSystem over a recording
// output of three channels, opened together with its music. output points at the device the system
// owns, so the tests can read its events and drive channel ends.
class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the new directory's name.
        char pattern[] = "/tmp/pv-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        auto out = std::make_unique<platform::RecordingAudioOutput>();
        // Three channels, so the fourth voice in EachVoiceHasItsOwnChannelUntilItGoes finds none
        // free.
        out->i_max_channels = 3;
        // Taken before the move, since out is empty afterwards.
        output = out.get();
        audio = std::make_unique<platform::AudioSystem>(std::move(out));
        ASSERT_EQ(audio->Open(), Result::Ok);
        ASSERT_EQ(audio->OpenMusic(), Result::Ok);
    }
    void TearDown() override {
        // The system goes first, then the files. The directory is removed last, because
        // std::remove on a directory succeeds only once it is empty.
        audio.reset();
        for (const std::string& f : made) std::remove(f.c_str());
        std::remove(dir.c_str());
    }

    // The file holds just the bytes "sound"; its path is kept in made for TearDown.
    std::string File(const std::string& name) {
        const std::string path = dir + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("sound", f);
        std::fclose(f);
        made.push_back(path);
        return path;
    }

    // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value; a failure yields voice 0.
    AudioVoice Voice(AudioGroup group = AudioGroup::Effects, bool positional = false) {
        AudioVoice v = 0;
        EXPECT_EQ(audio->CreateVoice(group, positional, &v), Result::Ok);
        return v;
    }

    std::string dir;
    std::vector<std::string> made;
    platform::RecordingAudioOutput* output = nullptr;
    std::unique_ptr<platform::AudioSystem> audio;
};

TEST_F(AudioSystemTest, EachVoiceHasItsOwnChannelUntilItGoes) {
    const AudioVoice a = Voice(), b = Voice(), c = Voice();
    EXPECT_EQ(audio->VoiceChannel(a), 0);
    EXPECT_EQ(audio->VoiceChannel(b), 1);
    EXPECT_EQ(audio->VoiceChannel(c), 2);
    AudioVoice none = 0;
    EXPECT_EQ(audio->CreateVoice(AudioGroup::Effects, true, &none), Result::NotAvailable);
    EXPECT_EQ(none, 0u);

    // Channel 1 is freed and goes to the next voice, d, which still gets an id of its own.
    audio->DestroyVoice(b);
    const AudioVoice d = Voice();
    EXPECT_NE(d, b);  // voice ids are never given twice
    EXPECT_EQ(audio->VoiceChannel(d), 1);

    // One music stream, which takes no channel.
    const AudioVoice music = Voice(AudioGroup::Music);
    EXPECT_EQ(audio->VoiceChannel(music), -1);
    EXPECT_EQ(audio->CreateVoice(AudioGroup::Music, false, &none), Result::NotAvailable);
}

// b is stopped and a runs out: only play_a is reported, and taking the list empties it, so the
// second take is empty.
TEST_F(AudioSystemTest, OnlyPlaysThatRunToTheirEndAreReportedOnce) {
    const AudioVoice a = Voice(), b = Voice();
    ASSERT_EQ(audio->Load(a, File("a.wav").c_str()), Result::Ok);
    ASSERT_EQ(audio->Load(b, File("b.wav").c_str()), Result::Ok);
    AudioPlayId play_a = 0, play_b = 0;
    ASSERT_EQ(audio->Play(a, 1, false, &play_a), Result::Ok);
    ASSERT_EQ(audio->Play(b, 1, false, &play_b), Result::Ok);
    EXPECT_NE(play_a, play_b);
    EXPECT_TRUE(audio->TakeEndedPlays(AudioGroup::Effects).empty());

    audio->Stop(b);
    output->EndChannel(audio->VoiceChannel(a));
    EXPECT_EQ(audio->TakeEndedPlays(AudioGroup::Effects), std::vector<AudioPlayId>{play_a});
    EXPECT_TRUE(audio->TakeEndedPlays(AudioGroup::Effects).empty());

    // Stopping a play that has already run out does not hide its end.
    ASSERT_EQ(audio->Play(a, 1, false, &play_a), Result::Ok);
    output->EndChannel(audio->VoiceChannel(a));
    audio->Stop(a);
    audio->StopGroup(AudioGroup::Effects);
    EXPECT_EQ(audio->TakeEndedPlays(AudioGroup::Effects), std::vector<AudioPlayId>{play_a});
}

TEST_F(AudioSystemTest, APrimaryPlayReplacesTheOtherPrimaryPlayOfItsGroup) {
    const AudioVoice a = Voice(), b = Voice(), wave = Voice();
    audio->Load(a, File("a.mid").c_str());
    audio->Load(b, File("b.mid").c_str());
    audio->Load(wave, File("c.wav").c_str());
    AudioPlayId id = 0;
    // a and b are both primary in Effects, so b's play stops a; wave, not primary, keeps playing
    // alongside.
    audio->Play(a, 0, true, &id);
    audio->Play(wave, 0, false, &id);
    audio->Play(b, 0, true, &id);
    EXPECT_FALSE(audio->VoicePlaying(a));
    EXPECT_TRUE(audio->VoicePlaying(b));
    EXPECT_TRUE(audio->VoicePlaying(wave));
    // Replaced is not ended.
    EXPECT_TRUE(audio->TakeEndedPlays(AudioGroup::Effects).empty());
}

TEST_F(AudioSystemTest, LoadsResolvePathsAndRefuseSegments) {
    File("Click.wav");
    const AudioVoice v = Voice();
    // The name is matched without regard to case, and the device is given the file's own spelling,
    // Click.wav.
    EXPECT_EQ(audio->Load(v, (dir + "CLICK.WAV").c_str()), Result::Ok);
    EXPECT_EQ(output->Last(AudioEvent::LoadClip)->path, dir + "Click.wav");
    EXPECT_EQ(audio->Load(v, (dir + "none.wav").c_str()), Result::FileNotFound);
    EXPECT_EQ(audio->Load(v, File("band.SGT").c_str()), Result::NotSupported);
    // A failed load leaves the voice empty.
    AudioPlayId id = 0;
    // The voice holds nothing after the refused .SGT load, so Play is refused and leaves id at 0.
    EXPECT_EQ(audio->Play(v, 1, false, &id), Result::InvalidCall);
    EXPECT_EQ(id, 0u);
}

TEST_F(AudioSystemTest, MusicLoopsAndStopsOnTheStream) {
    const AudioVoice music = Voice(AudioGroup::Music);
    ASSERT_EQ(audio->Load(music, File("tune.mid").c_str()), Result::Ok);
    AudioPlayId id = 0;
    ASSERT_EQ(audio->Play(music, 0, true, &id), Result::Ok);
    // Played primary with a count of 0, the music reaches the stream with loops -1.
    EXPECT_EQ(output->Last(AudioEvent::PlayMusic)->loops, -1);
    EXPECT_TRUE(audio->VoicePlaying(music));
    audio->StopGroup(AudioGroup::Music);
    EXPECT_FALSE(output->b_music_playing);

    // Loading new music frees the old stream.
    ASSERT_EQ(audio->Load(music, File("other.mid").c_str()), Result::Ok);
    // The second load leaves one live stream on the device, not two.
    EXPECT_EQ(output->live_music.size(), 1u);
    audio->Close();
    EXPECT_FALSE(output->b_open);
    EXPECT_TRUE(output->live_music.empty());
}

}  // namespace
