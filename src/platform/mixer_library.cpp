/*
 * Fills a table of SDL2_mixer function pointers from a shared library opened at run time, and
 * hands out one table for the whole process. OpenMixerLibrary binds each entry point by its
 * exported name through OpenFunctionTable. Mixer passes that function, the library's file name and
 * a failure message to OpenOnce.
 */
#include "platform/mixer_library.h"

#include "platform/shared_library.h"

namespace platform {

bool OpenMixerLibrary(const char* file, MixerLibrary* out, std::string* error) {
    return OpenFunctionTable(file, out, error, [error](const SharedLibrary& library, MixerLibrary& m) {
        // The bitwise & rather than && runs every Bind even after one has failed. The result is
        // false if any name is missing, and each name still gets its own attempt with the same
        // error string.
        return library.Bind(&m.OpenAudioDevice, "Mix_OpenAudioDevice", error) &
               library.Bind(&m.QuerySpec, "Mix_QuerySpec", error) &
               library.Bind(&m.AllocateChannels, "Mix_AllocateChannels", error) &
               library.Bind(&m.SetSoundFonts, "Mix_SetSoundFonts", error) &
               library.Bind(&m.GetSoundFonts, "Mix_GetSoundFonts", error) &
               library.Bind(&m.SetTimidityCfg, "Mix_SetTimidityCfg", error) & library.Bind(&m.Init, "Mix_Init", error) &
               library.Bind(&m.Quit, "Mix_Quit", error) & library.Bind(&m.CloseAudio, "Mix_CloseAudio", error) &
               library.Bind(&m.QuickLoad_RAW, "Mix_QuickLoad_RAW", error) &
               library.Bind(&m.LoadWAV_RW, "Mix_LoadWAV_RW", error) &
               library.Bind(&m.FreeChunk, "Mix_FreeChunk", error) &
               library.Bind(&m.PlayChannel, "Mix_PlayChannel", error) &
               library.Bind(&m.HaltChannel, "Mix_HaltChannel", error) &
               library.Bind(&m.Playing, "Mix_Playing", error) & library.Bind(&m.Volume, "Mix_Volume", error) &
               library.Bind(&m.SetPanning, "Mix_SetPanning", error) &
               library.Bind(&m.LoadMUS_RW, "Mix_LoadMUS_RW", error) &
               library.Bind(&m.FreeMusic, "Mix_FreeMusic", error) &
               library.Bind(&m.PlayMusic, "Mix_PlayMusic", error) &
               library.Bind(&m.HaltMusic, "Mix_HaltMusic", error) &
               library.Bind(&m.PlayingMusic, "Mix_PlayingMusic", error);
    });
}

// The text given here is what is reported when the open fails; this function holds no state of its
// own beyond what OpenOnce keeps.
const MixerLibrary* Mixer() {
    return OpenOnce(OpenMixerLibrary, kMixerLibraryFile, "Sound is unavailable: SDL2_mixer could not be opened");
}

}  // namespace platform
