// The shell's readers hold heap in proportion to their file: text files, the settings file with
// its key bindings and the resource archive, fed the inputs their fuzzers found hardest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/input.h"
#include "shell/settings.h"
#include "shell/text_parse.h"
#include "shell/zip_archive.h"
#include "support/log_capture.h"
#include "support/worst_input.h"

namespace {

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// The text, the longest line and one field of it: four times the file and the two start buffers.
TEST(ReaderBounds, TextFileReadLineByLineAndFieldByField) {
    LogCapture log;
    const TempDir& dir = log.dir();
    ExpectHeapWithinInputBound("text", 4, 32 * 1024, [&](const std::vector<uint8_t>& bytes) {
        dir.Write("input.txt", AsString(bytes));
        CTextParse parse;
        std::snprintf(parse.st_dir, sizeof parse.st_dir, "%s", dir.path().c_str());
        ASSERT_TRUE(parse.Open("input.txt"));
        if (parse.b_unicode) {
            const char16_t* line = nullptr;
            while (parse.GetLineW(&line)) {
            }
        } else {
            const char* line = nullptr;
            while (parse.GetLine(&line))
                for (int32_t n = 1; n <= 4; ++n) parse.GetField(n);
        }
        EXPECT_FALSE(parse.HadError());
    });
}

TEST(ReaderBounds, SettingsFileWithItsBindings) {
    LogCapture log;
    const TempDir& dir = log.dir();
    ExpectHeapWithinInputBound("settings", 16, 64 * 1024, [&](const std::vector<uint8_t>& bytes) {
        dir.Write("defaults.dat", AsString(bytes));
        CInput input;
        CSettings settings;
        settings.LoadFrom(dir.File("defaults.dat"), &input);
    });
}

TEST(ReaderBounds, ResourceArchiveWithEveryMemberLoaded) {
    LogCapture log;
    const TempDir& dir = log.dir();
    ExpectHeapWithinInputBound("zip", 16, 256 * 1024, [&](const std::vector<uint8_t>& bytes) {
        dir.Write("resource.dat", AsString(bytes));
        CZipArchive archive;
        if (!archive.Open(dir.File("resource.dat").c_str())) return;
        for (const std::string& name : archive.ListMembers()) {
            std::vector<uint8_t> member;
            archive.LoadFile(name.c_str(), member);
        }
    });
}

// The bound tests mean something only if the meter sees what a reader holds: malloc'd text
// buffers and containers alike, the largest amount held at once rather than the sum.
TEST(HeapMeter, SeesTheMostHeldAtOnce) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "the heap is measured only in sanitized builds";
    HeapMeter meter;
    for (int k = 0; k < 4; ++k) {
        std::vector<uint8_t> block(1 << 20);
        void* c_block = std::malloc(1 << 19);
        ASSERT_NE(c_block, nullptr);
        std::free(c_block);
    }
    EXPECT_GE(meter.PeakBytes(), size_t(1 << 20) + (1 << 19));
    EXPECT_LT(meter.PeakBytes(), size_t(2) << 20);
}
