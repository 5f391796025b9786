#pragma once
// The one sound manager: all sound and music go through it. It owns the audio system, the
// listener and the table of sound instances addressed by handle. Two instances are permanent:
// the shared effects instance (1001), through which one-shot interface sounds play, and the
// music instance (1002). Every other instance is made on demand and, unless it is set to stay
// alive, freed once its sound has played to its end, found by Update once per logic step.
//
// Without a sound device Init fails and every operation quietly does nothing (the play
// functions log that sound is not initialised, once for each file), so the game goes on silent.
//
// The game's start opens the device in the background (InitInBackground): the manager is
// initialised at once and works as on an open device, with what it plays held until the device
// has opened on a thread of its own (platform/audio_opening.h). The first Update after that
// hands over: the held sounds play, or, when the device did not open, the lines of a failed
// Init come then, each sound played meanwhile says it could not be, and the manager is
// uninitialised from then on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_opening.h"
#include "shell/log_once.h"
#include "sound/sound_handle_table.h"

namespace zfx {

class SoundManagerDX {
public:
    // Where the manager's audio goes; the SDL_mixer output unless a test gives its own.
    using OutputFactory = std::function<std::unique_ptr<platform::AudioOutput>()>;

    SoundManagerDX() = default;
    virtual ~SoundManagerDX();
    SoundManagerDX(const SoundManagerDX&) = delete;
    SoundManagerDX& operator=(const SoundManagerDX&) = delete;

    virtual bool Init();
    // Init with the device opened on a thread; true once the opening has begun.
    bool InitInBackground();
    // The device is still opening in the background.
    bool DeviceOpening() const { return p_opening != nullptr; }
    virtual void Kill();
    virtual SoundHandle PlaySound(const char* path);
    virtual int StopAll();
    virtual int GetInstanceCount();

    bool IsInitted() const { return p_audio != nullptr; }
    SoundHandle PlaySoundFromDir(const char* path, const char* dir);
    SoundHandle PlayMusic(const char* path, int count);
    SoundHandle PlayMusicFromDir(const char* path, int count, const char* dir);

    SoundHandle SoundInstanceCreate();
    SoundHandle SoundInstanceCreate3D();
    bool SoundInstanceLoad(SoundHandle handle, const char* path);
    bool SoundInstanceLoadFromDir(SoundHandle handle, const char* path, const char* dir);
    bool SoundInstancePlay(SoundHandle handle, int count);
    bool SoundInstanceStop(SoundHandle handle);
    // The permanent instances are only stopped: they live from Init to Kill.
    bool SoundInstanceKill(SoundHandle handle);
    bool SoundInstanceSetStayAlive(SoundHandle handle, bool on);
    bool SoundInstance3DSetPos(SoundHandle handle, float x, float y, float z);
    bool SoundInstance3DSetDistance(SoundHandle handle, float min, float max);
    bool SoundInstanceExists(SoundHandle handle);

    void SetListenerPosition(float x, float y, float z);
    void SetListenerOrientation(float x, float y, float z);
    // Once per logic step: frees the instances whose sound ended, then commits the 3D settings.
    void Update();
    void ClearCache();

    void SetOutputFactory(OutputFactory factory) { output_factory = std::move(factory); }
    // The audio system while initialised (tests look through it), else null.
    platform::AudioSystem* Audio() { return p_audio.get(); }
    SoundInstance* Instance(SoundHandle handle) { return handles.Get(handle); }

    std::unique_ptr<platform::AudioSystem> p_audio;  // exists exactly while initialised
    SoundHandleTable handles;
    SoundHandle u_music_handle = 0;
    SoundHandle u_effects_handle = 0;
    bool b_listener = false;

private:
    bool Start(bool in_background);
    void SettleOpening();
    // The manager as a failed Init leaves it, without a line.
    void Drop();
    // Says once for each file that it could not be played for want of a device.
    void ReportUnplayable(const std::string& file);
    SoundHandle PlayOn(SoundHandle instance_handle, const char* path, int count);
    bool IsPermanent(SoundHandle handle) const {
        return handle != 0 && (handle == u_effects_handle || handle == u_music_handle);
    }

    OutputFactory output_factory;
    // The audio system's refusals of voices and plays, each cause once.
    CLogOnce refusals;
    // The files that could not be played for want of a device, each said once; past this many
    // every further one is said again rather than remembered.
    static constexpr size_t kMaxUnplayableReported = 4096;
    std::unordered_set<std::string> unplayable_reported;
    // While the device opens in the background: the output that holds what is played, and the
    // files played meanwhile, to be said unplayable when the device does not open.
    platform::OpeningAudioOutput* p_opening = nullptr;
    std::vector<std::string> played_while_opening;
};

}  // namespace zfx
