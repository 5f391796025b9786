// The "Select Device" dialog and the File menu hold the game, paused, and show over its last
// frame, as a dialog over the game's window would: the real game on an X server of the test's
// own, with a start script of the test's that shows the front lawn from a fixed camera, with
// nothing on it that moves, behind a box that waits for OK.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/x_server.h"
#include "support/xwd_image.h"

namespace {

// The lawn without its items, lit by its weather, seen from a camera that stays where it is put;
// the pause holds what was made before it.
const char* const kStillStart =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\n"
    "LogMsg(\"The start script runs.\");\n"
    "EntSetPauseLevel(i_my_id, 10);\n"
    "ZoneLoad(\"data\\\\zones\\\\lawn.zon\");\n"
    "EntKillAllItems();\n"
    "int i_weather = CreateEntWeather(\"Weather\");\n"
    "EntWeatherLoad(i_weather, \"data\\\\weather\\\\sunny.wth\");\n"
    "int i_camera = EntGetByName(\"Main Camera\");\n"
    "vector3 v_eye = MakeVector3(10.0, 12.0, -10.0);\n"
    "EntSetPosition(i_camera, v_eye);\n"
    "EntSetTargetPosition(i_camera, v_eye);\n"
    "EntSetDirection(i_camera, 0.5);\n"
    "EntSetTilt(i_camera, 0.4);\n"
    "SetPauseLevel(1);\n"
    "int i_box = CreateDialog(\"Still\");\n"
    "DialogSetStyleMow(i_box);\n"
    "DialogSet(i_box, \"A still picture.\");\n"
    "DialogWaitForOk(i_box);\n}\n";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Points of the 800x600 window that neither the centred dialog nor the menu at the top covers.
struct Point {
    uint32_t x, y;
};
constexpr Point kEdges[] = {{5, 300}, {795, 300}, {5, 595}, {400, 595}, {120, 450}, {680, 450}};

void ExpectTheGamesPicture(const XwdImage& shot, const XwdImage& game, const char* over) {
    ASSERT_EQ(shot.width, game.width);
    ASSERT_EQ(shot.height, game.height);
    for (const Point& p : kEdges)
        EXPECT_EQ(shot.At(p.x, p.y), game.At(p.x, p.y)) << over << " at " << p.x << ", " << p.y << std::hex
                                                        << ": 0x" << shot.At(p.x, p.y) << " for 0x"
                                                        << game.At(p.x, p.y);
}

// The loading text is drawn on white; the lawn's picture has no white at these points.
bool ShowsTheScene(const XwdImage& image) {
    for (const Point& p : kEdges)
        if (image.At(p.x, p.y) == 0xffffff) return false;
    return true;
}

// Shoots the window until a picture passes `done` (given it and the picture before), for as
// long as a loaded machine may need; false when none does.
template <typename Done>
bool ShootUntil(unsigned long window, const TempDir& scratch, XwdImage* image, Done done) {
    XwdImage before;
    for (int tries = 0; tries < 600; ++tries) {
        if (tries > 0) Sleep(100);
        if (!ShootWindow(window, scratch.File("shot.xwd"), image)) return false;
        if (image->width == 800 && image->height == 600 && done(*image, before)) return true;
        before = *image;
    }
    return false;
}

// The scene's picture once two shots in a row show it alike: the game draws nothing that
// moves, so its frames are all the same from the first one that shows the lawn.
bool ShootTheScene(unsigned long window, const TempDir& scratch, XwdImage* image) {
    return ShootUntil(window, scratch, image, [](const XwdImage& shot, const XwdImage& before) {
        return ShowsTheScene(shot) && shot.pixels == before.pixels;
    });
}

// A picture in which something has been drawn over `frame` at the given point.
bool ShootCoveredAt(unsigned long window, const TempDir& scratch, const XwdImage& frame, Point at,
                    XwdImage* image) {
    return ShootUntil(window, scratch, image, [&](const XwdImage& shot, const XwdImage&) {
        return shot.At(at.x, at.y) != frame.At(at.x, at.y);
    });
}

TEST(PausedBackdrop, TheDialogAndTheMenuShowOverTheGamesLastFrame) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", kStillStart);
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "The start script runs.", 120)) << game.Read("debug.txt");
    TempDir scratch;
    const unsigned long window = FindXWindow("Pellovar", true);
    ASSERT_NE(window, 0ul);
    const std::string id = std::to_string(window);
    XwdImage frame, shot;
    ASSERT_TRUE(ShootTheScene(window, scratch, &frame)) << "the lawn is never shown still";

    RunCommand("xdotool key --window " + id + " F2");
    ASSERT_TRUE(game.WaitFor("debug.txt", "Select Device offers mode", 120)) << game.Read("debug.txt");
    ASSERT_TRUE(ShootCoveredAt(window, scratch, frame, {400, 300}, &shot)) << "the dialog is never drawn";
    ExpectTheGamesPicture(shot, frame, "the dialog");
    RunCommand("xdotool key --window " + id + " Escape");
    ASSERT_TRUE(game.WaitFor("debug.txt", "Select Device closed with Cancel", 120)) << game.Read("debug.txt");

    // Alt shows the bar; a click on File opens the menu, which runs until it closes.
    ASSERT_TRUE(ShootTheScene(window, scratch, &frame)) << "the lawn is never shown again";
    RunCommand("xdotool keydown --window " + id + " alt");
    ASSERT_TRUE(ShootCoveredAt(window, scratch, frame, {20, 9}, &shot)) << "the menu bar is never drawn";
    RunCommand("xdotool mousemove --window " + id + " 20 9 click 1");
    ASSERT_TRUE(ShootCoveredAt(window, scratch, frame, {30, 55}, &shot)) << "the File menu never opens";
    RunCommand("xdotool keyup --window " + id + " alt");
    ExpectTheGamesPicture(shot, frame, "the menu");
}

}  // namespace
