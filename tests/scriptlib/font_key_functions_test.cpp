// The key functions through scripts: the names of the keys bound to virtual keys, rebinding
// them, and keys that run a script.
#include <gtest/gtest.h>

#include "library_world.h"

using Lines = std::vector<std::string>;

namespace {

constexpr uint8_t kDikK = 0x25;

}  // namespace

TEST(KeyFunctions, VirtualKeyNamesAndRebinding) {
    LibraryWorld world;
    world.log.messages.clear();
    world.Run("string k = VKeyToString(\"FORWARD\");\nLogMsg(k);\nVKeySet(\"forward\", \"q\");\n"
              "k = VKeyToString(\"Forward\");\nLogMsg(k);\nk = VKeyToString(\"START\");\nLogMsg(k);\n"
              "k = VKeyToString(\"NOSUCHKEY\");\nLogMsg(k);\nVKeySet(\"NOSUCHKEY\", \"q\");\n");
    ASSERT_GE(world.log.messages.size(), 4u);
    const Lines names(world.log.messages.end() - 4, world.log.messages.end());
    EXPECT_EQ(names, (Lines{"w", "q", "none", "BADVKEY"}));
    EXPECT_TRUE(world.log.HasError("Unable to find virtual key NOSUCHKEY."));
}

TEST(KeyFunctions, BoundKeyRunsItsScriptWhenPressed) {
    LibraryWorld world;
    const std::string alias = world.WriteScript("alias.c", "void Main()\n{\nLogMsg(\"k pressed\");\n}\n");
    world.Run("BindKeyToScript(\"k\", \"" + alias + "\", 5);\n");
    world.log.messages.clear();
    world.Steps(2);
    EXPECT_FALSE(world.log.HasMessage("k pressed"));
    world.keys->Hold(kDikK);
    world.Steps(3);  // held over several steps: one press
    EXPECT_EQ(std::count(world.log.messages.begin(), world.log.messages.end(), "k pressed"), 1);
}
