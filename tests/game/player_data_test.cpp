// The player record and the save file: its bytes, older and longer records, refused files that
// change nothing, file names that would leave the game's directory, files a save must not
// replace or write through, two games saving at once, and a save cut off by the end of the
// process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/player_data.h"
#include "platform/byte_io.h"
#include "platform/directory_handle.h"
#include "script/script.h"
#include "game_fixture.h"
#include "support/utf16_file.h"

namespace {

class PlayerDataTest : public GameDirTest {
protected:
    void SetUp() override {
        CScript* global = engine.Global();
        ASSERT_NE(global, nullptr);
        global->GetVar(global->AddVar("G_I_LEVEL", VAR_INT))->SetInt(7);
        global->GetVar(global->AddVar("G_ST_NAME", VAR_WCHAR))->SetText(u"Hedge", 5);
    }
    int32_t Level() {
        CScript* global = engine.Global();
        return global->GetVar(global->FindVar("G_I_LEVEL"))->GetInt();
    }
    void SetLevel(int32_t v) {
        CScript* global = engine.Global();
        global->GetVar(global->FindVar("G_I_LEVEL"))->SetInt(v);
    }
    // A save of a record with money 1234, reputation 12.5 and "Test save", level 7.
    std::vector<uint8_t> MakeSave(const std::string& name) {
        CPlayerData data;
        data.i_money = 1234;
        data.f_reputation = 12.5f;
        data.SetDescription("Test save");
        EXPECT_TRUE(data.Save(name.c_str()));
        return ReadBytes(name);
    }
};

TEST_F(PlayerDataTest, FreshRecordDefaultsAndClamps) {
    CPlayerData data;
    EXPECT_EQ(data.i_money, 1);
    EXPECT_EQ(data.f_reputation, 0.0f);
    EXPECT_EQ(data.f_one, 1.0f);
    EXPECT_STREQ(data.st_description, "No description");

    struct MoneyCase { int32_t start, delta, result; };
    const MoneyCase money[] = {
        {3, -5, 0}, {1, 10, 11}, {2000000000, 2000000000, 2000000000}, {1999999999, 5, 2000000000},
        {-5, 3, 0}, {0, -2147483647 - 1, 0}, {2000000000, -2000000000, 0},
    };
    for (const MoneyCase& c : money) {
        data.i_money = c.start;
        data.ModMoney(c.delta);
        EXPECT_EQ(data.i_money, c.result) << c.start << " + " << c.delta;
    }
    struct RepCase { float start, delta, result; };
    const RepCase rep[] = {{0, 150, 100}, {0, -1, 0}, {95, 10, 100}, {40, 2.5f, 42.5f}, {500, 0, 100}};
    for (const RepCase& c : rep) {
        data.f_reputation = c.start;
        data.ModReputation(c.delta);
        EXPECT_EQ(data.f_reputation, c.result) << c.start << " + " << c.delta;
    }
}

TEST_F(PlayerDataTest, SaveWritesTheRecordThenTheGlobalsAndLoadRestoresThem) {
    const std::vector<uint8_t> bytes = MakeSave("slot1.sav");
    ASSERT_GT(bytes.size(), 276u);
    const uint8_t head[] = {0x0C, 0x01, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x48, 0x41, 0xD2, 0x04, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16]), 9), "Test save");
    for (size_t k = 25; k < 272; ++k) ASSERT_EQ(bytes[k], 0) << "byte " << k;
    const uint8_t end[] = {0xE8, 0x03, 0, 0};
    EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 4], end, 4), 0);

    CPlayerData data;
    SetLevel(99);
    ASSERT_TRUE(data.Load("slot1.sav"));
    EXPECT_EQ(data.i_money, 1234);
    EXPECT_EQ(data.f_reputation, 12.5f);
    EXPECT_STREQ(data.st_description, "Test save");
    EXPECT_EQ(Level(), 7);
    char description[256] = "x";
    EXPECT_TRUE(CPlayerData::ReadSaveDescription(description, "slot1.sav"));
    EXPECT_STREQ(description, "Test save");
}

TEST_F(PlayerDataTest, DescriptionIsCutAndZeroFilledAfterItsEnd) {
    CPlayerData data;
    data.SetDescription(std::string(300, 'd').c_str());
    EXPECT_EQ(std::strlen(data.st_description), 255u);
    ASSERT_TRUE(data.Save("long.sav"));
    // A shorter text over a longer one leaves nothing of the longer behind.
    data.SetDescription("Short");
    ASSERT_TRUE(data.Save("long.sav"));
    const std::vector<uint8_t> bytes = ReadBytes("long.sav");
    for (size_t k = 4 + 12 + 5; k < 272; ++k) ASSERT_EQ(bytes[k], 0) << "byte " << k;
    // A stored field without a terminator is cut to 255 characters on reading.
    std::vector<uint8_t> unterminated = bytes;
    std::memset(&unterminated[16], 'u', 256);
    WriteBytes("unterminated.sav", unterminated);
    ASSERT_TRUE(data.Load("unterminated.sav"));
    EXPECT_EQ(std::string(data.st_description), std::string(255, 'u'));
}

// A hand-edited save's standing is read within the bounds the game's own changes keep, so a
// NaN cannot stick and be written again by the next save.
TEST_F(PlayerDataTest, StandingReadFromASaveKeepsItsBounds) {
    const std::vector<uint8_t> save = MakeSave("good.sav");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float reputation;
        int32_t money;
        float kept_reputation;
        int32_t kept_money;
    } cases[] = {
        {nan, -2000000000, 0.0f, 0},
        {inf, 2000000001, 100.0f, CPlayerData::kMaxMoney},
        {-inf, 2000000000, 0.0f, CPlayerData::kMaxMoney},
        {100.0f, 0, 100.0f, 0},
        {std::nextafter(100.0f, 200.0f), -1, 100.0f, 0},
        {-0.5f, 17, 0.0f, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reputation) + " " + std::to_string(c.money));
        std::vector<uint8_t> edited = save;
        platform::StoreF32(edited.data() + 8, c.reputation);
        platform::StoreI32(edited.data() + 12, c.money);
        WriteBytes("edited.sav", edited);
        CPlayerData data;
        ASSERT_TRUE(data.Load("edited.sav"));
        EXPECT_EQ(data.f_reputation, c.kept_reputation);
        EXPECT_EQ(data.i_money, c.kept_money);
        ASSERT_TRUE(data.Save("again.sav"));
        CPlayerData again;
        ASSERT_TRUE(again.Load("again.sav"));
        EXPECT_EQ(again.f_reputation, c.kept_reputation);
    }
    CPlayerData data;
    data.f_reputation = nan;
    data.ModReputation(10.0f);
    EXPECT_EQ(data.f_reputation, 0.0f);
}

TEST_F(PlayerDataTest, OlderShorterRecordLoadsWithTheMissingFieldsZero) {
    const std::vector<uint8_t> save = MakeSave("new.sav");
    std::vector<uint8_t> old = {12, 0, 0, 0};
    old.insert(old.end(), save.begin() + 4, save.begin() + 16);
    old.insert(old.end(), save.begin() + 272, save.end());
    WriteBytes("old.sav", old);
    SetLevel(1);
    CPlayerData data;
    ASSERT_TRUE(data.Load("old.sav"));
    EXPECT_EQ(data.i_money, 1234);
    EXPECT_EQ(data.f_reputation, 12.5f);
    EXPECT_STREQ(data.st_description, "");
    EXPECT_EQ(Level(), 7);  // the variables follow the shorter record
}

TEST_F(PlayerDataTest, LongerRecordReadsItsFirst268BytesAndSkipsTheRest) {
    const std::vector<uint8_t> save = MakeSave("new.sav");
    std::vector<uint8_t> longer = {0x2C, 0x01, 0, 0};  // 300
    longer.reserve(save.size() + 32);
    longer.insert(longer.end(), save.begin() + 4, save.begin() + 272);
    longer.insert(longer.end(), 32, 0xAB);
    longer.insert(longer.end(), save.begin() + 272, save.end());
    WriteBytes("longer.sav", longer);
    SetLevel(1);
    CPlayerData data;
    ASSERT_TRUE(data.Load("longer.sav"));
    EXPECT_EQ(data.i_money, 1234);
    EXPECT_STREQ(data.st_description, "Test save");
    EXPECT_EQ(Level(), 7);
    char description[256];
    EXPECT_TRUE(CPlayerData::ReadSaveDescription(description, "longer.sav"));
    EXPECT_STREQ(description, "Test save");
}

TEST_F(PlayerDataTest, RefusedFilesChangeNeitherTheRecordNorTheGlobals) {
    const std::vector<uint8_t> save = MakeSave("good.sav");
    auto with_size = [&](int32_t n) {
        std::vector<uint8_t> b = save;
        platform::StoreI32(b.data(), n);
        return b;
    };
    std::vector<uint8_t> bad_vars = save;
    bad_vars[272] = 0x55;  // no variable type
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "Couldn't read player size info"},
        {"cut header", {0x0C, 0x01}, "Couldn't read player size info"},
        {"cut record", std::vector<uint8_t>(save.begin(), save.begin() + 100), "Couldn't read player size info"},
        {"negative size", with_size(-4), "Couldn't read player size info"},
        {"huge size", with_size(0x7FFFFFFF), "Couldn't read player size info"},
        {"size past the end", with_size(int32_t(save.size())), "Couldn't read player size info"},
        {"damaged variables", bad_vars, nullptr},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.sav", c.bytes);
        CPlayerData data;
        data.i_money = 55;
        data.f_reputation = 5.0f;
        data.SetDescription("Kept");
        SetLevel(3);
        log.errors.clear();
        EXPECT_FALSE(data.Load("bad.sav")) << c.what;
        EXPECT_EQ(data.i_money, 55) << c.what;
        EXPECT_EQ(data.f_reputation, 5.0f) << c.what;
        EXPECT_STREQ(data.st_description, "Kept") << c.what;
        EXPECT_EQ(Level(), 3) << c.what;
        EXPECT_FALSE(log.errors.empty()) << c.what;
        if (c.error) {
            EXPECT_TRUE(log.HasError(c.error)) << c.what;
        }
        if (c.bytes.size() < 272) {
            char description[256] = "untouched";
            EXPECT_FALSE(CPlayerData::ReadSaveDescription(description, "bad.sav")) << c.what;
            EXPECT_STREQ(description, "") << c.what;
        }
    }
}

TEST_F(PlayerDataTest, MissingFileAndUnwritablePath) {
    CPlayerData data;
    data.i_money = 9;
    EXPECT_FALSE(data.Load("none.sav"));
    EXPECT_TRUE(log.HasError("Error finding player data file none.sav."));
    EXPECT_EQ(data.i_money, 9);
    char description[256] = "";
    EXPECT_FALSE(CPlayerData::ReadSaveDescription(description, "none.sav"));
    EXPECT_STREQ(description, "Empty");
    EXPECT_FALSE(data.Save("no_such_dir/x.sav"));
    EXPECT_TRUE(log.HasError("Error saving player data file no_such_dir/x.sav."));
}

TEST_F(PlayerDataTest, NamesOutsideTheGameDirectoryAreRefused) {
    TempDir outside;
    const std::string absolute = outside.File("abs.sav");
    const char* names[] = {"../up.sav", "saves/../../up.sav", "..\\up.sav", absolute.c_str(), "\\root.sav",
                           "C:\\game.sav", ""};
    for (const char* name : names) {
        CPlayerData data;
        log.errors.clear();
        EXPECT_FALSE(data.Save(name)) << name;
        EXPECT_FALSE(data.Load(name)) << name;
        EXPECT_EQ(log.errors.size(), 2u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(outside.File("abs.sav")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "../up.sav"));
    // Inside names are fine, in sub-directories too, and a name with dots that is no "..".
    dir.Write("saves/.keep", "");
    CPlayerData data;
    EXPECT_TRUE(data.Save("saves/one..sav"));
    EXPECT_TRUE(data.Load("saves\\one..sav"));
}

// The game's own files and whatever else is no save stay as they are, each with a line; a free
// name and an earlier save, of this version or an older one, take the save.
TEST_F(PlayerDataTest, SaveReplacesOnlyAnEarlierSave) {
    std::string settings(4, '\0');
    settings[0] = char(196);
    settings += std::string(196 + 4, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } others[] = {
        {"pellovar", std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(4000, '\0')},
        {"script\\init.c", Utf16File("void Main()\n{\nSaveGame(\"d\", \"pellovar\");\n}\n")},
        {"data\\resource.dat", std::string("PK\x03\x04\x14\x00\x00\x00", 8) + std::string(100, 'z')},
        {"errors.txt", "12-16 5:22 PM:Couldn't open script\\init.c..\r\n"},
        {"defaults.dat", settings},
        {"empty.sav", ""},
    };
    for (const auto& c : others) {
        std::string on_disk = c.name;
        for (char& ch : on_disk)
            if (ch == '\\') ch = '/';
        dir.Write(on_disk, c.bytes);
        CPlayerData data;
        EXPECT_FALSE(data.Save(c.name)) << c.name;
        EXPECT_TRUE(log.HasError(std::string("SaveGame> ") + c.name + " is no save file; it is not replaced."))
            << c.name;
        EXPECT_EQ(ReadFile(on_disk), c.bytes) << c.name;
    }
    // Entries of other kinds: a FIFO would hold a reader up, a directory cannot be a save.
    ASSERT_EQ(mkfifo(dir.File("pipe.sav").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.sav"));
    for (const char* name : {"pipe.sav", "folder.sav"}) {
        CPlayerData data;
        EXPECT_FALSE(data.Save(name)) << name;
        EXPECT_TRUE(log.HasError(std::string("SaveGame> ") + name + " is no save file; it is not replaced.")) << name;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.sav")));

    const std::vector<uint8_t> save = MakeSave("slot.sav");
    std::vector<uint8_t> older = {12, 0, 0, 0};
    older.insert(older.end(), save.begin() + 4, save.begin() + 16);
    older.insert(older.end(), save.begin() + 272, save.end());
    WriteBytes("older.sav", older);
    for (const char* name : {"slot.sav", "older.sav", "new.sav"}) {
        CPlayerData data;
        data.i_money = 77;
        EXPECT_TRUE(data.Save(name)) << name;
        data.i_money = 0;
        EXPECT_TRUE(data.Load(name)) << name;
        EXPECT_EQ(data.i_money, 77) << name;
    }
}

// The saver and the loader share one bound: a save that would be too large to load again is
// refused with a line before anything is written, the earlier save stays and still loads, and
// once the globals fit again the next save replaces it.
TEST_F(PlayerDataTest, SaveLargerThanTheLoaderTakesIsRefusedAndTheEarlierSaveStays) {
    const std::vector<uint8_t> earlier = MakeSave("save1.dat");
    CScript* global = engine.Global();
    const std::u16string longest(kScriptMaxTextUnits, u'w');
    const size_t count = CPlayerData::kMaxFileSize / (2 * longest.size()) + 1;
    std::vector<CScriptVar*> bulky;
    for (size_t k = 0; k < count; ++k) {
        const std::string name = "G_ST_BULK_" + std::to_string(k);
        bulky.push_back(global->GetVar(global->AddVar(name.c_str(), VAR_WCHAR)));
        bulky.back()->SetText(longest.data(), longest.size());
    }
    log.errors.clear();
    CPlayerData data;
    data.i_money = 99;
    EXPECT_FALSE(data.Save("save1.dat"));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].rfind("SaveGame> the save would take ", 0), 0u) << log.errors[0];
    EXPECT_NE(log.errors[0].find("more than the 67108864 a save file may hold; save1.dat stays as it was."),
              std::string::npos)
        << log.errors[0];
    EXPECT_EQ(ReadBytes("save1.dat"), earlier);
    EXPECT_TRUE(data.Load("save1.dat"));
    EXPECT_EQ(data.i_money, 1234);

    for (CScriptVar* var : bulky) var->SetText(u"", 0);
    data.i_money = 99;
    EXPECT_TRUE(data.Save("save1.dat"));
    data.i_money = 0;
    EXPECT_TRUE(data.Load("save1.dat"));
    EXPECT_EQ(data.i_money, 99);
}

TEST_F(PlayerDataTest, SavesNeverWriteThroughALink) {
    TempDir outside;
    outside.Write("victim", "not a save");
    std::filesystem::create_directory_symlink(outside.path(), dir.File("saves"));
    const std::vector<uint8_t> outside_save = MakeSave("elsewhere.sav");
    std::filesystem::rename(dir.File("elsewhere.sav"), outside.File("elsewhere.sav"));
    std::filesystem::create_symlink(outside.File("elsewhere.sav"), dir.File("link.sav"));
    CPlayerData data;
    data.i_money = 55;

    EXPECT_FALSE(data.Save("saves/slot.sav"));
    EXPECT_TRUE(log.HasError("SaveGame> the folder of saves/slot.sav is missing or reached through a link; nothing is "
                             "saved."));
    EXPECT_FALSE(std::filesystem::exists(outside.File("slot.sav")));
    EXPECT_FALSE(data.Save("link.sav"));
    EXPECT_TRUE(log.HasError("SaveGame> link.sav is no save file; it is not replaced."));
    EXPECT_EQ(ReadBytes("link.sav"), outside_save);

    // A link where an earlier version of the game put its temporary file is left alone.
    std::filesystem::create_symlink(outside.File("victim"), dir.File("slot.sav.tmp"));
    ASSERT_TRUE(data.Save("slot.sav"));
    EXPECT_EQ(outside.Read("victim"), "not a save");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.File("slot.sav"))));
    data.i_money = 0;
    ASSERT_TRUE(data.Load("slot.sav"));
    EXPECT_EQ(data.i_money, 55);
}

// Two copies of the game saving into the same slot at once: every save of each works, and the
// slot ends as one whole save with nothing left beside it.
TEST_F(PlayerDataTest, TwoGamesSavingAtOnceBothSave) {
    MakeSave("slot.sav");
    constexpr int kSaves = 100;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int game = 0; game < 2; ++game) {
        children[game] = fork();
        ASSERT_GE(children[game], 0);
        if (children[game] == 0) {
            char token;
            if (read(go[0], &token, 1) != 1) _exit(255);
            int failed = 0;
            CPlayerData data;
            for (int n = 0; n < kSaves; ++n) {
                data.i_money = 1000 * game + n;
                if (!data.Save("slot.sav")) ++failed;
            }
            _exit(failed);
        }
    }
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[0]);
    close(go[1]);
    for (int game = 0; game < 2; ++game) {
        int status = 0;
        ASSERT_EQ(waitpid(children[game], &status, 0), children[game]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed in game " << game;
    }
    CPlayerData data;
    ASSERT_TRUE(data.Load("slot.sav"));
    EXPECT_TRUE(data.i_money == kSaves - 1 || data.i_money == 1000 + kSaves - 1) << data.i_money;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(platform::DirectoryHandle::IsReplacementName(entry.path().filename().string()))
            << entry.path();
}

// The longest names the file system takes still save: the temporary file's name is no longer.
TEST_F(PlayerDataTest, LongNamesSave) {
    for (size_t length : {250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".sav";
        CPlayerData data;
        data.i_money = int32_t(length);
        EXPECT_TRUE(data.Save(name.c_str())) << length;
        data.i_money = 0;
        EXPECT_TRUE(data.Load(name.c_str())) << length;
        EXPECT_EQ(data.i_money, int32_t(length));
    }
}

TEST_F(PlayerDataTest, ProcessEndingDuringASaveLeavesTheOldSaveLoadable) {
    MakeSave("slot.sav");
    CScript* global = engine.Global();
    // Enough variables that the new save is far longer than the file-size limit below.
    global->GetVar(global->AddVar("G_ST_BIG", VAR_WCHAR))->SetText(std::u16string(4000, u'b').data(), 4000);
    SetLevel(8);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel ends the process (SIGXFSZ) when a write passes 600 bytes: the save is cut
        // off mid-file, as by a crash or a kill.
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        struct rlimit limit = {600, 600};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        CPlayerData data;
        data.i_money = 4321;
        data.Save("slot.sav");
        _exit(0);  // not reached when the limit ended the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    CPlayerData data;
    ASSERT_TRUE(data.Load("slot.sav"));
    EXPECT_EQ(data.i_money, 1234);
    EXPECT_EQ(Level(), 7);
    // The next save replaces the leftover of the cut one.
    SetLevel(8);
    data.i_money = 4321;
    ASSERT_TRUE(data.Save("slot.sav"));
    SetLevel(0);
    ASSERT_TRUE(data.Load("slot.sav"));
    EXPECT_EQ(data.i_money, 4321);
    EXPECT_EQ(Level(), 8);
}

}  // namespace

// What one run may save is bounded: a script saving the largest saves in a loop stops after a
// few with one line, the last save written stays whole, and the script goes on. A save that
// replaces an earlier one makes no new file.
TEST_F(PlayerDataTest, TheSavesOfARunAreBoundedInBytesAndInNewFiles) {
    const char* kBound = "SaveGame> this run has written ";
    CPlayerData data;
    {
        CScript* global = engine.Global();
        const std::u16string longest(kScriptMaxTextUnits, u'w');
        const size_t count = CPlayerData::kMaxFileSize / (2 * longest.size()) - 8;  // a save just under 64 MiB
        std::vector<CScriptVar*> bulky;
        for (size_t k = 0; k < count; ++k) {
            const std::string name = "G_ST_BULK_" + std::to_string(k);
            bulky.push_back(global->GetVar(global->AddVar(name.c_str(), VAR_WCHAR)));
            bulky.back()->SetText(longest.data(), longest.size());
        }
        int saved = 0;
        for (int k = 0; k < 4; ++k) {
            data.i_money = 100 + k;
            if (data.Save("big.dat")) ++saved;
        }
        EXPECT_EQ(saved, int(CPlayerData::kMaxSaveBytesPerRun / CPlayerData::kMaxFileSize));
        EXPECT_EQ(std::count_if(log.errors.begin(), log.errors.end(),
                                [&](const std::string& line) { return line.rfind(kBound, 0) == 0; }),
                  1);
        EXPECT_TRUE(data.Load("big.dat"));
        EXPECT_EQ(data.i_money, 100 + saved - 1);
        for (CScriptVar* var : bulky) var->SetText(u"", 0);
    }
    {
        CPlayerData slots;
        int made = 0;
        for (int k = 0; k < CPlayerData::kMaxNewSaveFilesPerRun + 5; ++k)
            if (slots.Save(("slot" + std::to_string(k) + ".dat").c_str())) ++made;
        EXPECT_EQ(made, CPlayerData::kMaxNewSaveFilesPerRun);
        EXPECT_FALSE(std::filesystem::exists("slot" + std::to_string(made) + ".dat"));
        EXPECT_TRUE(slots.Save("slot0.dat"));  // an earlier save replaced
    }
}

// The run's bounds at their edges: the save that ends exactly on the byte bound is written and
// one byte more is refused; the last new file the bound allows is made and the next refused,
// while replacing an earlier save makes no new file. Loading a save leaves the run's counts as
// they were: what this run wrote stays written.
TEST_F(PlayerDataTest, TheRunsBoundsTakeTheLastSaveThatFitsAndALoadKeepsTheirCounts) {
    const uint64_t size = MakeSave("slot.sav").size();
    constexpr uint64_t kBytes = CPlayerData::kMaxSaveBytesPerRun;
    constexpr int32_t kFiles = CPlayerData::kMaxNewSaveFilesPerRun;
    const struct {
        const char* what;
        uint64_t written;
        int32_t made;
        const char* name;
        bool saved;
    } cases[] = {
        {"ending on the byte bound", kBytes - size, 0, "slot.sav", true},
        {"one byte past it", kBytes - size + 1, 0, "slot.sav", false},
        {"the last new file", 0, kFiles - 1, "new1.sav", true},
        {"a new file past it", 0, kFiles, "new2.sav", false},
        {"replacing at the file bound", 0, kFiles, "slot.sav", true},
    };
    int32_t money = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerData data;
        data.u_save_bytes_written = c.written;
        data.i_save_files_made = c.made;
        data.i_money = ++money;
        EXPECT_EQ(data.Save(c.name), c.saved);
        data.i_money = 0;
        EXPECT_EQ(data.Load(c.name) && data.i_money == money, c.saved);
    }
    {
        SCOPED_TRACE("replacing, then new files");
        CPlayerData data;
        data.i_save_files_made = kFiles - 1;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(data.Save("slot.sav"));
        EXPECT_TRUE(data.Save("new3.sav"));
        EXPECT_FALSE(data.Save("new4.sav"));
    }
    const struct {
        const char* what;
        uint64_t written;
        int32_t made;
        const char* name;
    } loaded[] = {
        {"the bytes at their bound", kBytes, 0, "slot.sav"},
        {"the new files at their bound", 0, kFiles, "new5.sav"},
    };
    for (const auto& c : loaded) {
        SCOPED_TRACE(c.what);
        CPlayerData data;
        data.u_save_bytes_written = c.written;
        data.i_save_files_made = c.made;
        ASSERT_TRUE(data.Load("slot.sav"));
        EXPECT_FALSE(data.Save(c.name));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("new2.sav")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("new4.sav")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("new5.sav")));
}

// A save of exactly the largest size is written and loads again; one larger is refused before
// anything is written (a save's sizes are even: two bytes more is the next size it can take).
TEST_F(PlayerDataTest, ASaveOfExactlyTheLargestSizeIsWrittenAndLoaded) {
    CScript* global = engine.Global();
    // Each text variable takes its header, its length and its units with their terminator.
    constexpr size_t kTextVar = 36 + 4 + 2;
    constexpr size_t kLongest = kTextVar + 2 * kScriptMaxTextUnits;
    size_t left = CPlayerData::kMaxFileSize - 4 - CPlayerData::kRecordSize - global->SavedVarsSize();
    CScriptVar* last = nullptr;
    for (int k = 0; left > 0; ++k) {
        size_t take = left <= kLongest ? left : left - kLongest < kTextVar ? left - kTextVar : kLongest;
        const std::u16string text((take - kTextVar) / 2, u'w');
        const std::string name = "G_ST_FILL_" + std::to_string(k);
        last = global->GetVar(global->AddVar(name.c_str(), VAR_WCHAR));
        last->SetText(text.data(), text.size());
        left -= take;
    }
    ASSERT_EQ(global->SavedVarsSize() + 4 + CPlayerData::kRecordSize, CPlayerData::kMaxFileSize);
    CPlayerData data;
    data.i_money = 321;
    ASSERT_TRUE(data.Save("full.sav"));
    EXPECT_EQ(std::filesystem::file_size(dir.File("full.sav")), CPlayerData::kMaxFileSize);
    data.i_money = 0;
    EXPECT_TRUE(data.Load("full.sav"));
    EXPECT_EQ(data.i_money, 321);

    std::u16string longer(last->GetText());
    longer += u'w';
    last->SetText(longer.data(), longer.size());
    data.i_money = 999;
    EXPECT_FALSE(data.Save("full.sav"));
    EXPECT_EQ(std::filesystem::file_size(dir.File("full.sav")), CPlayerData::kMaxFileSize);
    EXPECT_TRUE(data.Load("full.sav"));
    EXPECT_EQ(data.i_money, 321);
}
