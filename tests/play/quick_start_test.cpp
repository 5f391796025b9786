// The mod maker's guide's quick start, run as the guide prints it: its shell commands, taken
// from docs/modding.md, run in an empty folder outside the tree with the game built where the
// guide says (its PELLOVAR folder stands for the clone: build/tools is this build's tools and
// build/pellovar the play-through's game directory). Only the last command, which starts the
// game, is the play session's own start; then the mod is on the start menu and is played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lawn_pilot.h"
#include "play_session.h"
#include "support/guide_commands.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The lines of the shell blocks under the guide's "## Quick start" heading.
std::vector<std::string> QuickStartCommands() {
    return GuideShellLines(std::string(PELLOVAR_DOCS_DIR) + "/modding.md", "## Quick start");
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

TEST(QuickStart, TheGuidesCommandsMakeAModThatIsOnTheStartMenuAndPlays) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    const std::vector<std::string> commands = QuickStartCommands();
    ASSERT_GT(commands.size(), 10u) << "no ```sh block under \"## Quick start\"";
    // The first sets PELLOVAR, the last starts the game: both are the test's own.
    ASSERT_EQ(commands.front().rfind("PELLOVAR=", 0), 0u) << commands.front();
    ASSERT_EQ(commands.back().rfind("\"$PELLOVAR/tools/play\"", 0), 0u) << commands.back();

    InstalledMod installed(session.GameDir() + "mod/lab");
    TempDir clone, work;
    fs::create_directories(clone.File("build"));
    fs::create_directory_symlink(fs::path(PELLOVAR_BUILD_DIR) / "tools", clone.File("build/tools"));
    fs::create_directory_symlink(fs::path(session.GameDir()), clone.File("build/pellovar"));
    std::string script = "set -e\ncd '" + work.path() + "'\nPELLOVAR='" + clone.path() + "'\n";
    for (size_t k = 1; k + 1 < commands.size(); ++k) script += commands[k] + "\n";
    work.Write("quick_start.sh", script);
    const std::string run = "bash '" + work.File("quick_start.sh") + "' > '" + work.File("out.txt") + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << work.Read("out.txt") << "\nthe commands:\n" << script;
    ASSERT_TRUE(fs::is_regular_file(session.GameDir() + "mod/lab/script/init.c"));
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    // Its "Quit" asks the game's quit question, which ends the game on "Yes, quit".
    const std::vector<std::string> plan = {"Mod: Lab Tests", "Quit", "Yes, quit"};
    PlayRecord play;
    const int status = session.Play(plan, &play);
    const std::string log = Joined(play.log);
    ASSERT_EQ(play.failure, "") << log;
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(std::find(play.opening_choices.begin(), play.opening_choices.end(), "Mod: Lab Tests"),
              play.opening_choices.end());
    EXPECT_EQ(play.chosen, plan);
    ASSERT_EQ(play.lawns.size(), 1u) << log;
    EXPECT_EQ(play.lawns[0].zone, "The Lab Lawn");
    EXPECT_EQ(play.lawns[0].progress, 1.0f);
    ASSERT_EQ(play.offers.size(), 3u) << log;
    EXPECT_EQ(play.offers[1].text, "The lab lawn is mown. What next?");
    EXPECT_EQ(play.offers.back().choices, (std::vector<std::string>{"No, go on", "Yes, quit"}));
    EXPECT_TRUE(play.offers.back().shaded);
    EXPECT_EQ(session.Read("errors.txt"), "");
    session.Remove("defaults.dat");
}

}  // namespace
