// Saves cut off by the end of the process: the game's own save (the script's SaveGame) running in
// a loop in a child process that is killed at random moments, and the temporary file a kill
// between writing the new save and putting it in place leaves behind. Whatever the moment, the
// save file holds either the previous save or the new one, whole, and the next save works and
// clears away what the killed one left.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "game/game_info.h"
#include "game/mow_functions.h"
#include "game/player_data.h"
#include "game_fixture.h"
#include "platform/directory_handle.h"
#include "script/script.h"
#include "script/script_owner.h"
#include "support/utf16_file.h"

namespace {

constexpr const char* kDescription = "Saved by the loop";

class InterruptedSaveTest : public GameDirTest {
protected:
    void SetUp() override {
        AddMowFunctions();
        CScript* global = engine.Global();
        ASSERT_NE(global, nullptr);
        global->GetVar(global->AddVar("G_I_COUNT", VAR_INT))->SetInt(0);
        // Ballast, so that writing a save takes a while and a kill often lands inside it.
        const std::u16string ballast(20000, u'b');
        global->GetVar(global->AddVar("G_ST_BALLAST", VAR_WCHAR))->SetText(ballast.data(), ballast.size());
        Player().i_money = 0;
        Player().SetDescription(kDescription);
        ASSERT_TRUE(Player().Save("slot.sav"));
    }
    CPlayerData& Player() { return *g_game_info.p_player_data; }
    int32_t Count() {
        CScript* global = engine.Global();
        return global->GetVar(global->FindVar("G_I_COUNT"))->GetInt();
    }
    void SetCount(int32_t count) {
        CScript* global = engine.Global();
        global->GetVar(global->FindVar("G_I_COUNT"))->SetInt(count);
    }
    // The save loads whole into the record and the globals, both from the same save (the money
    // and the count go up together), and its description reads.
    void ExpectWholeSave(const char* what) {
        Player().i_money = -1;
        SetCount(-2);
        ASSERT_TRUE(Player().Load("slot.sav")) << what;
        EXPECT_EQ(Player().i_money, Count()) << what;
        EXPECT_STREQ(Player().st_description, kDescription) << what;
        char description[CPlayerData::kDescriptionSize] = "";
        EXPECT_TRUE(CPlayerData::ReadSaveDescription(description, "slot.sav")) << what;
        EXPECT_STREQ(description, kDescription) << what;
    }

    PlayerScope player;
};

// The game's own save, as a script calls it, over and over until the process is killed.
const char* const kSaveLoop =
    "void Main()\n{\nnext:\ng_i_count += 1;\nMoneySet(g_i_count);\n"
    "SaveGame(\"Saved by the loop\", \"slot.sav\");\ngoto next;\n}\n";

// A child process that runs the save loop until it is killed; returns once it has started.
pid_t StartSaver(CScriptOwner* saver) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        const char go = 1;
        if (write(ready[1], &go, 1) != 1) _exit(1);
        saver->Step();  // never returns
        _exit(2);
    }
    close(ready[1]);
    char go = 0;
    const bool started = child > 0 && read(ready[0], &go, 1) == 1;
    close(ready[0]);
    return started ? child : -1;
}

bool KillAndReap(pid_t child) {
    int status = 0;
    return kill(child, SIGKILL) == 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

// The files saves killed between writing and renaming left in the directory.
int LeftoverCount(const TempDir& dir) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (platform::DirectoryHandle::IsReplacementName(entry.path().filename().string())) ++count;
    return count;
}

ino_t SaveInode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(InterruptedSaveTest, SavesKilledAtRandomMomentsLeaveTheOldOrTheNewSaveWhole) {
    dir.Write("saver.c", Utf16File(kSaveLoop));
    CScriptOwner saver(engine.engine.get(), 1);
    ASSERT_TRUE(saver.Load("saver.c"));

    // How long a child takes from its start to its first whole save (each save puts a new file
    // in place): the kills fall anywhere from the start to about the second save.
    std::chrono::microseconds first_save{0};
    for (int probe = 0; probe < 3; ++probe) {
        const ino_t before = SaveInode(dir.File("slot.sav"));
        const pid_t child = StartSaver(&saver);
        ASSERT_GT(child, 0);
        const auto start = std::chrono::steady_clock::now();
        while (SaveInode(dir.File("slot.sav")) == before && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        first_save = std::max(first_save, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
        ASSERT_TRUE(KillAndReap(child));
        ASSERT_NE(SaveInode(dir.File("slot.sav")), before) << "the child never saved";
    }
    const std::random_device::result_type seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", first save after " + std::to_string(first_save.count()) + " us");
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, 2 * first_save.count());
    ExpectWholeSave("after the probes");
    int32_t previous = Count();

    constexpr int kTrials = 100;
    int loadable = 0, left_temporary = 0, with_new_save = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const pid_t child = StartSaver(&saver);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ASSERT_TRUE(KillAndReap(child)) << "trial " << trial;

        // At most the one this kill left: each save first clears away those of the saves before.
        const int leftovers = LeftoverCount(dir);
        EXPECT_LE(leftovers, 1) << "trial " << trial;
        left_temporary += leftovers;
        const std::string what = "trial " + std::to_string(trial);
        ExpectWholeSave(what.c_str());
        if (::testing::Test::HasFailure()) break;
        ++loadable;
        // The next child goes on from this save: the count never goes back.
        EXPECT_GE(Count(), previous) << what;
        if (Count() > previous) ++with_new_save;
        previous = Count();
    }
    std::printf("%d of %d interrupted saves left a whole save (%d after at least one new save, %d killed with "
                "the new save half made beside the old; a child's first save took %lld us)\n",
                loadable, kTrials, with_new_save, left_temporary, static_cast<long long>(first_save.count()));
    EXPECT_EQ(loadable, kTrials);
}

// Killed after the new save was written beside the old one but before it replaced it: the old
// one still loads, and the next save takes its place and clears the leftover away, but not the
// file of a writer still at work beside it (one that holds its lock).
TEST_F(InterruptedSaveTest, LeftoverTemporaryFileBreaksNeitherTheLoadNorTheNextSave) {
    SetCount(5);
    Player().i_money = 5;
    ASSERT_TRUE(Player().Save("slot.sav"));
    SetCount(6);
    Player().i_money = 6;
    ASSERT_TRUE(Player().Save("newer.sav"));
    const std::string whole = dir.Read("newer.sav");
    const struct {
        const char* what;
        std::string leftover;
    } cases[] = {
        {"the whole new save", whole},
        {"half of it", whole.substr(0, whole.size() / 2)},
        {"nothing yet", ""},
        {"a longer older attempt", whole + std::string(5000, 'x')},
    };
    const std::string leftover = ".pellovar-4194305-00000000000000aa.tmp";
    const std::string at_work = ".pellovar-4194306-00000000000000bb.tmp";
    ASSERT_TRUE(platform::DirectoryHandle::IsReplacementName(leftover));
    dir.Write(at_work, "being written");
    const int writer = open(dir.File(at_work).c_str(), O_RDONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    for (const auto& c : cases) {
        dir.Write(leftover, c.leftover);
        ExpectWholeSave(c.what);
        EXPECT_EQ(Count(), 5) << c.what;

        SetCount(7);
        Player().i_money = 7;
        ASSERT_TRUE(Player().Save("slot.sav")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.File(leftover))) << c.what;
        EXPECT_TRUE(std::filesystem::exists(dir.File(at_work))) << c.what;
        ExpectWholeSave(c.what);
        EXPECT_EQ(Count(), 7) << c.what;
        SetCount(5);
        Player().i_money = 5;
        ASSERT_TRUE(Player().Save("slot.sav"));
    }
    close(writer);
}

}  // namespace
