// The rules of every file the game opens: only regular files are read, and found out without
// blocking; writes go into regular files only, never through a link at the end of the path.
#include "platform/file_open.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/file_reader.h"
#include "platform/paths.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace {

TEST(OpenFile, ReadsRegularFilesAloneAndNeverWaitsOnOthers) {
    TempDir dir;
    for (const SpecialFile& special : MakeSpecialFiles(dir)) {
        const std::string& path = special.path;
        bool opened = true, read = true, sized = true;
        EXPECT_TRUE(ReturnsWithoutAWriter(dir.File("fifo"), [&] {
            FILE* f = platform::OpenFile(path, "rb");
            opened = f != nullptr;
            if (f) std::fclose(f);
            std::vector<uint8_t> bytes;
            read = platform::ReadWholeFile(path, 1 << 20, &bytes);
            uint64_t size = 0;
            sized = platform::RegularFileSize(path, &size);
        })) << special.kind;
        EXPECT_FALSE(opened) << special.kind;
        EXPECT_FALSE(read) << special.kind;
        EXPECT_FALSE(sized) << special.kind;
        EXPECT_FALSE(platform::IsRegularFile(path)) << special.kind;
    }
    // A regular file is read, also through a link (a mod may link its data from elsewhere).
    dir.Write("data.txt", "hello");
    std::filesystem::create_symlink(dir.File("data.txt"), dir.File("linked.txt"));
    for (const char* name : {"data.txt", "linked.txt"}) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(platform::ReadWholeFile(dir.File(name), 100, &bytes)) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello") << name;
        uint64_t size = 0;
        EXPECT_TRUE(platform::RegularFileSize(dir.File(name), &size)) << name;
        EXPECT_EQ(size, 5u) << name;
    }
    // A file already past the limit is refused whole.
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(platform::ReadWholeFile(dir.File("data.txt"), 4, &bytes));
}

TEST(OpenFile, WritesNeitherThroughLinksNorIntoOtherKindsOfFile) {
    TempDir dir, outside;
    outside.Write("target.txt", "outside");
    std::filesystem::create_symlink(outside.File("target.txt"), dir.File("linked.txt"));
    std::filesystem::create_symlink(outside.File("new.txt"), dir.File("dangling.txt"));
    ::mkfifo(dir.File("fifo").c_str(), 0600);
    // With a reader on the FIFO a write would not wait: it would go in.
    const int fifo_reader = ::open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo_reader, 0);
    std::filesystem::create_directory(dir.File("folder"));
    const struct {
        const char* what;
        std::string path;
    } refused[] = {
        {"a link to a file", dir.File("linked.txt")},
        {"a link to a missing file", dir.File("dangling.txt")},
        {"a FIFO", dir.File("fifo")},
        {"a device", "/dev/null"},
        {"a directory", dir.File("folder")},
    };
    for (const auto& c : refused) {
        for (const char* mode : {"wb", "ab"}) {
            FILE* f = platform::OpenFile(c.path, mode);
            EXPECT_EQ(f, nullptr) << c.what << " " << mode;
            if (f) {
                std::fputs("written", f);
                std::fclose(f);
            }
        }
    }
    EXPECT_EQ(outside.Read("target.txt"), "outside");
    EXPECT_FALSE(std::filesystem::exists(outside.File("new.txt")));
    char got[16];
    EXPECT_LE(::read(fifo_reader, got, sizeof got), 0);
    ::close(fifo_reader);

    // Regular files are replaced and appended to, and made when missing.
    dir.Write("plain.txt", "old text");
    for (const auto& [mode, expected] : {std::pair{"wb", "new"}, std::pair{"ab", "newnew"}}) {
        FILE* f = platform::OpenFile(dir.File("plain.txt"), mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs("new", f);
        std::fclose(f);
        EXPECT_EQ(dir.Read("plain.txt"), expected) << mode;
    }
    FILE* made = platform::OpenFile(dir.File("made.txt"), "ab");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("made.txt")));
}

}  // namespace
