/* A shared library with every function the game takes from SDL2_mixer but Mix_SetPanning, as an
   older or cut-down build of it may be. None of them is ever called: the game must refuse the
   library when it opens it. */
#define STUB(name) \
    int name(void) { return 0; }
STUB(Mix_OpenAudioDevice)
STUB(Mix_QuerySpec)
STUB(Mix_AllocateChannels)
STUB(Mix_SetSoundFonts)
STUB(Mix_GetSoundFonts)
STUB(Mix_SetTimidityCfg)
STUB(Mix_Init)
STUB(Mix_Quit)
STUB(Mix_CloseAudio)
STUB(Mix_QuickLoad_RAW)
STUB(Mix_LoadWAV_RW)
STUB(Mix_FreeChunk)
STUB(Mix_PlayChannel)
STUB(Mix_HaltChannel)
STUB(Mix_Playing)
STUB(Mix_Volume)
STUB(Mix_LoadMUS_RW)
STUB(Mix_FreeMusic)
STUB(Mix_PlayMusic)
STUB(Mix_HaltMusic)
STUB(Mix_PlayingMusic)
