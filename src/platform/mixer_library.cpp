#include "platform/mixer_library.h"

#include <cstdio>

#include "platform/shared_library.h"

namespace platform {

bool OpenMixerLibrary(const char* file, MixerLibrary* out, std::string* error) {
    SharedLibrary library;
    if (!library.Open(file, error)) return false;
    MixerLibrary m;
    // Every one is bound, so the reason names each function missing.
    bool all = true;
    all &= library.Bind(&m.OpenAudioDevice, "Mix_OpenAudioDevice", error);
    all &= library.Bind(&m.QuerySpec, "Mix_QuerySpec", error);
    all &= library.Bind(&m.AllocateChannels, "Mix_AllocateChannels", error);
    all &= library.Bind(&m.SetSoundFonts, "Mix_SetSoundFonts", error);
    all &= library.Bind(&m.Init, "Mix_Init", error);
    all &= library.Bind(&m.Quit, "Mix_Quit", error);
    all &= library.Bind(&m.CloseAudio, "Mix_CloseAudio", error);
    all &= library.Bind(&m.QuickLoad_RAW, "Mix_QuickLoad_RAW", error);
    all &= library.Bind(&m.LoadWAV_RW, "Mix_LoadWAV_RW", error);
    all &= library.Bind(&m.FreeChunk, "Mix_FreeChunk", error);
    all &= library.Bind(&m.PlayChannel, "Mix_PlayChannel", error);
    all &= library.Bind(&m.HaltChannel, "Mix_HaltChannel", error);
    all &= library.Bind(&m.Playing, "Mix_Playing", error);
    all &= library.Bind(&m.Volume, "Mix_Volume", error);
    all &= library.Bind(&m.SetPanning, "Mix_SetPanning", error);
    all &= library.Bind(&m.LoadMUS_RW, "Mix_LoadMUS_RW", error);
    all &= library.Bind(&m.FreeMusic, "Mix_FreeMusic", error);
    all &= library.Bind(&m.PlayMusic, "Mix_PlayMusic", error);
    all &= library.Bind(&m.HaltMusic, "Mix_HaltMusic", error);
    all &= library.Bind(&m.PlayingMusic, "Mix_PlayingMusic", error);
    if (!all) return false;
    *out = m;
    return true;
}

const MixerLibrary* Mixer() {
    static const MixerLibrary* const opened = []() -> const MixerLibrary* {
        static MixerLibrary library;
        std::string error;
        if (OpenMixerLibrary(kMixerLibraryFile, &library, &error)) return &library;
        std::fprintf(stderr, "Sound is unavailable: SDL2_mixer could not be opened (%s).\r\n", error.c_str());
        return nullptr;
    }();
    return opened;
}

}  // namespace platform
