// Pictures, buttons, meters and text fields made by scripts on the running engine, and the kill
// rules that pictures add (pause levels and the ignore-kill flag).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_ent_world.h"
#include "scene/resource.h"
#include "ui/conversation.h"
#include "ui/mouse.h"
#include "ui/pic.h"
#include "ui/pic_input.h"
#include "ui/pic_meter.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"

namespace {

using Lines = std::vector<std::string>;

}  // namespace

// Each creation function returns the new thing's id. The script logs the ids as $var$ in order,
// and LoggedInt(0..4) reads them back.
TEST(PictureCreation, EachKindReturnsItsIdAndName) {
    LibraryEntWorld w;
    const std::string click = w.Script("click.c", "void OnCreate()\n{\n}\nvoid Main()\n{\n}\nvoid OnClick()\n{\n}\n");
    // In the C++ source, "\\\\" puts two backslashes into the script text. The expectations below
    // hold a single backslash, so the script's string literal unescapes them.
    w.Run("int p = CreateEntPic(\"Logo\");\nint m = CreateEntPicMeter(\"Fuel\", 0, 0.25);\n"
          "int b = CreateEntButton(\"Go\", \"interface\\\\go.dds\", \"interface\\\\go_down.dds\", \"" + click + "\");\n"
          "int n = CreateEntButton(\"Plain\", \"interface\\\\go.dds\", \"interface\\\\go_down.dds\", \"\");\n"
          "int i = CreatePicInput(\"Ask\", \"Your name\", 77, 2);\n"
          "LogMsg(\"$p$\");\nLogMsg(\"$m$\");\nLogMsg(\"$b$\");\nLogMsg(\"$n$\");\nLogMsg(\"$i$\");\n");
    ASSERT_EQ(w.log.messages.size(), 5u);
    auto* pic = w.Find<CPic>(w.LoggedInt(0));
    ASSERT_NE(pic, nullptr);
    EXPECT_STREQ(pic->st_name, "Logo");
    EXPECT_EQ(pic->i_sort_level, 199999);  // no layer of its own yet

    auto* meter = w.Find<CPicMeter>(w.LoggedInt(1));
    ASSERT_NE(meter, nullptr);
    EXPECT_STREQ(meter->st_name, "Fuel");
    EXPECT_EQ(meter->i_kind, 0);
    EXPECT_FLOAT_EQ(meter->f_target, 0.25f);
    // The shown value starts equal to the target, 0.25.
    EXPECT_FLOAT_EQ(meter->f_shown, 0.25f);

    auto* button = w.Find<CPic>(w.LoggedInt(2));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->st_name, "Go");
    EXPECT_EQ(button->b_button, 1);
    EXPECT_EQ(button->b_clickable, 1);
    EXPECT_STREQ(button->st_click_sound, "sound\\click.wav");
    EXPECT_STREQ(button->st_normal_file, "interface\\go.dds");
    EXPECT_STREQ(button->st_click_file, "interface\\go_down.dds");
    EXPECT_NE(button->GetScript(), -1);
    auto* plain = w.Find<CPic>(w.LoggedInt(3));
    ASSERT_NE(plain, nullptr);
    // A button made with an empty script path has no script (-1) but still gets the default click
    // sound.
    EXPECT_EQ(plain->GetScript(), -1);
    EXPECT_STREQ(plain->st_click_sound, "sound\\click.wav");

    auto* input = w.Find<CPicInput>(w.LoggedInt(4));
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->st_name, "Ask");
    EXPECT_STREQ(input->st_text, "Your name");
    EXPECT_EQ(input->i_font, 2);
    EXPECT_EQ(input->i_sort_level, 200010);
}

// A 40-character name is over the 32 limit. The picture is still made under its class name "CPic",
// with a single error logged. A meter value of 1.5 is kept as given.
TEST(PictureCreation, ALongNameIsRefusedAndAMeterValueIsNotClamped) {
    LibraryEntWorld w;
    const std::string forty(40, 'p');
    w.Run("int p = CreateEntPic(\"" + forty + "\");\nint m = CreateEntPicMeter(\"Over\", 1, 1.5);\n"
          "LogMsg(\"$p$\");\nLogMsg(\"$m$\");\n");
    EXPECT_EQ(w.log.errors, Lines{forty + " is too long a thing name. 32 is the max."});
    auto* pic = w.Find<CPic>(w.LoggedInt(0));
    ASSERT_NE(pic, nullptr);
    EXPECT_STREQ(pic->st_name, "CPic");
    auto* meter = w.Find<CPicMeter>(w.LoggedInt(1));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->i_kind, 1);
    EXPECT_FLOAT_EQ(meter->f_shown, 1.5f);
}

// Trace: "Paused" is made while the level is 500, then the level drops to 0. EntKillAllPics at
// level 0 skips Paused and the ignore-kill Shield but kills Plain, and EntKillAll leaves both
// alone. At level 500 EntKillAllPics reaches Paused. The lower-case "shield" still kills Shield,
// so matching by name ignores case.
TEST(PictureCreation, PicturesDieByPauseLevelAndIgnoreKill) {
    LibraryEntWorld w;
    g_app.i_pause_level = 500;
    w.Run("int a = CreateEntPic(\"Paused\");\nLogMsg(\"$a$\");\nSetPauseLevel(0);\n");
    auto* paused = w.Find<CPic>(w.LoggedInt(0));
    ASSERT_NE(paused, nullptr);
    w.Run("int b = CreateEntPic(\"Shield\");\nint c = CreateEntPic(\"Plain\");\nEntSetIgnoreKill(b, 1);\n"
          "LogMsg(\"$b$\");\nLogMsg(\"$c$\");\nEntKillAllPics();\n");
    auto* shield = w.Find<CPic>(w.LoggedInt(0));
    auto* plain = w.Find<CPic>(w.LoggedInt(1));
    ASSERT_TRUE(shield && plain);
    EXPECT_FALSE(paused->b_kill);  // made at a higher level than the current one
    EXPECT_FALSE(shield->b_kill);
    EXPECT_TRUE(plain->b_kill);

    w.Run("EntKillAll();\n");
    EXPECT_FALSE(paused->b_kill);
    EXPECT_FALSE(shield->b_kill);
    w.Run("SetPauseLevel(500);\nEntKillAllPics();\nSetPauseLevel(0);\nEntKillByName(\"shield\");\n");
    EXPECT_TRUE(paused->b_kill);
    EXPECT_TRUE(shield->b_kill);  // by name, whatever its flag
}

TEST(PictureCreation, PlacingAPictureFollowsItsAnchor) {
    LibraryEntWorld w;
    w.application.back_buffer_desc.width = 1024;
    w.application.back_buffer_desc.height = 768;
    w.Run("int p = CreateEntPic(\"Logo\");\nint q = CreateEntPic(\"Free\");\nEntSetResAdjust(p, 1, 800, 600);\n"
          "EntSetXY(p, 100.0, 50.0);\nEntSetXY(q, 100.0, 50.0);\nLogMsg(\"$p$\");\nLogMsg(\"$q$\");\n");
    auto* anchored = w.Find<CPic>(w.LoggedInt(0));
    auto* free = w.Find<CPic>(w.LoggedInt(1));
    ASSERT_TRUE(anchored && free);
    // Bottom-centre: half the extra width across, all the extra height down.
    EXPECT_EQ(anchored->v_pos.x, 212.0f);
    EXPECT_EQ(anchored->v_pos.y, 218.0f);
    EXPECT_EQ(free->v_pos.x, 100.0f);
    EXPECT_EQ(free->v_pos.y, 50.0f);
}

TEST(PictureCreation, DialogsChoiceListsConversationsAndTheMouse) {
    LibraryEntWorld w;
    const std::string forty(40, 'd');
    w.Run("int d = CreateDialog(\"Talk\");\nint c = CreateDialogChoice(\"Pick\");\n"
          "int v = CreateConversation(\"Chat\");\nint m = CreateEntMouse(\"Pointer\");\n"
          "int l = CreateDialog(\"" + forty + "\");\n"
          "LogMsg(\"$d$\");\nLogMsg(\"$c$\");\nLogMsg(\"$v$\");\nLogMsg(\"$m$\");\nLogMsg(\"$l$\");\n");
    ASSERT_EQ(w.log.messages.size(), 5u);
    auto* box = w.Find<CTextBox>(w.LoggedInt(0));
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->st_name, "Talk");
    EXPECT_EQ(box->i_type, kThingTextBox);
    auto* choice = w.Find<CTextChoice>(w.LoggedInt(1));
    ASSERT_NE(choice, nullptr);
    EXPECT_STREQ(choice->st_name, "Pick");
    auto* conversation = w.Find<CConversation>(w.LoggedInt(2));
    ASSERT_NE(conversation, nullptr);
    EXPECT_STREQ(conversation->st_name, "Chat");
    auto* mouse = w.Find<CMouse>(w.LoggedInt(3));
    ASSERT_NE(mouse, nullptr);
    EXPECT_STREQ(mouse->st_name, "Pointer");
    // The over-long dialog name leaves the box with its class name, "CTextBox".
    auto* unnamed = w.Find<CTextBox>(w.LoggedInt(4));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->st_name, "CTextBox");
    EXPECT_EQ(w.log.errors, Lines{forty + " is too long a thing name. 32 is the max."});

    // Moving a box moves its pictures with it; a conversation is no box or picture.
    box->Init(256, 128, 10, 20, 200, 100);
    box->SetBackground("interface\\box.dds");
    ASSERT_NE(box->Background(), nullptr);
    // Both calls are in one script. The conversation's id is refused, but the box's move before it
    // still takes effect.
    w.Run("EntSetXY(" + std::to_string(box->i_id) + ", 300.0, 200.0);\nEntSetXY(" +
          std::to_string(conversation->i_id) + ", 1.0, 1.0);\n");
    EXPECT_EQ(box->v_pos.x, 300.0f);
    EXPECT_EQ(box->v_pos.y, 200.0f);
    EXPECT_EQ(box->Background()->v_pos.x, 300.0f);
    EXPECT_EQ(box->Background()->v_pos.y, 200.0f);
    EXPECT_EQ(box->TextPic()->v_pos.x, 310.0f);
    EXPECT_EQ(box->TextPic()->v_pos.y, 220.0f);
    // (The box's own step may also report its text texture, which this test world has not made.)
    EXPECT_TRUE(w.log.HasError("EntSetXY> first parm " + std::to_string(conversation->i_id) + " is invalid."));
}
