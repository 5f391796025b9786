/*
 * Wraps another AudioOutput so that opening it never blocks the caller. Open starts a thread
 * running Work, which opens the device and its music, publishes both results under mutex_, then
 * moves Decode jobs from to_decode_ into decoded_ until stop_ is set. Meanwhile the owner's calls
 * change only owner-side state: Hold gives each load a fresh id in sounds_ and queues it, and
 * plays, halts and mixes are kept in channels_ and music_. Settle joins the idle thread, and
 * HandOver maps ids to device ids and starts the held plays. After that every call is forwarded,
 * with the owner's ids translated through DeviceId.
 */
#include "platform/audio_opening.h"

#include <system_error>
#include <utility>

namespace platform {

// Initialising max_channels_ from device_ works only because device_ is declared first, so it has
// already been moved in when this runs.
OpeningAudioOutput::OpeningAudioOutput(std::unique_ptr<AudioOutput> device)
    : device_(std::move(device)), max_channels_(device_->MaxChannels()) {}

OpeningAudioOutput::~OpeningAudioOutput() { Close(); }

Result OpeningAudioOutput::Open() {
    // A second Open reports NotAvailable only once the hand-over has found the device closed;
    // until then it answers Ok, as the first call did.
    if (began_) return settled_ && !device_open_ ? Result::NotAvailable : Result::Ok;
    began_ = true;
    try {
        // The thread captures this; Close, called from the destructor, joins it before the members
        // it touches go away.
        thread_ = std::thread([this] { Work(true); });
    } catch (const std::system_error&) {
        // No thread to be had: the device opens here, and what is loaded meanwhile is decoded
        // at the hand-over.
        Work(false);
    }
    // Ok whatever the device does; a failed open shows up only in Settle's outcome.
    return Result::Ok;
}

// Work already opened the music right after the device, so this only checks that Open came first.
Result OpeningAudioOutput::OpenMusic() { return began_ ? Result::Ok : Result::InvalidCall; }

void OpeningAudioOutput::Work(bool on_thread) {
    const Result open = device_->Open();
    // Music is tried only on an open device; a failed device open records InvalidCall for it.
    const Result music = Succeeded(open) ? device_->OpenMusic() : Result::InvalidCall;
    std::unique_lock lock(mutex_);
    open_result_ = open;
    music_result_ = music;
    opened_ = true;
    // After a failed open the thread ends at once and anything queued stays in to_decode_ for
    // HandOver to drop; without a thread, the queue waits for HandOver to decode it on the owner's
    // thread.
    if (Failed(open) || !on_thread) return;
    for (;;) {
        // stop_ is checked before the queue, so jobs still queued when Close stops the thread are
        // left undecoded.
        wake_.wait(lock, [this] { return stop_ || !to_decode_.empty(); });
        if (stop_) return;
        Decode job = std::move(to_decode_.front());
        to_decode_.pop_front();
        // decoding_ marks a job that is off the queue but not yet in decoded_, so Settle still
        // waits even though the queue looks empty.
        decoding_ = true;
        // The lock is dropped while the device decodes so that Hold can keep queueing; only this
        // thread touches the device meanwhile.
        lock.unlock();
        job.result = job.music ? device_->LoadMusic(job.path, &job.device_id) : device_->LoadClip(job.path, &job.device_id);
        lock.lock();
        decoding_ = false;
        decoded_.push_back(std::move(job));
    }
}

OpeningAudioOutput::Outcome OpeningAudioOutput::Settle() {
    Outcome outcome;
    // After the first hand-over only settled and open are reported; the music result and the
    // failed loads are given just once.
    if (settled_) {
        outcome.settled = true;
        outcome.open = device_open_ ? Result::Ok : Result::NotAvailable;
        return outcome;
    }
    if (!began_) return outcome;
    {
        std::lock_guard lock(mutex_);
        const bool thread_busy = thread_.joinable() && (decoding_ || !to_decode_.empty());
        // A failed open settles at once, whatever is queued; an open device settles only when the
        // queue is empty and no job is in hand, so every held sound has its device id before the
        // held plays start.
        if (!opened_ || (Succeeded(open_result_) && thread_busy)) return outcome;
        // Set under the lock so the waiting thread sees it; the notify follows once the lock is
        // released.
        stop_ = true;
    }
    wake_.notify_all();
    // Not joinable when Open ran Work on this thread.
    if (thread_.joinable()) thread_.join();
    // With the thread joined, HandOver reads the shared fields without the lock.
    HandOver(&outcome);
    return outcome;
}

void OpeningAudioOutput::HandOver(Outcome* outcome) {
    settled_ = true;
    device_open_ = Succeeded(open_result_);
    outcome->settled = true;
    outcome->open = open_result_;
    outcome->music = music_result_;
    // With no device, every held sound and play is dropped; ids already given map to nothing, and
    // later loads and plays return NotAvailable.
    if (!device_open_) {
        to_decode_.clear();
        sounds_.clear();
        channels_.clear();
        music_ = HeldPlay();
        return;
    }
    // Left undecoded only when no thread could be started.
    for (Decode& job : to_decode_) {
        job.result = job.music ? device_->LoadMusic(job.path, &job.device_id) : device_->LoadClip(job.path, &job.device_id);
        decoded_.push_back(std::move(job));
    }
    to_decode_.clear();
    // A sound freed before its decode ended has its device copy freed here so it does not stay
    // loaded; a failed decode is reported only for a sound still wanted.
    for (Decode& done : decoded_) {
        const auto it = sounds_.find(done.id);
        const bool wanted = it != sounds_.end() && !it->second.freed;
        if (Failed(done.result)) {
            if (wanted) outcome->failed_loads.push_back({done.path, done.result});
        } else if (!wanted) {
            if (done.music) device_->FreeMusic(done.device_id);
            else device_->FreeClip(done.device_id);
        } else {
            it->second.device_id = done.device_id;
        }
    }
    decoded_.clear();
    // The plays held for the device start now, each with the mix it was last given.
    for (size_t channel = 0; channel < channels_.size(); ++channel) {
        const HeldPlay& held = channels_[channel];
        const AudioClip clip = DeviceId(held.sound);
        // A play whose sound was freed or failed to decode has device id 0 and is skipped, and so
        // is a mix set on a channel with no held play.
        if (!held.playing || !clip) continue;
        // The mix goes in before the play so the clip starts at its gains.
        if (held.mixed) device_->SetChannelMix(int(channel), held.left, held.right);
        device_->PlayClip(int(channel), clip, held.loops);
    }
    if (const AudioClip music = DeviceId(music_.sound); music_.playing && music) device_->PlayMusic(music, music_.loops);
    channels_.clear();
    music_ = HeldPlay();
    // Freed and failed sounds leave the map, so DeviceId gives 0 for their ids from now on.
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        if (it->second.freed || !it->second.device_id) it = sounds_.erase(it);
        else ++it;
    }
}

std::string OpeningAudioOutput::SoundFont() const { return device_open_ ? device_->SoundFont() : std::string(); }

void OpeningAudioOutput::Close() {
    // Closing before the hand-over: the join waits for the device's Open to return, since the
    // thread looks at stop_ only after that.
    if (began_ && !settled_) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        // What the thread decoded is freed with the device.
        settled_ = true;
        // Marking the output settled here, with the device closed, makes a later Open return
        // NotAvailable.
        device_open_ = opened_ && Succeeded(open_result_);
    }
    // Closing the device frees whatever the thread decoded, so those sounds need no FreeClip or
    // FreeMusic of their own.
    if (device_open_) device_->Close();
    device_open_ = false;
    to_decode_.clear();
    decoded_.clear();
    sounds_.clear();
    channels_.clear();
    music_ = HeldPlay();
}

AudioClip OpeningAudioOutput::Hold(const std::string& path, bool music) {
    // One counter serves held and direct loads of clips and music alike, so an id is never reused;
    // the device's own id is kept apart in Sound.
    const AudioClip id = ++last_id_;
    sounds_[id] = Sound{path, music, 0, false};
    {
        // to_decode_ is shared with the thread, while sounds_ is touched only by the owner and
        // needs no lock.
        std::lock_guard lock(mutex_);
        to_decode_.push_back(Decode{id, path, music});
    }
    wake_.notify_one();
    return id;
}

AudioClip OpeningAudioOutput::DeviceId(AudioClip sound) const {
    const auto it = sounds_.find(sound);
    return it == sounds_.end() || it->second.freed ? 0 : it->second.device_id;
}

Result OpeningAudioOutput::LoadClip(const std::string& path, AudioClip* out) {
    if (!began_ || (settled_ && !device_open_)) return Result::NotAvailable;
    if (!settled_) {
        *out = Hold(path, false);
        return Result::Ok;
    }
    AudioClip clip = 0;
    // Once settled, loads go straight to the device, yet the caller still gets a fresh id of this
    // output, mapped through sounds_ to the device's.
    if (const Result r = device_->LoadClip(path, &clip); Failed(r)) return r;
    *out = ++last_id_;
    sounds_[*out] = Sound{path, false, clip, false};
    return Result::Ok;
}

void OpeningAudioOutput::FreeClip(AudioClip clip) {
    const auto it = sounds_.find(clip);
    if (it == sounds_.end() || it->second.music) return;
    // Before the hand-over the entry stays, marked freed, so HandOver can free its decoded copy.
    if (!settled_) {
        // As the device does, a freed clip stops where it plays.
        it->second.freed = true;
        for (HeldPlay& held : channels_)
            if (held.sound == clip) held.playing = false;
        return;
    }
    if (device_open_) device_->FreeClip(it->second.device_id);
    sounds_.erase(it);
}

Result OpeningAudioOutput::PlayClip(int channel, AudioClip clip, int loops) {
    // Once settled, an unknown or freed id becomes 0 and the device decides what to do with it.
    if (settled_) return device_open_ ? device_->PlayClip(channel, DeviceId(clip), loops) : Result::NotAvailable;
    const auto it = sounds_.find(clip);
    if (channel < 0 || channel >= max_channels_ || it == sounds_.end() || it->second.music || it->second.freed)
        return Result::InvalidCall;
    // Channels grow on demand: a play on channel 5 with none held makes six entries, the five
    // before it idle.
    if (size_t(channel) >= channels_.size()) channels_.resize(size_t(channel) + 1);
    HeldPlay& held = channels_[size_t(channel)];
    held.playing = true;
    held.sound = clip;
    // A channel played again keeps the mix it was given earlier.
    held.loops = loops;
    return Result::Ok;
}

void OpeningAudioOutput::HaltChannel(int channel) {
    if (settled_) {
        if (device_open_) device_->HaltChannel(channel);
    } else if (channel >= 0 && size_t(channel) < channels_.size()) {
        channels_[size_t(channel)].playing = false;
    }
}

bool OpeningAudioOutput::ChannelPlaying(int channel) {
    if (settled_) return device_open_ && device_->ChannelPlaying(channel);
    // A held play counts as playing until the hand-over, since nothing can end it before it
    // reaches the device.
    return channel >= 0 && size_t(channel) < channels_.size() && channels_[size_t(channel)].playing;
}

void OpeningAudioOutput::SetChannelMix(int channel, float left, float right) {
    if (settled_) {
        if (device_open_) device_->SetChannelMix(channel, left, right);
        return;
    }
    // A channel out of range is ignored rather than growing channels_.
    if (channel < 0 || channel >= max_channels_) return;
    if (size_t(channel) >= channels_.size()) channels_.resize(size_t(channel) + 1);
    HeldPlay& held = channels_[size_t(channel)];
    held.mixed = true;
    held.left = left;
    held.right = right;
}

Result OpeningAudioOutput::LoadMusic(const std::string& path, AudioClip* out) {
    if (!began_ || (settled_ && !device_open_)) return Result::NotAvailable;
    if (!settled_) {
        *out = Hold(path, true);
        return Result::Ok;
    }
    AudioClip music = 0;
    if (const Result r = device_->LoadMusic(path, &music); Failed(r)) return r;
    *out = ++last_id_;
    sounds_[*out] = Sound{path, true, music, false};
    return Result::Ok;
}

void OpeningAudioOutput::FreeMusic(AudioClip music) {
    const auto it = sounds_.find(music);
    if (it == sounds_.end() || !it->second.music) return;
    if (!settled_) {
        it->second.freed = true;
        // Freeing the held stream stops its held play, as the device would.
        if (music_.sound == music) music_.playing = false;
        return;
    }
    if (device_open_) device_->FreeMusic(it->second.device_id);
    sounds_.erase(it);
}

Result OpeningAudioOutput::PlayMusic(AudioClip music, int plays) {
    if (settled_) return device_open_ ? device_->PlayMusic(DeviceId(music), plays) : Result::NotAvailable;
    const auto it = sounds_.find(music);
    if (it == sounds_.end() || !it->second.music || it->second.freed) return Result::InvalidCall;
    music_.playing = true;
    music_.sound = music;
    // plays is kept in loops and passed unchanged to PlayMusic at the hand-over.
    music_.loops = plays;
    return Result::Ok;
}

void OpeningAudioOutput::HaltMusic() {
    if (settled_) {
        if (device_open_) device_->HaltMusic();
    } else {
        music_.playing = false;
    }
}

bool OpeningAudioOutput::MusicPlaying() {
    if (settled_) return device_open_ && device_->MusicPlaying();
    return music_.playing;
}

}  // namespace platform
