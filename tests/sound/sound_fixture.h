#pragma once
// A sound manager playing into the recording audio output, with sound files in a temporary
// directory; the log is captured for the whole life of the manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio_recording.h"
#include "sound/sound_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        manager.SetOutputFactory([this] {
            auto out = std::make_unique<platform::RecordingAudioOutput>();
            output = out.get();
            ConfigureOutput(*out);
            return out;
        });
    }

    // Called for each output the manager makes, before it is opened.
    virtual void ConfigureOutput(platform::RecordingAudioOutput&) {}

    void InitManager() { ASSERT_TRUE(manager.Init()); }

    // A sound file the recording output accepts (it never decodes what it loads).
    std::string File(const std::string& name) {
        files.Write(name, "sound");
        return files.File(name);
    }

    int Channel(zfx::SoundHandle handle) {
        zfx::SoundInstance* instance = manager.Instance(handle);
        return instance ? manager.Audio()->VoiceChannel(instance->u_voice) : -1;
    }

    // The instance's sound plays to its end, as the device would find it.
    void End(zfx::SoundHandle handle) { output->EndChannel(Channel(handle)); }

    bool Logged(const std::string& text) const { return log.HasMessage(text) || log.HasError(text); }
    size_t LineCount() const { return log.messages.size() + log.errors.size(); }

    LogCapture log;
    TempDir files;
    platform::RecordingAudioOutput* output = nullptr;
    zfx::SoundManagerDX manager;
};
