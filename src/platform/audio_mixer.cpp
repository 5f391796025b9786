#include "platform/audio_mixer.h"


#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_midi.h"
#include "platform/audio_riff.h"
#include "platform/byte_io.h"
#include "platform/file_reader.h"
#include "platform/mixer_library.h"
#include "platform/paths.h"
#include "platform/sound_fonts.h"

namespace platform {
namespace {

constexpr int kMaxChannels = 256;
constexpr int kFirstChannelBlock = 16;

bool LoadPlayableBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    return ReadWholeFile(path, size_t(AudioSystem::kMaxSoundFileSize), bytes) && MakePlayable(*bytes);
}

// Pages mapped for one conversion alone and unmapped with it: however large, they leave no
// raised top behind in the heap, which keeps what it once held for the frames' reuse.
class ScratchPages {
public:
    explicit ScratchPages(size_t bytes) {
        if (bytes == 0) return;
        void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) return;
        p_data = static_cast<Uint8*>(pages);
        u_size = bytes;
    }
    ~ScratchPages() {
        if (p_data) munmap(p_data, u_size);
    }
    ScratchPages(const ScratchPages&) = delete;
    ScratchPages& operator=(const ScratchPages&) = delete;
    Uint8* Data() const { return p_data; }

private:
    Uint8* p_data = nullptr;
    size_t u_size = 0;
};

// The samples converted as Mix_LoadWAV_RW converts them (the same converter over the same zeroed
// buffer), in a buffer of SDL's heap of exactly their size; null when a step fails. SDL_mixer
// sizes its conversion buffer for the widest stage (float samples at the doubled rate in two
// channels: 16 times a 22 kHz mono file) and keeps all of it, though the samples it ends with
// fill a quarter.
Uint8* ConvertSamples(const SDL_AudioSpec& from, const Uint8* samples, Uint32 length, Uint16 format, int channels,
                      int rate, Uint32* converted_length) {
    const Uint32 frame = Uint32(SDL_AUDIO_BITSIZE(from.format) / 8) * from.channels;
    SDL_AudioCVT cvt;
    if (frame == 0 || SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, format, Uint8(channels), rate) < 0)
        return nullptr;
    cvt.len = int(length & ~(frame - 1));
    ScratchPages scratch(size_t(cvt.len) * size_t(cvt.len_mult));
    if (!scratch.Data()) return nullptr;
    std::memcpy(scratch.Data(), samples, size_t(cvt.len));
    cvt.buf = scratch.Data();
    if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) return nullptr;
    auto* kept = static_cast<Uint8*>(SDL_malloc(size_t(cvt.len_cvt)));
    if (!kept) return nullptr;
    std::memcpy(kept, cvt.buf, size_t(cvt.len_cvt));
    *converted_length = Uint32(cvt.len_cvt);
    return kept;
}

// Whether the samples, `length` bytes of `spec`, play longer than a clip may: decoded into the
// mixer's format their length is their duration times its rate, whatever the file's own rate,
// so a small file with a tiny rate would take gigabytes.
bool LastsTooLong(const SDL_AudioSpec& spec, Uint32 length) {
    const uint64_t frame = uint64_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frame == 0 || spec.freq <= 0) return true;
    return length / frame > uint64_t(spec.freq) * AudioSystem::kMaxClipSeconds;
}

bool IsWavFile(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// A WAV file's samples in the open mixer's format, in a chunk of exactly their size. NotSupported
// for anything else, or when a step fails: SDL_mixer's own load decides then. FileTooLarge when
// they last longer than a clip may.
Result ConvertWav(const MixerLibrary& mix, const std::vector<uint8_t>& bytes, Mix_Chunk** out) {
    *out = nullptr;
    if (!IsWavFile(bytes)) return Result::NotSupported;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!mix.QuerySpec(&rate, &format, &channels)) return Result::NotSupported;
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, &spec, &samples, &length))
        return Result::NotSupported;
    if (LastsTooLong(spec, length)) {
        SDL_FreeWAV(samples);
        return Result::FileTooLarge;
    }
    if (spec.format != format || spec.channels != channels || spec.freq != rate) {
        Uint8* converted = ConvertSamples(spec, samples, length, format, channels, rate, &length);
        SDL_FreeWAV(samples);
        samples = converted;
    }
    Mix_Chunk* chunk = samples && length > 0 ? mix.QuickLoad_RAW(samples, length) : nullptr;
    if (!chunk) {
        SDL_free(samples);
        return Result::NotSupported;
    }
    // Owned like a chunk SDL_mixer decoded: Mix_FreeChunk frees the samples too.
    chunk->allocated = 1;
    *out = chunk;
    return Result::Ok;
}

class MixerAudioOutput : public AudioOutput {
public:
    ~MixerAudioOutput() override { Close(); }

    Result Open() override {
        if (b_open) return Result::Ok;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Result::NotAvailable;
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::strcmp(driver, "dummy") == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Result::NotAvailable;
        }
        // SDL2_mixer is opened only for a device it can play on.
        p_mix = Mixer();
        if (p_mix) GiveMidiPlayersTheirFiles();
        if (!p_mix || p_mix->OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
            sound_fonts = SoundFonts();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Result::NotAvailable;
        }
        i_allocated = p_mix->AllocateChannels(kFirstChannelBlock);
        b_open = true;
        return Result::Ok;
    }

    Result OpenMusic() override {
        if (!b_open) return Result::InvalidCall;
        p_mix->Init(MIX_INIT_MID);
        b_mixer_initted = true;
        return Result::Ok;
    }

    void Close() override {
        if (!b_open) return;
        p_mix->HaltChannel(-1);
        p_mix->HaltMusic();
        for (auto& [id, chunk] : clips) p_mix->FreeChunk(chunk);
        clips.clear();
        for (auto& [id, music] : musics) p_mix->FreeMusic(music.p_music);
        musics.clear();
        p_mix->CloseAudio();
        if (b_mixer_initted) p_mix->Quit();
        b_mixer_initted = false;
        sound_fonts = SoundFonts();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        b_open = false;
        i_allocated = 0;
    }

    std::string SoundFont() const override { return sound_fonts.names; }

    int MaxChannels() const override { return kMaxChannels; }

    Result LoadClip(const std::string& path, AudioClip* out) override {
        std::vector<uint8_t> bytes;
        if (!LoadPlayableBytes(path, &bytes)) return Result::InvalidData;
        // The chunk keeps decoded samples of its own: the file bytes can go.
        Mix_Chunk* chunk = nullptr;
        const Result loaded = LoadFittedChunk(bytes, &chunk);
        if (Failed(loaded)) return loaded;
        *out = ++u_last;
        clips[*out] = chunk;
        return Result::Ok;
    }

    void FreeClip(AudioClip clip) override {
        auto it = clips.find(clip);
        if (it == clips.end()) return;
        p_mix->FreeChunk(it->second);
        clips.erase(it);
    }

    Result PlayClip(int channel, AudioClip clip, int loops) override {
        auto it = clips.find(clip);
        if (it == clips.end() || channel < 0 || channel >= kMaxChannels) return Result::InvalidCall;
        if (channel >= i_allocated) {
            int want = i_allocated > 0 ? i_allocated : kFirstChannelBlock;
            while (want <= channel) want *= 2;
            if (want > kMaxChannels) want = kMaxChannels;
            i_allocated = p_mix->AllocateChannels(want);
            if (channel >= i_allocated) return Result::OutOfMemory;
        }
        if (p_mix->PlayChannel(channel, it->second, loops) < 0) return Result::Fail;
        return Result::Ok;
    }

    void HaltChannel(int channel) override {
        if (channel >= 0 && channel < i_allocated) p_mix->HaltChannel(channel);
    }

    bool ChannelPlaying(int channel) override {
        return channel >= 0 && channel < i_allocated && p_mix->Playing(channel) != 0;
    }

    void SetChannelMix(int channel, float left, float right) override {
        if (channel < 0 || channel >= i_allocated) return;
        p_mix->Volume(channel, MIX_MAX_VOLUME);
        p_mix->SetPanning(channel, ToByte(left), ToByte(right));
    }

    Result LoadMusic(const std::string& path, AudioClip* out) override {
        if (!p_mix) return Result::NotAvailable;
        Music music;
        music.p_bytes = std::make_unique<std::vector<uint8_t>>();
        if (!LoadPlayableBytes(path, music.p_bytes.get())) return Result::InvalidData;
        SDL_RWops* rw = SDL_RWFromConstMem(music.p_bytes->data(), int(music.p_bytes->size()));
        if (!rw) return Result::OutOfMemory;
        // Streams read their bytes while they play: the buffer lives as long as the music.
        music.p_music = p_mix->LoadMUS_RW(rw, 1);
        if (!music.p_music) return Result::InvalidData;
        *out = ++u_last;
        musics[*out] = std::move(music);
        return Result::Ok;
    }

    void FreeMusic(AudioClip id) override {
        auto it = musics.find(id);
        if (it == musics.end()) return;
        p_mix->FreeMusic(it->second.p_music);
        musics.erase(it);
    }

    Result PlayMusic(AudioClip id, int plays) override {
        auto it = musics.find(id);
        if (it == musics.end()) return Result::InvalidCall;
        if (p_mix->PlayMusic(it->second.p_music, plays) != 0) return Result::Fail;
        return Result::Ok;
    }

    // Music exists only once the device is open, and with it the mixer's functions.
    void HaltMusic() override {
        if (p_mix) p_mix->HaltMusic();
    }
    bool MusicPlaying() override { return p_mix && p_mix->PlayingMusic() != 0; }

private:
    // SDL_mixer's MIDI players look for their files as the device opens, and again at every
    // piece of music: they are told beforehand which to take.
    void GiveMidiPlayersTheirFiles() {
        sound_fonts = ReadSoundFonts();
        // SDL_mixer would otherwise take SDL_SOUNDFONTS as it stands when this hint is set.
        SDL_SetHintWithPriority("SDL_FORCE_SOUNDFONTS", "0", SDL_HINT_OVERRIDE);
        p_mix->SetSoundFonts(sound_fonts.paths.c_str());
        p_mix->SetTimidityCfg(TimidityConfig().c_str());
    }

    struct Music {
        Mix_Music* p_music = nullptr;
        std::unique_ptr<std::vector<uint8_t>> p_bytes;
    };

    static Uint8 ToByte(float gain) {
        if (!(gain > 0)) return 0;
        if (gain >= 1) return 255;
        return Uint8(gain * 255.0f + 0.5f);
    }

    const MixerLibrary* p_mix = nullptr;
    bool b_open = false;
    bool b_mixer_initted = false;
    SoundFonts sound_fonts;
    int i_allocated = 0;
    AudioClip u_last = 0;
    std::map<AudioClip, Mix_Chunk*> clips;
    std::map<AudioClip, Music> musics;
};

}  // namespace

bool MakePlayable(std::vector<uint8_t>& bytes) {
    if (IsWavFile(bytes)) FitRiffChunksToFile(bytes.data(), bytes.size());
    size_t offset = 0, length = 0;
    switch (FindRiffMidiData(bytes.data(), bytes.size(), &offset, &length)) {
        case RiffMidi::NotRiff: return true;
        case RiffMidi::Broken: return false;
        case RiffMidi::Found:
            bytes.erase(bytes.begin() + std::ptrdiff_t(offset + length), bytes.end());
            bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(offset));
            return true;
    }
    return false;
}

Result LoadFittedChunk(const std::vector<uint8_t>& bytes, Mix_Chunk** out) {
    *out = nullptr;
    if (bytes.empty()) return Result::InvalidData;
    const MixerLibrary* mix = Mixer();
    if (!mix) return Result::NotAvailable;
    const Result wav = ConvertWav(*mix, bytes, out);
    if (wav != Result::NotSupported) return wav;
    // SDL_mixer plays a MIDI file through to its end into one buffer.
    if (IsMidiFile(bytes.data(), bytes.size())) {
        double seconds = 0;
        if (!MidiPlayingSeconds(bytes.data(), bytes.size(), &seconds)) return Result::InvalidData;
        if (seconds > AudioSystem::kMaxClipSeconds) return Result::FileTooLarge;
    }
    // Other kinds of file, and anything the conversion above refused, as SDL_mixer loads them.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return Result::InvalidData;
    Mix_Chunk* chunk = mix->LoadWAV_RW(rw, 1);
    if (!chunk) return Result::InvalidData;
    // A refused shrink leaves the chunk as it was.
    if (chunk->allocated && chunk->abuf && chunk->alen > 0) {
        if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
    }
    *out = chunk;
    return Result::Ok;
}

std::unique_ptr<AudioOutput> CreateMixerAudioOutput() { return std::make_unique<MixerAudioOutput>(); }

}  // namespace platform
