/*
 * Runs voices, clips and plays on top of an AudioOutput, keeping the bookkeeping the output lacks.
 * Voices live in a map under ids counted up from 1. An effects voice holds the lowest free mixer
 * channel marked in channel_taken, while a music voice holds the single stream. Effect clips are
 * shared through clip_cache, keyed by the lowercased resolved path and counted by users, and are
 * freed only by ClearCache or Close. Each Play gets a new play id, and TakeEndedPlays reports
 * plays the output has stopped playing that Stop never halted. Open must succeed before voices
 * exist, OpenMusic before a music voice, and positional settings take effect only at
 * CommitDeferredSettings.
 */
#include "platform/audio.h"

#include <cctype>
#include <cstring>

#include "platform/file_open.h"
#include "platform/paths.h"

namespace platform {
namespace {

// The byte goes through unsigned char because tolower is undefined for negative values other than
// EOF.
std::string CacheKey(const std::string& resolved) {
    std::string key = resolved;
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The text of the last path component from its last '.', compared without case.
bool LastExtensionIs(const std::string& path, const char* ext) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.d/file" has no extension, while
    // "a/b.SGT" yields ".SGT".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return EqualNoCase(std::string_view(path).substr(dot), ext);
}

}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioOutput> output) : p_output(std::move(output)) {}

AudioSystem::~AudioSystem() { Close(); }

Result AudioSystem::Open() {
    // A second Open keeps the existing channels and voices.
    if (b_open) return Result::Ok;
    const Result r = p_output->Open();
    if (Failed(r)) return r;
    b_open = true;
    // Every channel starts free, and each successful Open rebuilds the table at the output's size.
    channel_taken.assign(size_t(p_output->MaxChannels()), false);
    return Result::Ok;
}

Result AudioSystem::OpenMusic() {
    if (!b_open) return Result::InvalidCall;
    const Result r = p_output->OpenMusic();
    // A failed OpenMusic leaves b_music_open false, so CreateVoice refuses music voices.
    b_music_open = Succeeded(r);
    return r;
}

void AudioSystem::Close() {
    if (!b_open) return;
    while (!voices.empty()) DestroyVoice(voices.begin()->first);
    // No voice remains at this point, so every cached clip is freed whatever its user count says.
    for (auto& [key, cached] : clip_cache) p_output->FreeClip(cached.clip);
    clip_cache.clear();
    p_output->Close();
    b_open = false;
    b_music_open = false;
    channel_taken.clear();
    listener_pending = AudioListener{};
    listener_committed = AudioListener{};
}

AudioSystem::Voice* AudioSystem::Find(AudioVoice voice) {
    auto it = voices.find(voice);
    return it == voices.end() ? nullptr : &it->second;
}

const AudioSystem::Voice* AudioSystem::Find(AudioVoice voice) const {
    auto it = voices.find(voice);
    return it == voices.end() ? nullptr : &it->second;
}

Result AudioSystem::CreateVoice(AudioGroup group, bool positional, AudioVoice* out) {
    *out = 0;
    if (!b_open) return Result::InvalidCall;
    Voice voice;
    voice.group = group;
    voice.b_positional = positional;
    if (group == AudioGroup::Music) {
        // There is one music stream, and positional music has nothing to be placed with.
        if (!b_music_open || positional) return Result::NotAvailable;
        for (const auto& [id, v] : voices) {
            if (v.group == AudioGroup::Music) return Result::NotAvailable;
        }
    } else {
        for (size_t c = 0; c < channel_taken.size(); ++c) {
            if (!channel_taken[c]) {
                voice.i_channel = int(c);
                break;
            }
        }
        // i_channel is still -1 when the loop found no free channel.
        if (voice.i_channel < 0) return Result::NotAvailable;
        channel_taken[size_t(voice.i_channel)] = true;
    }
    *out = ++u_last_voice;
    voices.emplace(*out, voice);
    return Result::Ok;
}

void AudioSystem::DestroyVoice(AudioVoice id) {
    Voice* voice = Find(id);
    if (!voice) return;
    HaltVoice(*voice);
    ReleaseClip(*voice);
    // Only effects voices have a channel, since music keeps -1.
    if (voice->i_channel >= 0) channel_taken[size_t(voice->i_channel)] = false;
    voices.erase(id);
}

void AudioSystem::ReleaseClip(Voice& voice) {
    if (!voice.clip) return;
    if (voice.group == AudioGroup::Music) {
        // A music stream belongs to its voice alone and is freed at once, whereas an effect clip
        // only loses a user and stays cached.
        p_output->FreeMusic(voice.clip);
    } else {
        auto it = clip_cache.find(voice.st_cache_key);
        // The count never drops below zero, even for a key no longer cached.
        if (it != clip_cache.end() && it->second.i_users > 0) --it->second.i_users;
    }
    voice.clip = 0;
    voice.st_cache_key.clear();
}

Result AudioSystem::Load(AudioVoice id, const char* path, uint64_t* file_bytes) {
    Voice* voice = Find(id);
    if (!voice || !path) return Result::InvalidCall;
    HaltVoice(*voice);
    // The old sound is gone before the new file is checked, so any failure below leaves the voice
    // empty.
    ReleaseClip(*voice);
    const std::string resolved = ResolvePath(path);
    if (LastExtensionIs(resolved, ".sgt")) return Result::NotSupported;
    uint64_t size = 0;
    if (!RegularFileSize(resolved, &size)) return Result::FileNotFound;
    if (size > kMaxSoundFileSize) return Result::FileTooLarge;

    if (voice->group == AudioGroup::Music) {
        AudioClip music = 0;
        const Result r = p_output->LoadMusic(resolved, &music);
        if (Failed(r)) return r;
        voice->clip = music;
        if (file_bytes) *file_bytes = size;
        return Result::Ok;
    }
    const std::string key = CacheKey(resolved);
    auto it = clip_cache.find(key);
    if (it == clip_cache.end()) {
        AudioClip clip = 0;
        const Result r = p_output->LoadClip(resolved, &clip);
        if (Failed(r)) return r;
        // A new entry starts with no users and gets its first below, the same path a reused clip
        // takes.
        it = clip_cache.emplace(key, CachedClip{clip, 0}).first;
    }
    ++it->second.i_users;
    voice->clip = it->second.clip;
    voice->st_cache_key = key;
    if (file_bytes) *file_bytes = size;
    return Result::Ok;
}

void AudioSystem::Unload(AudioVoice id) {
    Voice* voice = Find(id);
    if (!voice) return;
    HaltVoice(*voice);
    ReleaseClip(*voice);
}

bool AudioSystem::IsPlaying(const Voice& voice) {
    if (voice.group == AudioGroup::Music) return p_output->MusicPlaying();
    return voice.i_channel >= 0 && p_output->ChannelPlaying(voice.i_channel);
}

void AudioSystem::HaltVoice(Voice& voice) {
    // With no play under way, nothing reaches the output.
    if (voice.play == 0) return;
    if (voice.group == AudioGroup::Music) {
        p_output->HaltMusic();
    } else {
        p_output->HaltChannel(voice.i_channel);
    }
    voice.play = 0;
    voice.b_primary_play = false;
}

Result AudioSystem::Play(AudioVoice id, int32_t count, bool primary, AudioPlayId* out) {
    *out = 0;
    Voice* voice = Find(id);
    if (!voice) return Result::InvalidCall;
    HaltVoice(*voice);
    // The halt comes before this check, so Play on an empty voice still ends its previous play.
    if (!voice->clip) return Result::InvalidCall;
    if (primary) {
        for (auto& [other_id, other] : voices) {
            // Halted through HaltVoice, their plays are reset to 0 and never reported as ended.
            if (other.group == voice->group && other.b_primary_play) HaltVoice(other);
        }
    }
    Result r;
    if (voice->group == AudioGroup::Music) {
        // Music takes the number of plays and effects take extra loops, so count 3 becomes 3 plays
        // for music and 2 loops, or 3 plays, for a clip. Any count of 0 or less becomes -1,
        // forever.
        r = p_output->PlayMusic(voice->clip, count <= 0 ? -1 : count);
    } else {
        // The mixer drops a channel's mix when its play ends: give it again for every play.
        ApplyMix(*voice);
        r = p_output->PlayClip(voice->i_channel, voice->clip, count <= 0 ? -1 : count - 1);
    }
    // On failure the voice keeps no play and *out stays 0.
    if (Failed(r)) return r;
    // One counter serves every voice, so a play id never repeats across voices or groups.
    voice->play = ++u_last_play;
    voice->b_primary_play = primary;
    *out = voice->play;
    return Result::Ok;
}

void AudioSystem::Stop(AudioVoice id) {
    Voice* voice = Find(id);
    // A play that already ran out is left to be reported as ended: its end came first.
    if (voice && IsPlaying(*voice)) HaltVoice(*voice);
}

void AudioSystem::StopGroup(AudioGroup group) {
    for (auto& [id, voice] : voices) {
        if (voice.group == group && IsPlaying(voice)) HaltVoice(voice);
    }
}

std::vector<AudioPlayId> AudioSystem::TakeEndedPlays(AudioGroup group) {
    std::vector<AudioPlayId> ended;
    for (auto& [id, voice] : voices) {
        // A play id whose sound the output no longer plays has ended, and resetting it means each
        // ended play is reported once.
        if (voice.group != group || voice.play == 0 || IsPlaying(voice)) continue;
        ended.push_back(voice.play);
        voice.play = 0;
        voice.b_primary_play = false;
    }
    return ended;
}

void AudioSystem::ClearCache() {
    for (auto it = clip_cache.begin(); it != clip_cache.end();) {
        // Clips still held by a voice stay, and erase hands back the next entry.
        if (it->second.i_users == 0) {
            p_output->FreeClip(it->second.clip);
            it = clip_cache.erase(it);
        } else {
            ++it;
        }
    }
}

bool AudioSystem::SetVoicePosition(AudioVoice id, const Vector3& position) {
    Voice* voice = Find(id);
    if (!voice || !voice->b_positional) return false;
    // Only the pending copy changes, and the mix follows at CommitDeferredSettings.
    voice->source_pending.position = position;
    return true;
}

bool AudioSystem::SetVoiceDistances(AudioVoice id, float min_distance, float max_distance) {
    Voice* voice = Find(id);
    if (!voice || !voice->b_positional) return false;
    voice->source_pending.min_distance = min_distance;
    voice->source_pending.max_distance = max_distance;
    return true;
}

void AudioSystem::SetListenerPosition(const Vector3& position) { listener_pending.position = position; }

void AudioSystem::SetListenerOrientation(const Vector3& front, const Vector3& top) {
    listener_pending.front = front;
    listener_pending.top = top;
}

void AudioSystem::CommitDeferredSettings() {
    // Mixes are taken from the still-committed listener and sources, so each can be compared once
    // both are replaced. The pointers stay valid because the map gains and loses nothing here.
    std::vector<std::pair<Voice*, AudioMix>> before;
    for (auto& [id, voice] : voices) {
        if (voice.b_positional) before.emplace_back(&voice, MixOf(voice));
    }
    listener_committed = listener_pending;
    for (auto& [voice, mix] : before) {
        voice->source_committed = voice->source_pending;
        // Only a sounding voice whose mix changed is updated, while an idle voice gets its mix at
        // its next Play.
        if (voice->play != 0 && !(MixOf(*voice) == mix)) ApplyMix(*voice);
    }
}

AudioMix AudioSystem::MixOf(const Voice& voice) const {
    // A voice without position keeps the default mix.
    if (!voice.b_positional) return AudioMix{};
    return SpatialMix(listener_committed, voice.source_committed);
}

void AudioSystem::ApplyMix(const Voice& voice) {
    // Music voices have no channel to mix.
    if (voice.i_channel < 0) return;
    float left = 1, right = 1;
    MixToSideGains(MixOf(voice), &left, &right);
    p_output->SetChannelMix(voice.i_channel, left, right);
}

int AudioSystem::VoiceChannel(AudioVoice id) const {
    const Voice* voice = Find(id);
    return voice ? voice->i_channel : -1;
}

bool AudioSystem::VoicePlaying(AudioVoice id) {
    Voice* voice = Find(id);
    // A play that ran out but has not been taken yet reads as not playing.
    return voice && voice->play != 0 && IsPlaying(*voice);
}

AudioMix AudioSystem::VoiceMix(AudioVoice id) const {
    const Voice* voice = Find(id);
    return voice ? MixOf(*voice) : AudioMix{};
}

const AudioSource* AudioSystem::CommittedSource(AudioVoice id) const {
    const Voice* voice = Find(id);
    // Only positional voices have a source, and the rest give null.
    return voice && voice->b_positional ? &voice->source_committed : nullptr;
}

}  // namespace platform
