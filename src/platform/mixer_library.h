#pragma once
// SDL2_mixer's functions, from the library opened at the first sound rather than linked: it
// needs the MIDI synthesiser and a decoder for every kind of file, each with libraries of its
// own, and a start without a sound device (or before its sound manager) calls none of them.
#include <SDL_mixer.h>

#include <string>

namespace platform {

// The functions the audio output calls, named as SDL2_mixer names them without "Mix_".
struct MixerLibrary {
    decltype(::Mix_OpenAudioDevice)* OpenAudioDevice = nullptr;
    decltype(::Mix_QuerySpec)* QuerySpec = nullptr;
    decltype(::Mix_AllocateChannels)* AllocateChannels = nullptr;
    decltype(::Mix_SetSoundFonts)* SetSoundFonts = nullptr;
    decltype(::Mix_GetSoundFonts)* GetSoundFonts = nullptr;
    decltype(::Mix_SetTimidityCfg)* SetTimidityCfg = nullptr;
    decltype(::Mix_Init)* Init = nullptr;
    decltype(::Mix_Quit)* Quit = nullptr;
    decltype(::Mix_CloseAudio)* CloseAudio = nullptr;
    decltype(::Mix_QuickLoad_RAW)* QuickLoad_RAW = nullptr;
    decltype(::Mix_LoadWAV_RW)* LoadWAV_RW = nullptr;
    decltype(::Mix_FreeChunk)* FreeChunk = nullptr;
    decltype(::Mix_PlayChannel)* PlayChannel = nullptr;
    decltype(::Mix_HaltChannel)* HaltChannel = nullptr;
    decltype(::Mix_Playing)* Playing = nullptr;
    decltype(::Mix_Volume)* Volume = nullptr;
    decltype(::Mix_SetPanning)* SetPanning = nullptr;
    decltype(::Mix_LoadMUS_RW)* LoadMUS_RW = nullptr;
    decltype(::Mix_FreeMusic)* FreeMusic = nullptr;
    decltype(::Mix_PlayMusic)* PlayMusic = nullptr;
    decltype(::Mix_HaltMusic)* HaltMusic = nullptr;
    decltype(::Mix_PlayingMusic)* PlayingMusic = nullptr;
};

// SDL2_mixer's soname on every 2.x release.
inline constexpr const char* kMixerLibraryFile = "libSDL2_mixer-2.0.so.0";

// Opens `file` and fills *out with every function; false with the reason when the library
// cannot be opened or lacks one of them.
bool OpenMixerLibrary(const char* file, MixerLibrary* out, std::string* error);

// The system's SDL2_mixer, opened by the first call; null from then on when it could not be
// (said once on stderr): sound is then unavailable, as without a device.
const MixerLibrary* Mixer();

}  // namespace platform
