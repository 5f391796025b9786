#include "platform/paths.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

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

TEST(MatchWildcard, Table) {
    EXPECT_TRUE(platform::MatchWildcard("*.ent", "Mowers.ENT"));
    EXPECT_TRUE(platform::MatchWildcard("a?c", "abc"));
    EXPECT_FALSE(platform::MatchWildcard("*.ent", "mowers.ent.bak"));
    EXPECT_TRUE(platform::MatchWildcard("*", ""));
    EXPECT_TRUE(platform::MatchWildcard("*a*b", "xxaxxb"));
    EXPECT_FALSE(platform::MatchWildcard("*a*b", "xxaxxbc"));
}

TEST(ListDirectory, SortedWithoutCase) {
    TempDir dir;
    dir.Write("b.ent", "");
    dir.Write("A.ent", "");
    dir.Write("c.txt", "");
    auto names = platform::ListDirectory(dir.path(), "*.ENT");
    EXPECT_EQ(names, (std::vector<std::string>{"A.ent", "b.ent"}));
    EXPECT_TRUE(platform::ListDirectory(dir.path() + "missing", "*").empty());
}

}  // namespace
