// Clips on the real SDL_mixer output (SDL's disk driver stands in for a sound card): a clip keeps
// the samples SDL_mixer decodes, in a buffer of their size, and loading it leaves no large
// block behind in the heap.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/content/sounds/midi_writer.h"
#include "../../tools/content/sounds/wav_writer.h"
#include "platform/audio_mixer.h"
#include "platform/mixer_library.h"
#include "support/heap_meter.h"
#include "support/scoped_state.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace {

struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const { platform::Mixer()->FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;

std::vector<uint8_t> ToneWav(int rate, int channels, float seconds) {
    std::vector<float> samples;
    const int frames = int(seconds * float(rate));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(0.4f * std::sin(float(i) * 2.0f * 3.14159265f * float(330 + 110 * c) / float(rate)));
    const std::string wav = soundgen::EncodeWav(samples, rate, channels);
    return std::vector<uint8_t>(wav.begin(), wav.end());
}

// SDL_mixer's own decoding of the same bytes, the samples a fitted chunk must hold.
ChunkPtr MixerDecoded(const std::vector<uint8_t>& bytes) {
    return ChunkPtr(platform::Mixer()->LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
}

ChunkPtr Fitted(const std::vector<uint8_t>& bytes) {
    Mix_Chunk* chunk = nullptr;
    platform::LoadFittedChunk(bytes, &chunk);
    return ChunkPtr(chunk);
}

class MixerClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.Set("SDL_AUDIODRIVER", "disk");
        env.Set("SDL_DISKAUDIOFILE", dir.File("out.raw").c_str());
        output = platform::CreateMixerAudioOutput();
        ASSERT_EQ(output->Open(), platform::Result::Ok);
    }

    TempDir dir;
    ScopedEnv env;
    std::unique_ptr<platform::AudioOutput> output;
};

TEST_F(MixerClipTest, AClipHoldsTheMixersSamplesInABufferOfTheirSize) {
    struct Case {
        int rate, channels;
    };
    // The demo's clips are 22 kHz mono; the output's own format needs no conversion at all.
    for (const Case c : {Case{22050, 1}, Case{11025, 1}, Case{44100, 2}, Case{48000, 2}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        const std::vector<uint8_t> bytes = ToneWav(c.rate, c.channels, 1.5f);
        const ChunkPtr expected = MixerDecoded(bytes);
        ASSERT_TRUE(expected);
        const ChunkPtr fitted = Fitted(bytes);
        ASSERT_TRUE(fitted);
        ASSERT_EQ(fitted->alen, expected->alen);
        EXPECT_EQ(std::memcmp(fitted->abuf, expected->abuf, expected->alen), 0);
        // A page of slack: glibc rounds a mapped block up to whole pages.
        EXPECT_LE(malloc_usable_size(fitted->abuf), size_t(fitted->alen) + 4096);
    }
}

TEST_F(MixerClipTest, LoadingAClipTakesLittleMoreHeapThanItsSamples) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "only the address sanitizer's allocator reports each allocation";
    // The thunder's length: SDL_mixer's own conversion buffer for it is 2 MB.
    const std::vector<uint8_t> bytes = ToneWav(22050, 1, 3.0f);
    ChunkPtr fitted;
    int64_t peak = 0;
    {
        HeapMeter heap;
        fitted = Fitted(bytes);
        peak = int64_t(heap.PeakBytes());
    }
    ASSERT_TRUE(fitted);
    // SDL's copy of the file's samples and the converted ones: the widest stage of the
    // conversion is no heap block, so the heap's high point does not rise to it.
    EXPECT_LE(peak, 2 * int64_t(fitted->alen));
}

TEST_F(MixerClipTest, BytesTheMixerRefusesGiveNoChunk) {
    Mix_Chunk* chunk = nullptr;
    EXPECT_EQ(platform::LoadFittedChunk({}, &chunk), platform::Result::InvalidData);
    EXPECT_EQ(chunk, nullptr);
    // A MIDI file without a time base cannot be timed, so it is not played.
    const std::string untimed = std::string("MThd\0\0\0\6\0\0\0\1\0\0", 14) + "MTrk";
    EXPECT_EQ(platform::LoadFittedChunk(std::vector<uint8_t>(untimed.begin(), untimed.end()), &chunk),
              platform::Result::InvalidData);
    const std::string text = "RIFF, but no wave in it at all";
    EXPECT_EQ(platform::LoadFittedChunk(std::vector<uint8_t>(text.begin(), text.end()), &chunk),
              platform::Result::InvalidData);
    EXPECT_EQ(chunk, nullptr);
}

// Decoded into the mixer's format a sound takes its length times the mixer's rate, whatever the
// file's: a 2 KB file claiming one sample a second would take hundreds of megabytes, a MIDI file
// of a few bytes claiming years all there is.
TEST_F(MixerClipTest, ASoundLongerThanAClipMayBeIsRefusedBeforeItIsDecoded) {
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"1 Hz, 1000 s", soundgen::EncodeWav(std::vector<float>(1000, 0.25f), 1, 1)},
        {"8 kHz, 601 s", soundgen::EncodeWav(std::vector<float>(size_t(8000) * 601, 0.0f), 8000, 1)},
        // SDL_mixer would play it through its synthesiser into one buffer.
        {"MIDI, 11 minutes", [] {
             soundgen::MidiTune tune;
             tune.notes = {{0, 480 * 2 * 660, 60, 100, 0}};
             return soundgen::EncodeMidi(tune);
         }()},
    };
    // With a sound font, as the game plays MIDI.
    ASSERT_EQ(output->OpenMusic(), platform::Result::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
        Mix_Chunk* chunk = nullptr;
        size_t peak = 0;
        {
            HeapMeter heap;
            EXPECT_EQ(platform::LoadFittedChunk(bytes, &chunk), platform::Result::FileTooLarge);
            peak = heap.PeakBytes();
        }
        EXPECT_EQ(chunk, nullptr);
        // SDL's copy of a WAV file's samples, no more.
        if (HeapMeter::Available()) {
            EXPECT_LE(peak, 2 * bytes.size() + 65536);
        }
    }
    // Through the output, as a sound instance loads it.
    dir.Write("slow.wav", cases[0].file);
    platform::AudioClip clip = 0;
    EXPECT_EQ(output->LoadClip(dir.File("slow.wav"), &clip), platform::Result::FileTooLarge);
}

// SDL allocates what a WAV file's chunk claims before reading it: a file of a few bytes whose
// data chunk claims 4 GB plays the samples it holds, with heap for those.
TEST_F(MixerClipTest, AChunkClaimingMoreThanTheFileHoldsCostsWhatTheFileHolds) {
    std::string wav = soundgen::EncodeWav(std::vector<float>(100, 0.25f), 22050, 1);
    // The RIFF size and the data chunk's.
    for (size_t at : {size_t(4), size_t(40)}) wav.replace(at, 4, "\xF0\xFF\xFF\xFF");
    dir.Write("claims.wav", wav);
    platform::AudioClip clip = 0;
    size_t peak = 0;
    {
        HeapMeter heap;
        EXPECT_EQ(output->LoadClip(dir.File("claims.wav"), &clip), platform::Result::Ok);
        peak = heap.PeakBytes();
    }
    if (HeapMeter::Available()) {
        EXPECT_LT(peak, size_t(1) << 20);
    }
    EXPECT_EQ(output->PlayClip(0, clip, 0), platform::Result::Ok);
}

TEST_F(MixerClipTest, ALoadedClipPlaysAndIsFreed) {
    dir.Write("tone.wav", [] {
        const std::vector<uint8_t> bytes = ToneWav(22050, 1, 1.0f);
        return std::string(bytes.begin(), bytes.end());
    }());
    platform::AudioClip clip = 0;
    ASSERT_EQ(output->LoadClip(dir.File("tone.wav"), &clip), platform::Result::Ok);
    EXPECT_EQ(output->PlayClip(0, clip, 0), platform::Result::Ok);
    EXPECT_TRUE(output->ChannelPlaying(0));
    // Halting and freeing a playing clip hands its (shrunk) buffer back through SDL_mixer.
    output->FreeClip(clip);
    EXPECT_EQ(output->PlayClip(0, clip, 0), platform::Result::InvalidCall);
}

// SDL_mixer's MIDI players open their files by name as the device opens and at every piece of
// music: FluidSynth its sound font, Timidity its configuration. FluidSynth is handed a sealed
// copy of the font the game read as the device opened, which the font's file rewritten
// afterwards does not change; and neither player waits on a FIFO where its file would be.
std::string TuneFile() {
    soundgen::MidiTune tune;
    tune.programs = {0};
    tune.notes = {{0, 480, 60, 100, 0}, {480, 480, 64, 100, 0}};
    return soundgen::EncodeMidi(tune);
}

TEST_F(MixerClipTest, TheSoundFontIsReadAsTheDeviceOpensAndItsFileRewrittenChangesNothing) {
    std::ifstream in("/usr/share/sounds/sf2/TimGM6mb.sf2", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.empty()) GTEST_SKIP() << "needs TimGM6mb (timgm6mb-soundfont)";
    // A font of the user's own, not the system's: one of its samples changed a little.
    font[font.size() * 2 / 3] ^= 1;
    dir.Write("font.sf2", font);
    dir.Write("tune.mid", TuneFile());
    env.Set("SDL_SOUNDFONTS", dir.File("font.sf2").c_str());
    output->Close();
    ASSERT_EQ(output->Open(), platform::Result::Ok);
    ASSERT_EQ(output->OpenMusic(), platform::Result::Ok);
    EXPECT_EQ(output->SoundFont(), dir.File("font.sf2"));
    platform::AudioClip first = 0, second = 0;
    ASSERT_EQ(output->LoadMusic(dir.File("tune.mid"), &first), platform::Result::Ok);

    {
        std::ofstream out(dir.File("font.sf2"), std::ios::binary | std::ios::trunc);
        out << "junk";
    }
    // One font, one name.
    const std::string given = platform::Mixer()->GetSoundFonts();
    ASSERT_EQ(given.find(':'), std::string::npos) << given;
    std::ifstream held(given, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>()) == font)
        << given << " does not hold the font as it was read";
    EXPECT_EQ(output->LoadMusic(dir.File("tune.mid"), &second), platform::Result::Ok);
}

TEST_F(MixerClipTest, NoMidiPlayerWaitsOnAFifoWhereItsFileWouldBe) {
    dir.Write("tune.mid", TuneFile());
    env.Set("TIMIDITY_CFG", nullptr);
    const struct {
        const char* where;
        const char* fifo;
        const char* sound_fonts;
    } cases[] = {
        {"SDL_SOUNDFONTS names a FIFO", "font.sf2", "font.sf2"},
        {"timidity.cfg is a FIFO in the working directory", "timidity.cfg", "/nowhere/none.sf2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir work;
        ASSERT_EQ(::mkfifo(work.File(c.fifo).c_str(), 0600), 0);
        ScopedWorkingDir cwd(work.path());
        ASSERT_TRUE(cwd.ok());
        env.Set("SDL_SOUNDFONTS", c.sound_fonts[0] == '/' ? c.sound_fonts : work.File(c.sound_fonts).c_str());
        platform::AudioClip music = 0;
        EXPECT_TRUE(ReturnsWithoutAWriter(work.File(c.fifo), [&] {
            output->Close();
            output->Open();
            output->OpenMusic();
            output->LoadMusic(dir.File("tune.mid"), &music);
        }));
        EXPECT_EQ(output->SoundFont(), "");
    }
}

}  // namespace
