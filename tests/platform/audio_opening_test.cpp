// The audio output whose device opens on a thread of its own: what is asked of it before the
// device is open is held, and reaches the device, in its last state, at the hand-over.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_opening.h"
#include "platform/audio_recording.h"

namespace {

using platform::AudioClip;
using platform::AudioEvent;
using platform::OpeningAudioOutput;
using platform::RecordingAudioOutput;
using platform::Result;

// A recording device whose Open waits until the test lets it go on.
class HeldDevice {
public:
    HeldDevice() {
        auto device = std::make_unique<RecordingAudioOutput>();
        recorded = device.get();
        std::shared_future<void> opened = open_.get_future().share();
        device->on_open = [opened] { opened.wait(); };
        output = std::make_unique<OpeningAudioOutput>(std::move(device));
    }
    ~HeldDevice() { LetOpen(); }

    void LetOpen() {
        if (!released_) open_.set_value();
        released_ = true;
    }
    // Settles, once the thread has done all it has to; what the output says then.
    OpeningAudioOutput::Outcome SettleWhenDone() {
        const auto failsafe = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        OpeningAudioOutput::Outcome outcome;
        while (!(outcome = output->Settle()).settled && std::chrono::steady_clock::now() < failsafe)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return outcome;
    }
    // The device's events of one kind, as "path@channel:loops".
    std::vector<std::string> Events(AudioEvent::Kind kind) const {
        std::vector<std::string> out;
        for (const AudioEvent& e : recorded->events)
            if (e.kind == kind) out.push_back(e.path + "@" + std::to_string(e.channel) + ":" + std::to_string(e.loops));
        return out;
    }

    RecordingAudioOutput* recorded = nullptr;  // the device, owned by the output
    std::unique_ptr<OpeningAudioOutput> output;

private:
    std::promise<void> open_;
    bool released_ = false;
};

TEST(OpeningAudioOutput, WhatIsPlayedBeforeTheDeviceOpensReachesItInItsLastState) {
    HeldDevice held;
    OpeningAudioOutput& out = *held.output;
    ASSERT_EQ(out.Open(), Result::Ok);
    ASSERT_EQ(out.OpenMusic(), Result::Ok);
    AudioClip a = 0, b = 0, gone = 0, music = 0;
    ASSERT_EQ(out.LoadClip("a.wav", &a), Result::Ok);
    ASSERT_EQ(out.LoadClip("b.wav", &b), Result::Ok);
    ASSERT_EQ(out.LoadClip("gone.wav", &gone), Result::Ok);
    ASSERT_EQ(out.LoadMusic("theme.mid", &music), Result::Ok);
    EXPECT_EQ(out.PlayClip(0, a, 0), Result::Ok);
    out.SetChannelMix(0, 0.25f, 1.0f);
    out.SetChannelMix(0, 0.5f, 0.75f);
    EXPECT_EQ(out.PlayClip(1, b, 2), Result::Ok);
    out.HaltChannel(1);
    EXPECT_EQ(out.PlayClip(2, gone, 0), Result::Ok);
    out.FreeClip(gone);
    EXPECT_EQ(out.PlayMusic(music, -1), Result::Ok);
    // Refused as the device refuses them.
    EXPECT_EQ(out.PlayClip(out.MaxChannels(), a, 0), Result::InvalidCall);
    EXPECT_EQ(out.PlayClip(3, music, 0), Result::InvalidCall);
    EXPECT_EQ(out.PlayClip(3, gone, 0), Result::InvalidCall);
    // A held play counts as playing, so nothing takes it for ended before it has started.
    EXPECT_TRUE(out.ChannelPlaying(0));
    EXPECT_FALSE(out.ChannelPlaying(1));
    EXPECT_FALSE(out.ChannelPlaying(2));
    EXPECT_TRUE(out.MusicPlaying());
    EXPECT_FALSE(out.Settle().settled);
    EXPECT_EQ(out.SoundFont(), "");

    held.LetOpen();
    const OpeningAudioOutput::Outcome outcome = held.SettleWhenDone();
    ASSERT_TRUE(outcome.settled);
    EXPECT_EQ(outcome.open, Result::Ok);
    EXPECT_EQ(outcome.music, Result::Ok);
    EXPECT_TRUE(outcome.failed_loads.empty());
    EXPECT_TRUE(out.Settled());
    // Every sound decoded in the order asked; the freed one freed; only what still plays
    // started, after its last mix.
    EXPECT_EQ(held.Events(AudioEvent::LoadClip), (std::vector<std::string>{"a.wav@-1:0", "b.wav@-1:0", "gone.wav@-1:0"}));
    EXPECT_EQ(held.Events(AudioEvent::FreeClip), (std::vector<std::string>{"gone.wav@-1:0"}));
    EXPECT_EQ(held.Events(AudioEvent::PlayClip), (std::vector<std::string>{"a.wav@0:0"}));
    EXPECT_EQ(held.Events(AudioEvent::PlayMusic), (std::vector<std::string>{"theme.mid@-1:-1"}));
    const AudioEvent* mix = held.recorded->Last(AudioEvent::ChannelMix, 0);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->left, 0.5f);
    EXPECT_EQ(mix->right, 0.75f);
    EXPECT_EQ(out.SoundFont(), "recorded.sf2");

    // From the hand-over on, everything goes straight to the device.
    held.recorded->EndChannel(0);
    EXPECT_FALSE(out.ChannelPlaying(0));
    EXPECT_EQ(out.PlayClip(5, b, 0), Result::Ok);
    EXPECT_EQ(held.Events(AudioEvent::PlayClip).back(), "b.wav@5:0");
    AudioClip c = 0;
    ASSERT_EQ(out.LoadClip("c.wav", &c), Result::Ok);
    EXPECT_EQ(held.Events(AudioEvent::LoadClip).back(), "c.wav@-1:0");
    out.FreeClip(a);
    EXPECT_EQ(held.Events(AudioEvent::FreeClip).back(), "a.wav@-1:0");
}

TEST(OpeningAudioOutput, SoundsTheDeviceCannotDecodeAreNamedAtTheHandOverAndNotPlayed) {
    HeldDevice held;
    held.recorded->failing_files = {"broken.wav"};
    OpeningAudioOutput& out = *held.output;
    ASSERT_EQ(out.Open(), Result::Ok);
    AudioClip broken = 0, fine = 0;
    ASSERT_EQ(out.LoadClip("broken.wav", &broken), Result::Ok);
    ASSERT_EQ(out.LoadClip("fine.wav", &fine), Result::Ok);
    EXPECT_EQ(out.PlayClip(0, broken, 0), Result::Ok);
    EXPECT_EQ(out.PlayClip(1, fine, 0), Result::Ok);
    held.LetOpen();
    const OpeningAudioOutput::Outcome outcome = held.SettleWhenDone();
    ASSERT_TRUE(outcome.settled);
    ASSERT_EQ(outcome.failed_loads.size(), 1u);
    EXPECT_EQ(outcome.failed_loads[0].path, "broken.wav");
    EXPECT_EQ(outcome.failed_loads[0].result, Result::InvalidData);
    EXPECT_EQ(held.Events(AudioEvent::PlayClip), (std::vector<std::string>{"fine.wav@1:0"}));
    // The play that never reached the device has ended.
    EXPECT_FALSE(out.ChannelPlaying(0));
    EXPECT_TRUE(out.ChannelPlaying(1));
}

TEST(OpeningAudioOutput, ADeviceThatDoesNotOpenSettlesAsFailedAndTakesNothing) {
    HeldDevice held;
    held.recorded->b_fail_open = true;
    OpeningAudioOutput& out = *held.output;
    ASSERT_EQ(out.Open(), Result::Ok);
    AudioClip a = 0;
    ASSERT_EQ(out.LoadClip("a.wav", &a), Result::Ok);
    EXPECT_EQ(out.PlayClip(0, a, 0), Result::Ok);
    held.LetOpen();
    const OpeningAudioOutput::Outcome outcome = held.SettleWhenDone();
    ASSERT_TRUE(outcome.settled);
    EXPECT_EQ(outcome.open, Result::NotAvailable);
    EXPECT_TRUE(held.recorded->events.empty());
    EXPECT_FALSE(out.ChannelPlaying(0));
    EXPECT_EQ(out.LoadClip("b.wav", &a), Result::NotAvailable);
    EXPECT_EQ(out.PlayClip(0, a, 0), Result::NotAvailable);
}

// Closed (the game quits) while the device may still be opening or decoding: the thread is
// waited for and the device closed, with whatever it had taken.
TEST(OpeningAudioOutput, ClosedWhileOpeningItWaitsForTheThreadAndClosesTheDevice) {
    HeldDevice held;
    OpeningAudioOutput& out = *held.output;
    ASSERT_EQ(out.Open(), Result::Ok);
    AudioClip a = 0;
    ASSERT_EQ(out.LoadClip("a.wav", &a), Result::Ok);
    held.LetOpen();
    out.Close();
    EXPECT_FALSE(held.recorded->b_open);
    EXPECT_TRUE(held.recorded->live_clips.empty());
    EXPECT_FALSE(out.ChannelPlaying(0));
}

}  // namespace
