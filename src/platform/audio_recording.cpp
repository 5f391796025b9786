/*
 * Implements the test device. Every call updates state that tests read directly (b_open,
 * live_clips, live_music, the channels) and appends an AudioEvent to events. The b_fail_ flags and
 * failing_files choose which opens and loads fail. Plays never end by themselves; EndChannel and
 * EndMusic end them without an event, and Count and Last search the events.
 */
#include "platform/audio_recording.h"

namespace platform {
namespace {

AudioEvent Event(AudioEvent::Kind kind, int channel = -1, std::string path = {}, int loops = 0) {
    AudioEvent e;
    e.kind = kind;
    e.channel = channel;
    e.path = std::move(path);
    e.loops = loops;
    return e;
}

}  // namespace

Result RecordingAudioOutput::Open() {
    // on_open runs before the failure check, so a test can hold even an open that fails.
    if (on_open) on_open();
    if (b_fail_open) return Result::NotAvailable;
    b_open = true;
    return Result::Ok;
}

Result RecordingAudioOutput::OpenMusic() {
    // Music opens only after a successful Open.
    if (!b_open || b_fail_music) return Result::NotAvailable;
    b_music_open = true;
    return Result::Ok;
}

// Close records no event and keeps events, so a test still sees what came before it; last_clip_ is
// not reset, so ids stay unique across reopening.
void RecordingAudioOutput::Close() {
    b_open = false;
    b_music_open = false;
    b_music_playing = false;
    channels_.clear();
    live_clips.clear();
    live_music.clear();
}

RecordingAudioOutput::Channel& RecordingAudioOutput::At(int channel) {
    // Channels grow on demand, so asking about a channel never played gives a default, idle
    // Channel.
    if (channel >= int(channels_.size())) channels_.resize(size_t(channel) + 1);
    return channels_[size_t(channel)];
}

// Not const because looking at a channel may grow the vector.
const RecordingAudioOutput::Channel& RecordingAudioOutput::ChannelState(int channel) {
    return At(channel);
}

Result RecordingAudioOutput::LoadClip(const std::string& path, AudioClip* out) {
    // A failing file takes no id and records no event; clips and music share last_clip_, so an id
    // names one sound of either kind and ClipPath can search both maps.
    if (failing_files.count(path)) return Result::InvalidData;
    *out = ++last_clip_;
    live_clips[*out] = path;
    events.push_back(Event(AudioEvent::LoadClip, -1, path));
    return Result::Ok;
}

void RecordingAudioOutput::FreeClip(AudioClip clip) {
    // The path is read before the erase; an unknown id records an empty path.
    events.push_back(Event(AudioEvent::FreeClip, -1, ClipPath(clip)));
    live_clips.erase(clip);
}

Result RecordingAudioOutput::PlayClip(int channel, AudioClip clip, int loops) {
    if (channel < 0 || channel >= i_max_channels || !live_clips.count(clip)) {
        return Result::InvalidCall;
    }
    // Only the clip, the state and the loops change; the channel keeps the mix it had before.
    Channel& c = At(channel);
    c.clip = clip;
    c.b_playing = true;
    c.loops = loops;
    events.push_back(Event(AudioEvent::PlayClip, channel, ClipPath(clip), loops));
    return Result::Ok;
}

void RecordingAudioOutput::HaltChannel(int channel) {
    // Recorded even when nothing plays on the channel.
    At(channel).b_playing = false;
    events.push_back(Event(AudioEvent::HaltChannel, channel));
}

bool RecordingAudioOutput::ChannelPlaying(int channel) { return At(channel).b_playing; }

void RecordingAudioOutput::SetChannelMix(int channel, float left, float right) {
    Channel& c = At(channel);
    c.left = left;
    c.right = right;
    AudioEvent e = Event(AudioEvent::ChannelMix, channel);
    e.left = left;
    e.right = right;
    events.push_back(e);
}

// No event is recorded, since a play reaching its end is not something the output was asked to do.
void RecordingAudioOutput::EndChannel(int channel) { At(channel).b_playing = false; }

Result RecordingAudioOutput::LoadMusic(const std::string& path, AudioClip* out) {
    // Without open music every load fails as InvalidData, just as a failing file does.
    if (!b_music_open || failing_files.count(path)) return Result::InvalidData;
    *out = ++last_clip_;
    live_music[*out] = path;
    events.push_back(Event(AudioEvent::LoadMusic, -1, path));
    return Result::Ok;
}

void RecordingAudioOutput::FreeMusic(AudioClip music) {
    // Freeing the stream that is playing also ends the music state.
    if (music_playing == music) b_music_playing = false;
    events.push_back(Event(AudioEvent::FreeMusic, -1, ClipPath(music)));
    live_music.erase(music);
}

Result RecordingAudioOutput::PlayMusic(AudioClip music, int plays) {
    if (!live_music.count(music)) return Result::InvalidCall;
    music_playing = music;
    b_music_playing = true;
    events.push_back(Event(AudioEvent::PlayMusic, -1, ClipPath(music), plays));
    return Result::Ok;
}

void RecordingAudioOutput::HaltMusic() {
    b_music_playing = false;
    events.push_back(Event(AudioEvent::HaltMusic));
}

std::string RecordingAudioOutput::ClipPath(AudioClip clip) const {
    if (auto it = live_clips.find(clip); it != live_clips.end()) return it->second;
    if (auto it = live_music.find(clip); it != live_music.end()) return it->second;
    return {};
}

int RecordingAudioOutput::Count(AudioEvent::Kind kind, int channel) const {
    int n = 0;
    for (const AudioEvent& e : events) {
        // A negative channel counts the kind on every channel.
        if (e.kind == kind && (channel < 0 || e.channel == channel)) ++n;
    }
    return n;
}

const AudioEvent* RecordingAudioOutput::Last(AudioEvent::Kind kind, int channel) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        // Scans from the end; the pointer points into events and is invalidated once events grows.
        if (it->kind == kind && (channel < 0 || it->channel == channel)) return &*it;
    }
    return nullptr;
}

}  // namespace platform
