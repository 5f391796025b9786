// Pictures: timer texts, triggers, the timer wait, buttons with their pressed look, click sound
// and ONCLICK, hit tests, the picture's script, layers, kill messages and pause levels, and the
// corners of a picture's quad through its matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio_recording.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "shell/render_helpers.h"
#include "ui/pic.h"
#include "ui_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Thing message 3 at a screen point, as the mouse cursor sends it.
void ClickAt(UiWorld& w, float x, float y) {
    // A pick query with value -1 carries the screen point as its data and goes to every thing. A
    // clickable picture under the point sets b_clicked and the click offsets.
    float point[2] = {x, y};
    PickRayQuery query;
    query.i_value = -1;
    query.p_data = point;
    int msg = kMsgPickQuery;
    w.list.BroadcastMessage(&msg, &query, -1);
}

TEST(Pic, TimerTexts) {
    UiWorld w;
    CPic pic;
    struct Case {
        int32_t mode;
        float value;
        const char* text;
    } cases[] = {
        {2, 59.5f, "0:59"}, {2, 60.0f, "1:00"}, {2, 125.0f, "2:05"}, {2, 600.0f, "10:00"},
        {2, 0.0f, "0:00"},  {2, 9.99f, "0:09"}, {2, 90.0f, "1:30"},  {2, 3599.0f, "59:59"},
        {1, 3.4f, "3"},     {1, 3.5f, "4"},     {1, 2.5f, "2"},      {1, -0.4f, "-0"},
        {1, 1234.0f, "1234"},
    };
    // Mode 2 gives minutes:seconds with the seconds cut off (9.99 gives 0:09, 59.5 gives 0:59).
    // Mode 1 rounds half to even (2.5 gives 2, 3.5 gives 4) and keeps the sign of a small negative
    // (−0.4 gives "-0").
    for (const Case& c : cases) {
        pic.SetTimer(c.mode, c.value, 1, 1000);
        EXPECT_STREQ(pic.st_text, c.text) << c.mode << " " << c.value;
    }
    // Mode 0 leaves the text as it is; values far out of range still give a text.
    pic.SetText(0, "kept");
    pic.SetTimer(0, 42, 1, 1000);
    EXPECT_STREQ(pic.st_text, "kept");
    // Huge values must still fit the text field; the only check is that some bounded text results.
    pic.SetTimer(2, 1e30f, 1, 1000);
    EXPECT_GT(strlen(pic.st_text), 0u);
    pic.SetTimer(1, 1e30f, 1, 1000);
    EXPECT_LT(strlen(pic.st_text), sizeof pic.st_text);
}

TEST(Pic, TimerTicksAndSetTextStopsIt) {
    UiWorld w;
    CPic* pic = w.Add<CPic>();
    // The arguments are mode, start, step and interval in ms: here a count down by 1 from 90 every
    // 1000 ms.
    pic->SetTimer(2, 90, -1, 1000);
    EXPECT_STREQ(pic->st_text, "1:30");
    // 999 ms is short of a full interval, and the tick comes only at 1000 ms.
    w.StepMs(999);
    EXPECT_STREQ(pic->st_text, "1:30");
    w.StepMs(1);
    EXPECT_STREQ(pic->st_text, "1:29");
    pic->SetPicTime(10);
    EXPECT_STREQ(pic->st_text, "0:10");
    EXPECT_EQ(pic->GetPicTime(), 10.0f);
    w.StepMs(1000);
    EXPECT_STREQ(pic->st_text, "0:09") << "the timer runs on from the value set";
    // SetText switches the timer off, and the time stays at its last value, 9.
    pic->SetText(0, "stopped");
    w.StepMs(1000);
    EXPECT_STREQ(pic->st_text, "stopped");
    EXPECT_EQ(pic->GetPicTime(), 9.0f);
    // Texts longer than the field are cut.
    const std::string long_text(300, 'x');
    pic->SetText(0, long_text.c_str());
    EXPECT_EQ(strlen(pic->st_text), size_t(CPic::kMaxText));
    // A picture under a raised pause level does not tick.
    pic->SetTimer(1, 0, 1, 1000);
    g_app.i_pause_level = 1;
    w.StepMs(1000);
    EXPECT_STREQ(pic->st_text, "0");
}

TEST(Pic, CountdownTriggerFiresOnceAndStopsTheTimer) {
    UiWorld w;
    CEntItem* item = w.AddItem("void Done()\n{\nLogMsg(\"done\");\n}\n");
    w.log.errors.clear();  // the item's script has no ONCREATE or MAIN
    CPic* pic = w.Add<CPic>();
    pic->SetTimer(1, 3, -1, 1000);
    // The trigger fires once the time is at or below 0. Going 3 to 2 to 1 to 0 takes three ticks.
    pic->SetTrigger(kTriggerAtOrBelow, 0, item->i_id, "Done");
    w.StepMs(1000);
    w.StepMs(1000);
    EXPECT_EQ(w.Count("done"), 0);
    w.StepMs(1000);
    EXPECT_EQ(w.Count("done"), 1);
    EXPECT_STREQ(pic->st_text, "0");
    // Firing stops the timer and clears the trigger, so later ticks neither go below 0 nor fire
    // again.
    for (int i = 0; i < 3; ++i) w.StepMs(1000);
    EXPECT_EQ(w.Count("done"), 1);
    EXPECT_EQ(pic->GetPicTime(), 0.0f);
    EXPECT_EQ(pic->i_timer_mode, kPicTimerNone);
    EXPECT_EQ(pic->i_trigger_target, -1);
    EXPECT_TRUE(w.log.errors.empty());

    // Counting up to a limit.
    pic->SetTimer(1, 0, 2, 1000);
    pic->SetTrigger(kTriggerAtOrAbove, 3, item->i_id, "done");
    w.StepMs(1000);
    EXPECT_EQ(w.Count("done"), 1);
    w.StepMs(1000);
    EXPECT_EQ(w.Count("done"), 2);
    EXPECT_EQ(pic->GetPicTime(), 4.0f);
}

TEST(Pic, TriggerTargetMustBeAScriptedItem) {
    UiWorld w;
    CPic* other = w.Add<CPic>();
    struct Case {
        int32_t target;
    } cases[] = {{other->i_id}, {999}};
    for (const Case& c : cases) {
        CPic* pic = w.Add<CPic>();
        pic->SetName("Clock");
        pic->SetTimer(1, 0, 1, 1000);
        pic->SetTrigger(kTriggerAtOrAbove, 1, c.target, "Done");
        w.log.errors.clear();
        w.StepMs(1000);
        EXPECT_EQ(w.log.errors, Lines{"CPic (Clock), can't run trigger.  ent doesn't exist."}) << c.target;
        EXPECT_EQ(pic->i_trigger_target, -1) << "the trigger is dropped";
        w.StepMs(1000);
        EXPECT_EQ(w.log.errors.size(), 1u);
    }
    // An unknown kind is logged at every tick and never fires.
    CEntItem* item = w.AddItem("void Done()\n{\nLogMsg(\"done\");\n}\n");
    CPic* pic = w.Add<CPic>();
    pic->SetName("Odd");
    pic->SetTimer(1, 0, 1, 1000);
    // Kind 5 is no known trigger kind, so it stays set and logs on every tick without firing.
    pic->SetTrigger(5, 0, item->i_id, "Done");
    w.log.errors.clear();
    w.StepMs(1000);
    w.StepMs(1000);
    const std::string unknown = "Odd is using an unknown trigger type (5)";
    EXPECT_EQ(w.log.errors, (Lines{unknown, unknown}));
    EXPECT_EQ(w.Count("done"), 0);
}

TEST(Pic, TimerWaitWakesOnAnExactValue) {
    UiWorld w;
    // The Wait(200000000) parks the script long enough that only a timer wait can wake it within
    // this case.
    const char* waiter = "void Main()\n{\nLogMsg(\"waiting\");\nWait(200000000);\nLogMsg(\"woken\");\n}\n";
    CEntItem* exact = w.AddItem(waiter);
    CEntItem* never = w.AddItem(waiter);
    ASSERT_EQ(w.Count("waiting"), 2);
    w.log.errors.clear();  // the waiters have no ONCREATE
    CPic* ten = w.Add<CPic>();
    // This counts 1, 2, … in 100 ms ticks, and the wait for exactly 10 wakes on the tenth tick.
    ten->SetTimer(1, 0, 1, 100);
    ten->WaitForTimer(PendingWaitOf(w.engine, exact->i_script), 10);
    CPic* thirds = w.Add<CPic>();
    // Float steps of 0.3 give 0.3, 0.6, about 0.9, then 1.2, so they pass 1.0 without equalling it
    // and this waiter is never woken.
    thirds->SetTimer(1, 0, 0.3f, 100);
    thirds->WaitForTimer(PendingWaitOf(w.engine, never->i_script), 1.0f);
    // A wait of a script that is gone wakes nothing.
    CPic* stray = w.Add<CPic>();
    stray->SetTimer(1, 0, 1, 100);
    // The token names a script that doesn't exist, so reaching 1 must wake nothing and log no
    // error.
    stray->WaitForTimer(ScriptWaitToken{4242, 1}, 1);
    for (int i = 0; i < 9; ++i) w.StepMs(100);
    EXPECT_EQ(w.Count("woken"), 0);
    // The tenth 100 ms step brings ten to 10 and wakes exactly one script.
    w.StepMs(100);
    EXPECT_EQ(w.Count("woken"), 1);
    for (int i = 0; i < 30; ++i) w.StepMs(100);
    EXPECT_EQ(w.Count("woken"), 1) << "0.3 steps never hit 1.0 exactly";
    EXPECT_FALSE(ten->script_wait.IsSet()) << "woken once, the wait is forgotten";
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
}

TEST(Pic, ButtonShowsItsPressedLookAtOnceAndRunsOnClickLater) {
    UiWorld w;
    w.StartSound();
    g_app.b_engine_running = true;
    CPic* button = w.Add<CPic>();
    const std::string script = w.Script("button.c",
                                        "void OnCreate()\n{\nLogMsg(\"create\");\n}\n"
                                        "void Main()\n{\nLogMsg(\"main\");\n}\n"
                                        "void OnClick()\n{\nLogMsg(\"clicked\");\n}\n"
                                        "void OnKill()\n{\nLogMsg(\"gone\");\n}\n");
    button->SetButton(w.SolidImage("norm.tga", 32, 16, 0xFF0000FF).c_str(),
                      w.SolidImage("click.tga", 32, 16, 0xFFFF0000).c_str());
    button->b_clickable = 1;
    const std::string sound = w.SoundFile("click.wav");
    button->SetClickSound(sound.c_str());
    // LoadScript returns -1 on failure, as the script case below shows.
    ASSERT_NE(button->LoadScript(script.c_str()), -1);
    button->SetScreenPos(100, 50);
    ASSERT_NE(button->i_click_texture_id, 0);
    ASSERT_NE(button->i_normal_texture_id, 0);
    // The button starts out showing its normal texture.
    EXPECT_EQ(button->i_resource_id, button->i_normal_texture_id);
    EXPECT_FALSE(button->b_hidden);

    w.log.messages.clear();
    // The first step runs the button script's ONCREATE and then its MAIN.
    w.StepMs(10);
    EXPECT_EQ(w.log.messages, (Lines{"create", "main"}));
    // x = 90 is left of the button's x of 100, so this click misses.
    ClickAt(w, 90, 60);  // left of it
    EXPECT_FALSE(button->b_clicked);
    ClickAt(w, 110, 60);
    EXPECT_TRUE(button->b_clicked);
    // The offsets are relative to the button's position: (110, 60) − (100, 50) = (10, 10).
    EXPECT_EQ(button->f_click_x, 10.0f);
    EXPECT_EQ(button->f_click_y, 10.0f);
    // The next step swaps in the pressed look and plays the click sound once.
    w.StepMs(10);
    EXPECT_EQ(button->i_resource_id, button->i_click_texture_id) << "pressed look at once";
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 1);
    // 10 + 289 = 299 ms after the click, ONCLICK has not run and the pressed look remains. The
    // next 11 ms pass the 300 ms mark.
    w.StepMs(289);
    EXPECT_EQ(w.Count("clicked"), 0);
    EXPECT_EQ(button->i_resource_id, button->i_click_texture_id);
    w.StepMs(11);
    EXPECT_EQ(w.Count("clicked"), 1) << "ONCLICK 300 ms after the click";
    EXPECT_EQ(button->i_resource_id, button->i_normal_texture_id);
    w.StepMs(1000);
    EXPECT_EQ(w.Count("clicked"), 1);

    // Both looks are given back when the button goes, after its ONKILL.
    const int32_t click_id = button->i_click_texture_id, norm_id = button->i_normal_texture_id;
    // Purging runs ONKILL, after which neither texture exists in the manager.
    button->b_kill = 1;
    w.list.PurgeKilled();
    EXPECT_EQ(w.log.messages.back(), "gone");
    EXPECT_FALSE(w.manager->Exists(click_id));
    EXPECT_FALSE(w.manager->Exists(norm_id));
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(Pic, ButtonWithoutNormalLookIsHiddenUntilShown) {
    UiWorld w;
    g_app.b_engine_running = true;
    CPic* button = w.Add<CPic>();
    // An empty normal image leaves i_normal_texture_id at 0 and the button hidden. Showing the
    // click texture unhides it, and ShowTexture(0) hides it again.
    button->SetButton("", w.SolidImage("click.tga", 8, 8, 0xFFFF0000).c_str());
    EXPECT_TRUE(button->b_hidden);
    EXPECT_EQ(button->i_normal_texture_id, 0);
    button->ShowTexture(button->i_click_texture_id);
    EXPECT_FALSE(button->b_hidden);
    button->ShowTexture(0);
    EXPECT_TRUE(button->b_hidden);
}

TEST(Pic, HitTestReachesEveryClickablePictureUnderThePoint) {
    UiWorld w;
    g_app.b_engine_running = true;
    const std::string image = w.SolidImage("square.tga", 64, 32, 0xFF00FF00);
    // Each picture is a 64 × 32 sprite. Centre mode 3 puts its top-left corner at the position,
    // and mode 1 puts its centre there.
    auto make = [&](float x, float y, bool clickable, int32_t centre) {
        CPic* pic = w.Add<CPic>();
        pic->SetSprite("square", image.c_str());
        pic->OnDeviceCreated();
        pic->i_center_mode = centre;
        pic->SetScreenPos(x, y);
        pic->b_clickable = clickable;
        return pic;
    };
    CPic* under = make(100, 50, true, 3);
    CPic* over = make(120, 60, true, 3);
    CPic* inert = make(100, 50, false, 3);
    CPic* centred = make(100, 50, true, 1);
    // (130, 65) lies inside under (x 100–164, y 50–82), over (120–184, 60–92) and centred (68–132,
    // 34–66). Inert covers the point too but isn't clickable.
    ClickAt(w, 130, 65);
    EXPECT_TRUE(under->b_clicked);
    EXPECT_TRUE(over->b_clicked);
    EXPECT_FALSE(inert->b_clicked);
    EXPECT_TRUE(centred->b_clicked) << "centred on (100, 50) it reaches to 132, 66";
    centred->b_clicked = under->b_clicked = 0;
    // x = 165 is just past under's right edge at 164.
    ClickAt(w, 165, 50);
    EXPECT_FALSE(under->b_clicked);
    // (68, 34) is centred's top-left corner and lies outside under.
    ClickAt(w, 68, 34);
    EXPECT_TRUE(centred->b_clicked);
    EXPECT_FALSE(under->b_clicked);
    // A picture made before a raised pause level is not clickable.
    g_app.i_pause_level = 1;
    under->b_clicked = 0;
    ClickAt(w, 110, 55);
    EXPECT_FALSE(under->b_clicked);
}

TEST(Pic, ImageSetAgainUnderTheSameNameIsReadAgainThoughPicturesKeepTheirImages) {
    UiWorld w;
    g_app.b_engine_running = true;
    const std::string image = w.SolidImage("face.tga", 16, 16, 0xFF00FF00);
    CPic* pic = w.Add<CPic>();
    pic->SetSprite(image.c_str(), image.c_str());
    pic->OnDeviceCreated();
    ASSERT_NE(pic->GetSpriteTexture(), nullptr);
    EXPECT_EQ(pic->GetSpriteTexture()->surface_desc.width, 16u);
    // The file is rewritten at 32 × 8 under the same name. Setting the sprite again reads the new
    // width instead of keeping the loaded 16-pixel image.
    w.SolidImage("face.tga", 32, 8, 0xFF0000FF);
    pic->SetSprite(image.c_str(), image.c_str());
    ASSERT_NE(pic->GetSpriteTexture(), nullptr);
    EXPECT_EQ(pic->GetSpriteTexture()->surface_desc.width, 32u) << "the changed file";
}

TEST(Pic, ScriptStartsOnceAndIsNeverResumedByTime) {
    UiWorld w;
    CPic* pic = w.Add<CPic>();
    // A missing file gives -1 and leaves the picture without a script.
    EXPECT_EQ(pic->LoadScript(w.files.File("missing.c").c_str()), -1);
    EXPECT_EQ(pic->GetScript(), -1);
    const std::string script = w.Script("pic.c",
                                        "void Main()\n{\nLogMsg(\"main\");\nWait(10);\nLogMsg(\"later\");\n}\n");
    const int32_t slot = pic->LoadScript(script.c_str());
    ASSERT_NE(slot, -1);
    EXPECT_EQ(pic->GetScript(), slot);
    CScript* loaded = w.engine.FindScript(slot);
    // The loaded script's I_MY_ID holds the picture's id.
    EXPECT_EQ(loaded->GetVar(loaded->FindVar("I_MY_ID"))->GetInt(), pic->i_id);
    w.log.messages.clear();
    // The first step runs MAIN up to its Wait(10). Even 1000 ms later "later" never appears,
    // because time does not resume a picture's script.
    w.StepMs(10);
    w.StepMs(1000);
    EXPECT_EQ(w.log.messages, Lines{"main"});
    pic->b_kill = 1;
    // Purging the picture leaves its script slot inactive.
    w.list.PurgeKilled();
    EXPECT_FALSE(w.engine.IsScriptActive(slot));
}

TEST(Pic, LayersAndSortLevels) {
    UiWorld w;
    CPic* first = w.Add<CPic>();
    // A new picture sorts at 199999, and SetLayer(n) gives 200000 + n.
    EXPECT_EQ(first->i_sort_level, 199999);
    EXPECT_STREQ(first->GetName(), "CPic");
    EXPECT_EQ(first->i_type, kThingPicture);
    first->SetLayer(100);
    EXPECT_EQ(first->i_sort_level, 200100);
    first->SetLayer(5);
    // Resort places first at its new level before the other two are added.
    w.list.Resort();
    CPic* second = new CPic;
    second->SetLayer(5);
    w.list.AddThing(second);
    CPic* top = new CPic;
    top->SetLayer(6);
    w.list.AddThing(top);
    std::vector<CThing*> order;
    // Iteration follows sort order: layer 5 before layer 6, and within layer 5 the later-added
    // picture comes first.
    for (CThing* t = w.list.GetNext(); t; t = w.list.GetNext()) order.push_back(t);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], second) << "a later picture goes before earlier ones of its layer";
    EXPECT_EQ(order[1], first);
    EXPECT_EQ(order[2], top);
}

TEST(Pic, KillMessageHonoursPauseLevelAndIgnoreKill) {
    UiWorld w;
    struct Case {
        int32_t own_level;
        int32_t current;
        uint8_t ignore;
        bool killed;
    } cases[] = {{0, 0, 0, true}, {0, 1, 0, true}, {1, 0, 0, false}, {0, 0, 1, false}};
    for (const Case& c : cases) {
        CPic pic;
        pic.i_pause_level = c.own_level;
        pic.b_ignore_kill = c.ignore;
        g_app.i_pause_level = c.current;
        int msg = kMsgKill;
        pic.HandleMessage(&msg, nullptr);
        EXPECT_EQ(pic.b_kill != 0, c.killed) << c.own_level << " " << c.current << " " << int(c.ignore);
    }
}

// Each corner of a picture's quad, depth included, goes through the picture's matrix: at scale
// s and depth z a picture's corners lie at 0.1 s + z (a shade blown up to cover the screen puts
// its depth back where a picture is drawn); x and y span the image's exact size times the
// scale from its place.
TEST(Pic, EveryCornerOfTheQuadGoesThroughThePicturesMatrix) {
    UiWorld w;
    g_app.b_engine_running = true;
    const std::string image = w.SolidImage("quad.tga", 16, 8, 0xFF00FF00);
    struct Case {
        float scale, depth;
        float x, y;
    } cases[] = {{1, 0, 20, 30}, {2, 0, 20, 30}, {110, 0, 0, 0}, {110, -10.9f, 0, 0}, {1, 0.5f, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", depth " << c.depth);
        CPic* pic = w.Add<CPic>();
        pic->i_sprite_mips = 1;
        pic->SetSprite("quad", image.c_str());
        pic->OnDeviceCreated();
        pic->SetScaleUniform(c.scale);
        pic->v_pos.z = c.depth;
        pic->SetScreenPos(c.x, c.y);
        w.device.ClearRecord();
        pic->Render();
        ASSERT_EQ(w.device.Draws().size(), 1u);
        const platform::RecordedDraw& draw = w.device.Draws()[0];
        ASSERT_EQ(draw.VertexCount(), 4u);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (uint32_t i = 0; i < 4; ++i) {
            const platform::Vector3 p = draw.Position(i);
            // For example, scale 2 at depth 0 gives 0.2, and scale 1 at depth 0.5 gives 0.6.
            EXPECT_NEAR(p.z, 0.1f * c.scale + c.depth, 1e-4f) << "corner " << i;
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
        // The quad starts half a unit, times the scale, up and left of the position. Scale 2 at
        // (20, 30) gives left 19, width 32, top 29 and height 16.
        EXPECT_NEAR(left, c.x - 0.5f * c.scale, 1e-3f);
        EXPECT_NEAR(right - left, 16 * c.scale, 1e-3f);
        EXPECT_NEAR(top, c.y - 0.5f * c.scale, 1e-3f);
        EXPECT_NEAR(bottom - top, 8 * c.scale, 1e-3f);
        // Each case's picture is killed and a think pass is run before the next case adds its own.
        pic->b_kill = 1;
        w.list.ThinkAll();
    }
}

}  // namespace
