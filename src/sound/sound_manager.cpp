/*
 * Runs the sound manager's life and forwards its calls to sound instances. Start builds an audio
 * system over an output, which is a test's factory output or the mixer output, wrapped when it
 * should open in the background. It then makes the permanent effects and music instances in the
 * handle table. Each play or SoundInstance call first checks that the manager is initialised and
 * that the handle resolves, then forwards to the SoundInstance, logging failures. Update, called
 * once per step, settles a background opening first, then frees ended effects instances and
 * commits 3D settings. Kill and a failed background opening both tear down through Drop, and
 * IsInitted is simply p_audio being non-null.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/audio_mixer.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

namespace zfx {
namespace {

// Used by Start on a direct open and by SettleOpening once a background open has finished.
constexpr const char* kNoSoundFont = "No sound font found: MIDI music will not be heard.";

// The file as named when it exists on disk, else the directory joined with it, whole however
// long the directory is.
std::string ChooseFile(const char* path, const char* dir) {
    if (FileExistsOnDisk(path)) return path;
    // A null dir or path counts as empty, and no separator is added: dir "sounds/" with path
    // "a.wav" not on disk gives "sounds/a.wav".
    return std::string(dir ? dir : "") + (path ? path : "");
}

}  // namespace

// Kill logs an error when not initialised, so the check keeps the destructor quiet.
SoundManagerDX::~SoundManagerDX() {
    if (IsInitted()) Kill();
}

bool SoundManagerDX::Init() { return Start(false); }

bool SoundManagerDX::InitInBackground() { return Start(true); }

bool SoundManagerDX::Start(bool in_background) {
    // A second Start tears down the first system, so handles and permanent instances from the
    // earlier run do not carry over.
    if (IsInitted()) Kill();
    refusals.Forget();
    std::unique_ptr<platform::AudioOutput> output =
        output_factory ? output_factory() : platform::CreateMixerAudioOutput();
    platform::OpeningAudioOutput* opening = nullptr;
    // The wrapper holds what is played until the device opens; opening is a raw pointer into it,
    // valid while p_audio owns the wrapper.
    if (in_background) {
        auto held = std::make_unique<platform::OpeningAudioOutput>(std::move(output));
        opening = held.get();
        output = std::move(held);
    }
    auto audio = std::make_unique<platform::AudioSystem>(std::move(output));
    // Logged before Open, so the line appears even when the open then fails.
    LogMsg("Sound Manager initialized.");
    // On failure the local system is destroyed and p_audio stays null, so the manager remains
    // uninitialised.
    if (platform::Failed(audio->Open())) {
        LogError("Error creating main performance object.");
        return false;
    }
    // Set before OpenMusic, so a music failure returns false with IsInitted true and both
    // permanent handles still 0.
    p_audio = std::move(audio);
    p_opening = opening;
    played_while_opening.clear();
    if (platform::Failed(p_audio->OpenMusic())) {
        // Initialised all the same, without its permanent instances.
        LogError("Error creating music performance object.");
        return false;
    }
    // In the background the sound font is known once the device has opened (SettleOpening).
    if (!p_opening && p_audio->Output().SoundFont().empty()) LogError(kNoSoundFont);

    // Stay-alive keeps Update from freeing the shared effects instance after each one-shot sound
    // ends.
    u_effects_handle = handles.NewHandle();
    SoundInstance* effects = handles.Get(u_effects_handle);
    effects->Init(p_audio.get(), platform::AudioGroup::Effects, false, &refusals);
    effects->SetStayAlive(true);

    u_music_handle = handles.NewHandle();
    SoundInstance* music = handles.Get(u_music_handle);
    music->Init(p_audio.get(), platform::AudioGroup::Music, false, &refusals);
    music->SetStayAlive(true);
    music->SetForcePrimary(true);

    // The listener is the audio system's own and always there once it is open.
    b_listener = true;
    return true;
}

void SoundManagerDX::SettleOpening() {
    // Until Settle reports the open finished, nothing changes and the next Update asks again.
    const platform::OpeningAudioOutput::Outcome outcome = p_opening->Settle();
    if (!outcome.settled) return;
    p_opening = nullptr;
    std::vector<std::string> played;
    // Taken out before Drop, which clears played_while_opening, so each held file can still be
    // reported unplayable.
    played.swap(played_while_opening);
    if (platform::Failed(outcome.open)) {
        // As a failed Init: what was asked meanwhile was for a device there is not.
        LogError("Error creating main performance object.");
        // Drop resets p_audio, so from here every call behaves as with no device.
        Drop();
        for (const std::string& file : played) ReportUnplayable(file);
        return;
    }
    // Loads that failed while the device was opening are logged only now.
    for (const auto& failed : outcome.failed_loads) LogLoadFailure(failed.path.c_str(), failed.result);
    if (platform::Failed(outcome.music)) {
        // As a failed Init: initialised, without the permanent instances.
        LogError("Error creating music performance object.");
        // Matches the direct music failure, where these instances are never made; p_audio stays,
        // so the manager remains initialised.
        handles.KillHandle(u_effects_handle);
        handles.KillHandle(u_music_handle);
        u_effects_handle = 0;
        u_music_handle = 0;
        b_listener = false;
        return;
    }
    if (p_audio->Output().SoundFont().empty()) LogError(kNoSoundFont);
}

void SoundManagerDX::Drop() {
    // Instances were given the raw audio pointer at Init, so they are freed before the system they
    // point into.
    handles.KillAll();
    p_opening = nullptr;
    played_while_opening.clear();
    p_audio.reset();
    b_listener = false;
    u_effects_handle = 0;
    u_music_handle = 0;
}

void SoundManagerDX::Kill() {
    if (!IsInitted()) {
        LogError("Can't kill sound, not initted.");
        return;
    }
    // Both groups are stopped while the system still exists, before Drop destroys it.
    p_audio->StopGroup(platform::AudioGroup::Music);
    p_audio->StopGroup(platform::AudioGroup::Effects);
    Drop();
    LogMsg("Sound Manager killed.");
}

void SoundManagerDX::ReportUnplayable(const std::string& file) {
    // Without a sound device every sound played would say so again: each file says it once
    // (past the bound, every time rather than remembered).
    if (unplayable_reported.size() >= kMaxUnplayableReported || unplayable_reported.insert(file).second)
        LogError("Cannot play sound %s, sound isn't initted.", file.c_str());
}

SoundHandle SoundManagerDX::PlayOn(SoundHandle instance_handle, const char* path, int count) {
    const std::string file = path ? path : "";
    // A null instance covers no device, handle 0 and unknown handles; after a music open failure,
    // for example, PlayMusic reports the file unplayable.
    SoundInstance* instance = IsInitted() ? handles.Get(instance_handle) : nullptr;
    if (!instance) {
        ReportUnplayable(file);
        return 0;
    }
    // Said unplayable after all when the device that is opening does not open.
    if (p_opening && played_while_opening.size() < kMaxUnplayableReported &&
        std::find(played_while_opening.begin(), played_while_opening.end(), file) == played_while_opening.end())
        played_while_opening.push_back(file);
    if (!instance->Load(path)) {
        LogError("Error loading sound");
        return 0;
    }
    // The instance's own handle is returned, so PlaySound and PlayMusic hand back a permanent
    // handle rather than a new one.
    instance->Play(count);
    return instance_handle;
}

SoundHandle SoundManagerDX::PlaySound(const char* path) { return PlayOn(u_effects_handle, path, 1); }

SoundHandle SoundManagerDX::PlaySoundFromDir(const char* path, const char* dir) {
    const std::string chosen = ChooseFile(path, dir);
    // The pointer stays valid because chosen lives until this call returns.
    const char* file = chosen.c_str();
    return PlaySound(file);
}

SoundHandle SoundManagerDX::PlayMusic(const char* path, int count) {
    return PlayOn(u_music_handle, path, count);
}

SoundHandle SoundManagerDX::PlayMusicFromDir(const char* path, int count, const char* dir) {
    const std::string chosen = ChooseFile(path, dir);
    const char* file = chosen.c_str();
    return PlayMusic(file, count);
}

SoundHandle SoundManagerDX::SoundInstanceCreate() {
    if (!IsInitted()) return 0;
    const SoundHandle handle = handles.NewHandle();
    // On a failed Init the new entry is freed and 0 is returned, 0 being the failure value every
    // handle function uses.
    if (!handles.Get(handle)->Init(p_audio.get(), platform::AudioGroup::Effects, false, &refusals)) {
        handles.KillHandle(handle);
        return 0;
    }
    return handle;
}

SoundHandle SoundManagerDX::SoundInstanceCreate3D() {
    if (!IsInitted()) return 0;
    const SoundHandle handle = handles.NewHandle();
    // The third Init argument is what distinguishes this from SoundInstanceCreate.
    if (!handles.Get(handle)->Init(p_audio.get(), platform::AudioGroup::Effects, true, &refusals)) {
        refusals.Error("Failed to init sound, killed it.");
        handles.KillHandle(handle);
        return 0;
    }
    return handle;
}

bool SoundManagerDX::SoundInstanceLoad(SoundHandle handle, const char* path) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstanceLoad: Sound handle %u doesn't exist.", handle);
        return false;
    }
    return instance->Load(path);
}

bool SoundManagerDX::SoundInstanceLoadFromDir(SoundHandle handle, const char* path, const char* dir) {
    const std::string chosen = ChooseFile(path, dir);
    const char* file = chosen.c_str();
    return SoundInstanceLoad(handle, file);
}

bool SoundManagerDX::SoundInstancePlay(SoundHandle handle, int count) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstancePlay: Sound handle %u doesn't exist.", handle);
        return false;
    }
    // A failed play logs its reason; callers only learn that the handle was good.
    instance->Play(count);
    return true;
}

bool SoundManagerDX::SoundInstanceStop(SoundHandle handle) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstanceStop: Sound handle %u doesn't exist.", handle);
        return false;
    }
    instance->Stop();
    return true;
}

bool SoundManagerDX::SoundInstanceKill(SoundHandle handle) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstanceKill: Sound handle %u doesn't exist.", handle);
        return false;
    }
    // Freeing a permanent instance would leave u_effects_handle or u_music_handle naming a dead
    // entry, and every later PlaySound or PlayMusic would report its file unplayable.
    if (IsPermanent(handle)) {
        instance->Stop();
    } else {
        handles.KillHandle(handle);
    }
    return true;
}

bool SoundManagerDX::SoundInstanceSetStayAlive(SoundHandle handle, bool on) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstanceSetStayAlive: Sound handle %u doesn't exist.", handle);
        return false;
    }
    instance->SetStayAlive(on);
    return true;
}

bool SoundManagerDX::SoundInstance3DSetPos(SoundHandle handle, float x, float y, float z) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstance3DSetPos: Sound handle %u doesn't exist.", handle);
        return false;
    }
    return instance->SetPosition(x, y, z);
}

bool SoundManagerDX::SoundInstance3DSetDistance(SoundHandle handle, float min, float max) {
    if (!IsInitted()) return false;
    SoundInstance* instance = handles.Get(handle);
    if (!instance) {
        LogMsg("SoundInstance3DSetDistance: Sound handle %u doesn't exist.", handle);
        return false;
    }
    return instance->SetDistance(min, max);
}

bool SoundManagerDX::SoundInstanceExists(SoundHandle handle) {
    return IsInitted() && handles.Get(handle) != nullptr;
}

void SoundManagerDX::SetListenerPosition(float x, float y, float z) {
    // b_listener is set only at the end of a full Start and cleared on a music failure or Drop.
    if (b_listener && p_audio) p_audio->SetListenerPosition({x, y, z});
}

void SoundManagerDX::SetListenerOrientation(float x, float y, float z) {
    if (b_listener && p_audio) p_audio->SetListenerOrientation({x, y, z}, {0, 1, 0});
}

void SoundManagerDX::Update() {
    // Settling first lets a failed background open uninitialise the manager before the sweep below
    // touches p_audio.
    if (p_opening) SettleOpening();
    if (!IsInitted()) return;
    // Only plays in the Effects group are swept; music instances are never freed here.
    for (platform::AudioPlayId ended : p_audio->TakeEndedPlays(platform::AudioGroup::Effects)) {
        // The table is scanned until the instance with the ended play id is found; the break stops
        // iteration right after any kill.
        while (SoundInstance* instance = handles.GetNext()) {
            if (instance->u_play_id != ended) continue;
            // Permanent instances are kept even if stay-alive was turned off on them through
            // SoundInstanceSetStayAlive.
            if (!instance->b_stay_alive && !IsPermanent(instance->u_handle)) {
                handles.KillHandle(instance->u_handle);
            }
            break;
        }
        // Reset after each ended id, so the next scan starts from the first instance again even
        // when this one broke off midway.
        handles.ResetIteration();
    }
    // Listener and 3D changes made during the step are applied together once here.
    if (b_listener) p_audio->CommitDeferredSettings();
}

void SoundManagerDX::ClearCache() {
    if (p_audio) p_audio->ClearCache();
}

int SoundManagerDX::StopAll() {
    if (!IsInitted()) return 0;
    int count = 0;
    // Every entry is counted, the two permanent instances included, whether or not it was playing.
    for (auto& [handle, instance] : handles.map_instances) {
        instance->Stop();
        ++count;
    }
    return count;
}

int SoundManagerDX::GetInstanceCount() {
    if (!IsInitted()) return 0;
    return handles.Count();
}

}  // namespace zfx
