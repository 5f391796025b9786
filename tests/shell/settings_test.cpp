/*
 * Checks CSettings' binary defaults file against hand-built bytes. The file holds a little-endian
 * 32-bit record size, the settings block, a 32-bit binding count, then one 68-byte entry per
 * binding: a 32-bit virtual key and a 64-byte zero-padded key name. Int32, Entry and DefaultBlock
 * build those pieces, File writes them out, and KeyStrings reads back what a CInput binds.
 * Together they cover round trips, missing and refused files, other record sizes, damaged or
 * oversized binding lists, a linked save path and FileWriteInt's byte order.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>
#include <string>
#include <vector>

#include "shell/input.h"
#include "support/heap_meter.h"
#include "support/log_capture.h"

namespace {

std::string Int32(int32_t v) {
    std::string s(4, '\0');
    // Emits the low byte first, so Int32(800) is 20 03 00 00 and Int32(-1) is four 0xFF bytes.
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return s;
}

std::string Entry(int32_t vk, const std::string& key) {
    std::string name = key;
    // Pads or cuts the name to exactly 64 bytes, so every entry is 68 bytes long.
    name.resize(64, '\0');
    return Int32(vk) + name;
}

std::string DefaultBlock() {
    // Builds 196 zero bytes with 800, 600 and 32 at offsets 4, 8 and 12, the values ReservedInt
    // reads on a fresh CSettings.
    std::string block(196, '\0');
    block.replace(4, 4, Int32(800));
    block.replace(8, 4, Int32(600));
    block.replace(12, 4, Int32(32));
    return block;
}

// The virtual keys' key strings, in index order.
std::vector<std::string> KeyStrings(CInput& input) {
    std::vector<std::string> keys;
    // Collects one string per entry of input.vkeys, looked up by its st_name. Two inputs therefore
    // compare equal only when every virtual key has the same key string.
    for (const VirtualKey& vk : input.vkeys) {
        char out[kKeyNameSize];
        input.GetVKKeyString(out, vk.st_name);
        keys.emplace_back(out);
    }
    return keys;
}

const std::vector<std::string> kGameKeys = {"up", "down", "a", "d", "right", "left",
                                            "space", "[", "v", "up", "down", "s"};

class SettingsTest : public ::testing::Test {
protected:
    std::string File(const std::string& bytes) {
        // Each call overwrites the same defaults.dat, so a loop of cases reuses one path.
        log_.dir().Write("defaults.dat", bytes);
        return log_.dir().File("defaults.dat");
    }
    LogCapture log_;
};

TEST_F(SettingsTest, GameBindingsWriteTheKnownFile) {
    CInput input;
    BindEntryKeys(input);
    CSettings settings;
    ASSERT_TRUE(settings.SaveTo(log_.dir().File("defaults.dat"), &input));
    const std::string bytes = log_.dir().Read("defaults.dat");
    // The size is 4 (record size) + 196 (block) + 4 (count) + 12 × 68 (entries) = 1020 bytes.
    ASSERT_EQ(bytes.size(), 1020u);
    const unsigned char head[20] = {0xC4, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0, 0,
                                    0x58, 0x02, 0, 0, 0x20, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    std::string expected = Int32(196) + DefaultBlock() + Int32(12);
    const std::pair<int, const char*> entries[] = {
        {0, "up"}, {9, "up"}, {1, "down"}, {10, "down"}, {2, "a"}, {3, "d"},
        {4, "right"}, {5, "left"}, {6, "space"}, {7, "["}, {8, "v"}, {11, "s"}};
    for (const auto& [vk, key] : entries) expected += Entry(vk, key);
    EXPECT_EQ(bytes, expected);

    CInput fresh;
    // A fresh CInput must differ from the game keys, or the load below would prove nothing.
    EXPECT_NE(KeyStrings(fresh), kGameKeys);
    CSettings loaded;
    ASSERT_TRUE(loaded.LoadFrom(log_.dir().File("defaults.dat"), &fresh));
    EXPECT_EQ(KeyStrings(fresh), kGameKeys);
    EXPECT_EQ(std::memcmp(loaded.block, settings.block, CSettings::kBlockSize), 0);
    // Loading again rebinds in place: no binding is duplicated.
    ASSERT_TRUE(loaded.LoadFrom(log_.dir().File("defaults.dat"), &fresh));
    EXPECT_EQ(fresh.bindings.size(), 12u);
}

TEST_F(SettingsTest, MissingFileKeepsTheDefaults) {
    CSettings settings;
    const std::string path = log_.dir().File("absent.dat");
    EXPECT_FALSE(settings.LoadFrom(path, nullptr));
    EXPECT_TRUE(log_.HasMessage(path + " not found, using defaults."));
    EXPECT_EQ(settings.ReservedInt(4), 800);
    EXPECT_EQ(settings.ReservedInt(8), 600);
    EXPECT_EQ(settings.ReservedInt(12), 32);

    // The start reads the settings twice: a file still missing is not reported again, one
    // missing again after it was found is.
    EXPECT_FALSE(settings.LoadFrom(path, nullptr));
    EXPECT_EQ(std::count(log_.messages.begin(), log_.messages.end(), path + " not found, using defaults."), 1);
    log_.dir().Write("absent.dat", Int32(196) + DefaultBlock());
    EXPECT_TRUE(settings.LoadFrom(path, nullptr));
    std::remove(path.c_str());
    EXPECT_FALSE(settings.LoadFrom(path, nullptr));
    EXPECT_EQ(std::count(log_.messages.begin(), log_.messages.end(), path + " not found, using defaults."), 2);

    // Opening fails because the directory does not exist, and the logged error names the full
    // path.
    EXPECT_FALSE(settings.SaveTo(log_.dir().File("no/such/dir/defaults.dat"), nullptr));
    EXPECT_TRUE(log_.HasError("Error saving CSettings to " + log_.dir().File("no/such/dir/defaults.dat") + "."));
}

TEST_F(SettingsTest, RefusedFilesLeaveTheBlockUntouched) {
    // Each case presets a sentinel at byte 20 and keeps the default at offset 4, and both must
    // survive a refused load. Fewer than four bytes fail at the size. A size that is zero,
    // negative, larger than the file or followed by too few bytes fails at the block.
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "Couldn't read CSettings size info"},
        {"short size", "\xC4\0", "Couldn't read CSettings size info"},
        {"size only", Int32(196), "Couldn't read CSetting info"},
        {"size zero", Int32(0) + DefaultBlock(), "Couldn't read CSetting info"},
        {"truncated block", Int32(196) + std::string(100, '\x11'), "Couldn't read CSetting info"},
        {"huge size", Int32(-1) + DefaultBlock(), "Couldn't read CSetting info"},
        {"longer than the file", Int32(300) + std::string(250, '\x11'), "Couldn't read CSetting info"},
    };
    for (const auto& c : cases) {
        log_.errors.clear();
        CSettings settings;
        settings.block[20] = 0x5A;
        EXPECT_FALSE(settings.LoadFrom(File(c.bytes), nullptr)) << c.name;
        EXPECT_TRUE(log_.HasError(c.error)) << c.name;
        EXPECT_EQ(settings.block[20], 0x5A) << c.name;
        EXPECT_EQ(settings.ReservedInt(4), 800) << c.name;
    }
}

TEST_F(SettingsTest, OtherRecordSizesLoad) {
    CInput input;
    // A shorter record from an older writer: the rest of the block is zero.
    std::string shorter = Int32(8) + std::string("\x01\0\0\0\x10\0\0\0", 8) + Int32(1) + Entry(6, "j");
    CSettings settings;
    ASSERT_TRUE(settings.LoadFrom(File(shorter), &input));
    EXPECT_EQ(settings.block[0], 1);
    EXPECT_EQ(settings.ReservedInt(4), 16);
    EXPECT_EQ(settings.ReservedInt(8), 0);
    char key[kKeyNameSize];
    input.GetVKKeyString(key, "JUMP");
    EXPECT_STREQ(key, "j");

    // A longer record: the block is read, the rest skipped, and the bindings follow it.
    std::string longer = Int32(300) + DefaultBlock() + std::string(104, '\x77') + Int32(1) + Entry(6, "k");
    ASSERT_TRUE(settings.LoadFrom(File(longer), &input));
    EXPECT_EQ(settings.ReservedInt(4), 800);
    input.GetVKKeyString(key, "JUMP");
    EXPECT_STREQ(key, "k");
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(SettingsTest, DamagedBindingBlocksChangeNoBinding) {
    // Each case starts with a valid block, and block[0] is preset to 9, so its reset to 0 shows
    // the block loaded before the bindings failed. When the entries need more bytes than remain,
    // the error names the count: the cut case needs 2 × 68 bytes but holds 74.
    const std::string head = Int32(196) + DefaultBlock();
    const struct {
        const char* name;
        std::string bindings;
        const char* error;
    } cases[] = {
        {"missing", "", "Error reading key bindings."},
        {"short count", "\x02\0", "Error reading key bindings."},
        {"count beyond the entries", Int32(3) + Entry(6, "j") + Entry(0, "i"),
         "Error reading key bindings: 3 bindings do not fit in the file."},
        {"cut entry", Int32(2) + Entry(6, "j") + Int32(0) + "ab", "Error reading key bindings: 2 bindings do not fit in the file."},
        {"huge count", Int32(0x7FFFFFFF) + Entry(6, "j"), "Error reading key bindings: 2147483647 bindings do not fit in the file."},
    };
    for (const auto& c : cases) {
        log_.errors.clear();
        CInput input;
        const std::vector<std::string> before = KeyStrings(input);
        CSettings settings;
        settings.block[0] = 9;
        // The settings block itself was read: the load succeeds.
        EXPECT_TRUE(settings.LoadFrom(File(head + c.bindings), &input)) << c.name;
        EXPECT_EQ(settings.block[0], 0) << c.name;
        EXPECT_TRUE(log_.HasError(c.error)) << c.name;
        EXPECT_EQ(KeyStrings(input), before) << c.name;
    }
}

// The count is checked against the file before anything is held for it: a sparse file that
// claims two billion bindings over megabytes of zeros costs neither the time to read them nor
// memory in proportion.
TEST_F(SettingsTest, ABindingCountTheFileCannotHoldIsRefusedBeforeItsEntriesAreRead) {
    const std::string path = File(Int32(196) + DefaultBlock() + Int32(0x7FFFFFFF));
    // Extends the 204-byte file to 16 MiB of zeros. That leaves room for about 246,720 entries,
    // far below the 2147483647 the count claims.
    ASSERT_EQ(truncate(path.c_str(), 16 << 20), 0);
    CInput input;
    const std::vector<std::string> before = KeyStrings(input);
    CSettings settings;
    size_t peak = 0;
    {
        HeapMeter meter;
        EXPECT_TRUE(settings.LoadFrom(path, &input));
        peak = meter.PeakBytes();
    }
    EXPECT_TRUE(log_.HasError("Error reading key bindings: 2147483647 bindings do not fit in the file."));
    EXPECT_EQ(KeyStrings(input), before);
    // Peak allocation is checked only where HeapMeter can measure it. The error and the unchanged
    // bindings are checked everywhere.
    if (HeapMeter::Available()) {
        EXPECT_LT(peak, size_t(64 * 1024));
    }
}

TEST_F(SettingsTest, StoredEntriesAreChecked) {
    const std::string head = Int32(196) + DefaultBlock();
    std::string name_without_terminator(64, 'q');
    // Five entries: keys 99 and -1 have no virtual key, key 6 binds the name none, key 7 has a
    // 64-byte name with no terminating zero, and key 0's name carries a comma.
    const std::string bindings = Int32(5) + Entry(99, "x") + Entry(-1, "y") + Entry(6, "none") +
                                 Int32(7) + name_without_terminator + Entry(0, "control,c");
    CInput input;
    CSettings settings;
    ASSERT_TRUE(settings.LoadFrom(File(head + bindings), &input));
    EXPECT_EQ(log_.errors.size(), 2u);  // the two virtual keys that do not exist
    char key[kKeyNameSize];
    input.GetVKKeyString(key, "JUMP");
    EXPECT_STREQ(key, "none");
    // The none binding is kept but holds a zero u_dik.
    EXPECT_EQ(input.bindings[size_t(input.BindKeyToVK("none", kVKJump))]->u_dik, 0);
    input.GetVKKeyString(key, "ACTION1");
    // The unterminated name is accepted and reads back as q.
    EXPECT_STREQ(key, "q");
    input.GetVKKeyString(key, "FORWARD");
    EXPECT_STREQ(key, "c");
    EXPECT_EQ(input.bindings.size(), 11u);
}

// defaults.dat is written at every exit: a link in its place must not carry that elsewhere.
TEST_F(SettingsTest, SaveIsNeverWrittenThroughALink) {
    TempDir outside;
    outside.Write("victim", "outside");
    const std::string path = log_.dir().File("defaults.dat");
    // The link points outside the temporary directory. SaveTo must refuse it and leave the
    // target's contents as they were.
    std::filesystem::create_symlink(outside.File("victim"), path);
    CSettings settings;
    EXPECT_FALSE(settings.SaveTo(path, nullptr));
    EXPECT_TRUE(log_.HasError("Error saving CSettings to " + path + "."));
    EXPECT_EQ(outside.Read("victim"), "outside");
}

TEST(FileWriteInt, WritesLittleEndian) {
    TempDir dir;
    FILE* f = std::fopen(dir.File("i.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 0x01020304 is written as 04 03 02 01 and -2 as FE FF FF FF. A null FILE returns false
    // instead of writing.
    EXPECT_TRUE(FileWriteInt(0x01020304, f));
    EXPECT_TRUE(FileWriteInt(-2, f));
    std::fclose(f);
    EXPECT_EQ(dir.Read("i.bin"), std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8));
    EXPECT_FALSE(FileWriteInt(1, nullptr));
}

}  // namespace
