// The game application's frame: fixed steps from smoothed frame times, drawing, device hooks,
// window messages and the main module's hooks, driven through a recording device and the test clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/game_info.h"
#include "game/game_module.h"
#include "game/mow_functions.h"
#include "game/my_d3d_application.h"
#include "platform/audio_recording.h"
#include "platform/byte_io.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/input_source.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/recording_device.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/app_timer.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "shell/settings.h"
#include "sound/sound_manager.h"
#include "support/gl_window.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/utf16_file.h"
#include "support/scoped_state.h"
#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "script/script_engine.h"
#include "ui/console.h"
#include "ui/message.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/thing_font.h"
#include "ui/thing_stats.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/item_class.h"
#include "world/item_manager.h"
#include "world/map.h"
#include "world/terrain.h"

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

// The game application, noting the paints that reach it while the loading text is shown.
class WatchedGame : public CMyD3DApplication {
public:
    intptr_t HandleWindowMessage(const platform::WindowMessage& message) override {
        if (message.message == platform::kWmPaint && b_show_loading_text) ++loading_paints;
        return CMyD3DApplication::HandleWindowMessage(message);
    }
    int loading_paints = 0;
};

class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EventPump::Clear();
        AppTimerForget();
        AppTimer(kTimerReset);
        g_app.i_step_count = 0;
        AllocateFrameTimes();
        app = std::make_unique<WatchedGame>();
        BeforeStart();
        ASSERT_EQ(app->CreateHeadless([this] {
            auto device = std::make_unique<platform::RecordingDevice>(800, 600);
            recording = device.get();
            return device;
        }), 0);
        thing = new CountingThing(&thinks, &renders);
        g_thing_list.AddThing(thing);
    }
    // What a fixture prepares before the game starts.
    virtual void BeforeStart() {}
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
    std::unique_ptr<WatchedGame> app;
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

// A thing whose thinking takes time on the test clock: `cost` seconds a think for its first
// `slow_thinks` thinks, nothing after (so that a frame loop with no bound still comes to an end
// in the test). With `resets_timer` every slow think also resets the frame timer, as a zone load
// (or a script calling ResetFrameTimer) does.
class CostlyThing : public CThing {
public:
    CostlyThing(platform::TestClock* clock, double cost, int slow_thinks, bool resets_timer)
        : clock_(clock), cost_(cost), slow_thinks_left_(slow_thinks), resets_timer_(resets_timer) {}
    void Think() override {
        if (slow_thinks_left_ <= 0) return;
        --slow_thinks_left_;
        clock_->AdvanceSeconds(cost_);
        if (!resets_timer_) return;
        g_app.b_reset_frame_timer = true;
        g_app.f_step_accumulator = g_step + 1.0f;
    }

private:
    platform::TestClock* clock_;
    double cost_;
    int slow_thinks_left_;
    bool resets_timer_;
};

size_t CountMessagesWith(const LogCapture& log, const std::string& part) {
    return size_t(std::count_if(log.messages.begin(), log.messages.end(),
                                [&](const std::string& m) { return m.find(part) != std::string::npos; }));
}

constexpr const char* kStepsDropped = "steps still owed are dropped";

// Steps that cost twice the time they stand for: every frame would owe more steps than the one
// before, and never end. A frame's steps stop after a quarter of a second (13 steps of 0.02 s),
// the first frame's 101 included, and the rest owed is dropped: the game slows down.
TEST_F(GameFrameTest, StepsCostlierThanTheirTimeSlowTheGameDownInsteadOfFreezingIt) {
    g_thing_list.AddThing(new CostlyThing(&clock, 0.02, 20000, false));
    std::vector<int> steps;
    for (int i = 0; i < 40; ++i) steps.push_back(Frame(0.01));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GE(steps[i], 1) << "frame " << i;
        EXPECT_LE(steps[i], 13) << "frame " << i;
    }
    EXPECT_LT(g_app.f_step_accumulator, g_step);
    // Said once for the whole stretch of slow frames.
    EXPECT_EQ(CountMessagesWith(log, kStepsDropped), 1u);
}

// A slow stretch, the game back at speed for a while, then another slow stretch: each stretch
// is said once, the second as well as the first.
TEST_F(GameFrameTest, EachSlowStretchAfterASpellAtSpeedIsSaidAgain) {
    g_thing_list.AddThing(new CostlyThing(&clock, 0.02, 200, false));
    int frames = 0;
    while (CountMessagesWith(log, kStepsDropped) == 0 && frames < 100) {
        Frame(0.01);
        ++frames;
    }
    ASSERT_EQ(CountMessagesWith(log, kStepsDropped), 1u);
    // The slow thinks run out; the ring's long frames are caught up with cheap steps.
    for (int i = 0; i < 60; ++i) Frame(0.01);
    ASSERT_EQ(CountMessagesWith(log, kStepsDropped), 1u) << "no steps were dropped at speed";
    g_thing_list.AddThing(new CostlyThing(&clock, 0.02, 200, false));
    for (int i = 0; i < 40; ++i) Frame(0.01);
    EXPECT_EQ(CountMessagesWith(log, kStepsDropped), 2u);
}

TEST_F(GameFrameTest, FramesOwingWhatTheirStepsCanRunStayExact) {
    // A slow machine at 10 frames a second owes 10 steps a frame (a few more here, as each frame
    // also takes its steps' time); steps of a fifth of their time run them all, as do the 101 of
    // the first frame.
    g_thing_list.AddThing(new CostlyThing(&clock, 0.002, 1000000, false));
    EXPECT_EQ(Frame(0.1), 101);
    int steps = 0;
    double owed = 0;
    for (int i = 0; i < 40; ++i) {
        steps += Frame(0.1);
        owed += app->SmoothedFrameTime();
    }
    EXPECT_NEAR(steps, owed / g_step, 1.0);
    EXPECT_EQ(CountMessagesWith(log, kStepsDropped), 0u);
}

TEST_F(GameFrameTest, ACatchUpAfterAZoneLoadRunsInFullOnceAFrame) {
    // The first step loads a zone for a second; the 101 steps owed after it run in the same frame.
    g_thing_list.AddThing(new CostlyThing(&clock, 1.0, 1, true));
    EXPECT_EQ(Frame(0.01), 102);
    // A script that resets the frame timer at every step, and takes time doing it, gets its
    // catch-up once a frame; then the frame ends.
    g_thing_list.AddThing(new CostlyThing(&clock, 0.02, 5000, true));
    const int first = Frame(0.01);
    const int second = Frame(0.01);
    EXPECT_GE(first + second, 1);
    // 13 steps of 0.02 s before the restart and 13 after.
    EXPECT_LE(first, 26);
    EXPECT_LE(second, 26);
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

// Notes in every think whether the key A went down in this step.
class KeyWatcher : public CThing {
public:
    static constexpr uint8_t kKeyA = 30;
    void Think() override { pressed.push_back(g_app.p_input->KeyPressed(kKeyA)); }
    std::vector<bool> pressed;
};

TEST_F(GameFrameTest, ThingsSeeAKeyInTheStepItGoesDown) {
    ScopedValue<CInput*> input(g_app.p_input, &g_input);
    auto source = std::make_unique<platform::TestInputSource>();
    platform::TestInputSource* keyboard = source.get();
    ASSERT_EQ(g_input.Init(nullptr, std::move(source)), platform::Result::Ok);
    Frame(0.02);
    auto* watcher = new KeyWatcher;
    g_thing_list.AddThing(watcher);
    keyboard->Hold(KeyWatcher::kKeyA);
    ASSERT_EQ(Frame(0.02), 2);
    EXPECT_EQ(watcher->pressed, (std::vector<bool>{true, false}));
}

// The notice itself is the window layer's; the game paints it on WM_PAINT while it is shown.
TEST_F(GameFrameTest, PaintShowsTheLoadingTextOnlyWhileItIsShown) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    constexpr uint32_t kWidth = 320, kHeight = 240;
    platform::Window* window = KeptGlWindow(kWidth, kHeight);
    ASSERT_NE(window, nullptr);
    GlTestDevice gl;
    ASSERT_TRUE(gl.Open(window));
    ScopedValue<platform::Window*> in_window(app->h_wnd, window);
    const auto back_buffer = [&] {
        std::vector<uint32_t> pixels;
        EXPECT_EQ(gl->ReadPixels(0, 0, kWidth, kHeight, &pixels), platform::Result::Ok);
        return pixels;
    };
    const auto paint = [&](int32_t shown) {
        gl->Clear(platform::ClearTarget, 0xFFFF0000, 1.0f, 0);
        app->b_show_loading_text = shown;
        app->HandleWindowMessage({platform::kWmPaint, 0, 0});
        return back_buffer();
    };
    ASSERT_TRUE(window->PaintCentredText("Loading... Please wait"));
    const std::vector<uint32_t> notice = back_buffer();
    EXPECT_TRUE(paint(1) == notice) << "the loading text";
    const std::vector<uint32_t> untouched = paint(0);
    ASSERT_FALSE(untouched.empty());
    EXPECT_EQ(untouched[0] & 0xFFFFFFu, 0xFF0000u) << "nothing painted over the red";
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


namespace {

// What the module hooks saw, for the tests below.
struct HookLog {
    int init_calls = 0;
    int thinks_at_init = -1;
    int steps = 0;
    int restores = 0;
    int kills = 0;
};
HookLog g_hooks;
int* g_thinks = nullptr;

void TestInit() {
    ++g_hooks.init_calls;
    g_hooks.thinks_at_init = g_thinks ? *g_thinks : -1;
}
void TestKill() { ++g_hooks.kills; }
void TestStep() { ++g_hooks.steps; }
void TestRestore() { ++g_hooks.restores; }

// The frame with the game module of a fresh run and a start script in the game's directory.
class GameModuleTest : public GameFrameTest {
protected:
    void SetUp() override {
        ResetMainModule();
        g_hooks = HookLog{};
        dir.Write("script/init.c",
                  Utf16File("void OnCreate()\n{\nLogMsg(\"start: created\");\n}\nvoid Main()\n{\n"
                            "LogMsg(\"start: main\");\n}\n"));
        GameFrameTest::SetUp();
        g_thinks = &thinks;
    }
    void TearDown() override {
        GameFrameTest::TearDown();
        g_thinks = nullptr;
        ResetMainModule();
    }
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
};

TEST_F(GameModuleTest, FirstStepRunsTheStartScriptOnce) {
    EXPECT_EQ(g_main_module.fn_init, &GameInit);
    EXPECT_EQ(g_main_module.b_started, 0);
    Frame(0.02);
    EXPECT_EQ(g_main_module.b_started, 1);
    std::vector<std::string> start;
    for (const std::string& m : log.messages)
        if (m.rfind("start: ", 0) == 0) start.push_back(m);
    EXPECT_EQ(start, (std::vector<std::string>{"start: created", "start: main"}));
    EXPECT_EQ(g_app.p_thing_font->GetFont(0)->log_font.height, 16);
    // The message banner, above the pause levels scripts use.
    CMessage* banner = nullptr;
    for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
        if (auto* m = dynamic_cast<CMessage*>(node->p_thing)) banner = m;
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->i_pause_level, 500);
    // GameInit never acts twice in a run, even when the game module is installed again.
    RegisterGameModule();
    Frame(0.02);
    int scripted_items = 0;
    for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
        if (node->p_thing->i_type == kThingScriptedItem) ++scripted_items;
    EXPECT_EQ(scripted_items, 1);
}

TEST_F(GameModuleTest, ReplacedModuleIsKilledBeforeTheNewOneStartsAndHooksRunInTheirPlaces) {
    Frame(0.02);
    SetMainModule(TestInit, TestKill, TestStep, TestRestore);
    EXPECT_EQ(g_main_module.fn_pending_kill, &GameKill);
    log.messages.clear();
    const int before = thinks;
    const int steps = Frame(0.02);
    EXPECT_TRUE(log.HasMessage("Killing main"));
    EXPECT_EQ(g_hooks.init_calls, 1);
    EXPECT_EQ(g_hooks.thinks_at_init, before);  // before any thing thinks in that step
    EXPECT_EQ(g_hooks.steps, steps);
    // The restore hook runs after a device reset once the module has started.
    EXPECT_EQ(g_hooks.restores, 0);
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    Frame(0.02);
    EXPECT_EQ(g_hooks.restores, 1);
    // Replacing this one in turn runs its kill hook once, and "Killing main" no more.
    log.messages.clear();
    RegisterGameModule();
    Frame(0.02);
    EXPECT_EQ(g_hooks.kills, 1);
    EXPECT_FALSE(log.HasMessage("Killing main"));
}

TEST_F(GameModuleTest, NoRestoreHookBeforeTheModuleStarts) {
    SetMainModule(TestInit, TestKill, TestStep, TestRestore);
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    Frame(0.02);
    EXPECT_EQ(g_hooks.restores, 0);
    EXPECT_EQ(g_hooks.init_calls, 0);
    Frame(0.02);
    EXPECT_EQ(g_hooks.init_calls, 1);
}

// Records the order in which things are deleted.
std::vector<int>* g_deleted = nullptr;
class TypedThing : public CThing {
public:
    TypedThing(int type, int sort) {
        i_type = type;
        i_sort_level = sort;
    }
    ~TypedThing() override {
        if (g_deleted) g_deleted->push_back(i_type);
    }
};

// Counts its seeds and draws as the built-in generator does.
class SeedCounter : public platform::LcgRandom {
public:
    void Seed(uint32_t seed) override {
        ++seeds;
        LcgRandom::Seed(seed);
    }
    int seeds = 0;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file beside the executable for the scope; what was there before comes back after.
class ScopedExeDirFile {
public:
    ScopedExeDirFile(const char* name, const std::string& bytes) : path_(platform::ExecutableDir() + name) {
        had_ = std::filesystem::exists(path_);
        if (had_) saved_ = ReadText(path_);
        Write(bytes);
    }
    ~ScopedExeDirFile() {
        if (had_) Write(saved_);
        else std::remove(path_.c_str());
    }
    ScopedExeDirFile(const ScopedExeDirFile&) = delete;
    ScopedExeDirFile& operator=(const ScopedExeDirFile&) = delete;

private:
    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string path_;
    std::string saved_;
    bool had_ = false;
};

// A settings file whose block carries a mark no default has.
constexpr uint32_t kSettingsMarkOffset = 16;
constexpr int32_t kSettingsMark = 0x5E771;

std::string MarkedSettingsFile(const TempDir& dir) {
    CSettings marked;
    platform::StoreI32(marked.block + kSettingsMarkOffset, kSettingsMark);
    CInput bindings;
    EXPECT_TRUE(marked.SaveTo(dir.File("marked.dat"), &bindings));
    return dir.Read("marked.dat");
}

void WriteArchive(const std::string& path) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zipOpenNewFileInZip(zip, "readme.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    zipWriteInFileInZip(zip, "archive", 7);
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

constexpr int32_t kListedTextureId = 12;

// The steps of the start in their order, each with what it makes visible to the rest of the
// program (and what it ends).
struct StartStep {
    const char* step;
    const char* appears;
    const char* ends = nullptr;
};
const StartStep kStartSteps[] = {
    {"thing list", "thing list"},
    {"random seed", "random seed"},
    {"loading text painted", "loading text painted"},
    {"input", "input"},
    {"settings", "settings"},
    {"engine held", "engine held"},
    {"script engine", "script engine"},
    {"engine functions", "engine functions"},
    {"game functions", "game functions"},
    {"sound", "sound"},
    {"fonts", "fonts"},
    {"console", "console"},
    {"camera", "camera"},
    {"item store", "item store"},
    {"resource manager", "resource manager"},
    {"building manager", "building manager"},
    {"zone", "zone"},
    {"terrain", "terrain"},
    {"statistics overlay", "statistics overlay"},
    {"loading text cleared", "loading text cleared"},
    {"item categories", "item categories"},
    {"game module", "game module"},
    {"engine running", nullptr, "engine held"},
};

using Visible = std::set<std::string>;

// The game's start followed step by step: after each step, what the rest of the program sees
// of it. The game's directory holds an archive, a resource list and an item category, the
// settings file beside the executable carries a mark, and nothing of an earlier start is left.
class GameStartTest : public GameModuleTest {
protected:
    void BeforeStart() override {
        dir.Write("data/textures.txt", "set_texture|12|texture\\grass.dds\r\n");
        WriteArchive(dir.File("data/resource.dat"));
        ItemCategory garden;
        CopyText(garden.st_name, sizeof garden.st_name, "Garden");
        garden.i_class_id = CItemManager::NameToId("Garden");
        const std::vector<uint8_t> category = WriteCategoryFile(garden);
        dir.Write("data/garden.ent", std::string(category.begin(), category.end()));
        settings_file.emplace("defaults.dat", MarkedSettingsFile(dir));
        g_sound_manager_dx.SetOutputFactory([] { return std::make_unique<platform::RecordingAudioOutput>(); });
        before = Seen();
        app->on_start_step = [this](const char* step) { steps.push_back({step, Seen()}); };
    }
    void TearDown() override {
        GameModuleTest::TearDown();
        g_sound_manager_dx.SetOutputFactory(nullptr);
    }

    static bool FontsAsStarted(const CThingFont& fonts) {
        if (fonts.FontCount() != 5) return false;
        const int32_t heights[] = {36, 24, 24, 24};
        for (int32_t k = 1; k <= 4; ++k) {
            const LogFont& face = fonts.GetFont(k)->log_font;
            if (std::string(face.face_name) != "Arial" || face.height != heights[k - 1]) return false;
            if (face.weight != (k == 4 ? 1000 : 500)) return false;
        }
        return true;
    }

    Visible Seen() const {
        Visible seen;
        const auto note = [&](const char* what, bool visible) {
            if (visible) seen.insert(what);
        };
        CScript* global = g_app.p_script_engine ? g_app.p_script_engine->FindScript(0) : nullptr;
        CThing* stats_thing = g_app.p_thing_list ? g_app.p_thing_list->FindByName("Stats") : nullptr;
        auto* stats = dynamic_cast<CThingStats*>(stats_thing);
        note("thing list", g_app.p_thing_list == &g_thing_list && g_app.i_host_id == 1);
        note("random seed", seeds.seeds == 1);
        note("loading text painted", app->loading_paints == 1);
        note("input", g_input.b_mouse_exclusive);
        note("settings", g_settings.ReservedInt(kSettingsMarkOffset) == kSettingsMark);
        note("engine held", !g_app.b_engine_running);
        note("script engine", g_app.p_script_engine && g_app.p_script_engine->zip_resource.IsOpen());
        note("engine functions", global && global->FindFunction("ENTSETPOSITION") >= 0 &&
                                     global->FindVar("G_I_LAST_CHOICE") >= 0);
        note("game functions", global && global->FindFunction("MONEYMOD") >= 0);
        note("sound", g_app.zfxSound == &g_sound_manager_dx && g_sound_manager_dx.IsInitted());
        note("fonts", g_app.p_thing_font && FontsAsStarted(*g_app.p_thing_font));
        note("console", g_app.p_console != nullptr);
        note("camera", g_app.p_camera && g_app.p_camera->v_pos == Vector3(150, 1, 150) &&
                           g_app.p_camera->f_tilt == 0.0f);
        note("item store", g_app.p_item_manager != nullptr);
        note("resource manager", g_app.p_manager && g_app.p_manager->Exists(kListedTextureId));
        note("building manager", g_app.p_building_manager != nullptr);
        note("zone", g_app.p_map == &g_map && g_map.TilesAcross() == 1 && g_map.TileSize() == 5.0f);
        note("terrain", g_app.p_terrain != nullptr);
        note("statistics overlay", stats && stats->i_toggle_key == 3 && stats->b_fps_only == 1);
        note("loading text cleared", app->b_show_loading_text == 0);
        note("item categories",
             g_app.p_item_manager && g_app.p_item_manager->HasCategory(CItemManager::NameToId("Garden")));
        note("game module", g_main_module.fn_init == &GameInit);
        return seen;
    }

    // Nothing of an earlier start is left: each step's work shows only once it is done.
    ScopedValue<CThingList*> no_list{g_app.p_thing_list, nullptr};
    ScopedValue<int32_t> no_host{g_app.i_host_id, 0};
    ScopedValue<CMap*> no_map{g_app.p_map, nullptr};
    ScopedValue<bool> running{g_app.b_engine_running, true};
    ScopedValue<bool> shared_mouse{g_input.b_mouse_exclusive, false};
    ScopedValue<CSettings> default_settings{g_settings, CSettings()};
    SeedCounter seeds;
    platform::ScopedRandom use_seeds{&seeds};
    std::optional<ScopedExeDirFile> settings_file;
    Visible before;
    std::vector<std::pair<std::string, Visible>> steps;
};

TEST_F(GameStartTest, EveryStepRunsInItsPlaceAndDoesItsWork) {
    EXPECT_EQ(before, Visible{});
    std::vector<std::string> names, expected_names;
    for (const auto& step : steps) names.push_back(step.first);
    for (const StartStep& step : kStartSteps) expected_names.push_back(step.step);
    ASSERT_EQ(names, expected_names);
    Visible expected;
    for (size_t k = 0; k < steps.size(); ++k) {
        if (kStartSteps[k].appears) expected.insert(kStartSteps[k].appears);
        if (kStartSteps[k].ends) expected.erase(kStartSteps[k].ends);
        ASSERT_EQ(steps[k].second, expected) << "after the step " << kStartSteps[k].step;
    }
    // The things take their ids in the order they were made.
    std::vector<int32_t> ids;
    for (CThing* thing : std::initializer_list<CThing*>{g_app.p_thing_font, g_app.p_console, g_app.p_camera,
                                                        g_app.p_manager, g_app.p_building_manager, g_app.p_terrain,
                                                        g_thing_list.FindByName("Stats")}) {
        ASSERT_NE(thing, nullptr);
        ids.push_back(thing->i_id);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_F(GameModuleTest, ShutdownSavesTheSettingsAndDeletesDialogsFirst) {
    std::vector<int> deleted;
    g_deleted = &deleted;
    g_thing_list.AddThing(new TypedThing(kThingOther, 50));
    g_thing_list.AddThing(new TypedThing(kThingPicture, 200040));
    g_thing_list.AddThing(new TypedThing(kThingChoiceList, -2));
    g_thing_list.AddThing(new TypedThing(kThingTextBox, -2));
    // The settings live beside the executable; the input holds the bindings the game plays with.
    ScopedValue<CInput*> input(g_app.p_input, &g_input);
    g_input.ClearBindings();
    g_input.SetDefaultBindings();
    BindEntryKeys(g_input);
    const std::string settings = platform::ExecutableDir() + "defaults.dat";
    std::remove(settings.c_str());
    app->Close();
    g_deleted = nullptr;
    ASSERT_EQ(deleted.size(), 4u);
    // Dialogs and choice lists, then pictures, then the rest.
    EXPECT_TRUE((deleted[0] == kThingTextBox && deleted[1] == kThingChoiceList) ||
                (deleted[0] == kThingChoiceList && deleted[1] == kThingTextBox));
    EXPECT_EQ(deleted[2], kThingPicture);
    EXPECT_EQ(deleted[3], kThingOther);
    // The bindings are saved as they were before the input let them go: after the block, the
    // bindings block that input writes.
    CInput played;
    BindEntryKeys(played);
    ASSERT_TRUE(CSettings().SaveTo(dir.File("expected.dat"), &played));
    const std::string expected = dir.Read("expected.dat");
    const std::string saved = ReadText(settings);
    ASSERT_GT(expected.size(), 204u);
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_EQ(saved.substr(200), expected.substr(200));
    EXPECT_EQ(g_app.p_item_manager, nullptr);
    EXPECT_EQ(g_app.p_script_engine, nullptr);
    EXPECT_EQ(g_thing_list.p_first, nullptr);
}

TEST_F(GameModuleTest, VersionPictureShowsTheShortVersion) {
    Frame(0.02);
    auto count_pictures = [] {
        int n = 0;
        for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
            if (node->p_thing->i_type == kThingPicture) ++n;
        return n;
    };
    CScriptPassVars pv;
    pv.var[0].SetInt(999);
    func_EntPicBrandVersion(&pv);
    EXPECT_TRUE(log.HasError("EntPicBrandVersion> first parm 999 is invalid."));
    EXPECT_EQ(count_pictures(), 0);

    pv.var[0].SetInt(g_app.p_camera->i_id);
    func_EntPicBrandVersion(&pv);
    EXPECT_EQ(count_pictures(), 1);
    CPic* pic = nullptr;
    for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
        if (node->p_thing->i_type == kThingPicture) pic = dynamic_cast<CPic*>(node->p_thing);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->i_sort_level, 200040);
    EXPECT_STREQ(pic->st_resource_name, "PICVersion");
    EXPECT_FLOAT_EQ(pic->v_pos.x, 672.0f);
    EXPECT_FLOAT_EQ(pic->v_pos.y, 574.0f);
    EXPECT_NE(pic->GetSpriteTexture(), nullptr);
    EXPECT_EQ(g_app.p_thing_font->GetFont(0)->u_pen_color, 0xE3FFFFFFu);
    EXPECT_EQ(g_app.p_thing_font->GetFont(0)->u_draw_format, 0x11u);
}

// Full screen and back, or the device dialog, reset the device: the pictures that drew text into
// a texture of their own show it again.
TEST_F(GameModuleTest, VersionAndBannerShowTheirTextsAgainAfterADeviceReset) {
    dir.Write("script/init.c", Utf16File("void OnCreate()\n{\n}\nvoid Main()\n{\nEntPicBrandVersion(i_my_id);\n"
                                         "ShowMessage(\"The Front Lawn\");\n}\n"));
    Frame(0.02);  // the start script, read at the game module's first step
    auto texture_of = [](const char* resource_prefix) -> CResourceTex* {
        for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next) {
            auto* pic = dynamic_cast<CPic*>(node->p_thing);
            if (pic && std::string(pic->st_resource_name).rfind(resource_prefix, 0) == 0) return pic->GetSpriteTexture();
        }
        return nullptr;
    };
    CResourceTex* version = texture_of("PICVersion");
    CResourceTex* banner = texture_of("MESSTEXT");
    ASSERT_NE(version, nullptr);
    ASSERT_NE(banner, nullptr);
    const std::vector<uint8_t> version_shown = version->p_resource->LevelData(0);
    const std::vector<uint8_t> banner_shown = banner->p_resource->LevelData(0);
    ASSERT_NE(version_shown, std::vector<uint8_t>(version_shown.size(), 0)) << "the version is drawn";
    ASSERT_NE(banner_shown, std::vector<uint8_t>(banner_shown.size(), 0)) << "the banner's text is drawn";

    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    Frame(0.02);
    ASSERT_TRUE(log.HasMessage("Device not reset, setting it up."));
    ASSERT_NE(version->p_resource, nullptr);
    ASSERT_NE(banner->p_resource, nullptr);
    EXPECT_EQ(version->p_resource->LevelData(0), version_shown);
    EXPECT_EQ(banner->p_resource->LevelData(0), banner_shown);
}

// With the page opened the game holds still until the player is back in its window; with the
// browser turned off no page opens and the game goes on.
TEST_F(GameModuleTest, MakersPagePausesTheGameUntilItsWindowHasTheFocusAgain) {
    CScriptPassVars pv;
    Frame(0.02);
    func_LaunchKestruneSite(&pv);  // the tests' environment turns the browser off
    EXPECT_EQ(app->PauseCount(), 0u);
    EXPECT_EQ(Frame(0.02), 2);

    // A stand-in browser that opens nothing.
    TempDir bin;
    bin.Write("xdg-open", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(bin.File("xdg-open").c_str(), 0755), 0);
    ScopedEnv env("PELLOVAR_NO_BROWSER", nullptr);
    env.Set("PATH", (bin.path() + ":" + std::getenv("PATH")).c_str());
    using platform::WindowMessage;
    const WindowMessage not_back[] = {
        {platform::kWmKillFocus, 0, 0},
        {platform::kWmMouseMove, 0, 0},
        {platform::kWmKeyDown, platform::kVkReturn, 1 | platform::kKeyWasDown},  // held from before
    };
    const WindowMessage back[] = {
        {platform::kWmSetFocus, 0, 0},
        {platform::kWmKeyDown, platform::kVkSpace, 1},  // the window kept the focus
        {platform::kWmLButtonDown, 0, 0},
    };
    for (const WindowMessage& way_back : back) {
        SCOPED_TRACE(way_back.message);
        func_LaunchKestruneSite(&pv);
        func_LaunchKestruneSite(&pv);  // still one pause
        EXPECT_EQ(app->PauseCount(), 1u);
        EXPECT_EQ(app->b_ready, 0);
        for (const WindowMessage& message : not_back) app->HandleWindowMessage(message);
        EXPECT_EQ(app->PauseCount(), 1u);
        app->HandleWindowMessage(way_back);
        EXPECT_EQ(app->PauseCount(), 0u);
        EXPECT_EQ(app->b_ready, 1);
        EXPECT_EQ(Frame(0.02), 2);
    }
    std::remove(InternetShortcutPath().c_str());
}

TEST_F(GameModuleTest, MowingAndLoadingDialogLooks) {
    Frame(0.02);
    auto* box = new CTextBox;
    g_thing_list.AddThing(box);
    CScriptPassVars pv;
    pv.var[0].SetInt(box->i_id);
    func_DialogSetStyleMow(&pv);
    EXPECT_FLOAT_EQ(box->v_pos.x, 178.0f);
    EXPECT_FLOAT_EQ(box->v_pos.y, 188.0f);
    EXPECT_EQ(box->i_font, 2);
    EXPECT_FLOAT_EQ(box->f_text_y, 15.0f);
    EXPECT_FLOAT_EQ(box->f_text_height, 178.0f);
    EXPECT_FLOAT_EQ(box->f_ok_x, 200.0f);
    EXPECT_NE(box->OkIcon(), nullptr);
    func_DialogSetStyleLoad(&pv);
    EXPECT_FLOAT_EQ(box->f_text_y, 30.0f);
    EXPECT_FLOAT_EQ(box->f_text_height, 166.0f);
    // Not a text box: the function's own message, without the id.
    pv.var[0].SetInt(g_app.p_camera->i_id);
    func_DialogSetStyleMow(&pv);
    EXPECT_TRUE(log.HasError("DialogSetStyleMow got a bad id."));
    pv.var[0].SetInt(4242);
    func_DialogSetStyleLoad(&pv);
    EXPECT_TRUE(log.HasError("DialogSetStyleLoad got a bad id."));
}

}  // namespace
