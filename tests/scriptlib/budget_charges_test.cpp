// What the natives of the running engine charge the script that calls them: a thing made, and
// the work that grows with what is loaded; and that ordinary work of a start script (a loop
// making 1,200 pictures) fits in one step's budget.
#include <gtest/gtest.h>

#include <string>

#include "library_ent_world.h"
#include "script/script_engine.h"
#include "world/ent_item.h"
#include "world/zone_format.h"
#include "world/zone_item_file.h"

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
    EXPECT_GE(made, kScriptOpsPerThingMade + kScriptOpsPerCall);
    EXPECT_LE(made, kScriptOpsPerThingMade + kScriptOpsPerCall + 4);
}

TEST(BudgetCharges, AStartScriptMakingPicturesInALoopIsNotStopped) {
    LibraryEntWorld w;
    w.Run("int n = 0;\ntop:\nint p = CreateEntPic(\"Made\");\nEntSetXY(p, 10.0, 10.0);\nn += 1;\n"
          "if (n < 1200)\n{\ngoto top;\n}\nLogMsg(\"made $n$\");\n");
    EXPECT_EQ(w.log.messages, std::vector<std::string>{"made 1200"});
    EXPECT_EQ(BudgetLines(w), 0u);
}

// A zone loaded is charged by its size: twice the tiles, twice the charge. (The first load
// also writes the lines of the textures it lacks, which are charged too: it is not measured.)
TEST(BudgetCharges, AZoneLoadedIsChargedByItsTiles) {
    LibraryEntWorld w;
    const auto no_items = WriteZoneItemBytes({});
    int64_t charged[3] = {};
    const int across[3] = {16, 16, 32};
    for (int k = 0; k < 3; ++k) {
        const std::string name = "zone" + std::to_string(across[k]);
        const auto zone = WriteZoneFile(MakeZoneData(across[k], 16, 3.0f, 3));
        const std::string path = w.Write(name + ".zon", std::string(zone.begin(), zone.end()));
        w.Write(name + ".obj", std::string(no_items.begin(), no_items.end()));
        charged[k] = SpentByScriptOf(w, w.Run("ZoneLoad(\"" + path + "\");\n"));
    }
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors[0];
    EXPECT_EQ(charged[2] - charged[1], 16 * 16 * kScriptOpsPerZoneTile);
}
