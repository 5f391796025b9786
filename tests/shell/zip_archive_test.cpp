/*
 * Tests CZipArchive, which opens a zip file and indexes its members for lookup that ignores case
 * and treats backslash and slash alike. It inflates or copies a member into a caller's vector or
 * buffer. Archives are built with minizip's writer, some with forged sizes or checksums, to show
 * that each damaged member fails with one logged line and the next load still works. Further tests
 * cover holding the archive's bytes from Open, opening over another archive, the member-count
 * bound, and CTextParse reading members through the archive.
 */
#include "shell/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/text_parse.h"
#include "support/log_capture.h"
#include "support/special_files.h"

namespace {

// Produces raw deflate data with no zlib header, selected by the negative window bits, which is
// the form a zip member stores; AddRaw can then write it under a size or CRC of the test's
// choosing. The output is sized by deflateBound, so one Z_FINISH call must end the stream.
std::string RawDeflate(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// CRC-32 of the whole string, starting from zero: the checksum a zip member records.
uLong Crc(const std::string& data) {
    return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

// Builds an archive in the standard zip format with minizip's writer.
class ZipWriter {
public:
    explicit ZipWriter(const std::string& path) : zip_(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {
        EXPECT_NE(zip_, nullptr);
    }
    ~ZipWriter() { Close(); }
    void Close() {
        if (zip_) zipClose(zip_, nullptr);
        zip_ = nullptr;
    }
    // Method 0 stores the bytes uncompressed, so the level passed is also 0; any other method uses
    // the default level.
    void Add(const char* name, const std::string& data, int method = Z_DEFLATED) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                      method ? Z_DEFAULT_COMPRESSION : 0),
                  ZIP_OK);
        if (!data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip_, data.data(), unsigned(data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip_), ZIP_OK);
    }
    // A member whose stored bytes, size and checksum are given as they are, true or not.
    void AddRaw(const char* name, const std::string& stored, int method, uLong size, uLong crc) {
        zip_fileinfo info{};
        // The trailing 1 selects raw mode: the writer keeps the bytes as given, and
        // zipCloseFileInZipRaw records the size and CRC passed in instead of computing them.
        ASSERT_EQ(zipOpenNewFileInZip2(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, method, 0, 1),
                  ZIP_OK);
        if (!stored.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip_, stored.data(), unsigned(stored.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZipRaw(zip_, size, crc), ZIP_OK);
    }

private:
    zipFile zip_;
};

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = "function main() {}\r\n";
        for (int i = 0; i < 50; ++i) text_ += "line " + std::to_string(i) + "\r\n";
        path_ = log_.dir().File("resource.dat");
        ZipWriter zip(path_);
        zip.Add("script/init.c", text_);
        zip.Add("DATA/Stored.TXT", "stored bytes", 0);
        zip.Add("empty.txt", "");
        // bad_crc holds correct deflate data whose CRC has one bit flipped, and garbage holds
        // bytes that are not deflate data. longer and shorter claim 10 bytes more or fewer than
        // the data inflates to.
        zip.AddRaw("bad_crc.txt", RawDeflate(text_), Z_DEFLATED, uLong(text_.size()), Crc(text_) ^ 1);
        zip.AddRaw("garbage.txt", std::string(40, '\xFF'), Z_DEFLATED, 100, 0);
        zip.AddRaw("longer.txt", RawDeflate(text_), Z_DEFLATED, uLong(text_.size() + 10), Crc(text_));
        zip.AddRaw("shorter.txt", RawDeflate(text_), Z_DEFLATED, uLong(text_.size() - 10), Crc(text_));
        // stored_longer and huge are stored members of 3 bytes that claim 30 and 0x7FFFFFFF bytes.
        // bomb claims 10,000,000 bytes from the deflate of a single byte.
        zip.AddRaw("stored_longer.txt", "abc", 0, 30, Crc("abc"));
        zip.AddRaw("huge.txt", "abc", 0, 0x7FFFFFFF, Crc("abc"));
        bomb_ = RawDeflate("x");
        zip.AddRaw("bomb.txt", bomb_, Z_DEFLATED, 10000000, Crc("x"));
        zip.Close();
        ASSERT_TRUE(archive_.Open(path_.c_str()));
    }

    bool Load(const char* name, std::string& out) {
        // The vector starts non-empty, so a failed load can be seen to clear it, as the
        // damaged-member test checks.
        std::vector<uint8_t> bytes{1, 2, 3};
        const bool ok = archive_.LoadFile(name, bytes);
        out.assign(bytes.begin(), bytes.end());
        return ok;
    }

    LogCapture log_;
    std::string text_;
    std::string path_;
    std::string bomb_;
    CZipArchive archive_;
};

TEST_F(ZipArchiveTest, NamesMatchWithAnyCaseAndEitherSlash) {
    for (const char* name : {"script\\init.c", "script/init.c", "SCRIPT\\INIT.C", "Script/Init.C",
                             "data\\stored.txt", "DATA/STORED.TXT"}) {
        EXPECT_TRUE(archive_.FileExists(name)) << name;
    }
    for (const char* name : {"script\\init.cc", "init.c", "", "script\\"}) {
        EXPECT_FALSE(archive_.FileExists(name)) << name;
    }
    // A name of 300 letters is longer than the lookup bound, so it is simply not found.
    EXPECT_FALSE(archive_.FileExists(std::string(300, 'a').c_str()));
    std::string out;
    EXPECT_FALSE(Load("script\\missing.c", out));
    EXPECT_TRUE(log_.errors.empty());  // an absent member is not an error
}

// The archive is read whole when it opens: rewritten in place, emptied or replaced by a FIFO
// while the game runs, it still gives the members it held. (Larger than what stdio buffers of
// a file, so that no read of it is served from what a buffer kept.)
TEST_F(ZipArchiveTest, AnArchiveRewrittenWhileOpenGivesTheMembersItHeld) {
    const std::string path = log_.dir().File("large.dat");
    // 256 KB of pseudo-random bytes from a linear congruential generator, stored uncompressed, so
    // the archive is far larger than a stdio buffer.
    std::string noise(256 * 1024, '\0');
    uint32_t state = 12345;
    for (char& c : noise) c = char((state = state * 1664525u + 1013904223u) >> 24);
    {
        ZipWriter zip(path);
        zip.Add("script/init.c", text_);
        zip.Add("noise.bin", noise, 0);
        zip.Add("data/stored.txt", "stored bytes", 0);
    }
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    const std::string held = log_.dir().Read("large.dat");
    // Each change to the file is followed by loads of all three members. They must match what was
    // written, and they can only do so from bytes the archive kept when it opened.
    for (const char* change : {"rewritten", "emptied", "a FIFO"}) {
        SCOPED_TRACE(change);
        if (std::string(change) == "a FIFO") {
            std::filesystem::remove(path);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (std::string(change) == "rewritten") out << std::string(held.size(), 'x');
        }
        for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"data\\stored.txt", "stored bytes"},
                                          {"script\\init.c", text_}, {"noise.bin", noise}}) {
            std::vector<uint8_t> out;
            bool loaded = false;
            EXPECT_TRUE(ReturnsWithoutAWriter(path, [&] { loaded = archive.LoadFile(name, out); }));
            EXPECT_TRUE(loaded) << name;
            EXPECT_TRUE(std::string(out.begin(), out.end()) == bytes) << name;
        }
        EXPECT_TRUE(log_.errors.empty());
        std::filesystem::remove(path);
    }
}

// What an archive finds is its own: one opened in the place of another, or the same file
// reopened once rewritten, finds none of the names the other held, and its own where it holds
// them.
TEST_F(ZipArchiveTest, AnArchiveOpenedInAnothersPlaceFindsOnlyItsOwnMembers) {
    const struct {
        const char* what;
        bool closed_first;  // Close, then Open; or Open over the open archive
        bool same_file;     // the archive's own file rewritten, or another file
    } cases[] = {
        {"another file, after Close", true, false},
        {"another file, opened over it", false, false},
        {"the file rewritten, reopened after Close", true, true},
        {"the file rewritten, opened over it", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's archive, written and opened afresh.
        ZipArchiveTest::SetUp();
        const std::string path = c.same_file ? path_ : log_.dir().File("other.dat");
        {
            // The shared name stored second, at another place than in the first archive.
            ZipWriter zip(path);
            zip.Add("other.txt", "the other archive's own");
            zip.Add("script/init.c", "the other init");
        }
        if (c.closed_first) archive_.Close();
        // Whether it opens over an open archive or after Close, the new Open must drop the old
        // index; the names checked as gone are members that only the fixture's archive held.
        ASSERT_TRUE(archive_.Open(path.c_str()));
        for (const char* gone : {"data\\stored.txt", "empty.txt", "bomb.txt"})
            EXPECT_FALSE(archive_.FileExists(gone)) << gone;
        std::string out;
        EXPECT_FALSE(Load("data\\stored.txt", out));
        EXPECT_TRUE(Load("script\\init.c", out));
        EXPECT_EQ(out, "the other init");
        EXPECT_TRUE(Load("other.txt", out));
        EXPECT_EQ(out, "the other archive's own");
        archive_.Close();
    }
}

TEST_F(ZipArchiveTest, LoadsDeflatedStoredAndEmptyMembers) {
    std::string out;
    ASSERT_TRUE(Load("SCRIPT\\init.c", out));
    EXPECT_EQ(out, text_);
    ASSERT_TRUE(Load("data\\stored.txt", out));
    EXPECT_EQ(out, "stored bytes");

    uint8_t* buffer = nullptr;
    uint32_t length = 99;
    // Given a null buffer with zero capacity, the pointer overload allocates one; even an empty
    // member yields a non-null buffer, which the test releases with std::free.
    ASSERT_TRUE(archive_.LoadFile("empty.txt", &buffer, 0, &length));
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(length, 0u);
    std::free(buffer);
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(ZipArchiveTest, CallersBufferMustHoldTheMember) {
    std::vector<uint8_t> exact(12);
    uint8_t* buffer = exact.data();
    uint32_t length = 0;
    ASSERT_TRUE(archive_.LoadFile("data/stored.txt", &buffer, 12, &length));
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), "stored bytes");

    length = 77;
    // The buffer is one byte short of the member's 12. The load fails, logs the size and name, and
    // leaves the length at 77.
    EXPECT_FALSE(archive_.LoadFile("data/stored.txt", &buffer, 11, &length));
    EXPECT_EQ(length, 77u);
    EXPECT_TRUE(log_.HasError("11 bytes isn't enough space to decompress data/stored.txt into."));
}

TEST_F(ZipArchiveTest, DamagedAndForgedMembersFailAndTheNextReadWorks) {
    const std::string size = std::to_string(text_.size());
    // longer claims 10 bytes past the real size, so its message reports the real size as the
    // amount unzipped.
    const std::string longer = std::to_string(text_.size() + 10);
    const struct {
        const char* name;
        std::string error;
    } cases[] = {
        {"bad_crc.txt", "error -105 with zipfile in unzCloseCurrentFile"},
        {"shorter.txt", "error -105 with zipfile in unzCloseCurrentFile"},
        {"garbage.txt", "error -3 with zipfile in unzReadCurrentFile"},
        {"longer.txt", "Only " + size + " of " + longer + " bytes of longer.txt could be unzipped."},
        // Sizes the stored bytes cannot deliver are refused before a buffer is made for them.
        {"stored_longer.txt", "Zip member stored_longer.txt claims 30 bytes from 3 stored bytes; it is not loaded."},
        {"bomb.txt", "Zip member bomb.txt claims 10000000 bytes from " + std::to_string(bomb_.size()) +
                         " stored bytes; it is not loaded."},
        {"huge.txt", "Zip member huge.txt is too large to load (2147483647 bytes)."},
    };
    // Each case clears the log, then expects the output emptied and the case's own line. It then
    // loads script\init.c to show that the failure leaves the archive usable for the next read.
    for (const auto& c : cases) {
        log_.errors.clear();
        std::string out = "previous";
        EXPECT_FALSE(Load(c.name, out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_TRUE(log_.HasError(c.error)) << c.name << ": " << (log_.errors.empty() ? "" : log_.errors[0]);
        ASSERT_TRUE(Load("script\\init.c", out)) << "after " << c.name;
        EXPECT_EQ(out, text_);
    }
}

TEST_F(ZipArchiveTest, TextParseReadsMembers) {
    std::string utf16 = "\xFF\xFE";
    // A UTF-16 little-endian byte order mark, followed by each character as two bytes, low byte
    // first; the member is then read back as wide lines.
    for (char c : std::string("a|b\r\nc")) utf16 += std::string{c, '\0'};
    {
        ZipWriter zip(log_.dir().File("text.zip"));
        zip.Add("Text/Wide.txt", utf16);
        zip.Add("ansi.txt", "k|v\r\n");
    }
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(log_.dir().File("text.zip").c_str()));
    CTextParse parse;
    ASSERT_TRUE(parse.OpenFromArchive(&archive, "text\\wide.txt"));
    const char16_t* line = nullptr;
    ASSERT_TRUE(parse.GetLineW(&line));
    EXPECT_EQ(std::u16string(line), u"a|b");
    ASSERT_TRUE(parse.GetLineW(&line));
    EXPECT_EQ(std::u16string(line), u"c");

    ASSERT_TRUE(parse.OpenFromArchive(&archive, "ANSI.TXT"));
    const char* narrow = nullptr;
    ASSERT_TRUE(parse.GetLine(&narrow));
    // The second |-separated field of k|v is v, so fields are counted from 1.
    EXPECT_STREQ(parse.GetField(2), "v");
    EXPECT_FALSE(parse.OpenFromArchive(&archive, "nothing.txt"));
    // The failed open kept the text that was loaded.
    EXPECT_TRUE(parse.HasData());
}

TEST_F(ZipArchiveTest, FirstOfTwoMembersWithOneNameIsFoundAndLongNamesStopAtTheLookupBound) {
    // 251 letters plus .txt make 255. The x-prefixed name has 256 letters and is listed but cannot
    // be looked up.
    const std::string longest = std::string(251, 'n') + ".txt";  // 255 letters
    {
        ZipWriter zip(log_.dir().File("twice.zip"));
        zip.Add("Twice.txt", "first");
        zip.Add("twice.TXT", "second");
        zip.Add(longest.c_str(), "long");
        zip.Add(("x" + longest).c_str(), "too long");
    }
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(log_.dir().File("twice.zip").c_str()));
    std::vector<uint8_t> out;
    // Two stored names differ only in case; the lookup returns the first in archive order.
    ASSERT_TRUE(archive.LoadFile("TWICE.txt", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "first");
    EXPECT_TRUE(archive.FileExists(longest.c_str()));
    EXPECT_FALSE(archive.FileExists(("x" + longest).c_str()));
    // Every stored name is still listed, in archive order.
    EXPECT_EQ(archive.ListMembers().size(), 4u);
}

// An archive of count empty members named m0, m1, ...
void WriteManyMembers(const std::string& path, unsigned count) {
    ZipWriter zip(path);
    for (unsigned i = 0; i < count; ++i) zip.Add(("m" + std::to_string(i)).c_str(), "", 0);
}

TEST(ZipArchive, MembersAreIndexedUpToTheBoundAndMoreAreRefusedWithOneLine) {
    LogCapture log;
    const unsigned most = unsigned(CZipArchive::kMaxMembers);
    WriteManyMembers(log.dir().File("most.zip"), most);
    WriteManyMembers(log.dir().File("more.zip"), most + 1);
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(log.dir().File("most.zip").c_str()));
    // The lookup uses an upper-case M, showing that the last member is indexed under the same
    // case-blind rule.
    EXPECT_TRUE(archive.FileExists(("M" + std::to_string(most - 1)).c_str()));
    EXPECT_TRUE(archive.FileExists("m0"));
    EXPECT_FALSE(archive.FileExists(("m" + std::to_string(most)).c_str()));
    EXPECT_TRUE(log.errors.empty());

    // One member past kMaxMembers makes Open fail as a whole. It closes the archive that was open
    // and logs one line naming the file and the bound.
    EXPECT_FALSE(archive.Open(log.dir().File("more.zip").c_str()));
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_FALSE(archive.FileExists("m0"));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "The archive " + log.dir().File("more.zip") + " holds more than the " +
                                 std::to_string(most) + " files it may hold; it is not opened.");
}

TEST(ZipArchive, RefusesFilesThatAreNotArchives) {
    LogCapture log;
    std::string valid;
    {
        ZipWriter zip(log.dir().File("ok.zip"));
        zip.Add("a.txt", std::string(2000, 'a'));
    }
    valid = log.dir().Read("ok.zip");
    // Half of a valid archive lacks the central directory kept at a zip file's end. 500 repeated
    // bytes and an empty file are not archives either, and absent.zip does not exist.
    log.dir().Write("truncated.zip", valid.substr(0, valid.size() / 2));
    log.dir().Write("noise.zip", std::string(500, '\x50'));
    log.dir().Write("empty.zip", "");
    CZipArchive archive;
    for (const char* name : {"truncated.zip", "noise.zip", "empty.zip", "absent.zip"}) {
        EXPECT_FALSE(archive.Open(log.dir().File(name).c_str())) << name;
        EXPECT_FALSE(archive.IsOpen());
        EXPECT_FALSE(archive.FileExists("a.txt"));
        std::vector<uint8_t> out;
        EXPECT_FALSE(archive.LoadFile("a.txt", out));
    }
    // After four failed opens, the same object still opens a good archive, and Close makes its
    // members unfindable again.
    ASSERT_TRUE(archive.Open(log.dir().File("ok.zip").c_str()));
    EXPECT_TRUE(archive.FileExists("A.TXT"));
    archive.Close();
    EXPECT_FALSE(archive.FileExists("A.TXT"));
}

}  // namespace
