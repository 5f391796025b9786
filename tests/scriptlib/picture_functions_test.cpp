// The picture, meter and text-field functions through scripts: texts and colours, the number
// and clock timers with their triggers and waits, meters, and a text field's trigger.
#include <gtest/gtest.h>

#include "library_world.h"
#include "ui/pic.h"
#include "ui/pic_input.h"
#include "ui/pic_meter.h"
#include "world/ent_item.h"

using Lines = std::vector<std::string>;

namespace {

// Each test builds its own LibraryWorld with the fixture and drops it afterwards, so pictures,
// items and log lines from one test never reach the next.
class PictureFunctions : public ::testing::Test {
protected:
    LibraryWorld world;
};

}  // namespace

TEST_F(PictureFunctions, ClockCountsDownAndItsTriggerRunsTheItemsFunctionThenStops) {
    // Running the script text makes an item whose TimeUp function the clock's trigger can call
    // later by the item's id.
    CPic* pic = world.Add<CPic>();
    CEntItem* item = world.RunScriptText("void OnCreate()\n{\n}\nvoid Main()\n{\n}\nvoid TimeUp()\n{\nLogMsg(\"time up\");\n}\n");
    // The clock starts at 90.0, which shows as 1:30 (90 = 1 × 60 + 30). In this world, 100 steps
    // take one second off the shown time.
    world.Run("EntSetFastText(" + Id(pic) + ", 0, \"\");\nEntSetPicTimer(" + Id(pic) + ", 90.0, -1.0, 1000, 2);\n");
    EXPECT_STREQ(pic->st_text, "1:30");
    world.Steps(100);
    EXPECT_STREQ(pic->st_text, "1:29");
    world.log.messages.clear();
    // The time is read before it is set: 90 less the one second that passed gives 89.
    // EntSetPicTime then jumps the clock to 61, and the trigger at 59 is aimed at the item's
    // TimeUp.
    world.Run("float t = EntGetPicTime(" + Id(pic) + ");\nLogMsg(\"$t$\");\nEntSetPicTime(" + Id(pic) + ", 61.0);\n"
              "EntPicSetTrigger(" + Id(pic) + ", 1, 59.0, " + Id(item) + ", \"TimeUp\");\n");
    // LogMsg prints a float with six decimals, so the 89 read back shows as "89.000000".
    EXPECT_EQ(world.log.messages.back(), "89.000000");
    EXPECT_STREQ(pic->st_text, "1:01");  // at once; the timer runs on from there
    world.Steps(100);
    EXPECT_STREQ(pic->st_text, "1:00");
    // At 1:00 the clock has not yet come down to the trigger's 59, so TimeUp has not run.
    EXPECT_FALSE(world.log.HasMessage("time up"));
    world.Steps(100);
    EXPECT_STREQ(pic->st_text, "0:59");
    // The next second brings the clock to 59, and the trigger runs TimeUp in the item's script.
    EXPECT_TRUE(world.log.HasMessage("time up"));
    world.log.messages.clear();
    // A running clock would show 0:56 after 300 more steps. It still shows 0:59, and TimeUp does
    // not log again.
    world.Steps(300);
    EXPECT_STREQ(pic->st_text, "0:59");  // the clock stops where its trigger fired
    EXPECT_FALSE(world.log.HasMessage("time up"));
}

TEST_F(PictureFunctions, WaitForPicTimerWakesAtTheExactValueOnly) {
    // Both timers count up from 0. The counter adds 1 at a time, while by_three goes 0, 3, 6, 9,
    // 12 and so never holds 10 exactly.
    CPic* counter = world.Add<CPic>();
    CPic* by_three = world.Add<CPic>();
    world.Run("EntSetPicTimer(" + Id(counter) + ", 0.0, 1.0, 10, 1);\nEntSetPicTimer(" + Id(by_three) +
              ", 0.0, 3.0, 10, 1);\n");
    world.log.messages.clear();
    // The script stops at the first wait, so "ten" and everything after it only run once the
    // counter wakes it.
    world.Run("LogMsg(\"waiting\");\nWaitForPicTimer(" + Id(counter) + ", 10.0);\nLogMsg(\"ten\");\n"
              "WaitForPicTimer(" + Id(by_three) + ", 10.0);\nLogMsg(\"never\");\n");
    EXPECT_EQ(world.log.messages, Lines{"waiting"});
    // Eight steps leave the counter below 10, so the script is still waiting.
    world.Steps(8);
    EXPECT_EQ(world.log.messages, Lines{"waiting"});
    // By the eleventh step the counter has passed through 10. The script wakes, logs "ten", and
    // then waits on by_three.
    world.Steps(3);
    EXPECT_EQ(world.log.messages, (Lines{"waiting", "ten"}));
    // by_three skips from 9 to 12 and never equals 10, so the second wait never wakes, even after
    // 100 more steps.
    world.Steps(100);
    EXPECT_EQ(world.log.messages, (Lines{"waiting", "ten"}));
}

TEST_F(PictureFunctions, WaitInAnAssignmentHandsNoScriptToThePicture) {
    CPic* pic = world.Add<CPic>();
    // The wait is set straight on the picture first, so the test can tell whether the script's
    // call overwrote it.
    pic->WaitForTimer(ScriptWaitToken{42, 7}, 5.0f);  // someone else's wait
    world.log.errors.clear();
    // Used in an assignment, the call is refused, so the picture keeps the earlier token and
    // value.
    world.Run("int w = 1;\nw = WaitForPicTimer(" + Id(pic) + ", 3.0);\nLogMsg(\"went on $w$\");\n");
    EXPECT_EQ(pic->script_wait.i_script, 42);
    EXPECT_EQ(pic->script_wait.u_serial, 7u);
    EXPECT_FLOAT_EQ(pic->f_wait_value, 5.0f);
    // The failed SET leaves w at its old value of 1, and the script runs on without waiting.
    EXPECT_TRUE(world.log.HasMessage("went on 1"));
    EXPECT_EQ(world.log.errors,
              (Lines{"WaitForPicTimer waits only as a statement of its own; in an assignment nothing would wake the script.",
                     "Don't know how to SET int to a wait."}));
}

TEST_F(PictureFunctions, TextColourTakesTheLowBitsOfEachComponent) {
    CPic* pic = world.Add<CPic>();
    // The arguments are red, green, blue and alpha. They are packed with alpha in the top byte and
    // red next, so (255, 0, 0, 255) gives 0xFFFF0000.
    world.Run("EntSetPicTextColor(" + Id(pic) + ", 255, 0, 0, 255);\n");
    EXPECT_EQ(pic->u_text_color, 0xFFFF0000u);
    // Each component keeps only its low 8 bits. 256 becomes 0x00, 18 becomes 0x12, 52 becomes
    // 0x34, and alpha 127 becomes 0x7F, which gives 0x7F001234.
    world.Run("EntSetPicTextColor(" + Id(pic) + ", 256, 18, 52, 127);\n");
    EXPECT_EQ(pic->u_text_color, 0x7F001234u);
    // One call sets both the font index and the text.
    world.Run("EntSetFastText(" + Id(pic) + ", 1, \"Score\");\n");
    EXPECT_EQ(pic->i_font, 1);
    EXPECT_STREQ(pic->st_text, "Score");
}

TEST_F(PictureFunctions, MeterTargetIsSetAtOnceAndModsAreClamped) {
    CPicMeter* meter = world.Add<CPicMeter>();
    meter->SetValue(0.0f);
    world.log.messages.clear();
    // EntMeterGet reads the target. 0.5 plus 0.7 is 1.2, and the mod clamps it to 1.0. EntMeterSet
    // is not clamped, so 3.0 reads back as 3.0.
    world.Run("EntMeterSet(" + Id(meter) + ", 0.5);\nfloat v = EntMeterGet(" + Id(meter) + ");\nLogMsg(\"$v$\");\n"
              "EntMeterMod(" + Id(meter) + ", 0.7);\nv = EntMeterGet(" + Id(meter) + ");\nLogMsg(\"$v$\");\n"
              "EntMeterSet(" + Id(meter) + ", 3.0);\nv = EntMeterGet(" + Id(meter) + ");\nLogMsg(\"$v$\");\n");
    EXPECT_EQ(world.log.messages, (Lines{"0.500000", "1.000000", "3.000000"}));
    EXPECT_FLOAT_EQ(meter->f_shown, 0.0f);  // the bar moves over the drawn frames
}

// EntMeterSet changes the target only, on the zone the meter was made on as on a zone loaded
// since: a bar full at the last lawn's end and set to 0 moves down over the drawn frames, and
// its trigger at 0 fires only once the shown value has come down to it.
TEST_F(PictureFunctions, EntMeterSetMovesTheBarOverTheFramesOnEveryZone) {
    // The loop runs twice. The second pass generates a new map before the set, so the bar must
    // move the same way on a zone loaded after the meter was made.
    for (bool new_zone : {false, true}) {
        SCOPED_TRACE(new_zone ? "the first set on a zone loaded since" : "on the meter's zone");
        CPicMeter* meter = world.Add<CPicMeter>();
        meter->SetValue(1.0f);
        CEntItem* item = world.RunScriptText("void OnCreate()\n{\n}\nvoid Main()\n{\n}\nvoid Empty()\n{\nLogMsg(\"empty\");\n}\n");
        world.Run("EntPicSetTrigger(" + Id(meter) + ", 1, 0.0, " + Id(item) + ", \"Empty\");\n");
        if (new_zone) {
            ASSERT_TRUE(world.map.Generate(4, 4, 3.0f, 3.0f));
        }
        world.log.messages.clear();
        world.Run("EntMeterSet(" + Id(meter) + ", 0.0);\nfloat v = EntMeterGet(" + Id(meter) + ");\nLogMsg(\"$v$\");\n");
        EXPECT_EQ(world.log.messages, Lines{"0.000000"}) << "the target at once";
        world.Steps(1);
        // Only drawing moves the shown value, so Render is called to take one frame's step towards
        // the target.
        meter->Render();
        EXPECT_GT(meter->f_shown, 0.9f) << "one frame moves the bar a little way";
        EXPECT_FALSE(world.log.HasMessage("empty")) << "the trigger waits for the bar";
        int frames = 1;
        // The cap of 5000 frames makes a bar that never reaches 0 fail the test instead of hanging
        // it. More than 50 frames shows the bar slid down rather than jumping.
        for (; meter->f_shown > 0.0f && frames < 5000; ++frames) meter->Render();
        EXPECT_GT(frames, 50);
        // One more step lets the trigger see that the shown value has reached 0.
        world.Steps(1);
        EXPECT_TRUE(world.log.HasMessage("empty"));
        // Marking both as killed and stepping once removes them, so the next pass starts without
        // them.
        meter->b_kill = 1;
        item->b_kill = 1;
        world.Steps(1);
    }
}

TEST_F(PictureFunctions, TextFieldTriggerIsSetOnTextFieldsOnly) {
    CPicInput* field = world.Add<CPicInput>();
    CPic* pic = world.Add<CPic>();
    // Running an empty script still gives an item, which serves as the trigger's target.
    CEntItem* item = world.Run("");
    world.log.errors.clear();
    world.Run("EntPicInputSetTrigger(" + Id(field) + ", " + Id(item) + ", \"NameEntered\");\nEntPicInputSetTrigger(" +
              Id(pic) + ", " + Id(item) + ", \"NameEntered\");\n");
    EXPECT_EQ(field->i_trigger_target, item->i_id);
    EXPECT_STREQ(field->st_trigger_function, "NameEntered");
    // The plain picture is not a text field, so the call is refused with an error, and its target
    // keeps -1.
    EXPECT_EQ(pic->i_trigger_target, -1);
    EXPECT_EQ(world.log.errors, Lines{"EntPicInputSetTrigger> first parm " + Id(pic) + " is invalid."});
}
