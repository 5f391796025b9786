// The mods a player installs, chosen from the start menu with the keyboard. Beside the sample
// mod the test installs three broken ones: a start script in ANSI text, a start script that
// finds a file of its mod missing, and no start script at all. Each is chosen in turn, refused
// with its line in "errors.txt", and the player is back on the menu; then "Night Shift" takes
// over from the game's start script, its front lawn by moonlight is mown to the end and paid in
// money and reputation, its "Back to the start menu" gives the game's menu back, and Esc's
// question there ends the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lawn_pilot.h"
#include "play_session.h"
#include "support/utf16_file.h"

namespace {

namespace fs = std::filesystem;

// Mods installed into the game's "mod\" for the scope, beside what is there.
class InstalledMods {
public:
    explicit InstalledMods(const std::string& game_dir) : mod_dir_(game_dir + "mod/") { RemoveAll(); }
    ~InstalledMods() { RemoveAll(); }
    void Write(const std::string& path, const std::string& bytes) {
        const fs::path file = mod_dir_ + path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

private:
    // Also what a run that died before its end left behind.
    void RemoveAll() {
        std::error_code error;
        for (const char* name : {"broken_ansi", "broken_gives_up", "broken_missing"}) fs::remove_all(mod_dir_ + name, error);
    }
    std::string mod_dir_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ModPlay, BrokenModsAreRefusedOnTheMenuAndTheSampleModIsPlayedToTheEnd) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    ASSERT_TRUE(fs::is_regular_file(session.GameDir() + "mod/nightmow/script/init.c"));
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);
    InstalledMods mods(session.GameDir());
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
                                           "Back to the start menu", LawnPilot::kEscape, "Yes, quit"};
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
    ASSERT_EQ(play.lawns.size(), 1u) << log;
    const LawnRecord& night = play.lawns[0];
    EXPECT_EQ(night.zone, "The Front Lawn");
    EXPECT_EQ(night.progress, 1.0f);
    EXPECT_EQ(night.money_before, 1);
    EXPECT_EQ(night.money_after, 61);
    EXPECT_NE(night.finish_text.find("The night shift is done!"), std::string::npos) << night.finish_text;
    EXPECT_NE(night.finish_text.find("You were paid $60 and 5 reputation: you now have $61 in the bank and a "
                                     "reputation of 5 of 100."),
              std::string::npos)
        << night.finish_text;
    EXPECT_EQ(night.choices, (std::vector<std::string>{"Mow it again by moonlight", "Back to the start menu", "Quit"}));
    // The game's start menu again, with the same entries, and Esc's question there.
    ASSERT_GE(play.offers.size(), 3u) << log;
    const ChoiceOffer& menu = play.offers[play.offers.size() - 2];
    EXPECT_EQ(menu.choices, play.opening_choices);
    const ChoiceOffer& quit = play.offers.back();
    EXPECT_EQ(quit.text, "Quit the game?\nEsc: go on.");
    EXPECT_TRUE(quit.shaded);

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
    ASSERT_EQ(errors.size(), reasons.size()) << session.Read("errors.txt");
    for (size_t k = 0; k < reasons.size(); ++k) {
        EXPECT_NE(errors[k].find(reasons[k]), std::string::npos) << errors[k];
    }
    // A mod's game is its own: this one saves nothing.
    EXPECT_FALSE(fs::exists(session.GameDir() + "save1.dat"));
    session.Remove("defaults.dat");
}

// The second sample mod plays a lawn of its own: its zone and the fields round it, its evening,
// the vicar's conversation with his portrait before the mowing, and the game's panel on a lawn
// it knows nothing of, which shows what it knows (the share mown, the engine) and never a count
// of squares or where they lie.
TEST(ModPlay, TheRectoryLawnIsPlayedOnItsOwnZoneToTheEnd) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    for (const char* file : {"script/init.c", "data/rectory.zon", "data/rectory.obj", "data/rectory.wth",
                             "model/rectory_fields.x", "model/fields.dds", "interface/vicar.dds"})
        ASSERT_TRUE(fs::is_regular_file(session.GameDir() + "mod/rectory/" + file)) << file;
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    const std::vector<std::string> plan = {"Mod: The Rectory Lawn", "Gladly, Vicar", "Quit"};
    PlayRecord play;
    const int status = session.Play(plan, &play);

    const std::string log = Joined(play.log);
    ASSERT_EQ(play.failure, "") << log;
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(play.chosen, plan);
    ASSERT_EQ(play.lawns.size(), 1u) << log;
    const LawnRecord& lawn = play.lawns[0];
    EXPECT_EQ(lawn.zone, "The Rectory Lawn");
    EXPECT_EQ(lawn.tiles_to_mow, 12);
    EXPECT_EQ(lawn.progress, 1.0f);
    EXPECT_EQ(lawn.money_after, lawn.money_before + 45);
    EXPECT_NE(lawn.finish_text.find("The lawn is ready for the fete!"), std::string::npos) << lawn.finish_text;
    EXPECT_EQ(lawn.choices, (std::vector<std::string>{"Mow it again next week", "Quit"}));
    ASSERT_FALSE(lawn.grass_lines.empty());
    for (const std::string& line : lawn.grass_lines) {
        EXPECT_EQ(line.find("squares"), std::string::npos) << line;
        EXPECT_EQ(line.find("Left to mow"), std::string::npos) << line;
    }
    // Every file it names was found and read: nothing went to errors.txt.
    EXPECT_EQ(session.Read("errors.txt"), "");
    session.Remove("defaults.dat");
}

}  // namespace
