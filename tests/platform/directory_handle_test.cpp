// Directories held open for the files scripts name: reached without links or "..", files read
// and replaced through them never leave them, and replacements are whole and made new.
#include "platform/directory_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

TEST(DirectoryHandle, OpensFoldersBelowItsRootWithoutLinksOrClimbing) {
    TempDir dir, outside;
    dir.Write("Saves/Old/keep", "");
    dir.Write("file.txt", "");
    std::filesystem::create_directory_symlink(outside.path(), dir.File("linked"));
    // A link from inside the root back to a folder that is also inside it; the table expects it
    // refused, so links are refused wherever they lead, not only out of the root.
    std::filesystem::create_directory_symlink(dir.File("Saves"), dir.File("Saves/Old/back"));
    // Each path is opened against dir. The empty path opens the root itself. "saves\\old" opens
    // though its case and separators differ from the stored Saves/Old, and "./Saves/" opens
    // despite its dot and trailing slash. Any "..", even one that lands back inside, is refused,
    // as are a missing name and a regular file.
    const struct {
        const char* relative;
        bool opens;
    } cases[] = {
        {"", true},
        {"Saves", true},
        {"saves\\old", true},
        {"./Saves/", true},
        {"linked", false},
        {"Saves/Old/back", false},
        {"..", false},
        {"Saves/../Saves", false},
        {"missing", false},
        {"file.txt", false},
    };
    for (const auto& c : cases) {
        // A fresh handle for each case, so IsOpen after a failed Open shows that the failure
        // itself leaves the handle closed.
        platform::DirectoryHandle handle;
        EXPECT_EQ(handle.Open(dir.path(), c.relative), c.opens) << c.relative;
        EXPECT_EQ(handle.IsOpen(), c.opens) << c.relative;
    }
}

TEST(DirectoryHandle, ReadsOnlyRegularFilesNotThroughLinks) {
    TempDir dir, outside;
    dir.Write("Slot.sav", "save");
    outside.Write("other.sav", "outside");
    std::filesystem::create_symlink(outside.File("other.sav"), dir.File("linked.sav"));
    std::filesystem::create_directory(dir.File("folder.sav"));
    platform::DirectoryHandle handle;
    ASSERT_TRUE(handle.Open(dir.path(), ""));
    // "slot.sav" reaches Slot.sav despite its case; a link and a folder are reported as existing
    // yet are not opened, and only the missing name reports no entry.
    const struct {
        const char* name;
        bool opens, exists;
    } cases[] = {
        {"slot.sav", true, true},
        {"linked.sav", false, true},
        {"folder.sav", false, true},
        {"missing.sav", false, false},
    };
    for (const auto& c : cases) {
        // Starts at the opposite of the expected answer, so a pass shows that OpenRegularFile set
        // it.
        bool exists = !c.exists;
        FILE* file = handle.OpenRegularFile(c.name, &exists);
        EXPECT_EQ(file != nullptr, c.opens) << c.name;
        EXPECT_EQ(exists, c.exists) << c.name;
        if (file) std::fclose(file);
    }
}

TEST(DirectoryHandle, ReplacesWholeAndNeverWritesThroughALink) {
    TempDir dir, outside;
    outside.Write("target", "outside");
    std::filesystem::create_symlink(outside.File("target"), dir.File("Linked"));
    dir.Write("Plain", "old");
    platform::DirectoryHandle handle;
    ASSERT_TRUE(handle.Open(dir.path(), ""));
    const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
    // Each name differs in case from its entry, and "linked" must replace the link itself rather
    // than its target, as the next checks show.
    for (const char* name : {"plain", "linked", "fresh"}) EXPECT_TRUE(handle.ReplaceFile(name, bytes)) << name;
    // Names are matched without case: the existing entries are replaced, not joined by others.
    EXPECT_EQ(dir.Read("Plain"), "new");
    EXPECT_EQ(dir.Read("fresh"), "new");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.File("Linked"))));
    EXPECT_EQ(outside.Read("target"), "outside");
    // The directory ends with just Plain, Linked and fresh, none of them named as a replacement in
    // progress.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_FALSE(platform::DirectoryHandle::IsReplacementName(entry.path().filename().string()));
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
}

}  // namespace
