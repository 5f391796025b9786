// The one reader: what it says of each kind of entry (and that it never waits on one), its
// bound taken at its edge, the identity of what it read, and the sealed files it hands to
// libraries that take nothing but a name.
#include "platform/file_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/special_files.h"
#include "support/temp_dir.h"

namespace {

using platform::ReadResult;

// Copies a string's characters into bytes, for comparing with what the reader filled.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(FileReader, ReadsRegularFilesAndTellsMissingFromRefusedWithoutWaiting) {
    TempDir dir;
    dir.Write("data.txt", "hello");
    std::vector<SpecialFile> cases = MakeSpecialFiles(dir);
    cases.push_back({"a missing file", dir.File("missing.txt")});
    cases.push_back({"a regular file", dir.File("data.txt")});
    for (const SpecialFile& entry : cases) {
        const std::string kind = entry.kind;
        // The missing and regular entries come from the two pushes above; every kind
        // MakeSpecialFiles made is expected to be Refused.
        const ReadResult expected = kind == "a missing file"   ? ReadResult::Missing
                                    : kind == "a regular file" ? ReadResult::Ok
                                                               : ReadResult::Refused;
        // ReadFile and ReadSystemFile are held to the same results for every entry.
        for (const bool system : {false, true}) {
            // Preset to markers, so a result left unset, or bytes written by a read that was not
            // Ok, would fail the checks.
            std::vector<uint8_t> bytes = Bytes("untouched");
            ReadResult result = ReadResult::Failed;
            // ReturnsWithoutAWriter, given the FIFO in dir that has no writer, fails the
            // expectation if the call does not return.
            EXPECT_TRUE(ReturnsWithoutAWriter(dir.File("fifo"), [&] {
                result = system ? platform::ReadSystemFile(entry.path, 1 << 20, &bytes)
                                : platform::ReadFile(entry.path, 1 << 20, &bytes);
            })) << kind << " waited";
            EXPECT_EQ(result, expected) << kind << (system ? " (system file)" : "");
            EXPECT_EQ(bytes, Bytes(expected == ReadResult::Ok ? "hello" : "untouched")) << kind;
        }
    }
}

TEST(FileReader, TakesAFileOfExactlyItsBoundAndRefusesOneOfAByteMore) {
    TempDir dir;
    dir.Write("empty", "");
    dir.Write("ten", "0123456789");
    // The bound is inclusive. An empty file with bound 0 and a ten-byte file with bound 10 are Ok,
    // and the same file with bound 9 is TooLarge.
    const struct {
        const char* name;
        size_t bound;
        ReadResult result;
    } cases[] = {
        {"empty", 0, ReadResult::Ok},
        {"ten", 10, ReadResult::Ok},
        {"ten", 9, ReadResult::TooLarge},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = Bytes("untouched");
        platform::FileIdentity identity;
        EXPECT_EQ(platform::ReadFile(dir.File(c.name), c.bound, &bytes, &identity), c.result) << c.name << " " << c.bound;
        // A refused read leaves the bytes as they were.
        EXPECT_EQ(bytes, c.result == ReadResult::Ok ? Bytes(dir.Read(c.name)) : Bytes("untouched")) << c.name;
        // The refusal still says how large the file is, for its log line.
        EXPECT_EQ(identity.version.size, dir.Read(c.name).size()) << c.name << " " << c.bound;
    }
}

TEST(FileReader, OneFileHasOneIdentityWhateverItsSpellingAndANewVersionOnceRewritten) {
    TempDir dir;
    dir.Write("Data/Zone.dat", "zone");
    std::filesystem::create_hard_link(dir.File("Data/Zone.dat"), dir.File("Data/linked.dat"));
    dir.Write("Data/copy.dat", "zone");
    platform::FileIdentity as_stored, spelled, linked, copied, rewritten;
    ASSERT_EQ(platform::IdentifyFile(dir.File("Data/Zone.dat"), &as_stored), ReadResult::Ok);
    std::vector<uint8_t> bytes;
    // The stored Data/Zone.dat, spelled with other case and a backslash, reads Ok and yields an
    // identity equal to the one taken from the stored spelling.
    ASSERT_EQ(platform::ReadFile(dir.path() + "data\\ZONE.dat", 100, &bytes, &spelled), ReadResult::Ok);
    ASSERT_EQ(platform::IdentifyFile(dir.File("Data/linked.dat"), &linked), ReadResult::Ok);
    ASSERT_EQ(platform::IdentifyFile(dir.File("Data/copy.dat"), &copied), ReadResult::Ok);
    EXPECT_EQ(spelled, as_stored);
    // A hard link shares the file's identity, while a copy with the same bytes does not, so
    // identity follows the file and not its contents.
    EXPECT_EQ(linked.file, as_stored.file);
    EXPECT_NE(copied.file, as_stored.file);
    {
        // Rewritten in place: the same file, another version of it.
        std::ofstream out(dir.File("Data/Zone.dat"), std::ios::binary | std::ios::trunc);
        out << "a longer zone";
    }
    ASSERT_EQ(platform::IdentifyFile(dir.File("Data/Zone.dat"), &rewritten), ReadResult::Ok);
    EXPECT_EQ(rewritten.file, as_stored.file);
    // Going from 4 bytes to 13 changes the version, which carries the size checked in the bound
    // test.
    EXPECT_NE(rewritten.version, as_stored.version);
    // IdentifyFile reports a missing path as Missing, as ReadFile does.
    EXPECT_EQ(platform::IdentifyFile(dir.File("Data/none.dat"), &rewritten), ReadResult::Missing);
}

TEST(SealedFile, HoldsItsBytesUnderANameThatNobodyCanWriteShrinkOrGrow) {
    const std::vector<uint8_t> bytes = Bytes("sound font bytes");
    std::string error;
    // Make returns null and fills error when it fails; the test prints that error.
    std::unique_ptr<platform::SealedFile> file = platform::SealedFile::Make(bytes, "test", &error);
    ASSERT_NE(file, nullptr) << error;
    std::ifstream in(file->Path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "sound font bytes");
    // Opened by its name as a library would, even for writing: the bytes stay as they are.
    const int fd = ::open(file->Path().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Writing, truncating to zero and growing to 1 MiB all fail through a read-write descriptor,
    // and fstat still shows the 16 bytes given.
    EXPECT_EQ(::write(fd, "x", 1), -1);
    EXPECT_NE(::ftruncate(fd, 0), 0);
    EXPECT_NE(::ftruncate(fd, 1 << 20), 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(size_t(st.st_size), bytes.size());
    ::close(fd);
}

}  // namespace
