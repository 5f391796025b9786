// The mods a player installs, chosen from the start menu with the keyboard. Beside the sample
// mods the test installs three broken ones: a start script in ANSI text, a start script that
// finds a file of its mod missing, and no start script at all. Each is chosen in turn, refused
// with its line in "errors.txt", and the player is back on the menu; then "Night Shift" takes
// over from the game's start script, its front lawn by moonlight is mown to the end, paid in
// money and reputation and mown again, its "Back to the start menu" gives the game's menu back,
// and Esc's question there ends the game. The panel beside the lawn knows no mod's lawn: it
// shows the share mown alone, never squares or where they lie. A mod that stops the engine by script
// through the panel's StopEngine has the panel say the engine is off.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "installed_mods.h"
#include "lawn_pilot.h"
#include "play_session.h"
#include "support/utf16_file.h"

namespace {

namespace fs = std::filesystem;

// The broken mods and the test's own, beside the samples.
const std::vector<std::string> kTestMods = {"broken_ansi", "broken_gives_up", "broken_missing", "stopper"};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the panel said on a mod's lawn: no count of squares and no place of the long grass, on
// its line or on the banner.
void ExpectOnlyTheShareMown(const LawnRecord& lawn) {
    EXPECT_FALSE(lawn.grass_lines.empty());
    for (const std::string& line : lawn.grass_lines) {
        EXPECT_EQ(line.find("squares"), std::string::npos) << line;
        EXPECT_EQ(line.find("Left to mow"), std::string::npos) << line;
    }
    for (const std::string& banner : lawn.banners) {
        EXPECT_EQ(banner.find("squares"), std::string::npos) << banner;
        EXPECT_EQ(banner.find("Left to mow"), std::string::npos) << banner;
    }
}

// A play that went as planned to its end, with a single lawn on the way.
void ExpectPlayedThroughOneLawn(int status, const std::vector<std::string>& plan, const PlayRecord& play) {
    const std::string log = Joined(play.log);
    ASSERT_EQ(play.failure, "") << log;
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(play.chosen, plan);
    ASSERT_EQ(play.lawns.size(), 1u) << log;
}

TEST(ModPlay, BrokenModsAreRefusedOnTheMenuAndTheSampleModIsPlayedToTheEnd) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    ASSERT_TRUE(fs::is_regular_file(session.GameDir() + "mod/nightmow/script/init.c"));
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);
    InstalledMods mods(session.GameDir(), kTestMods);
    mods.Write("broken_ansi/mod_info.txt", "mod_name|Broken: an ANSI script\r\n");
    mods.Write("broken_ansi/script/init.c", "void OnCreate()\r\n{\r\n}\r\nvoid Main()\r\n{\r\n}\r\n");
    mods.Write("broken_gives_up/mod_info.txt", "mod_name|Broken: a missing file\r\n");
    mods.Write("broken_gives_up/script/init.c",
               Utf16File("void OnCreate()\n{\nint i_ready = 0;\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\n"
                         "i_ready = FileExists(\"mod\\\\broken_gives_up\\\\data\\\\lawn.zon\");\n"
                         "if (i_ready == 0)\n{\nLogError(\"Broken: its lawn is missing.\");\nEntKill(i_my_id);\nreturn;\n}\n"
                         "ZoneLoad(\"mod\\\\broken_gives_up\\\\data\\\\lawn.zon\");\n}\n"));
    mods.Write("broken_missing/mod_info.txt", "mod_name|Broken: no start script\r\n");

    const std::vector<std::string> plan = {"Mod: Broken: an ANSI script", "Mod: Broken: a missing file",
                                           "Mod: Broken: no start script", "Mod: Night Shift",
                                           "Mow it again by moonlight", "Back to the start menu",
                                           LawnPilot::kEscape, "Yes, quit"};
    PlayRecord play;
    const int status = session.Play(plan, &play);

    const std::string log = Joined(play.log);
    ASSERT_EQ(play.failure, "") << log;
    EXPECT_EQ(status, 0) << log;
    // The menu came back after each refusal, with the same entries.
    EXPECT_EQ(play.chosen, plan);
    EXPECT_EQ(play.opening_choices,
              (std::vector<std::string>{"Start a new game", "Mod: Broken: an ANSI script", "Mod: Broken: a missing file",
                                        "Mod: Broken: no start script", "Mod: Night Shift",
                                        "Mod: The Rectory Lawn"}));
    ASSERT_EQ(play.lawns.size(), 2u) << log;
    const LawnRecord& night = play.lawns[0];
    EXPECT_EQ(night.zone, "The Front Lawn");
    EXPECT_EQ(night.progress, 1.0f);
    EXPECT_EQ(night.money_before, 1);
    EXPECT_EQ(night.money_after, 61);
    EXPECT_NE(night.finish_text.find("The night shift is done!"), std::string::npos) << night.finish_text;
    EXPECT_NE(night.finish_text.find("You were paid $60 and 5 reputation: you now have $61 in the bank and a "
                                     "reputation of 5 of 20."),
              std::string::npos)
        << night.finish_text;
    EXPECT_EQ(night.choices, (std::vector<std::string>{"Mow it again by moonlight", "Back to the start menu", "Quit"}));
    // Its lawn mown again from the start: the bar empty from the lawn's start, not running down
    // from the first night's full bar while the panel says 0% mown, and the same question after.
    const LawnRecord& again = play.lawns[1];
    EXPECT_EQ(again.zone, "The Front Lawn");
    EXPECT_EQ(again.progress, 1.0f);
    EXPECT_EQ(again.money_after, 121);
    for (const LawnRecord& lawn : play.lawns) EXPECT_EQ(lawn.bar_before_mowing, 0.0f);
    // The closing choices answer the question above them, as the season's do.
    int asked = 0;
    for (const ChoiceOffer& offer : play.offers)
        if (offer.choices == night.choices) {
            EXPECT_EQ(offer.text, "The front lawn is mown by moonlight. What next?");
            ++asked;
        }
    EXPECT_EQ(asked, 2);
    // The game's start menu again, with the same entries, and Esc's question there.
    ASSERT_GE(play.offers.size(), 3u) << log;
    const ChoiceOffer& menu = play.offers[play.offers.size() - 2];
    EXPECT_EQ(menu.choices, play.opening_choices);
    const ChoiceOffer& quit = play.offers.back();
    EXPECT_EQ(quit.text, "Quit the game?\nEsc: go on.");
    EXPECT_TRUE(quit.shaded);
    // Night Shift stopped the engine at its lawn's end, and the panel shows it.
    EXPECT_EQ(night.engine_line_at_finish, "Engine OFF / S: start");

    // One reason for each refusal, each ModRun's followed by the start script's line, and
    // nothing else.
    const std::vector<std::string> reasons = {
        "Error in mod\\broken_ansi\\script\\init.c. File not found or file is not unicode.",
        "ModRun> mod 1 did not start: its start script mod\\broken_ansi\\script\\init.c did not load.",
        "(File: script\\init.c - Line ",
        "Broken: its lawn is missing.",
        "Error in mod\\broken_missing\\script\\init.c. File not found or file is not unicode.",
        "ModRun> mod 3 did not start: its start script mod\\broken_missing\\script\\init.c did not load.",
        "(File: script\\init.c - Line ",
    };
    const std::vector<std::string> errors = Lines(session.Read("errors.txt"));
    ASSERT_EQ(errors.size(), reasons.size()) << session.Read("errors.txt") << log;
    for (size_t k = 0; k < reasons.size(); ++k) {
        EXPECT_NE(errors[k].find(reasons[k]), std::string::npos) << errors[k];
    }
    // The panel counted no squares and placed none on the mod's lawn, not even the front lawn's
    // of the game it was started from: its line gave the share mown, up to the whole.
    ExpectOnlyTheShareMown(night);
    EXPECT_GT(night.grass_lines.size(), 10u) << Joined(night.grass_lines);
    EXPECT_EQ(night.grass_lines.back(), "All the long grass is mown!") << Joined(night.grass_lines);
    // A mod's game is its own: this one saves nothing.
    EXPECT_FALSE(fs::exists(session.GameDir() + "save1.dat"));
    session.Remove("defaults.dat");
}

// The second sample mod plays a lawn of its own: its zone and the fields round it, its evening,
// the vicar's conversation with his portrait before the mowing, and the game's panel on a lawn
// it knows nothing of, which shows what it knows (the share mown, the engine) and never a count
// of squares or where they lie. "Not tonight" to the vicar, and its end, lead back to the start
// menu; its "Quit" asks the quit question, and "No" there goes back to its end.
TEST(ModPlay, TheRectoryLawnIsPlayedOnItsOwnZoneToTheEnd) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    for (const char* file : {"script/init.c", "data/rectory.zon", "data/rectory.obj", "data/rectory.wth",
                             "model/rectory_fields.x", "model/fields.dds", "interface/vicar.dds"})
        ASSERT_TRUE(fs::is_regular_file(session.GameDir() + "mod/rectory/" + file)) << file;
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    const std::vector<std::string> plan = {"Mod: The Rectory Lawn",  "Not tonight", "Mod: The Rectory Lawn",
                                           "Gladly, Vicar",          "Quit",        "No, go on",
                                           "Back to the start menu", LawnPilot::kEscape, "Yes, quit"};
    PlayRecord play;
    const int status = session.Play(plan, &play);

    ASSERT_NO_FATAL_FAILURE(ExpectPlayedThroughOneLawn(status, plan, play));
    const LawnRecord& lawn = play.lawns[0];
    EXPECT_EQ(lawn.zone, "The Rectory Lawn");
    EXPECT_EQ(lawn.tiles_to_mow, 12);
    EXPECT_EQ(lawn.progress, 1.0f);
    EXPECT_EQ(lawn.money_after, lawn.money_before + 45);
    EXPECT_NE(lawn.finish_text.find("The lawn is ready for the fete!"), std::string::npos) << lawn.finish_text;
    EXPECT_EQ(lawn.choices, (std::vector<std::string>{"Mow it again next week", "Back to the start menu", "Quit"}));
    // The start menu after "Not tonight", the quit question over the mod's end, the end again,
    // the start menu and Esc's question there.
    ASSERT_EQ(play.offers.size(), 9u) << Joined(play.log);
    EXPECT_EQ(play.offers[2].choices, play.opening_choices);
    EXPECT_EQ(play.offers[5].text, "Quit the game?\nEsc: go on.");
    EXPECT_EQ(play.offers[6].choices, lawn.choices);
    EXPECT_EQ(play.offers[7].choices, play.opening_choices);
    EXPECT_EQ(play.offers[8].choices, (std::vector<std::string>{"No, go on", "Yes, quit"}));
    // The vicar's portrait in his dialog's corner, both times he asks; the closing choices under
    // their question.
    EXPECT_EQ(PortraitFault(play.offers[1]), "");
    EXPECT_EQ(PortraitFault(play.offers[3]), "");
    EXPECT_EQ(play.offers[4].text, "The Rectory Lawn is mown. What next?");
    EXPECT_EQ(play.offers[6].text, play.offers[4].text);
    EXPECT_EQ(lawn.bar_before_mowing, 0.0f);
    ExpectOnlyTheShareMown(lawn);
    EXPECT_EQ(lawn.grass_lines.back(), "All the long grass is mown!") << Joined(lawn.grass_lines);
    EXPECT_EQ(lawn.engine_line_at_finish, "Engine OFF / S: start");
    // Its lawn's name, given as the vicar asks, waited for his answer.
    EXPECT_EQ(play.banners_over_boxes, std::vector<std::string>{});
    // Every file it names was found and read: nothing went to errors.txt.
    EXPECT_EQ(session.Read("errors.txt"), "");
    session.Remove("defaults.dat");
}

// A mod of the test's own puts the mower on the front lawn and, once its engine runs (2.7 s),
// stops it through the panel's StopEngine; the panel says the engine is off, with the key that
// starts it, and shows the share mown alone. The player quits with Esc.
TEST(ModPlay, AnEngineStoppedByAModsScriptIsShownOff) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);
    InstalledMods mods(session.GameDir(), kTestMods);
    mods.Write("stopper/mod_info.txt", "mod_name|The engine stopper\r\n");
    mods.Write("stopper/script/init.c",
               Utf16File("void OnCreate()\n{\nint i_meter = -1;\nint i_mower = -1;\nint i_start = -1;\n"
                         "int i_hud = -1;\nfloat f_x = 0.0;\nfloat f_y = 0.0;\nfloat f_z = 0.0;\nvector3 v_start;\n}\n"
                         "void OnKill()\n{\n}\nvoid Main()\n{\ni_meter = EntGetByName(\"PROGRESS\");\n"
                         "ZoneLoad(\"data\\\\zones\\\\lawn.zon\");\nEntMeterSet(i_meter, 0.0);\n"
                         "i_mower = CreateEntMower(\"Player\");\ni_start = EntGetByName(\"MowerStart\");\n"
                         "v_start = EntGetPosition(i_start);\nf_x = Vector3GetX(v_start);\n"
                         "f_y = Vector3GetY(v_start);\nf_z = Vector3GetZ(v_start);\nf_y += 1.0;\n"
                         "v_start = MakeVector3(f_x, f_y, f_z);\n"
                         "EntSetPosition(i_mower, v_start);\nEntSetDirection(i_mower, 0.0);\n"
                         "Wait(3000);\ni_hud = EntGetByName(\"Hud\");\nEntRunFunction(i_hud, \"StopEngine\");\n"
                         "idle:\nWait(1000);\ngoto idle;\n}\n"));

    const std::vector<std::string> plan = {"Mod: The engine stopper", LawnPilot::kStoppedByScript, LawnPilot::kEscape,
                                           "Yes, quit"};
    PlayRecord play;
    const int status = session.Play(plan, &play);

    ASSERT_NO_FATAL_FAILURE(ExpectPlayedThroughOneLawn(status, plan, play));
    const LawnRecord& lawn = play.lawns[0];
    EXPECT_EQ(lawn.engine_lines, std::vector<std::string>{"Engine OFF / S: start"});
    EXPECT_EQ(lawn.went_on, std::vector<std::string>{LawnPilot::kStoppedByScript});
    ExpectOnlyTheShareMown(lawn);
    EXPECT_EQ(lawn.grass_lines.back(), "0% mown") << Joined(lawn.grass_lines);
    EXPECT_EQ(session.Read("errors.txt"), "");
    session.Remove("defaults.dat");
}

}  // namespace
