// The font and key functions through scripts: font slots and fast fonts, the names of the keys
// bound to virtual keys, rebinding them, and keys that run a script.
#include <gtest/gtest.h>

#include "library_world.h"
#include "ui/thing_font.h"

using Lines = std::vector<std::string>;

namespace {

// The code held down to press the key that BindKeyToScript names "k" below; the test relies on
// both naming the same key.
constexpr uint8_t kDikK = 0x25;

}  // namespace

// The virtual key name is matched whatever its case: "FORWARD", "forward" and "Forward" all reach
// the same key here.
TEST(KeyFunctions, VirtualKeyNamesAndRebinding) {
    LibraryWorld world;
    world.log.messages.clear();
    // The script logs the current key for FORWARD, rebinds it to q, and logs it again. It then
    // logs START and an unknown name, and finally tries to rebind the unknown name.
    world.Run("string k = VKeyToString(\"FORWARD\");\nLogMsg(k);\nVKeySet(\"forward\", \"q\");\n"
              "k = VKeyToString(\"Forward\");\nLogMsg(k);\nk = VKeyToString(\"START\");\nLogMsg(k);\n"
              "k = VKeyToString(\"NOSUCHKEY\");\nLogMsg(k);\nVKeySet(\"NOSUCHKEY\", \"q\");\n");
    // The four LogMsg lines are the last four messages. Anything logged earlier by the run is not
    // compared.
    ASSERT_GE(world.log.messages.size(), 4u);
    const Lines names(world.log.messages.end() - 4, world.log.messages.end());
    // "w" is the starting binding of FORWARD and "q" the one after VKeySet. START has no key and
    // gives "none"; the unknown name gives "BADVKEY" rather than an error.
    EXPECT_EQ(names, (Lines{"w", "q", "none", "BADVKEY"}));
    // Only VKeySet with the unknown name logs this error; VKeyToString on that name just returns
    // BADVKEY.
    EXPECT_TRUE(world.log.HasError("Unable to find virtual key NOSUCHKEY."));
}

TEST(KeyFunctions, BoundKeyRunsItsScriptWhenPressed) {
    LibraryWorld world;
    // WriteScript returns the path of the written script, which is spliced into the
    // BindKeyToScript call.
    const std::string alias = world.WriteScript("alias.c", "void Main()\n{\nLogMsg(\"k pressed\");\n}\n");
    world.Run("BindKeyToScript(\"k\", \"" + alias + "\", 5);\n");
    // Messages are cleared after the binding run, so only key-triggered output is counted.
    world.log.messages.clear();
    world.Steps(2);
    // Two steps with no key held show that binding alone does not run the script.
    EXPECT_FALSE(world.log.HasMessage("k pressed"));
    // The key stays held for every step that follows.
    world.keys->Hold(kDikK);
    world.Steps(3);  // held over several steps: one press
    // Exactly one "k pressed" after three held steps means the script runs once per press, not
    // once per step.
    EXPECT_EQ(std::count(world.log.messages.begin(), world.log.messages.end(), "k pressed"), 1);
}

// Without the font thing started, FontSet logs this single error and nothing else.
TEST(FontFunctions, WithoutTheFontThingFontSetSaysSo) {
    LibraryWorld world;
    world.Run("FontSet(0, \"Arial\", \"\", 24);\n");
    EXPECT_EQ(world.log.errors, Lines{"FontSet> Can't change font, font system not initted at all yet."});
}

TEST(FontFunctions, FontSetRemakesAChangedSlotOnlyAndAddFastFontGivesTheNextIndex) {
    LibraryWorld world;
    // StartInterface gives the font thing that the script's FontSet and AddFastFont calls act on.
    CThingFont* fonts = world.StartInterface();
    // The address of slot 2's made font is kept so it can be compared after a FontSet that changes
    // nothing.
    const platform::TextFont* made = fonts->GetFont(2)->p_font.get();
    ASSERT_NE(made, nullptr);
    world.log.messages.clear();
    world.Run("FontSet(2, \"Arial\", \"\", 24);\n");  // slot 2 is Arial 24 already
    // The same address shows that FontSet with the slot's current face and size keeps the made
    // font instead of remaking it.
    EXPECT_EQ(fonts->GetFont(2)->p_font.get(), made);
    // This run changes slot 0, tries slot 9 (which was never added), and adds two fast fonts.
    // Their indices come back as 1 and 2, so one fast font is already present at index 0 when the
    // interface starts.
    world.Run("FontSet(0, \"Lucida Console\", \"\", 20);\nFontSet(9, \"Arial\", \"\", 20);\n"
              "int a = AddFastFont(\"Arial\", \"\", 14);\nint b = AddFastFont(\"Arial\", \"\", 16);\n"
              "LogMsg(\"$a$ $b$\");\n");
    // log_font keeps the face and height exactly as FontSet was given them.
    EXPECT_STREQ(fonts->GetFont(0)->log_font.face_name, "Lucida Console");
    EXPECT_EQ(fonts->GetFont(0)->log_font.height, 20);
    EXPECT_EQ(world.log.messages.back(), "1 2");
    // Fast font 2 is the second one added, so it holds that call's height of 16.
    EXPECT_EQ(fonts->GetFastFont(2)->i_height, 16);
    EXPECT_EQ(fonts->GetFastFont(2)->i_flags, 1);  // bold
    // The only error is from slot 9; the changes to slots 0 and 2 log none.
    EXPECT_EQ(world.log.errors, Lines{"Font 9 has not been added so it can't be changed."});
}
