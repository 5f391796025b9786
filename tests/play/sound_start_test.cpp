// The game's start with a sound device that opens slowly: the device is held opening until the
// game has shown its first frame, which must come without it; once the device is let open, the
// start menu's music plays on it, once. And the lines of a start whose device does not open.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "play_session.h"
#include "platform/audio_recording.h"
#include "platform/events.h"
#include "scene/thing.h"
#include "sound/sound_manager.h"
#include "support/scoped_state.h"

namespace {

// What the watcher saw of the start.
struct SlowDeviceRecord {
    int frames_before_open = 0;       // frames presented while the device was still held
    bool opening_at_first_frame = false;
    bool device_untouched_at_first_frame = false;
    bool handed_over = false;
    std::string music;                // the stream the device plays once handed over
    bool music_playing = false;
    int music_plays = 0;
};

// A thing of the test's in the game's list: once a frame has been drawn and presented (the
// steps of a frame come after the present of the one before), it lets the device open; once
// the device is handed over, it reads what the device plays and ends the game.
class SlowDeviceWatcher : public CThing {
public:
    SlowDeviceWatcher(std::promise<void>* let_open, platform::RecordingAudioOutput** device, SlowDeviceRecord* record)
        : let_open_(let_open), device_(device), record_(record) {}
    ~SlowDeviceWatcher() override { LetOpen(); }

    void Render() override { ++frames_drawn_; }
    void Think() override {
        ++steps_;
        if (!released_ && frames_drawn_ > 0) {
            record_->frames_before_open = frames_drawn_;
            record_->opening_at_first_frame = g_sound_manager_dx.DeviceOpening();
            // The device waits in its Open, before it has been given anything.
            record_->device_untouched_at_first_frame = *device_ && (*device_)->events.empty() && !(*device_)->b_open;
            LetOpen();
        }
        if (released_ && !ended_ && !g_sound_manager_dx.DeviceOpening()) {
            platform::RecordingAudioOutput& device = **device_;
            record_->handed_over = true;
            record_->music = device.music_playing ? device.live_music[device.music_playing] : "";
            record_->music_playing = device.b_music_playing;
            record_->music_plays = device.Count(platform::AudioEvent::PlayMusic);
            End();
        }
        // Some 60 s of the game's time: the device opens as soon as it is let.
        if (steps_ > 6000 && !ended_) End();
    }

private:
    void LetOpen() {
        if (!released_) let_open_->set_value();
        released_ = true;
    }
    void End() {
        LetOpen();
        ended_ = true;
        platform::EventPump::PostQuit(0);
    }

    std::promise<void>* let_open_;
    platform::RecordingAudioOutput** device_;
    SlowDeviceRecord* record_;
    int frames_drawn_ = 0;
    int steps_ = 0;
    bool released_ = false;
    bool ended_ = false;
};

// The game's sound device for the scope of a test: a recording one, whose Open waits until let.
class SlowDeviceScope {
public:
    SlowDeviceScope() {
        std::shared_future<void> opened = let_open.get_future().share();
        g_sound_manager_dx.SetOutputFactory([this, opened] {
            auto out = std::make_unique<platform::RecordingAudioOutput>();
            // Should the game end before it lets the device open, its end is not held for ever.
            out->on_open = [opened] { opened.wait_for(std::chrono::minutes(2)); };
            device = out.get();
            return out;
        });
    }
    ~SlowDeviceScope() { g_sound_manager_dx.SetOutputFactory(nullptr); }

    std::promise<void> let_open;
    platform::RecordingAudioOutput* device = nullptr;
};

TEST(SoundStart, TheFirstFrameComesWithoutTheDeviceAndTheMenuMusicPlaysOnceItOpens) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    SlowDeviceScope slow;
    SlowDeviceRecord record;
    session.Remove("errors.txt");
    EXPECT_EQ(session.Run(new SlowDeviceWatcher(&slow.let_open, &slow.device, &record), "-WINDOWED -DEBUG"), 0);
    EXPECT_GE(record.frames_before_open, 1);
    EXPECT_TRUE(record.opening_at_first_frame);
    EXPECT_TRUE(record.device_untouched_at_first_frame);
    ASSERT_TRUE(record.handed_over);
    EXPECT_EQ(record.music.substr(record.music.size() >= 9 ? record.music.size() - 9 : 0), "theme.mid") << record.music;
    EXPECT_TRUE(record.music_playing);
    EXPECT_EQ(record.music_plays, 1);
    // With a device, the sound manager's one line, and no error of its own.
    const std::string errors = session.Read("errors.txt"), debug = session.Read("debug.txt");
    EXPECT_NE(debug.find(":Sound Manager initialized.\r\n"), std::string::npos) << debug;
    for (const char* line : {"performance object", "Cannot play sound", "Cannot load", "sound font"})
        EXPECT_EQ(errors.find(line), std::string::npos) << errors;
}

// The lines of the game's log file that are the sound manager's, without their date and time.
std::vector<std::string> SoundManagerLines(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t text = line.find("M:");
        if (text == std::string::npos) continue;
        const std::string said = line.substr(text + 2);
        for (const char* mark : {"Sound Manager", "performance object", "Cannot play sound", "Cannot load", "sound font"})
            if (said.find(mark) != std::string::npos) {
                lines.push_back(said);
                break;
            }
    }
    return lines;
}

// The lines the modding guide says a start without a sound device writes: the text block after
// its paragraph on the matter.
std::vector<std::string> GuideNoDeviceLines() {
    std::ifstream guide(std::string(PELLOVAR_DOCS_DIR) + "/modding.md");
    std::vector<std::string> lines;
    bool paragraph = false, block = false;
    for (std::string line; std::getline(guide, line);) {
        if (line.find("- Without a sound device") == 0) paragraph = true;
        else if (paragraph && !block && line == "```text") block = true;
        else if (block && line == "```") break;
        else if (block) lines.push_back(line);
    }
    return lines;
}

// Ends the game once its first frame has been shown and the device's opening is over.
class OpeningOverWatcher : public CThing {
public:
    void Render() override { ++frames_drawn_; }
    void Think() override {
        if (ended_) return;
        if ((frames_drawn_ > 0 && !g_sound_manager_dx.DeviceOpening()) || ++steps_ > 6000) {
            ended_ = true;
            platform::EventPump::PostQuit(0);
        }
    }

private:
    int frames_drawn_ = 0;
    int steps_ = 0;
    bool ended_ = false;
};

struct NoDeviceStart {
    const char* name;
    const char* driver;
    const char* audio_file;  // SDL's disk driver's output, or null
};

class SoundStartWithoutDevice : public ::testing::TestWithParam<NoDeviceStart> {};

// Without a device, and with a device that fails to open (SDL's disk driver writing into a
// folder there is not), the lines are those of a sound manager that could not start, and those
// the guide shows.
TEST_P(SoundStartWithoutDevice, WritesTheLinesTheGuideShows) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    const std::vector<std::string> guide = GuideNoDeviceLines();
    ASSERT_EQ(guide.size(), 2u) << "no text block after the guide's \"Without a sound device\"";
    ScopedEnv env("SDL_AUDIODRIVER", GetParam().driver);
    if (GetParam().audio_file) env.Set("SDL_DISKAUDIOFILE", GetParam().audio_file);
    session.Remove("errors.txt");
    EXPECT_EQ(session.Run(new OpeningOverWatcher, "-WINDOWED -DEBUG"), 0);
    EXPECT_EQ(SoundManagerLines(session.Read("errors.txt")), guide);
    EXPECT_EQ(SoundManagerLines(session.Read("debug.txt")), (std::vector<std::string>{"Sound Manager initialized."}));
}

INSTANTIATE_TEST_SUITE_P(Starts, SoundStartWithoutDevice,
                         ::testing::Values(NoDeviceStart{"NoDevice", "dummy", nullptr},
                                           NoDeviceStart{"DeviceThatFailsToOpen", "disk",
                                                         "/nonexistent-pellovar-folder/audio.raw"}),
                         [](const ::testing::TestParamInfo<NoDeviceStart>& info) { return std::string(info.param.name); });

}  // namespace
