// What the natives of the running engine charge the script that calls them: a thing made, and
// the work that grows with what is loaded; and that ordinary work of a start script (a loop
// making 1,200 pictures) fits in one step's budget.
#include <gtest/gtest.h>

#include <string>

#include "library_ent_world.h"
#include "script/script_engine.h"
#include "world/ent_item.h"

namespace {

// What the item's script spent in the step that ran it.
int64_t SpentByScriptOf(LibraryEntWorld& w, CEntItem* item) {
    const CScript* script = item ? w.engine.FindScript(item->i_script) : nullptr;
    return script ? script->i_ops_given - script->i_ops_left : -1;
}

size_t BudgetLines(const LibraryEntWorld& w) {
    size_t n = 0;
    for (const std::string& line : w.log.errors) n += line.find("ops without waiting") != std::string::npos;
    return n;
}

}  // namespace

TEST(BudgetCharges, AThingMadeIsChargedToTheScriptThatMadeIt) {
    LibraryEntWorld w;
    CEntItem* idle = w.Run("int p = 0;\n");
    CEntItem* maker = w.Run("int p = CreateEntPic(\"Made\");\n");
    const int64_t made = SpentByScriptOf(w, maker) - SpentByScriptOf(w, idle);
    EXPECT_GE(made, kScriptOpsPerThingMade);
    EXPECT_LE(made, kScriptOpsPerThingMade + 10);
}

TEST(BudgetCharges, AStartScriptMakingPicturesInALoopIsNotStopped) {
    LibraryEntWorld w;
    w.Run("int n = 0;\ntop:\nint p = CreateEntPic(\"Made\");\nEntSetXY(p, 10.0, 10.0);\nn += 1;\n"
          "if (n < 1200)\n{\ngoto top;\n}\nLogMsg(\"made $n$\");\n");
    EXPECT_EQ(w.log.messages, std::vector<std::string>{"made 1200"});
    EXPECT_EQ(BudgetLines(w), 0u);
}
