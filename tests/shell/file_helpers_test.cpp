/*
 * Tests the path and file helpers on backslash-separated paths as the game writes them: extension
 * swaps and checks, directory and name parts, case-blind compares, bounded copies, directory
 * listing, appending, and the executable's directory. The GetExeDir test runs this same program
 * again from a deep directory by fork and exec. An environment variable tells the second run to
 * write both of its answers to a file and stop, and the first run then compares that file with the
 * path it made.
 */
#include "shell/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Everything from the first dot of the last path part is replaced, so "a.b.zon" becomes "a.obj"; a
// name with no dot gets the extension added.
TEST(ChangeExtension, Table) {
    const struct {
        const char* path;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"zones\\a.b.zon", "obj", "zones\\a.obj"},
        {"zones\\a", "obj", "zones\\a.obj"},
        {"my.zones\\a.zon", "obj", "my.zones\\a.obj"},  // a dot in a directory is not the extension
        {"lawn.zon", "obj", "lawn.obj"},
    };
    for (const auto& c : cases) {
        // CopyText bounds the copy by the buffer size, so cases longer than 255 characters would
        // be cut.
        char path[256];
        CopyText(path, sizeof path, c.path);
        ChangeExtension(path, c.ext);
        EXPECT_STREQ(path, c.expected) << c.path;
    }
}

TEST(HasExtension, Table) {
    // The check ignores case, returns false for an empty or null path, and never takes a dot in a
    // directory for the extension.
    EXPECT_TRUE(HasExtension("sound\\song.MP3", ".mp3"));
    EXPECT_FALSE(HasExtension("sound\\song.mid", ".mp3"));
    EXPECT_FALSE(HasExtension("", ".mp3"));
    EXPECT_FALSE(HasExtension(nullptr, ".mp3"));
    EXPECT_FALSE(HasExtension("sound.dir\\song", ".dir"));
    EXPECT_FALSE(HasExtension("a.b.mp3", ".mp3"));  // the text from the first dot is ".b.mp3"
}

TEST(PathParts, DirAndName) {
    // The last separator and the name after it are cut off; a path that ends in a separator comes
    // back unchanged.
    EXPECT_STREQ(GetDirPart("data\\zones\\lawn.zon"), "data\\zones");
    EXPECT_STREQ(GetDirPart("data\\"), "data\\");
    char name[256];
    // True when the path has a separator, with the text after the last one written out; with no
    // separator it returns false but still writes the whole input.
    EXPECT_TRUE(GetFileNamePart(name, "data\\zones\\lawn.zon"));
    EXPECT_STREQ(name, "lawn.zon");
    EXPECT_FALSE(GetFileNamePart(name, "lawn.zon"));
    EXPECT_STREQ(name, "lawn.zon");
    EXPECT_TRUE(StringEqualNoCase("Mow", "mOW"));
    EXPECT_FALSE(StringEqualNoCase("Mow", "Mower"));
}

TEST(CopyText, TruncatesAndTerminates) {
    char out[4];
    // A 4-byte buffer takes three characters and the terminator.
    CopyText(out, sizeof out, "abcdef");
    EXPECT_STREQ(out, "abc");
}

// Only names that match "*.ent" are listed, without regard to case; the loop ends when the call
// returns false, and each match must come back exactly once.
TEST(GetNextFileMatching, ListsEachMatchOnceAndRestoresDirectory) {
    TempDir dir;
    dir.Write("data/b.ent", "x");
    dir.Write("data/A.ENT", "x");
    dir.Write("data/readme.txt", "x");
    char before[4096];
    // The working directory is saved here and compared at the end, because the listing must leave
    // it as it found it.
    ASSERT_TRUE(getcwd(before, sizeof before));
    std::vector<std::string> names;
    char name[256];
    const std::string data = dir.File("data\\");
    while (GetNextFileMatching(data.c_str(), "*.ent", name)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ENT", "b.ent"}));
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST(AppendTextToFile, AppendsOrCreates) {
    TempDir dir;
    const std::string path = dir.File("out.txt");
    // The first call creates the file; the empty text appends nothing.
    AppendTextToFile("one", path.c_str());
    AppendTextToFile("two", path.c_str());
    AppendTextToFile("", path.c_str());
    EXPECT_EQ(dir.Read("out.txt"), "onetwo");
}

}  // namespace

namespace {

// Where this test program, started again from another directory, writes what it found there.
constexpr const char* kExeDirReport = "PELLOVAR_TEST_EXE_DIR_REPORT";

// Linux only: readlink does not add a terminator, so its length is used; a failure gives an empty
// string, which the test then asserts against.
std::string RunningProgram() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, size_t(n)) : std::string();
}

}  // namespace

// The executable's directory, the way the game names the files beside it: the directory of the
// running program with its trailing separator, the same whether asked afresh or held, and whole
// however long it is (this program is started again from a directory of some 400 characters).
TEST(GetExeDir, IsTheWholeDirectoryOfTheRunningProgram) {
    // The second run only reports and returns, so it never forks again itself.
    if (const char* report = std::getenv(kExeDirReport)) {
        std::ofstream(report) << GetExeDir() << '\n' << GetExeDirCached() << '\n';
        return;
    }
    const std::string exe = RunningProgram();
    ASSERT_FALSE(exe.empty());
    // Expected value: everything up to and including the last '/'.
    EXPECT_EQ(GetExeDir(), exe.substr(0, exe.rfind('/') + 1));
    EXPECT_EQ(GetExeDirCached(), GetExeDir());

    TempDir dir;
    // Three 120-character directories put more than 360 characters under the temporary directory,
    // so any fixed buffer shorter than that would cut the path.
    const std::string deep = dir.path() + std::string(120, 'L') + "/" + std::string(120, 'M') + "/" +
                             std::string(120, 'N') + "/";
    std::filesystem::create_directories(deep);
    std::error_code linked;
    // A hard link makes the program run from the deep path; when linking fails, a copy is made
    // instead.
    std::filesystem::create_hard_link(exe, deep + "program", linked);
    if (linked) std::filesystem::copy_file(exe, deep + "program");
    const std::string report = dir.File("report.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The variable is set in the child only; the filter runs this one test, and _exit(127)
        // after a failed exec makes the exit status check at 445 fail.
        setenv(kExeDirReport, report.c_str(), 1);
        const std::string program = deep + "program";
        execl(program.c_str(), program.c_str(), "--gtest_filter=GetExeDir.IsTheWholeDirectoryOfTheRunningProgram",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Both lines must equal the deep path with its trailing '/', the fresh value and the held one
    // alike.
    EXPECT_EQ(dir.Read("report.txt"), deep + "\n" + deep + "\n");
}
