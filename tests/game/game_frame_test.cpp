// The game application's frame: fixed steps from smoothed frame times, drawing, device hooks
// and window messages, driven through a recording device and the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/my_d3d_application.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/recording_device.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/app_timer.h"
#include "support/log_capture.h"
#include "world/camera.h"

namespace {

class CountingThing : public CThing {
public:
    explicit CountingThing(int* thinks, int* renders = nullptr) : thinks_(thinks), renders_(renders) {}
    void Think() override { ++*thinks_; }
    void Render() override {
        if (renders_) ++*renders_;
    }
    void HandleMessage(int* msg, void* param) override {
        if (*msg == kMsgTypedChar) last_char = *static_cast<unsigned char*>(param);
        CThing::HandleMessage(msg, param);
    }
    int last_char = -1;

private:
    int* thinks_;
    int* renders_;
};

class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EventPump::Clear();
        AppTimerForget();
        AppTimer(kTimerReset);
        g_app.i_step_count = 0;
        AllocateFrameTimes();
        app = std::make_unique<CMyD3DApplication>();
        ASSERT_EQ(app->CreateHeadless([this] {
            auto device = std::make_unique<platform::RecordingDevice>(800, 600);
            recording = device.get();
            return device;
        }), 0);
        thing = new CountingThing(&thinks, &renders);
        g_thing_list.AddThing(thing);
    }
    void TearDown() override {
        app.reset();  // closes: the thing list is emptied and the ring freed
        g_app.p_application = nullptr;
        g_app.p_device = nullptr;
        platform::EventPump::Clear();
        AppTimerForget();
    }
    // Steps run by one frame of the given length.
    int Frame(double seconds) {
        const int before = g_app.i_step_count;
        clock.AdvanceSeconds(seconds);
        EXPECT_EQ(app->RenderNextFrame(), 0);
        return g_app.i_step_count - before;
    }

    LogCapture log;
    platform::TestClock clock;
    platform::ScopedClock use_clock{&clock};
    std::unique_ptr<CMyD3DApplication> app;
    platform::RecordingDevice* recording = nullptr;
    CountingThing* thing = nullptr;
    int thinks = 0;
    int renders = 0;
};

TEST_F(GameFrameTest, FirstFrameAfterRestoreRuns101Steps) {
    EXPECT_TRUE(log.HasMessage("Creating objects"));
    EXPECT_TRUE(log.HasMessage("Restoring stuff"));
    EXPECT_EQ(Frame(0.02), 101);
    EXPECT_EQ(thinks, 101);
    // A device reset starts it over.
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(Frame(0.02), 101);
}

TEST_F(GameFrameTest, SteadyFramesOfTwoStepsEach) {
    Frame(0.02);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(Frame(0.02), 2) << "frame " << i;
    EXPECT_FLOAT_EQ(app->SmoothedFrameTime(), 0.02f);
}

TEST_F(GameFrameTest, ShortFramesKeepTheirRemainder) {
    Frame(0.02);
    // 0.004 s a frame: one step every two or three frames, none lost over many.
    int steps = 0;
    for (int i = 0; i < 100; ++i) steps += Frame(0.004);
    EXPECT_NEAR(steps, 40, 1);
}

TEST_F(GameFrameTest, LongFrameIsSpreadOverTheRingWithoutCap) {
    Frame(0.02);
    for (int i = 0; i < 19; ++i) Frame(0.02);
    // One 2-second frame among 19 of 0.02: the mean rises by its share.
    const int steps = Frame(2.0);
    EXPECT_EQ(steps, 11);  // (19 * 0.02 + 2.0) / 20 = 0.119
    // It stays in the ring for 20 frames, so they simulate the whole gap: 20 x 0.119 s.
    int total = steps;
    for (int i = 0; i < 19; ++i) total += Frame(0.02);
    EXPECT_NEAR(total, 238, 1);
    // Then the mean is back to 0.02.
    EXPECT_EQ(Frame(0.02), 2);
}

TEST_F(GameFrameTest, NothingStepsBeforeTheEngineRuns) {
    g_app.b_engine_running = false;
    EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(thinks, 0);
    g_app.b_engine_running = true;
}

TEST_F(GameFrameTest, RenderClearsOnlyDepthAndDrawsEveryThingInAScene) {
    Frame(0.02);
    EXPECT_EQ(recording->LastClearFlags(), uint32_t(platform::ClearZBuffer));
    EXPECT_EQ(recording->CountCalls("BeginScene"), 1u);
    EXPECT_EQ(recording->CountCalls("EndScene"), 1u);
    EXPECT_EQ(recording->PresentCount(), 1u);
    EXPECT_EQ(renders, 1);
}

TEST_F(GameFrameTest, LostDeviceDrawsNothing) {
    recording->SetDeviceState(platform::DeviceState::Lost);
    EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(recording->CountCalls("BeginScene"), 0u);
    EXPECT_EQ(recording->PresentCount(), 0u);
}

TEST_F(GameFrameTest, RestoreSetsTheSceneStates) {
    using namespace platform;
    EXPECT_EQ(recording->GetRenderState(RenderState::CullMode), uint32_t(CullMode::None));
    EXPECT_EQ(recording->GetRenderState(RenderState::ZEnable), uint32_t(ZBufferType::True));
    EXPECT_EQ(recording->GetRenderState(RenderState::NormalizeNormals), 1u);
    EXPECT_EQ(recording->GetRenderState(RenderState::DitherEnable), 1u);
    EXPECT_EQ(recording->GetTextureStageState(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Linear));
    EXPECT_EQ(recording->GetTextureStageState(0, TextureStageState::AlphaOp), uint32_t(TextureOp::Modulate));
    EXPECT_EQ(recording->GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(TextureOp::Disable));
    EXPECT_FLOAT_EQ(recording->GetMaterial().ambient.r, 0.5f);
    EXPECT_EQ(g_app.p_application, app.get());
    EXPECT_EQ(g_app.p_device, recording);
    EXPECT_EQ(g_app.GetScreenWidth(), 800);
    ASSERT_NE(g_app.p_camera, nullptr);
    EXPECT_FLOAT_EQ(g_app.p_camera->f_aspect, 800.0f / 600.0f);
    EXPECT_FLOAT_EQ(g_app.p_camera->f_near, 0.1f);
    EXPECT_FLOAT_EQ(g_app.p_camera->v_pos.x, 150.0f);
}

TEST_F(GameFrameTest, TypedCharactersReachTextInputsOnlyWhileOneExists) {
    auto* input = new CountingThing(&thinks);
    input->i_type = kThingPicInput;
    g_thing_list.AddThing(input);
    app->HandleWindowMessage({platform::kWmChar, 'a', 1});
    EXPECT_EQ(input->last_char, -1);
    g_app.i_pic_input_count = 1;
    app->HandleWindowMessage({platform::kWmChar, 0xE9, 1});
    EXPECT_EQ(input->last_char, 0xE9);
    EXPECT_EQ(thing->last_char, -1);  // other things never get it
    g_app.i_pic_input_count = 0;
}

// Writes its name into the journal when it is deleted.
class DeletionNote : public CThing {
public:
    DeletionNote(std::vector<std::string>* journal, const char* name, int type, int sort_level)
        : journal_(journal), name_(name) {
        i_type = type;
        i_sort_level = sort_level;
    }
    ~DeletionNote() override { journal_->push_back(name_); }

private:
    std::vector<std::string>* journal_;
    std::string name_;
};

TEST_F(GameFrameTest, ShutdownDeletesDialogsBeforePicturesAndTheRest) {
    std::vector<std::string> deleted;
    // In list order a world thing comes first and another after the pictures (a picture's sort
    // level is its layer + 200000): the deletion order does not follow the list.
    g_thing_list.AddThing(new DeletionNote(&deleted, "world", kThingOther, -100));
    g_thing_list.AddThing(new DeletionNote(&deleted, "picture", kThingPicture, 200000));
    g_thing_list.AddThing(new DeletionNote(&deleted, "text box", kThingTextBox, -2));
    g_thing_list.AddThing(new DeletionNote(&deleted, "choice list", kThingChoiceList, -2));
    g_thing_list.AddThing(new DeletionNote(&deleted, "conversation", kThingTextBox, -3));
    g_thing_list.AddThing(new DeletionNote(&deleted, "late world", kThingOther, 300000));
    app->Close();
    EXPECT_EQ(g_thing_list.p_first, nullptr);
    EXPECT_EQ(g_frame_times, nullptr);
    ASSERT_EQ(deleted.size(), 6u);
    auto position = [&](const char* name) { return std::find(deleted.begin(), deleted.end(), name) - deleted.begin(); };
    for (const char* dialog : {"text box", "choice list", "conversation"}) {
        EXPECT_LT(position(dialog), position("picture")) << dialog;
    }
    EXPECT_LT(position("picture"), position("world"));
    EXPECT_LT(position("picture"), position("late world"));
}

}  // namespace
