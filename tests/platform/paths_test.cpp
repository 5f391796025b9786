/*
 * Checks how game paths, written with backslashes and any case, are matched against real names on
 * disk, how wildcard patterns pick names in the Windows manner, and how Windows-1252 names convert
 * to and from the system's UTF-8. Listings come back sorted and filtered by pattern, and names
 * read from disk return in the game's code page.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_open.h"
#include "platform/windows1252.h"
#include "support/temp_dir.h"

namespace {

// Each part of the path that exists is swapped for its spelling on disk, and backslashes become
// slashes.
TEST(ResolvePath, BackslashesAndCase) {
    TempDir dir;
    dir.Write("Data/Zones/Lawn.ZON", "z");
    const struct {
        std::string asked;
        std::string expected;
    } cases[] = {
        {dir.path() + "Data/Zones/Lawn.ZON", dir.path() + "Data/Zones/Lawn.ZON"},
        {dir.path() + "data\\zones\\lawn.zon", dir.path() + "Data/Zones/Lawn.ZON"},
        {dir.path() + "DATA\\ZONES\\", dir.path() + "Data/Zones/"},
        // A missing file keeps its own name under the directory that exists.
        {dir.path() + "data\\zones\\new.zon", dir.path() + "Data/Zones/new.zon"},
        {dir.path() + "nothing\\here.txt", dir.path() + "nothing/here.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ResolvePath(c.asked), c.expected) << c.asked;
    EXPECT_TRUE(platform::PathExists(dir.path() + "data\\ZONES\\lawn.zon"));
    EXPECT_FALSE(platform::PathExists(dir.path() + "data\\zones\\other.zon"));
}

// Matching ignores case and covers the whole name, so a trailing ".bak" defeats "*.ent".
TEST(MatchWildcard, Table) {
    EXPECT_TRUE(platform::MatchWildcard("*.ent", "Mowers.ENT"));
    EXPECT_TRUE(platform::MatchWildcard("a?c", "abc"));
    EXPECT_FALSE(platform::MatchWildcard("*.ent", "mowers.ent.bak"));
    EXPECT_TRUE(platform::MatchWildcard("*", ""));
    EXPECT_TRUE(platform::MatchWildcard("*a*b", "xxaxxb"));
    // The final b must end the name; the trailing c fails the match.
    EXPECT_FALSE(platform::MatchWildcard("*a*b", "xxaxxbc"));
    // A pattern that ends in a dot takes the names without one, as Windows' listings do.
    EXPECT_TRUE(platform::MatchWildcard("*.", "Night"));
    // "*." takes only names with no dot at all, so even a name ending in a dot is refused.
    EXPECT_FALSE(platform::MatchWildcard("*.", "a.b"));
    EXPECT_FALSE(platform::MatchWildcard("*.", "trailing."));
    EXPECT_TRUE(platform::MatchWildcard("n*.", "NIGHT"));
    EXPECT_FALSE(platform::MatchWildcard("n*.", "day"));
}

TEST(ListDirectory, SortedWithoutCase) {
    TempDir dir;
    dir.Write("b.ent", "");
    dir.Write("A.ent", "");
    dir.Write("c.txt", "");
    // Only names matching the pattern are listed, so c.txt is dropped, and A.ent comes before
    // b.ent.
    auto names = platform::ListDirectory(dir.path(), "*.ENT");
    EXPECT_EQ(names, (std::vector<std::string>{"A.ent", "b.ent"}));
    // A missing directory gives an empty list, not an error.
    EXPECT_TRUE(platform::ListDirectory(dir.path() + "missing", "*").empty());
}

TEST(ListSubDirectories, RealDirectoriesAloneNotLinksOrFiles) {
    TempDir dir, outside;
    dir.Write("beta/x", "");
    dir.Write("Alpha/x", "");
    dir.Write("with.dot/x", "");
    dir.Write("file", "");
    // A link to a directory outside is left out, as is the plain file.
    std::filesystem::create_directory_symlink(outside.path(), dir.File("linked"));
    EXPECT_EQ(platform::ListSubDirectories(dir.path(), "*"), (std::vector<std::string>{"Alpha", "beta", "with.dot"}));
    // With "*." the dotted directory name drops out as well.
    EXPECT_EQ(platform::ListSubDirectories(dir.path(), "*."), (std::vector<std::string>{"Alpha", "beta"}));
}

TEST(Windows1252Text, ConvertsToUtf8AndBack) {
    const struct {
        std::string narrow, utf8;
    } both_ways[] = {
        {"plain/ascii.txt", "plain/ascii.txt"},
        {"gr\xE4s", "gr\xC3\xA4s"},
        {"\x80 \x9F \xFF", "\xE2\x82\xAC \xC5\xB8 \xC3\xBF"},
        {"\x81", "\xC2\x81"},  // a byte the code page leaves undefined keeps its C1 control
    };
    // Each pair converts both ways: bytes below 0x80 pass unchanged and the rest become multi-byte
    // UTF-8 sequences.
    for (const auto& c : both_ways) {
        EXPECT_EQ(platform::Windows1252ToUtf8(c.narrow), c.utf8) << c.narrow;
        EXPECT_EQ(platform::Utf8ToWindows1252(c.utf8), c.narrow) << c.narrow;
    }
    const struct {
        std::string utf8, narrow;
    } one_way[] = {
        {"\xE6\x97\xA5.dds", "?.dds"},     // no byte for it in the code page
        {"\xF0\x9F\x8C\xB1", "?"},        // nor for a character beyond 16 bits
        {"s\xE4v\xE9", "s?v?"},             // Latin-1 bytes are no UTF-8
        {"\xC0\xAF", "??"},                 // an overlong form
        {"\xED\xA0\x80", "???"},           // a surrogate
        {"cut\xE2\x82", "cut??"},
    };
    // A valid character the code page lacks becomes one "?", while each byte of broken UTF-8
    // becomes its own "?": two for the overlong form, three for the surrogate, two for the cut
    // sequence.
    for (const auto& c : one_way) EXPECT_EQ(platform::Utf8ToWindows1252(c.utf8), c.narrow) << c.utf8;
}

// The game's names are Windows-1252; the system's are UTF-8, as a mod maker's tools write them.
TEST(FileNames, ReachTheSystemAsUtf8AndComeBackAsTheGameWritesThem) {
    TempDir dir;
    const std::string grass_on_disk = dir.File("texture/gr\xC3\xA4s.dds");
    std::filesystem::create_directories(dir.File("texture"));
    dir.Write("texture/gr\xC3\xA4s.dds", "dds");
    const std::string grass = dir.path() + "TEXTURE\\gr\xE4s.dds";
    EXPECT_TRUE(platform::PathExists(grass));
    EXPECT_TRUE(platform::IsRegularFile(grass));
    // ResolvePath gives the disk's case, but still in Windows-1252 bytes; only SystemPath gives
    // the UTF-8 name the system uses.
    EXPECT_EQ(platform::ResolvePath(grass), dir.path() + "texture/gr\xE4s.dds");
    EXPECT_EQ(platform::SystemPath(grass), grass_on_disk);
    FILE* read = platform::OpenFile(grass, "rb");
    EXPECT_NE(read, nullptr);
    if (read) std::fclose(read);
    // A listing converts names read from disk back to Windows-1252.
    EXPECT_EQ(platform::ListDirectory(dir.File("texture"), "*.dds"), (std::vector<std::string>{"gr\xE4s.dds"}));

    FILE* written = platform::OpenFile(dir.path() + "s\xE4v\xE9.dat", "wb");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    EXPECT_TRUE(std::filesystem::exists(dir.File("s\xC3\xA4v\xC3\xA9.dat")));
    // A file created under a Windows-1252 name is stored only under its UTF-8 form.
    EXPECT_FALSE(std::filesystem::exists(dir.File("s\xE4v\xE9.dat")));
    EXPECT_TRUE(platform::RemoveFile(dir.path() + "s\xE4v\xE9.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("s\xC3\xA4v\xC3\xA9.dat")));
}

}  // namespace
