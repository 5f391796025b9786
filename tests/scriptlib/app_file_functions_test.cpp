// The application and file functions through scripts: FileExists on disk, in the archives and
// in a mod's directory, and its refusals; the frame-timer reset; the host id.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>

#include "library_world.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "support/working_dir.h"

using Lines = std::vector<std::string>;

namespace {

// The active mod's directory while it lives.
class ModDirScope {
public:
    // Saves the active mod directory into previous_ before overwriting it, so the destructor can
    // put it back; each CopyText call is given the size of the buffer it writes.
    explicit ModDirScope(const char* dir) {
        CopyText(previous_, sizeof previous_, g_app.mod_info.st_mod_dir);
        CopyText(g_app.mod_info.st_mod_dir, sizeof g_app.mod_info.st_mod_dir, dir);
    }
    // Restores the saved directory when the scope ends, which also happens when an ASSERT returns
    // from the test early.
    ~ModDirScope() { CopyText(g_app.mod_info.st_mod_dir, sizeof g_app.mod_info.st_mod_dir, previous_); }

private:
    // 256 bytes bounds what CopyText may store from the mod directory that was active when the
    // scope began.
    char previous_[256];
};

// Creates a new zip at path holding one member named member, whose content is the single byte "x".
// A failing ASSERT here returns from this helper only, but the failure is still recorded against
// the test.
void WriteArchive(const std::string& path, const char* member) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, member, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "x", 1), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    zipClose(zip, nullptr);
}

}  // namespace

// The file is found in four ways: on disk under Data, as a member of resource.dat, as a member of
// main.dat, and only under the mod's directory. The case and separator variants show that all of
// these ways match names regardless of case and slash direction.
TEST(FileExistsFunction, FindsFilesOnDiskInTheArchivesAndInTheModDirectory) {
    LibraryWorld world;
    world.Write("Data/Script.TXT", "text");
    world.Write("MyMod/only_here.txt", "text");
    WriteArchive(world.files.File("resource.dat"), "script/zipped.c");
    WriteArchive(world.files.File("main.dat"), "levels/second.txt");
    // Both archives are opened on the engine before the script runs, so FileExists can search
    // their members.
    ASSERT_TRUE(world.engine.zip_resource.Open(world.files.File("resource.dat").c_str()));
    ASSERT_TRUE(world.engine.zip_main.Open(world.files.File("main.dat").c_str()));
    // Relative names resolve against the world's file root only if the working directory really
    // changed, which changed() confirms.
    WorkingDirScope in_files(world.files.path());
    ASSERT_TRUE(in_files.changed());
    // With the mod directory set to MyMod, only_here.txt can be found only through that directory.
    ModDirScope mod("MyMod");

    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"Data\\\\Script.TXT", 1},  // the script's \\ is one backslash
        {"data/script.txt", 1},
        {"DATA\\\\SCRIPT.txt", 1},
        {"SCRIPT\\\\Zipped.C", 1},
        {"levels/second.txt", 1},
        {"only_here.txt", 1},
        {"nowhere.txt", 0},
        {"", 0},
        {"Data", 0},  // a directory is no file
    };
    std::string script = "int r = 0;\n";
    // One assignment and one LogMsg per case, so message k holds the result of case k; "$r$" puts
    // r's value into the text.
    for (const Case& c : cases) script += std::string("r = FileExists(\"") + c.name + "\");\nLogMsg(\"$r$\");\n";
    world.log.messages.clear();
    world.Run(script);
    // The count is asserted first, so the indexed comparisons below stay in range.
    ASSERT_EQ(world.log.messages.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(world.log.messages[k], std::to_string(cases[k].expected)) << cases[k].name;
    EXPECT_TRUE(world.log.errors.empty());
}

// The working directory is Data itself, so the plain "Script.TXT" at the end finds the file and
// logs 1. The six zeros therefore come from the form of the names, not from the file being absent.
TEST(FileExistsFunction, RefusesNamesThatLeaveTheDataTree) {
    LibraryWorld world;
    world.Write("Data/Script.TXT", "text");
    WorkingDirScope in_files(world.files.path() + "Data");
    ASSERT_TRUE(in_files.changed());
    const std::string absolute = world.files.File("Data/Script.TXT");
    // The first three names contain "..". The last three are rooted: the fixture's absolute path,
    // a leading backslash and a drive letter.
    const std::string names[] = {"..\\\\Data\\\\Script.TXT", "../Data/Script.TXT", "Script.TXT/..", absolute,
                                 "\\\\Data\\\\Script.TXT", "C:\\\\Data\\\\Script.TXT"};
    // r starts at 7, so a refused call that left r untouched would log 7 instead of 0.
    std::string script = "int r = 7;\n";
    for (const std::string& name : names) script += "r = FileExists(\"" + name + "\");\nLogMsg(\"$r$\");\n";
    world.log.messages.clear();
    world.Run(script + "r = FileExists(\"Script.TXT\");\nLogMsg(\"$r$\");\n");
    EXPECT_EQ(world.log.messages, (Lines{"0", "0", "0", "0", "0", "0", "1"}));
    const std::string dots = "FileExist command refused, can't have .. in it.";
    const std::string rooted = "FileExist command refused, can't be an absolute path.";
    // The errors come in the same order as the names: three for "..", then three for rooted paths.
    EXPECT_EQ(world.log.errors, (Lines{dots, dots, dots, rooted, rooted, rooted}));
}

TEST(AppFunctions, ResetFrameTimerAndHost) {
    LibraryWorld world;
    // The flag is cleared and the accumulator is seeded first, so the changes made by
    // ResetFrameTimer are visible.
    g_app.b_reset_frame_timer = false;
    g_app.f_step_accumulator = 0.003f;
    world.log.messages.clear();
    world.Run("ResetFrameTimer();\nint host = GetHost();\nLogMsg(\"$host$\");\n");
    EXPECT_TRUE(g_app.b_reset_frame_timer);
    // After the reset the accumulator is g_step + 1, not its earlier 0.003, and GetHost logs 1.
    EXPECT_FLOAT_EQ(g_app.f_step_accumulator, g_step + 1.0f);
    EXPECT_EQ(world.log.messages, Lines{"1"});
}
