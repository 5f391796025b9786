// The mod maker's guide's quick start, run as the guide prints it: its shell commands, taken
// from docs/modding.md, run in an empty folder outside the tree with the game built where the
// guide says (its PELLOVAR folder stands for the clone: build/tools is this build's tools and
// build/pellovar the play-through's game directory). Only the last command, which starts the
// game, is the play session's own start; then the mod is on the start menu and is played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lawn_pilot.h"
#include "play_session.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "support/guide_commands.h"
#include "support/log_capture.h"
#include "world/ent_item.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kGuide = std::string(PELLOVAR_DOCS_DIR) + "/modding.md";

// The lines of the shell blocks under the guide's "## Quick start" heading.
std::vector<std::string> QuickStartCommands() {
    return GuideShellLines(kGuide, "## Quick start");
}

// The mod the quick start installs, gone with the scope (and what a run that died left).
class InstalledMod {
public:
    explicit InstalledMod(std::string dir) : dir_(std::move(dir)) { Remove(); }
    ~InstalledMod() { Remove(); }

private:
    void Remove() const {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    std::string dir_;
};

// Runs `commands` in the folder `work` as a reader does in a terminal, with PELLOVAR the clone
// the test stands for: build/tools is this build's tools and build/pellovar the session's game.
void RunAsTheReader(const PlaySession& session, const TempDir& clone, const TempDir& work,
                    const std::vector<std::string>& commands) {
    if (!fs::exists(clone.File("build"))) {
        fs::create_directories(clone.File("build"));
        fs::create_directory_symlink(fs::path(PELLOVAR_BUILD_DIR) / "tools", clone.File("build/tools"));
        fs::create_directory_symlink(fs::path(session.GameDir()), clone.File("build/pellovar"));
    }
    std::string script = "set -e\ncd '" + work.path() + "'\nPELLOVAR='" + clone.path() + "'\n";
    for (const std::string& line : commands) script += line + "\n";
    work.Write("commands.sh", script);
    const std::string run = "bash '" + work.File("commands.sh") + "' > '" + work.File("out.txt") + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << work.Read("out.txt") << "\nthe commands:\n" << script;
}

// The quick start's commands but the first, which sets PELLOVAR, and the last, which starts
// the game: both are the test's own.
std::vector<std::string> QuickStartBuildCommands() {
    const std::vector<std::string> commands = QuickStartCommands();
    if (commands.size() < 10u) {
        ADD_FAILURE() << "no ```sh block under \"## Quick start\"";
        return {};
    }
    EXPECT_EQ(commands.front().rfind("PELLOVAR=", 0), 0u) << commands.front();
    EXPECT_EQ(commands.back().rfind("\"$PELLOVAR/tools/play\"", 0), 0u) << commands.back();
    return {commands.begin() + 1, commands.end() - 1};
}

// Where the item named "Crow" stood while it reacted to the mower, as a model.
struct CrowSeen {
    bool seen = false;
    float x = 0, z = 0;
};

// Notes it in the test's record: the game's list deletes the watch when the game ends.
class CrowWatch : public CThing {
public:
    explicit CrowWatch(CrowSeen* seen) : seen_(seen) {
        SetName("CrowWatch");
        i_pause_level = LawnPilot::kPauseLevel;
    }
    void Think() override {
        const auto* crow = p_list ? dynamic_cast<const CEntItem*>(p_list->FindByName("Crow")) : nullptr;
        if (!crow || crow->b_kill || crow->b_hidden || !crow->ReactsToTouch()) return;
        *seen_ = {true, crow->v_pos.x, crow->v_pos.z};
    }
    void Render() override {}

private:
    CrowSeen* seen_;
};

// The lab played as the quick start says: the mod picked, its lawn mown, its "Quit" asking the
// game's quit question, which ends the game on "Yes, quit".
const std::vector<std::string> kLabPlan = {"Mod: Lab Tests", "Quit", "Yes, quit"};

void PlayTheLab(PlaySession& session, PlayRecord* play) {
    const int status = session.Play(kLabPlan, play);
    const std::string log = Joined(play->log);
    ASSERT_EQ(play->failure, "") << log;
    EXPECT_EQ(status, 0) << log;
    ASSERT_EQ(play->lawns.size(), 1u) << log;
    EXPECT_EQ(play->lawns[0].progress, 1.0f);
}

// Puts each of `lines` after the first line of `text` that is `after`.
bool InsertAfter(std::string& text, const std::string& after, const std::vector<std::string>& lines) {
    const size_t at = text.find(after + "\n");
    if (at == std::string::npos) return false;
    std::string added;
    for (const std::string& line : lines) added += line + "\n";
    text.insert(at + after.size() + 1, added);
    return true;
}

TEST(QuickStart, TheGuidesCommandsMakeAModThatIsOnTheStartMenuAndPlays) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    const std::vector<std::string> commands = QuickStartBuildCommands();
    ASSERT_FALSE(commands.empty());

    InstalledMod installed(session.GameDir() + "mod/lab");
    TempDir clone, work;
    ASSERT_NO_FATAL_FAILURE(RunAsTheReader(session, clone, work, commands));
    ASSERT_TRUE(fs::is_regular_file(session.GameDir() + "mod/lab/script/init.c"));
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    PlayRecord play;
    ASSERT_NO_FATAL_FAILURE(PlayTheLab(session, &play));
    EXPECT_NE(std::find(play.opening_choices.begin(), play.opening_choices.end(), "Mod: Lab Tests"),
              play.opening_choices.end());
    EXPECT_EQ(play.chosen, kLabPlan);
    EXPECT_EQ(play.lawns[0].zone, "The Lab Lawn");
    ASSERT_EQ(play.offers.size(), 3u) << Joined(play.log);
    EXPECT_EQ(play.offers[1].text, "The lab lawn is mown. What next?");
    EXPECT_EQ(play.offers.back().choices, (std::vector<std::string>{"No, go on", "Yes, quit"}));
    EXPECT_TRUE(play.offers.back().shaded);
    EXPECT_EQ(session.Read("errors.txt"), "");
    session.Remove("defaults.dat");
}

// The crow of "A scripted item that reacts to the mower", added to the lab as the guide says:
// its commands run after the quick start's, the crow's id, place and making put into the lab's
// start script, and init.c made again as the quick start makes it. The lab is then played
// through with no error line, the crow standing where the guide puts it, a model the mower
// bumps. (Its caw a bump is shown by the docs' test of the crow, on the mower's touches.)
TEST(QuickStart, TheGuidesCrowAddedToTheLabPlaysWithNoErrorLine) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    const std::vector<std::string> quick = QuickStartBuildCommands();
    const std::vector<std::string> crow = GuideShellLines(kGuide, "## A scripted item that reacts to the mower");
    ASSERT_FALSE(quick.empty());
    ASSERT_GT(crow.size(), 10u) << "no ```sh block under \"## A scripted item that reacts to the mower\"";
    const std::vector<GuideBlock> blocks = GuideBlocks(kGuide);
    const auto making = std::find_if(blocks.begin(), blocks.end(), [](const GuideBlock& b) {
        return b.info == "text" && b.text.find("CreateEntScript(\"Crow\"") != std::string::npos;
    });
    ASSERT_NE(making, blocks.end()) << "no text block that makes the crow";
    // What the guide's prose says to declare in the start script's OnCreate.
    const std::vector<std::string> declared = {"int i_crow = -1;", "vector3 v_crow;"};
    std::ifstream in(kGuide);
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(guide.find("(`" + declared[0] + "` and `" + declared[1] + "`)"), std::string::npos);

    InstalledMod installed(session.GameDir() + "mod/lab");
    TempDir clone, work;
    std::vector<std::string> commands = quick;
    commands.insert(commands.end(), crow.begin(), crow.end());
    ASSERT_NO_FATAL_FAILURE(RunAsTheReader(session, clone, work, commands));

    std::string init = work.Read("lab/init.c.txt");
    ASSERT_TRUE(InsertAfter(init, "vector3 v_start;", declared)) << init;
    std::vector<std::string> making_lines;
    for (size_t at = 0; at < making->text.size();) {
        const size_t end = making->text.find('\n', at);
        making_lines.push_back(making->text.substr(at, end - at));
        at = end == std::string::npos ? making->text.size() : end + 1;
    }
    ASSERT_TRUE(InsertAfter(init, "EntSetPosition(i_mower, v_start);", making_lines)) << init;
    work.Write("lab/init.c.txt", init);
    // "make init.c again as the quick start does", check both scripts and install the mod again.
    std::vector<std::string> again = {"cd lab"};
    for (const std::string& line : quick) {
        const bool tool = line.rfind("\"$PELLOVAR/build/tools/", 0) == 0;
        if ((tool && line.find("init.c") != std::string::npos) || line.rfind("cp -r", 0) == 0) again.push_back(line);
    }
    for (const std::string& line : crow) {
        if (line.find("--check") != std::string::npos) again.push_back(line);  // of both scripts
    }
    ASSERT_EQ(again.size(), 5u);
    ASSERT_NO_FATAL_FAILURE(RunAsTheReader(session, clone, work, again));
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    LogCapture lines;
    CrowSeen crow_seen;
    ASSERT_NE(g_thing_list.AddThing(new CrowWatch(&crow_seen)), -1);
    PlayRecord play;
    ASSERT_NO_FATAL_FAILURE(PlayTheLab(session, &play));
    EXPECT_EQ(lines.errors, std::vector<std::string>{});
    // It stood where the guide puts it, a model waiting for the mower's touch.
    float x = 0, y = 0, z = 0;
    const size_t at = making->text.find("MakeVector3(");
    ASSERT_NE(at, std::string::npos) << making->text;
    ASSERT_EQ(std::sscanf(making->text.c_str() + at, "MakeVector3(%f, %f, %f)", &x, &y, &z), 3) << making->text;
    EXPECT_TRUE(crow_seen.seen) << "no crow showing a model that the mower bumps";
    EXPECT_FLOAT_EQ(crow_seen.x, x);
    EXPECT_FLOAT_EQ(crow_seen.z, z);
    session.Remove("defaults.dat");
}

}  // namespace
