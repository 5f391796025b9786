// Clips on the real SDL_mixer output (SDL's disk driver stands in for a sound card): a clip keeps
// the samples SDL_mixer decodes, in a buffer of their size, and loading it leaves no large
// block behind in the heap.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/content/sounds/wav_writer.h"
#include "platform/audio_mixer.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

// The address sanitizer reports every allocation and free to hooks; glibc has no such hooks.
#if defined(__SANITIZE_ADDRESS__)
#define PELLOVAR_ALLOCATION_HOOKS 1
// The sanitizer runtime's own interface (g++ ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace {

#if PELLOVAR_ALLOCATION_HOOKS
std::atomic<bool> g_tracking{false};
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void OnAllocation(const volatile void*, size_t size) {
    if (!g_tracking) return;
    const int64_t live = g_live += int64_t(size);
    int64_t peak = g_peak;
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

void OnFree(const volatile void* block) {
    if (g_tracking && block) g_live -= int64_t(__sanitizer_get_allocated_size(block));
}

// The most heap the process held at once, above what it held when the scope began, by any
// thread. The hooks, once installed, stay for the process; outside a scope they count nothing.
class HeapPeakScope {
public:
    HeapPeakScope() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree) != 0;
        ok_ = installed;
        g_live = 0;
        g_peak = 0;
        g_tracking = true;
    }
    ~HeapPeakScope() { g_tracking = false; }
    HeapPeakScope(const HeapPeakScope&) = delete;
    HeapPeakScope& operator=(const HeapPeakScope&) = delete;
    bool ok() const { return ok_; }
    int64_t Peak() const { return g_peak; }

private:
    bool ok_ = false;
};
#endif

struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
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
    return ChunkPtr(Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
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
        const ChunkPtr fitted(platform::LoadFittedChunk(bytes));
        ASSERT_TRUE(fitted);
        ASSERT_EQ(fitted->alen, expected->alen);
        EXPECT_EQ(std::memcmp(fitted->abuf, expected->abuf, expected->alen), 0);
        // A page of slack: glibc rounds a mapped block up to whole pages.
        EXPECT_LE(malloc_usable_size(fitted->abuf), size_t(fitted->alen) + 4096);
    }
}

TEST_F(MixerClipTest, LoadingAClipTakesLittleMoreHeapThanItsSamples) {
#if !PELLOVAR_ALLOCATION_HOOKS
    GTEST_SKIP() << "only the address sanitizer's allocator reports each allocation";
#else
    // The thunder's length: SDL_mixer's own conversion buffer for it is 2 MB.
    const std::vector<uint8_t> bytes = ToneWav(22050, 1, 3.0f);
    ChunkPtr fitted;
    int64_t peak = 0;
    {
        HeapPeakScope heap;
        ASSERT_TRUE(heap.ok());
        fitted.reset(platform::LoadFittedChunk(bytes));
        peak = heap.Peak();
    }
    ASSERT_TRUE(fitted);
    // SDL's copy of the file's samples and the converted ones: the widest stage of the
    // conversion is no heap block, so the heap's high point does not rise to it.
    EXPECT_LE(peak, 2 * int64_t(fitted->alen));
#endif
}

TEST_F(MixerClipTest, BytesTheMixerRefusesGiveNoChunk) {
    EXPECT_EQ(platform::LoadFittedChunk({}), nullptr);
    const std::string text = "RIFF, but no wave in it at all";
    EXPECT_EQ(platform::LoadFittedChunk(std::vector<uint8_t>(text.begin(), text.end())), nullptr);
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

}  // namespace
