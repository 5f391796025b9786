// The gate of every name once the game is confined to its directory: inside, files are read,
// written, listed and entered as before (links that stay inside included); a name that leads
// outside, by "..", an absolute name or a link, is refused and reported once, and the readers
// above the gate see a missing file.
#include "platform/contained_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_io.h"
#include "platform/directory_handle.h"
#include "platform/file_open.h"
#include "platform/file_reader.h"
#include "platform/paths.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_reports;
std::mutex g_reports_mutex;
void Record(const char* name) {
    std::lock_guard<std::mutex> lock(g_reports_mutex);
    g_reports.emplace_back(name);
}

// The game directory `game` confines every opening for the scope, and is the working directory.
class ScopedConfinement {
public:
    explicit ScopedConfinement(const TempDir& game) : cwd_(game.path()) {
        g_reports.clear();
        ok_ = cwd_.ok() && platform::ConfineFilesTo(game.path(), Record);
    }
    ~ScopedConfinement() { platform::EndFileConfinement(); }
    bool ok() const { return ok_; }

private:
    ScopedWorkingDir cwd_;
    bool ok_ = false;
};

bool Reads(const std::string& path) {
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(path, 1 << 20, &bytes);
}

class ContainedPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Write("script/init.c", "inside");
        game_.Write("data/zone.dat", "zone");
        outside_.Write("evil.c", "outside");
        outside_.Write("script/init.c", "outside");
        fs::create_symlink(game_.File("data/zone.dat"), game_.File("script/inner_link.c"));
        fs::create_symlink(outside_.File("evil.c"), game_.File("script/outer_link.c"));
        fs::create_directories(game_.File("mod/linked"));
        fs::create_directory_symlink(outside_.File("script"), game_.File("mod/linked/script"));
        fs::create_directory_symlink(outside_.path(), game_.File("mod/whole"));
        fs::create_directories(game_.File("mod/info"));
        fs::create_symlink(outside_.File("evil.c"), game_.File("mod/info/mod_info.txt"));
    }
    TempDir game_, outside_;
};

TEST_F(ContainedPathTest, ReadsInsideTheGameAndRefusesWhatLeadsOutside) {
    const std::string climbing = fs::relative(outside_.File("evil.c"), game_.path()).string();
    ScopedConfinement confined(game_);
    ASSERT_TRUE(confined.ok());
    const struct {
        std::string name;
        bool read;
    } cases[] = {
        {"script\\init.c", true},
        {"SCRIPT/Init.C", true},
        {game_.File("script/init.c"), true},
        {"data\\..\\script\\init.c", true},
        {"script\\inner_link.c", true},
        {outside_.File("evil.c"), false},
        {climbing, false},
        {"..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd", false},
        {"script\\outer_link.c", false},
        {"mod\\linked\\script\\init.c", false},
        {"mod\\whole\\evil.c", false},
        {"mod\\info\\mod_info.txt", false},
        {"/proc/self/pagemap", false},
        {"data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_reports.clear();
        EXPECT_EQ(Reads(c.name), c.read);
        uint64_t size = 0;
        EXPECT_EQ(platform::RegularFileSize(c.name, &size), c.read);
        EXPECT_EQ(platform::IsRegularFile(c.name), c.read);
        // A refused name is one report, however often it is asked for in a row.
        EXPECT_EQ(g_reports.size(), c.read || c.name == "data" ? 0u : 1u);
    }
    // A name refused again after something else was opened is reported again.
    g_reports.clear();
    EXPECT_FALSE(Reads(outside_.File("evil.c")));
    EXPECT_TRUE(Reads("script\\init.c"));
    EXPECT_FALSE(Reads(outside_.File("evil.c")));
    EXPECT_EQ(g_reports.size(), 2u);
    // A missing name is no refusal.
    g_reports.clear();
    EXPECT_FALSE(Reads(outside_.File("missing.c")));
    EXPECT_FALSE(Reads("script\\missing.c"));
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(ContainedPathTest, WritesListingsAndDirectoryChangesStayInside) {
    ScopedConfinement confined(game_);
    ASSERT_TRUE(confined.ok());
    EXPECT_TRUE(platform::WriteWholeFile("data\\new.dat", {1, 2, 3}));
    EXPECT_EQ(game_.Read("data/new.dat"), std::string("\1\2\3"));
    for (const std::string& name : {outside_.File("written.dat"), std::string("../written.dat"),
                                    std::string("mod/whole/written.dat"), std::string("mod/linked/script/written.dat")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::WriteWholeFile(name, {1}));
    }
    EXPECT_FALSE(fs::exists(outside_.File("written.dat")));
    EXPECT_FALSE(fs::exists(outside_.File("script/written.dat")));

    EXPECT_EQ(platform::ListDirectory("script", "*.c"), (std::vector<std::string>{"init.c", "inner_link.c", "outer_link.c"}));
    EXPECT_TRUE(platform::ListDirectory("mod\\whole", "*").empty());
    EXPECT_TRUE(platform::ListDirectory(outside_.path(), "*").empty());
    EXPECT_FALSE(platform::ChangeDirectory(outside_.path()));
    EXPECT_FALSE(platform::ChangeDirectory("mod\\whole"));
    EXPECT_FALSE(platform::PathExists(outside_.File("evil.c")));
    EXPECT_FALSE(platform::IsDirectory("mod\\whole"));
    EXPECT_TRUE(platform::IsDirectory("mod\\linked"));
    EXPECT_EQ(fs::current_path().string() + "/", game_.path());

    platform::DirectoryHandle handle;
    EXPECT_FALSE(handle.Open(outside_.path(), ""));
    EXPECT_TRUE(handle.Open(".", "data"));
}

// A folder beside the game's whose name starts with the game's ("game" and "game-old") lies
// outside it, as does its content, however it is named; the game's own folder is inside.
TEST(ContainedPath, AFolderBesideTheGameNamedLikeItIsOutside) {
    TempDir parent;
    parent.Write("game/script/init.c", "inside");
    parent.Write("game-old/script/init.c", "outside");
    parent.Write("gamer", "outside");
    ScopedWorkingDir cwd(parent.File("game"));
    ASSERT_TRUE(cwd.ok());
    struct Confined {
        ~Confined() { platform::EndFileConfinement(); }
    } confined;
    ASSERT_TRUE(platform::ConfineFilesTo(parent.File("game"), Record));
    const struct {
        std::string name;
        bool inside;
    } cases[] = {
        {parent.File("game/script/init.c"), true},
        {"../game/script/init.c", true},
        {parent.File("game-old/script/init.c"), false},
        {"..\\game-old\\script\\init.c", false},
        {parent.File("gamer"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reads(c.name), c.inside);
        EXPECT_EQ(platform::PathExists(c.name), c.inside);
    }
    EXPECT_FALSE(platform::WriteWholeFile(parent.File("game-old/written.dat"), {1}));
    EXPECT_TRUE(platform::ListDirectory(parent.File("game-old/script"), "*").empty());
    EXPECT_FALSE(platform::ChangeDirectory(parent.File("game-old")));
    EXPECT_FALSE(fs::exists(parent.File("game-old/written.dat")));
}

// The system's own files the game looks up (fonts, the sound font) are read outside the gate,
// by the same rules, while the names of the game's data stay inside it.
TEST_F(ContainedPathTest, SystemFilesAreReadOutsideTheGateAndDataNamesStayInside) {
    ScopedConfinement confined(game_);
    ASSERT_TRUE(confined.ok());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadFile(outside_.File("evil.c"), 100, &bytes), platform::ReadResult::Refused);
    EXPECT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(platform::ReadSystemFile(outside_.File("evil.c"), 100, &bytes), platform::ReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "outside");
    EXPECT_EQ(g_reports.size(), 1u);
}

// Decoding and the sound device read files on threads of their own: the gate's account of
// what it refused last is shared by them all.
TEST_F(ContainedPathTest, ThreadsReadAndAreRefusedAtOnce) {
    ScopedConfinement confined(game_);
    ASSERT_TRUE(confined.ok());
    // Names of many lengths, so that the remembered names keep taking new storage.
    std::vector<std::string> refused;
    for (size_t t = 0; t < 8; ++t) {
        refused.push_back(outside_.File("evil" + std::string(t * 40, 'x') + ".c"));
        outside_.Write(refused.back().substr(outside_.path().size()), "outside");
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < refused.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                if (Reads(i % 2 ? refused[t] : std::string("script\\init.c")) != (i % 2 == 0)) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

// Unconfined (tools, and the tests of the readers), names are opened where they lead.
TEST_F(ContainedPathTest, UnconfinedNamesAreOpenedWhereTheyLead) {
    ASSERT_FALSE(platform::FilesConfined());
    EXPECT_TRUE(Reads(outside_.File("evil.c")));
    EXPECT_TRUE(Reads(game_.File("script/outer_link.c")));
}

}  // namespace
