// The sound manager with its device opening in the background, as the game starts it: it works
// as on an open device at once, what it plays reaches the device once that is open, and a
// device that does not open ends with the lines of a failed Init.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sound_fixture.h"

using platform::AudioEvent;

namespace {

class OpeningInBackgroundTest : public SoundFixture {
protected:
    void ConfigureOutput(platform::RecordingAudioOutput& out) override {
        out.b_fail_open = fail_open;
        out.b_fail_music = fail_music;
        out.failing_files = failing_files;
        std::shared_future<void> opened = open_.get_future().share();
        out.on_open = [opened] { opened.wait(); };
    }
    void TearDown() override { LetOpen(); }

    void LetOpen() {
        if (!released_) open_.set_value();
        released_ = true;
    }
    // Logic steps until the device has been handed over.
    void StepUntilOpened() {
        const auto failsafe = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (manager.DeviceOpening() && std::chrono::steady_clock::now() < failsafe) {
            manager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(manager.DeviceOpening());
    }

    // The file of the device's last event of the kind (on the handle's channel), or "".
    std::string LastPath(AudioEvent::Kind kind, zfx::SoundHandle handle = 0) {
        const AudioEvent* event = output->Last(kind, handle ? Channel(handle) : -1);
        return event ? event->path : "";
    }

    bool fail_open = false;
    bool fail_music = false;
    std::set<std::string> failing_files;

private:
    std::promise<void> open_;
    bool released_ = false;
};

TEST_F(OpeningInBackgroundTest, WhatIsPlayedWhileTheDeviceOpensPlaysOnceItIsOpen) {
    ASSERT_TRUE(manager.InitInBackground());
    EXPECT_TRUE(manager.IsInitted());
    EXPECT_TRUE(manager.DeviceOpening());
    EXPECT_TRUE(log.HasMessage("Sound Manager initialized."));
    // The same handles as on an open device.
    const std::string click = File("click.wav"), theme = File("theme.mid"), engine = File("engine.wav");
    EXPECT_EQ(manager.PlaySound(click.c_str()), 1001u);
    EXPECT_EQ(manager.PlayMusic(theme.c_str(), 0), 1002u);
    const zfx::SoundHandle h = manager.SoundInstanceCreate3D();
    EXPECT_EQ(h, 1003u);
    EXPECT_TRUE(manager.SoundInstanceLoad(h, engine.c_str()));
    EXPECT_TRUE(manager.SoundInstancePlay(h, 0));
    // Nothing held is taken for ended, however many steps pass before the device opens.
    for (int i = 0; i < 5; ++i) manager.Update();
    EXPECT_TRUE(manager.DeviceOpening());
    EXPECT_TRUE(manager.SoundInstanceExists(h));

    LetOpen();
    ASSERT_NO_FATAL_FAILURE(StepUntilOpened());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(output->Count(AudioEvent::PlayMusic), 1);
    EXPECT_EQ(LastPath(AudioEvent::PlayMusic), theme);
    const AudioEvent* music_play = output->Last(AudioEvent::PlayMusic);
    EXPECT_EQ(music_play ? music_play->loops : 0, -1);
    EXPECT_EQ(output->music_playing ? output->live_music[output->music_playing] : "", theme);
    EXPECT_EQ(LastPath(AudioEvent::PlayClip, 1001), click);
    EXPECT_EQ(LastPath(AudioEvent::PlayClip, h), engine);
    ASSERT_GE(Channel(h), 0);
    EXPECT_TRUE(output->ChannelState(Channel(h)).b_playing);
    // And the sounds played from now on play at once.
    const std::string done = File("done.wav");
    EXPECT_EQ(manager.PlaySound(done.c_str()), 1001u);
    EXPECT_EQ(LastPath(AudioEvent::PlayClip, 1001), done);
}

// Without a device the lines are those of a failed Init, and each sound played meanwhile says
// once that it could not be; the manager is uninitialised from then on.
TEST_F(OpeningInBackgroundTest, ADeviceThatDoesNotOpenEndsWithTheLinesOfAFailedInit) {
    fail_open = true;
    ASSERT_TRUE(manager.InitInBackground());
    const std::string a = File("a.wav"), b = File("b.mid");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.PlaySound(a.c_str()), 1001u);
        EXPECT_EQ(manager.PlayMusic(b.c_str(), 1), 1002u);
    }
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    EXPECT_TRUE(manager.SoundInstanceLoad(h, a.c_str()));
    EXPECT_TRUE(log.errors.empty());
    LetOpen();
    ASSERT_NO_FATAL_FAILURE(StepUntilOpened());
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Error creating main performance object.",
                                                    "Cannot play sound " + a + ", sound isn't initted.",
                                                    "Cannot play sound " + b + ", sound isn't initted."}));
    EXPECT_FALSE(log.HasMessage("Sound Manager killed."));
    EXPECT_FALSE(manager.IsInitted());
    EXPECT_FALSE(manager.SoundInstanceExists(h));
    EXPECT_EQ(manager.GetInstanceCount(), 0);
    // Each file has said it once.
    log.errors.clear();
    EXPECT_EQ(manager.PlaySound(a.c_str()), 0u);
    EXPECT_TRUE(log.errors.empty());
    const std::string c = File("c.wav");
    EXPECT_EQ(manager.PlaySound(c.c_str()), 0u);
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Cannot play sound " + c + ", sound isn't initted."}));
}

TEST_F(OpeningInBackgroundTest, MusicThatDoesNotOpenLeavesEffectsWithoutThePermanentInstances) {
    fail_music = true;
    ASSERT_TRUE(manager.InitInBackground());
    LetOpen();
    ASSERT_NO_FATAL_FAILURE(StepUntilOpened());
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Error creating music performance object."}));
    EXPECT_TRUE(manager.IsInitted());
    EXPECT_EQ(manager.GetInstanceCount(), 0);
    const std::string a = File("a.wav");
    EXPECT_EQ(manager.PlaySound(a.c_str()), 0u);
    const zfx::SoundHandle h = manager.SoundInstanceCreate();
    EXPECT_TRUE(manager.SoundInstanceLoad(h, a.c_str()));
    EXPECT_TRUE(manager.SoundInstancePlay(h, 1));
    EXPECT_EQ(LastPath(AudioEvent::PlayClip, h), a);
}

TEST_F(OpeningInBackgroundTest, ASoundTheDeviceCannotDecodeIsNamedWhenItOpens) {
    const std::string broken = File("broken.wav");
    failing_files = {broken};
    ASSERT_TRUE(manager.InitInBackground());
    EXPECT_EQ(manager.PlaySound(broken.c_str()), 1001u);
    LetOpen();
    ASSERT_NO_FATAL_FAILURE(StepUntilOpened());
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Cannot load " + broken + " to play. (INVALIDDATA)"}));
    EXPECT_EQ(output->Count(AudioEvent::PlayClip), 0);
}

TEST_F(OpeningInBackgroundTest, KilledBeforeTheDeviceOpensItWaitsForItAndClosesIt) {
    ASSERT_TRUE(manager.InitInBackground());
    EXPECT_EQ(manager.PlaySound(File("a.wav").c_str()), 1001u);
    LetOpen();
    manager.Kill();
    EXPECT_TRUE(log.HasMessage("Sound Manager killed."));
    EXPECT_FALSE(manager.IsInitted());
    EXPECT_FALSE(manager.DeviceOpening());
    manager.Update();
    EXPECT_TRUE(log.errors.empty());
}

}  // namespace
