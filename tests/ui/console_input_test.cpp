// The console (its ring of log lines, the box scrolled to the newest, the grave key, pause
// levels, long lines, the log listener it stands in for), the key wait, the statistics
// overlay's hot keys and text, and the mouse cursor (clamping, clicks on pictures).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/events.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "ui/console.h"
#include "ui/mouse.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/thing_input.h"
#include "ui/thing_stats.h"
#include "world/camera.h"
#include "dialog_fixture.h"
#include "shell/uni_string.h"

namespace {

constexpr uint8_t kGrave = CConsole::kKeyGrave;

// The box's text split at its line breaks.
std::vector<std::string> BoxLines(CTextBox* box) {
    std::vector<std::string> lines;
    const std::string text = Uni::WideToAnsi(box->s_text);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

TEST(Console, FirstOpenShowsOnlyItsFirstLine) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    EXPECT_EQ(g_app.p_console, console);
    EXPECT_STREQ(console->GetName(), "Console");
    EXPECT_EQ(console->i_type, kThingConsole);
    w.Tap(kGrave);
    CTextBox* box = console->Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->s_text, u"(Log Started)\r\n");
    EXPECT_EQ(box->i_pause_level, 300);
    EXPECT_EQ(box->v_pos.x, 20.0f);
    EXPECT_EQ(box->i_font, 0);
    EXPECT_EQ(box->Background()->i_sort_level, 200080);
    EXPECT_EQ(box->UpArrow()->v_pos.x, 441.0f);
    EXPECT_EQ(box->DownArrow()->v_pos.y, 216.0f);
}

TEST(Console, KeepsTheLast99LinesOldestFirstWithTheNewestVisible) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    for (int i = 0; i < 150; ++i) LogMsg("line %d", i);
    EXPECT_EQ(w.Count("line 149"), 1) << "the lines still reach the listener before the console";
    w.Tap(kGrave);
    CTextBox* box = console->Box();
    ASSERT_NE(box, nullptr);
    const std::vector<std::string> lines = BoxLines(box);
    ASSERT_EQ(lines.size(), 100u) << "99 lines and the empty one after the last break";
    for (int k = 0; k < 99; ++k) {
        const std::string tail = ":line " + std::to_string(51 + k);
        ASSERT_GE(lines[size_t(k)].size(), tail.size());
        EXPECT_EQ(lines[size_t(k)].substr(lines[size_t(k)].size() - tail.size()), tail) << k;
    }
    // Scrolled to the end: the newest line (second to last, before the empty one) is on the page.
    ASSERT_GT(box->i_lines_per_page, 1);
    EXPECT_EQ(box->i_first_line + box->i_lines_per_page - 1, box->i_total_lines);
    EXPECT_LE(box->i_first_line, box->i_total_lines - 1);
    // New lines arrive while it is open: refilled and scrolled again.
    LogMsg("newest");
    w.Step();
    EXPECT_EQ(BoxLines(box)[98].substr(BoxLines(box)[98].size() - 7), ":newest");
    EXPECT_EQ(box->i_first_line + box->i_lines_per_page - 1, box->i_total_lines);
}

TEST(Console, GraveKeyTogglesAndTheBoxGoesWithItsPictures) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    w.Tap(kGrave);
    CTextBox* box = console->Box();
    ASSERT_NE(box, nullptr);
    const std::vector<int32_t> ids = {box->i_id, box->i_text_pic, box->i_background, box->i_up_arrow,
                                      box->i_down_arrow};
    w.source->Hold(kGrave);
    w.Step();
    w.source->ReleaseAll();
    EXPECT_FALSE(console->IsOpen());
    EXPECT_EQ(console->i_box, -1);
    w.Step();
    for (int32_t id : ids) EXPECT_EQ(w.list.FindById(id), nullptr) << id;
    w.Tap(kGrave);
    EXPECT_TRUE(console->IsOpen()) << "a new box";
    EXPECT_NE(console->i_box, ids[0]);
    // Killed by other means, it counts as closed: the next grave key opens one again.
    console->Box()->b_kill = 1;
    w.Step();
    w.Tap(kGrave);
    EXPECT_TRUE(console->IsOpen());
    console->OnDeviceDestroyed();
    EXPECT_FALSE(console->IsOpen());
}

TEST(Console, ReopenedItDrawsItsPageIntoTheTextureOfTheBoxBefore) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    auto page = [&]() -> CResourceTex* {
        CTextBox* box = console->Box();
        return box && box->TextPic() ? box->TextPic()->GetSpriteTexture() : nullptr;
    };
    w.Tap(kGrave);
    ASSERT_NE(page(), nullptr);
    const platform::TexturePtr first = page()->p_resource;
    ASSERT_NE(first, nullptr);
    w.Tap(kGrave);
    w.Step();
    EXPECT_EQ(w.manager->SpareTextureCount(), 1u);
    // Whatever the spare holds must not show through the next page.
    constexpr uint32_t kStale = 0x12345678;
    platform::LockedRect locked;
    ASSERT_EQ(first->LockRect(0, &locked, nullptr, 0), platform::Result::Ok);
    for (uint32_t y = 0; y < first->GetHeight(); ++y)
        for (uint32_t x = 0; x < first->GetWidth(); ++x)
            memcpy(locked.bits + size_t(y) * size_t(locked.pitch) + x * 4, &kStale, 4);
    first->UnlockRect(0);
    w.Tap(kGrave);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->p_resource, first);
    EXPECT_EQ(w.manager->SpareTextureCount(), 0u);
    w.Step();
    const std::vector<uint8_t>& pixels = first->LevelData(0);
    int stale = 0, lit = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        uint32_t argb;
        memcpy(&argb, &pixels[i], 4);
        stale += argb == kStale;
        lit += argb != 0;
    }
    EXPECT_EQ(stale, 0);
    EXPECT_GT(lit, 0) << "the page is drawn";
}

TEST(Console, ReopenedItShowsTheBackgroundLoadedOnceUntilTheDeviceGoes) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    auto background = [&]() -> CResourceTex* {
        CTextBox* box = console->Box();
        return box && box->Background() ? box->Background()->GetSpriteTexture() : nullptr;
    };
    w.Tap(kGrave);
    ASSERT_NE(background(), nullptr);
    const int32_t id = w.manager->FindByTypeAndName(kResTexture, "interface\\textbox.dds");
    ASSERT_EQ(w.manager->Find(id), background());
    // Held here, a texture read from the file again could not take the first one's place.
    const platform::TexturePtr first = background()->p_resource;
    ASSERT_NE(first, nullptr);
    w.Tap(kGrave);
    w.Step();
    ASSERT_NE(w.manager->Find(id), nullptr) << "kept when the console closes";
    EXPECT_EQ(w.manager->Find(id)->i_ref_count, 0);
    w.Tap(kGrave);
    ASSERT_NE(background(), nullptr);
    EXPECT_EQ(background()->p_resource, first);

    // Closed, a device reset takes the texture with it; the next opening loads it again and
    // draws with it.
    w.Tap(kGrave);
    w.Step();
    w.ResetDevice();
    EXPECT_EQ(w.manager->Find(id)->b_loaded, 0);
    w.Tap(kGrave);
    ASSERT_NE(background(), nullptr);
    const platform::TexturePtr again = background()->p_resource;
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    w.device.ClearRecord();
    w.list.RenderAll();
    bool drawn = false;
    for (const platform::RecordedDraw& draw : w.device.Draws()) drawn = drawn || draw.state.textures[0] == again;
    EXPECT_TRUE(drawn);
}

// Forty lines logged, then the console opened over them: its box.
CTextBox* OpenOverFortyLines(DialogWorld& w, CConsole* console) {
    for (int i = 0; i < 40; ++i) LogMsg("line %d", i);
    w.Tap(kGrave);
    return console->Box();
}

TEST(Console, GoesOnUnderARaisedPauseLevelWhileItsBoxFreezes) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    CTextBox* box = OpenOverFortyLines(w, console);
    ASSERT_NE(box, nullptr);
    const int32_t first = box->i_first_line;
    ASSERT_GT(first, 1);
    g_app.i_pause_level = 301;
    w.Tap(CTextBox::kKeyPageUp);
    EXPECT_EQ(box->i_first_line, first) << "the box is frozen";
    w.Tap(kGrave);
    EXPECT_FALSE(console->IsOpen()) << "the console is not";
    g_app.i_pause_level = 300;
    w.Tap(kGrave);
    box = console->Box();
    ASSERT_NE(box, nullptr);
    w.Tap(CTextBox::kKeyPageUp);
    EXPECT_LT(box->i_first_line, first);
}

// A click on the up arrow pages back, and the page stays while lines arrive: the click's own
// "Clicked thing." among them.
TEST(Console, TheUpArrowPagesBackAndThePageStaysWhileLinesArrive) {
    DialogWorld w;
    CConsole* console = w.Add<CConsole>();
    CTextBox* box = OpenOverFortyLines(w, console);
    ASSERT_NE(box, nullptr);
    w.Step();
    const int32_t last_page = box->i_first_line;
    ASSERT_GT(last_page, 1);
    CPic* up = box->UpArrow();
    ASSERT_NE(up, nullptr);
    w.Add<CMouse>();
    w.source->Move(int(up->v_pos.x) + 4, int(up->v_pos.y) + 4);
    w.Step();
    w.ClickMouse();
    w.Step();
    EXPECT_LT(box->i_first_line, last_page) << "the click did not page back";
    const int32_t paged = box->i_first_line;
    LogMsg("a line while paged back");
    w.Step(2);
    EXPECT_EQ(box->i_first_line, paged);
    // Page Down back to the last page: the newest lines are followed again.
    while (box->MoreBelow()) w.Tap(CTextBox::kKeyPageDown);
    LogMsg("a line on the last page");
    w.Step(2);
    EXPECT_FALSE(box->MoreBelow()) << "the newest line is out of view";
}

TEST(Console, LongLinesAreCutAndTheListenerIsHandedBack) {
    DialogWorld w;
    {
        auto* console = w.Add<CConsole>();
        const std::string long_line(400, 'x');
        console->AddLine(long_line.c_str());
        EXPECT_EQ(strlen(console->lines[1]), size_t(CConsole::kLineSize - 1));
        console->AddLine("100%s %d%n");
        EXPECT_STREQ(console->lines[2], "100%s %d%n");
        EXPECT_EQ(g_app.p_log_listener, console);
        console->b_kill = 1;
        w.Step();
    }
    EXPECT_EQ(g_app.p_console, nullptr);
    EXPECT_EQ(g_app.p_log_listener, &w.log);
    LogMsg("after");
    EXPECT_EQ(w.Count("after"), 1);
}

TEST(KeyWait, ShiftAloneDoesNotEndItAndAEndsItWithItsName) {
    DialogWorld w;
    const ScriptWaitToken script = w.WaitingScript();
    auto* wait = w.Add<CThingInput>();
    const int32_t id = wait->i_id;
    w.Step();
    EXPECT_EQ(w.Count("woken"), 0) << "not armed yet";
    wait->SetWait(script, 7);
    w.source->Hold(42);  // left Shift
    w.Step(3);
    EXPECT_EQ(w.Count("woken"), 0);
    EXPECT_FALSE(wait->b_kill);
    g_app.i_pause_level = 1;
    w.source->Hold(30);  // A
    w.Step(2);
    EXPECT_EQ(w.Count("woken"), 0) << "frozen below the pause level";
    g_app.i_pause_level = 0;
    w.Step();
    EXPECT_EQ(w.Count("woken"), 1);
    EXPECT_EQ(w.LastString(), "a");
    EXPECT_TRUE(w.log.HasMessage("Hit key 30."));
    w.Step(3);
    EXPECT_EQ(w.list.FindById(id), nullptr) << "it removed itself";
    EXPECT_EQ(w.Count("woken"), 1);
}

// Restores the context's host id when the test ends.
struct ScopedHostId {
    explicit ScopedHostId(int32_t id) { g_app.i_host_id = id; }
    ~ScopedHostId() { g_app.i_host_id = previous; }
    int32_t previous = g_app.i_host_id;
};

void CtrlTap(DialogWorld& w, uint8_t key) {
    w.source->Hold(CThingStats::kKeyLeftCtrl);
    w.Tap(key);
    w.source->ReleaseAll();
    w.Step();
}

TEST(Stats, HotKeysLogAndToggle) {
    DialogWorld w;
    CThingStats* stats = w.Add<CThingStats>();
    EXPECT_STREQ(stats->GetName(), "Stats");
    EXPECT_EQ(stats->i_sort_level, 20000000);
    w.Tap(CThingStats::kKeyF11);
    EXPECT_TRUE(w.log.HasMessage("Currently there are " + std::to_string(w.sound->GetInstanceCount()) +
                                 " sound instances running."));
    EXPECT_TRUE(w.log.HasMessage("Currently 1 scripts running."));
    w.Tap(CThingStats::kKeyF9);
    EXPECT_TRUE(w.log.HasMessage("Listing resources..."));
    w.Tap(CThingStats::kKeyF8);
    EXPECT_TRUE(w.log.HasMessage("Stats at sort level 20000000"));
    g_app.zfxSound = nullptr;
    w.Tap(CThingStats::kKeyF11);
    EXPECT_TRUE(w.log.HasMessage("Sound not initted, can't list sounce resources."));
    g_app.zfxSound = w.sound.get();

    // The tile grid only on host 1, added then removed.
    ScopedHostId host(0);
    CtrlTap(w, CThingStats::kKeyH);
    EXPECT_EQ(w.list.FindByName("TILEGRID"), nullptr);
    g_app.i_host_id = 1;
    CtrlTap(w, CThingStats::kKeyH);
    EXPECT_NE(w.list.FindByName("TILEGRID"), nullptr);
    w.Tap(CThingStats::kKeyH);
    EXPECT_NE(w.list.FindByName("TILEGRID"), nullptr) << "H alone does nothing";
    CtrlTap(w, CThingStats::kKeyH);
    EXPECT_EQ(w.list.FindByName("TILEGRID"), nullptr);

    EXPECT_FALSE(stats->b_shown);
    CtrlTap(w, CThingStats::kKeyF);
    EXPECT_TRUE(stats->b_shown);
    CtrlTap(w, CThingStats::kKeyF);
    EXPECT_FALSE(stats->b_shown);
}

// A line of fast-font text at a place on the screen.
struct FastLine {
    float x, y;
    const char* text;
};

// The vertices of every draw the device got since `from`.
std::vector<std::vector<uint8_t>> DrawnSince(const platform::RecordingDevice& device, size_t from) {
    std::vector<std::vector<uint8_t>> drawn;
    for (size_t i = from; i < device.Draws().size(); ++i) drawn.push_back(device.Draws()[i].vertices);
    return drawn;
}

TEST(Stats, DrawsItsTextOnlyWhileShown) {
    DialogWorld w;
    CThingStats* stats = w.Add<CThingStats>();
    // What fast font 0 draws for the lines in the overlay's opaque yellow.
    const auto yellow = [&](std::initializer_list<FastLine> lines) {
        const size_t from = w.device.Draws().size();
        for (const FastLine& line : lines) g_app.p_thing_font->DrawFastText(0, line.x, line.y, 0xFFFFFF00, line.text);
        return DrawnSince(w.device, from);
    };
    const auto overlay = [&] {
        const size_t from = w.device.Draws().size();
        stats->Render();
        return DrawnSince(w.device, from);
    };
    stats->SetFpsOnly(true);
    w.application.f_fps = 59.5f;
    EXPECT_TRUE(overlay().empty()) << "hidden";
    stats->b_shown = 1;
    const auto fps = overlay();
    ASSERT_FALSE(fps.empty());
    EXPECT_TRUE(fps == yellow({{2, 1, "FPS: 59.50"}}));
    // Everything: the frame and device texts at the top, the camera's place at the bottom.
    stats->SetFpsOnly(false);
    snprintf(w.application.st_frame_stats, sizeof w.application.st_frame_stats, "60.00 fps (800x600)");
    snprintf(w.application.st_device_stats, sizeof w.application.st_device_stats, "HAL (software)");
    auto* camera = w.Add<CCamera>();
    camera->v_pos = {1.5f, 2.0f, -3.25f};
    ScopedValue<CCamera*> use_camera(g_app.p_camera, camera);
    EXPECT_TRUE(overlay() == yellow({{2, 0, "60.00 fps (800x600)"},
                                     {2, 20, "HAL (software)"},
                                     {2, 580, "Pos is X: 1.500 Y: 2.000 Z: -3.250"}}));
}

TEST(Mouse, ClampsToTheScreenOneStepLate) {
    DialogWorld w;
    auto* mouse = w.Add<CMouse>();
    EXPECT_STREQ(mouse->GetName(), "Mouse");
    EXPECT_EQ(mouse->i_sort_level, 200100);
    EXPECT_EQ(mouse->i_type, kThingPicture);
    w.source->Move(-5000, 40);
    w.Step();
    EXPECT_EQ(mouse->v_pos.x, -5000.0f) << "one step's movement outside at most";
    EXPECT_EQ(mouse->v_pos.y, 40.0f);
    w.Step();
    EXPECT_EQ(mouse->v_pos.x, 0.0f);
    w.source->Move(9000, 9000);
    w.Step(2);
    EXPECT_EQ(mouse->v_pos.x, 800.0f);
    EXPECT_EQ(mouse->v_pos.y, 600.0f);
    g_app.i_pause_level = 50;  // the pointer moves whatever the pause level
    w.source->Move(-100, -100);
    w.Step();
    EXPECT_EQ(mouse->v_pos.x, 700.0f);
}

// A pointer that reports where it is (a tablet, a virtual machine's pointer, the system pointer)
// puts the cursor there, within the screen; movement alone moves it from where it stands.
TEST(Mouse, GoesWhereThePointerIsReported) {
    DialogWorld w;
    auto* mouse = w.Add<CMouse>();
    const auto report = [&](uint32_t message, int x, int y) {
        w.input.HandleWindowMessage(nullptr, message, 0, platform::MakeLParam(uint32_t(x), uint32_t(y)));
    };
    w.source->Move(50, 60);
    w.Step();
    ASSERT_EQ(mouse->v_pos.x, 50.0f);
    report(platform::kWmMouseMove, 300, 200);
    w.source->Move(7, 7);  // what the system pointer moved by, on the way there
    w.Step();
    EXPECT_EQ(mouse->v_pos.x, 300.0f);
    EXPECT_EQ(mouse->v_pos.y, 200.0f);
    w.source->Move(-5, 5);
    w.Step();
    EXPECT_EQ(mouse->v_pos.x, 295.0f);
    EXPECT_EQ(mouse->v_pos.y, 205.0f);
    report(platform::kWmMouseMove, 65535, 700);
    w.Step();
    EXPECT_EQ(mouse->v_pos.x, 800.0f);
    EXPECT_EQ(mouse->v_pos.y, 600.0f);
}

// A click made and let go between two steps clicks where it was made, in the next step.
TEST(Mouse, AClickBetweenTwoStepsClicksWhereItWasMade) {
    DialogWorld w;
    auto* pic = w.Add<CPic>();
    pic->SetLayer(5);
    pic->SetSprite("square", w.SolidImage("square.tga", 40, 40, 0xFFFFFFFF).c_str());
    pic->OnDeviceCreated();
    pic->SetScreenPos(500, 400);
    pic->b_clickable = true;
    w.Add<CMouse>();
    w.Step();
    w.input.HandleWindowMessage(nullptr, platform::kWmLButtonDown, 0, platform::MakeLParam(520, 420));
    w.input.HandleWindowMessage(nullptr, platform::kWmLButtonUp, 0, platform::MakeLParam(520, 420));
    w.Step();
    EXPECT_TRUE(pic->b_clicked);
}

TEST(Mouse, ClickFlagsEveryClickablePictureUnderIt) {
    DialogWorld w;
    const std::string image = w.SolidImage("square.tga", 40, 40, 0xFFFFFFFF);
    const auto add = [&](float x, float y, bool clickable) {
        auto* pic = w.Add<CPic>();
        pic->SetLayer(5);
        pic->SetSprite(("square" + std::to_string(pic->i_id)).c_str(), image.c_str());
        pic->OnDeviceCreated();
        pic->SetScreenPos(x, y);
        pic->b_clickable = clickable;
        return pic;
    };
    CPic* under = add(100, 100, true);
    CPic* over = add(120, 120, true);
    CPic* deaf = add(110, 110, false);
    CPic* away = add(300, 300, true);
    w.Add<CMouse>();
    w.source->Move(130, 130);
    w.Step();
    EXPECT_FALSE(under->b_clicked);
    w.ClickMouse();
    EXPECT_TRUE(under->b_clicked);
    EXPECT_TRUE(over->b_clicked);
    EXPECT_FALSE(deaf->b_clicked);
    EXPECT_FALSE(away->b_clicked);
    EXPECT_FALSE(w.log.HasMessage("Clicked thing.")) << "pictures are flagged, not hit along the ray";
}

}  // namespace
