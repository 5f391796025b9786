// Scripted items: the script's life (ONCREATE, MAIN, waits, ONKILL, reloading), touches,
// static items, missing classes, the scale rules, the save message and zone item placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent_fixture.h"
#include "script/script_engine.h"
#include "script/script_native.h"
#include "shell/log.h"
#include "shell/file_helpers.h"
#include "support/utf16_file.h"
#include "world/ent_item.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/item_manager.h"
#include "world/content_text.h"
#include "world/item_placement.h"
#include "world/zone_item_file.h"
#include "support/scoped_state.h"

namespace {

using Lines = std::vector<std::string>;

// A script that logs each of its entry points.
const char* const kLifeScript =
    "void OnCreate()\n{\nLogMsg(\"create\");\n}\n"
    "void Main()\n{\nLogMsg(\"main\");\nWait(100);\nLogMsg(\"after wait\");\n}\n"
    "void OnHit()\n{\nLogMsg(\"hit\");\n}\n"
    "void OnTouch()\n{\nLogMsg(\"touch\");\n}\n"
    "void OnKill()\n{\nLogMsg(\"kill\");\n}\n";

class ItemWorld : public EntWorld {
public:
    ItemWorld() : previous_engine_(g_app.p_script_engine), previous_store_(g_app.p_item_manager) {
        g_app.p_script_engine = &engine;
        g_app.p_item_manager = &store;
        ItemCategory category;
        CopyText(category.st_name, sizeof category.st_name, "Garden");
        category.i_class_id = CItemManager::NameToId("Garden");
        AddClass(&category, "Gnome", "model\\gnome.x", kBillboardNone, {1, 1, 1}, "");
        AddClass(&category, "Flower", "texture\\flower.dds", kBillboardUpright, {2, 3, 4}, "");
        AddClass(&category, "Talker", "model\\talker.md2", kBillboardNone, {1, 1, 1}, Script("life.c", kLifeScript).c_str());
        class_id = store.LoadCategoryBytes(WriteCategoryFile(category), "garden.ent");
    }
    ~ItemWorld() {
        list.DeleteAll();
        g_app.p_script_engine = previous_engine_;
        g_app.p_item_manager = previous_store_;
    }

    static void AddClass(ItemCategory* category, const char* name, const char* file, int billboard, Vector3 scale,
                         const char* script) {
        auto c = std::make_unique<CItemClass>();
        CopyText(c->st_name, sizeof c->st_name, name);
        c->i_index = int32_t(category->classes.size());
        CopyText(c->st_file, sizeof c->st_file, file);
        c->i_billboard = billboard;
        c->v_base_scale = scale;
        CopyText(c->st_script, sizeof c->st_script, script);
        c->p_base_item = std::make_unique<CItem>();
        category->classes.push_back(std::move(c));
    }
    std::string Script(const std::string& name, const std::string& text) {
        files.Write(name, Utf16File(text));
        return files.File(name);
    }
    std::unique_ptr<CItem> Record(int index, const char* name, Vector3 pos, uint8_t is_static = 0) {
        auto item = std::make_unique<CItem>();
        item->i_class_id = class_id;
        item->i_class_index = index;
        item->SetName(name);
        item->v_pos = pos;
        item->b_static = is_static;
        return item;
    }
    CEntItem* Place(std::unique_ptr<CItem> record) {
        auto* ent = new CEntItem();
        list.AddThing(ent);
        ent->InitFromItem(std::move(record));
        return ent;
    }
    // Deletes the thing the way the list does at the next step.
    void Purge(CThing* thing) {
        thing->b_kill = 1;
        list.PurgeKilled();
    }

    CScriptEngine engine;
    CItemManager store;
    uint32_t class_id = 0;

private:
    CScriptEngine* previous_engine_;
    CItemManager* previous_store_;
};

}  // namespace

TEST(EntItem, ClassScriptRunsCreateThenMainThenResumesAndKills) {
    ItemWorld w;
    ASSERT_NE(w.class_id, 0u);
    CEntItem* ent = w.Place(w.Record(2, "Talker", {6, 0, 6}));
    ASSERT_NE(ent->i_script, -1);
    const int slot = ent->i_script;
    CScriptVar* my_id = w.engine.FindScript(slot)->GetVar(w.engine.FindScript(slot)->FindVar("I_MY_ID"));
    ASSERT_NE(my_id, nullptr);
    EXPECT_EQ(my_id->GetInt(), ent->i_id);
    EXPECT_TRUE(ent->b_hidden);  // invisible until its first step
    EXPECT_TRUE(w.log.messages.empty() || w.log.messages.back() != "create");

    w.log.messages.clear();
    w.Steps(1);
    EXPECT_EQ(w.log.messages, (Lines{"create", "main"}));
    EXPECT_FALSE(ent->b_hidden);
    w.Steps(9);
    EXPECT_EQ(w.log.messages.size(), 2u);
    w.Steps(1);
    EXPECT_EQ(w.log.messages, (Lines{"create", "main", "after wait"}));

    w.Purge(ent);
    EXPECT_EQ(w.log.messages.back(), "kill");
    EXPECT_FALSE(w.engine.IsScriptActive(slot));
}

// An item killed while its script owes work the budget stopped runs its ONKILL all the same
// (once the script has work again: what it owed goes), and an ONKILL the budget stops in turn
// finishes at the next steps before the script goes.
TEST(EntItem, TheOnKillOfAScriptThatOwesWorkRunsAndFinishes) {
    ItemWorld w;
    // A burst of 100,000 ops, then slices of 1,000 a step.
    w.engine.budget = ScriptBudget{.i_run_ops = 100000,
                                   .i_step_ops = 1000000,
                                   .i_resume_ops = 1000,
                                   .i_floor_ops = 0,
                                   .i_floor_reserve_ops = 0,
                                   .i_frame_ops = 1000000};
    auto* ent = new CEntItem();
    w.list.AddThing(ent);
    const std::string file = w.Script(
        "owing.c", "void OnKill()\n{\nLogMsg(\"kill\");\nint k = 0;\nspin:\nk += 1;\nif (k < 1000)\n{\n"
                   "goto spin;\n}\nLogMsg(\"killed\");\n}\nvoid Main()\n{\ntop:\ngoto top;\n}\n");
    const int slot = ent->LoadScript(file.c_str());
    ASSERT_NE(slot, -1);
    w.Steps(2);
    ASSERT_FALSE(w.engine.FindScript(slot)->v_owed.empty());  // Main is stopped and owed
    w.log.messages.clear();
    w.Purge(ent);
    EXPECT_FALSE(w.engine.IsScriptActive(slot));
    EXPECT_TRUE(w.engine.FindScript(slot)->v_owed.size() == 1);  // its ONKILL, and nothing else
    w.Steps(20);
    EXPECT_EQ(w.log.messages, (Lines{"kill", "killed"}));
    EXPECT_EQ(w.engine.FindScript(slot), nullptr);
}

TEST(EntItem, NewScriptReplacesOldOnlyOnceLoaded) {
    ItemWorld w;
    auto* ent = new CEntItem();
    w.list.AddThing(ent);
    const std::string first = w.Script("first.c", "void OnKill()\n{\nLogMsg(\"first killed\");\n}\n");
    const std::string second = w.Script("second.c", "void OnKill()\n{\nLogMsg(\"second killed\");\n}\n");
    const int a = ent->LoadScript(first.c_str());
    ASSERT_NE(a, -1);
    // A file that does not load keeps the script there was.
    EXPECT_EQ(ent->LoadScript(w.files.File("missing.c").c_str()), -1);
    EXPECT_EQ(ent->i_script, a);
    EXPECT_TRUE(w.engine.IsScriptActive(a));
    EXPECT_TRUE(w.log.messages.empty() || w.log.messages.back() != "first killed");
    const int b = ent->LoadScript(second.c_str());
    ASSERT_NE(b, -1);
    EXPECT_EQ(w.log.messages.back(), "first killed");
    EXPECT_FALSE(w.engine.IsScriptActive(a));
    EXPECT_EQ(ent->i_script, b);

    // Deleting the whole list at shutdown runs ONKILL too, then frees the script.
    w.log.messages.clear();
    w.list.DeleteAll();
    EXPECT_EQ(w.log.messages, Lines{"second killed"});
    EXPECT_FALSE(w.engine.IsScriptActive(b));
}

namespace {

// A native that adds a plain thing to the context's list and logs the id it got.
void func_TestAddThing(CScriptPassVars*) {
    auto* thing = new CThing();
    const int32_t id = g_app.p_thing_list->AddThing(thing);
    if (id == -1) delete thing;
    LogMsg("added %d", id);
}

}  // namespace

TEST(EntItem, ShutdownRunsOnKillWhichCannotAddThings) {
    ItemWorld w;
    RegisterNative(w.engine.GetScript(0), "TestAddThing", func_TestAddThing, {}, VAR_NONE);
    const std::string file =
        w.Script("spawner.c", "void OnKill()\n{\nLogMsg(\"going\");\nTestAddThing();\nLogMsg(\"gone\");\n}\n");
    for (int k = 0; k < 2; ++k) {
        auto* ent = new CEntItem();
        w.list.AddThing(ent);
        ASSERT_NE(ent->LoadScript(file.c_str()), -1);
    }
    w.log.messages.clear();
    w.list.DeleteAll();
    EXPECT_EQ(w.log.messages, (Lines{"going", "added -1", "gone", "going", "added -1", "gone"}));
    EXPECT_EQ(std::count(w.log.errors.begin(), w.log.errors.end(), "Thing list is being emptied; new thing refused."), 2);
    EXPECT_EQ(w.list.FindById(1), nullptr);
    EXPECT_EQ(w.engine.CountActiveScripts(), 1);  // script 0 only
}

TEST(EntItem, RunFunctionWithoutScriptLogs) {
    ItemWorld w;
    auto* ent = new CEntItem();
    w.list.AddThing(ent);
    ent->SetName("Lonely");
    ent->RunFunction("onhit");
    EXPECT_TRUE(w.log.HasError("Um, Lonely doesn't have a script loaded, why would it run onhit?"));
    // Touches of an item without a script reach no script table entry.
    ent->b_on_touch = 1;
    ent->i_resource_type = 2;
    Vector3 at = ent->v_pos;
    TouchInfo touch{&at, 1.0f, 0, 0, 1.0f, 1.0f};
    int msg = kMsgTouched;
    ent->HandleMessage(&msg, &touch);
    EXPECT_EQ(ent->i_script, -1);
}

TEST(EntItem, TouchTable) {
    ItemWorld w;
    const std::string script = w.Script("touch.c", kLifeScript);
    struct Case {
        uint8_t on_hit, on_touch;
        float hit;
        int resource_type;
        Vector3 toucher;
        int height_flag;
        Lines expect;
    } cases[] = {
        {1, 1, 1.0f, 2, {6.5f, 0, 6}, 0, {"hit", "touch"}},
        {1, 1, 0.0f, 2, {6.5f, 0, 6}, 0, {"touch"}},         // hit value 0: ONTOUCH only
        {1, 0, 0.0f, 2, {6.5f, 0, 6}, 0, {}},                // only ONHIT set, nothing to hit with
        {1, 0, 2.0f, 8, {6.5f, 0, 6}, 0, {"hit"}},
        {0, 1, 1.0f, 9, {6.5f, 0, 6}, 0, {"touch"}},
        {0, 0, 1.0f, 2, {6.5f, 0, 6}, 0, {}},
        {1, 1, 1.0f, 5, {6.5f, 0, 6}, 0, {}},                // a sprite is never touched
        {0, 1, 1.0f, 2, {8.1f, 0, 6}, 0, {}},                // 2.1 away, reach 2.0
        {0, 1, 1.0f, 2, {6, 1.9f, 6}, 0, {"touch"}},
        {0, 1, 1.0f, 2, {6, 2.5f, 6}, 0, {}},                // above, height counts
        {0, 1, 1.0f, 2, {6, 2.5f, 6}, 1, {"touch"}},         // above, only the horizontal distance
        {0, 1, 1.0f, 2, {6, -2.5f, 6}, 1, {}},               // below: the height still counts
    };
    for (const Case& c : cases) {
        auto* ent = new CEntItem();
        w.list.AddThing(ent);
        ASSERT_NE(ent->LoadScript(script.c_str()), -1);
        ent->v_pos = Vector3(6, 0, 6);
        ent->f_radius = 0.5f;
        ent->i_resource_type = c.resource_type;
        ent->b_on_hit = c.on_hit;
        ent->b_on_touch = c.on_touch;
        TouchInfo touch{&c.toucher, c.hit, 1, c.height_flag, 1.0f, 2.0f};  // reach 0.5 x 2 + 1
        w.log.messages.clear();
        int msg = kMsgTouched;
        ent->HandleMessage(&msg, &touch);
        EXPECT_EQ(w.log.messages, c.expect) << int(c.on_hit) << int(c.on_touch) << " hit " << c.hit << " type "
                                            << c.resource_type << " at " << c.toucher.x << "," << c.toucher.y;
        w.Purge(ent);
    }
}

TEST(EntItem, StaticItemStaysUntilGivenPhysics) {
    ItemWorld w;
    CEntItem* ent = w.Place(w.Record(0, "Gnome", {6, 4, 6}, 1));
    EXPECT_EQ(ent->i_collision_mode, 0);
    w.Steps(20);
    EXPECT_EQ(ent->v_pos, Vector3(6, 4, 6));
    EXPECT_FLOAT_EQ(ent->mat_world.m[3][1], 4);
    ent->SetPhysics(1);
    EXPECT_FALSE(ent->b_static);
    w.Steps(20);
    EXPECT_LT(ent->v_pos.y, 4);
    // An item made without a record never takes a physics step.
    auto* bare = new CEntItem();
    bare->v_pos = Vector3(3, 4, 3);
    w.list.AddThing(bare);
    w.Steps(20);
    EXPECT_EQ(bare->v_pos, Vector3(3, 4, 3));
}

TEST(EntItem, MissingClassShowsUnknownSpriteLarger) {
    ItemWorld w;
    auto record = w.Record(0, "Stray", {1, 0, 1});
    record->i_class_id = w.class_id + 1;
    record->v_scale = Vector3(1, 2, 3);
    CEntItem* stray = w.Place(std::move(record));
    EXPECT_TRUE(w.log.HasError("Unable to locate class_id " + std::to_string(w.class_id + 1) + ", skipping item Stray."));
    EXPECT_STREQ(stray->st_resource_name, "texture\\unknown.dds");
    EXPECT_EQ(stray->i_resource_type, 5);
    EXPECT_EQ(stray->v_scale, Vector3(12, 24, 36));
    EXPECT_TRUE(stray->b_no_lighting);
    EXPECT_EQ(stray->i_billboard, 1);
    EXPECT_EQ(stray->p_class, nullptr);
    EXPECT_STREQ(stray->GetName(), "Stray");

    CEntItem* lost = w.Place(w.Record(7, "Lost", {1, 0, 1}));
    EXPECT_TRUE(w.log.HasError("Item index 7 not found inside of class Garden. skipping item Lost."));
    EXPECT_EQ(lost->p_class, nullptr);
    CEntItem* negative = w.Place(w.Record(-1, "Negative", {1, 0, 1}));
    EXPECT_EQ(negative->p_class, nullptr);

    auto* empty = new CEntItem();
    w.list.AddThing(empty);
    empty->InitFromItem(nullptr);
    EXPECT_TRUE(w.log.HasError("Can't reinit item, item not set!"));
}

TEST(EntItem, ScaleRulesWithAndWithoutClass) {
    ItemWorld w;
    CEntItem* flower = w.Place(w.Record(1, "Flower", {2, 0, 2}));
    ASSERT_NE(flower->p_class, nullptr);
    EXPECT_EQ(flower->v_scale, Vector3(2, 3, 4));  // item scale 1 x the class's
    flower->SetScale(1, 2, 3);
    EXPECT_EQ(flower->v_scale, Vector3(2, 6, 12));
    EXPECT_FLOAT_EQ(flower->f_radius, 2);  // a sprite's size from x x class x
    EXPECT_EQ(flower->GetScale(), Vector3(1, 2, 3));
    flower->SetUniformScale(2);
    EXPECT_EQ(flower->v_scale, Vector3(6, 6, 6));  // every axis from the class's y
    EXPECT_FLOAT_EQ(flower->f_radius, 4);
    flower->SyncItemRecord();
    EXPECT_EQ(flower->Item()->v_scale, Vector3(3, 2, 1.5f));

    auto* plain = new CEntItem();
    w.list.AddThing(plain);
    plain->SetScale(1, 2, 3);
    EXPECT_EQ(plain->v_scale, Vector3(1, 2, 3));
    EXPECT_EQ(plain->GetScale(), Vector3(1, 2, 3));
    plain->SetUniformScale(5);
    EXPECT_EQ(plain->v_scale, Vector3(5, 5, 5));
}

TEST(EntItem, ResourceByModelPathAndLook) {
    ItemWorld w;
    CEntItem* gnome = w.Place(w.Record(0, "Gnome", {6, 0, 6}));
    EXPECT_EQ(gnome->i_resource_type, 2);
    EXPECT_TRUE(gnome->b_no_lighting);  // the class is not lit
    CEntItem* talker = w.Place(w.Record(2, "Talker", {6, 0, 6}));
    EXPECT_EQ(talker->i_resource_type, 8);
    CEntItem* flower = w.Place(w.Record(1, "Flower", {6, 0, 6}));
    EXPECT_EQ(flower->i_resource_type, 5);
    EXPECT_EQ(flower->i_billboard, 1);
    EXPECT_FLOAT_EQ(gnome->f_ground_friction, 0.06f);
    EXPECT_FLOAT_EQ(gnome->f_bounce, 0.1f);
    EXPECT_FLOAT_EQ(gnome->f_target_speed, 0);
    EXPECT_FLOAT_EQ(gnome->f_skid, 0.3f);
}

TEST(EntItem, PausedItemDoesNotRun) {
    ItemWorld w;
    CEntItem* ent = w.Place(w.Record(2, "Talker", {6, 0, 6}));
    w.log.messages.clear();
    {
        ScopedValue<int32_t> paused(g_app.i_pause_level, 1);
        w.Steps(3);
        EXPECT_TRUE(w.log.messages.empty());
    }
    w.Steps(1);
    EXPECT_EQ(w.log.messages, (Lines{"create", "main"}));
    (void)ent;
}

TEST(EntItem, SaveMessageWritesZoneItemsOnly) {
    ItemWorld w;
    CEntItem* from_zone = w.Place(w.Record(0, "Gnome", {6, 0, 6}, 1));
    from_zone->b_from_zone_file = 1;
    from_zone->v_pos = Vector3(7, 0, 8);
    CEntItem* other = w.Place(w.Record(0, "Other", {1, 0, 1}, 1));
    const std::string path = w.files.File("saved.obj");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    int msg = kMsgSave;
    from_zone->HandleMessage(&msg, file);
    other->HandleMessage(&msg, file);
    std::fclose(file);
    const std::string bytes = w.files.Read("saved.obj");
    std::vector<std::unique_ptr<CItem>> items;
    ASSERT_TRUE(ReadZoneItemBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0]->st_name, "Gnome");
    EXPECT_EQ(items[0]->v_pos, Vector3(7, 0, 8));
}

TEST(EntItem, ZoneItemFilePlacesScriptedItems) {
    ItemWorld w;
    auto a = w.Record(0, "Gnome_by_the_door", {3, 0, 4}, 1);
    auto b = w.Record(2, "Talker", {9, 0, 9});
    const std::vector<const CItem*> records{a.get(), b.get()};
    w.files.Write("lawn.obj", [&] {
        const auto bytes = WriteZoneItemBytes(records);
        return std::string(bytes.begin(), bytes.end());
    }());
    EXPECT_EQ(LoadAndPlaceZoneItems(&w.list, w.files.File("lawn.zon").c_str()), 2);
    EXPECT_TRUE(w.store.zone_items.empty());
    auto* gnome = dynamic_cast<CEntItem*>(w.list.FindByName("Gnome_by_the_door"));
    auto* talker = dynamic_cast<CEntItem*>(w.list.FindByName("Talker"));
    ASSERT_NE(gnome, nullptr);
    ASSERT_NE(talker, nullptr);
    EXPECT_TRUE(gnome->b_from_zone_file);
    EXPECT_EQ(gnome->v_pos, Vector3(3, 0, 4));
    EXPECT_NE(talker->i_script, -1);
    w.log.messages.clear();
    w.Steps(1);
    EXPECT_EQ(w.log.messages, (Lines{"create", "main"}));
    EXPECT_EQ(LoadAndPlaceZoneItems(&w.list, w.files.File("missing.zon").c_str()), -1);
}

// Only an item that takes a physics step follows its leader: a sprite made without a class, an
// upright sprite of a class and a static model take none, and stay where they were put, while a
// moving model goes where its leader goes.
TEST(EntItem, OnlyAnItemThatTakesAPhysicsStepFollowsItsLeader) {
    ItemWorld w;
    CEntItem* leader = w.Place(w.Record(0, "Crow", {2, 0, 2}, 1));  // moved by its script only
    auto* bare = new CEntItem();
    w.list.AddThing(bare);
    bare->SetSprite("texture\\caw.dds", "texture\\caw.dds");
    bare->v_pos = Vector3(0, 0.6f, 0);
    CEntItem* flower = w.Place(w.Record(1, "Flower", {0, 0.6f, 0}));
    CEntItem* statue = w.Place(w.Record(0, "Statue", {0, 0.6f, 0}, 1));
    CEntItem* gnome = w.Place(w.Record(0, "Gnome", {0, 0.6f, 0}));
    for (CEntItem* follower : {bare, flower, statue, gnome}) follower->SetParent(leader);
    leader->v_pos = Vector3(7, 0.5f, 9);
    w.Steps(1);
    for (CEntItem* follower : {bare, flower, statue}) {
        EXPECT_EQ(follower->v_pos.x, 0.0f) << follower->GetName();
        EXPECT_EQ(follower->v_pos.z, 0.0f) << follower->GetName();
        EXPECT_NE(follower->mat_world.m[3][0], leader->v_pos.x) << follower->GetName();
    }
    EXPECT_EQ(gnome->v_pos, leader->v_pos);
    EXPECT_EQ(gnome->mat_world.m[3][0], leader->v_pos.x);
}

// An item of a zone file whose class the game lacks keeps the item's own message, and the
// next line names the file it came from and the categories there are, since the class id alone
// (a hash) tells a mod maker nothing.
TEST(EntItem, AZoneItemOfAMissingClassNamesItsFileAndTheCategories) {
    ItemWorld w;
    auto stray = w.Record(0, "MowerStart", {3, 0, 4});
    stray->i_class_id = CItemManager::NameToId("Gardn");
    auto lost = w.Record(12, "Lost", {3, 0, 4});
    auto found = w.Record(0, "Found", {3, 0, 4});
    const std::vector<const CItem*> records{stray.get(), lost.get(), found.get()};
    w.files.Write("lab.obj", [&] {
        const auto bytes = WriteZoneItemBytes(records);
        return std::string(bytes.begin(), bytes.end());
    }());
    EXPECT_EQ(LoadAndPlaceZoneItems(&w.list, w.files.File("lab.zon").c_str()), 3);
    const std::string place = "(Item file: " + w.files.File("lab.obj") + "; the item categories are Garden)";
    EXPECT_EQ(w.log.errors,
              (Lines{"Unable to locate class_id " + std::to_string(CItemManager::NameToId("Gardn")) +
                         ", skipping item MowerStart.",
                     place, "Item index 12 not found inside of class Garden. skipping item Lost.", place}));
}

TEST(EntItem, DemoLawnItemsComeAlive) {
    EntWorld w;
    CItemManager store;
    // Without a script engine the class scripts are not loaded: they call the game's script
    // functions, which this world does not have (tests/content parses them against them all).
    ScopedValue<CScriptEngine*> no_engine(g_app.p_script_engine, nullptr);
    ScopedValue<CItemManager*> in_store(g_app.p_item_manager, &store);
    auto read = [](const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::string text;
        if (!f) return text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
        return text;
    };
    // The demo's category and item file, from their readable sources through the content tool.
    const std::string content = std::string(PELLOVAR_TEST_DATA) + "/../../content/data/";
    ItemCategory category;
    std::string error;
    ASSERT_TRUE(ParseCategoryText(read(content + "garden.ent.txt"), &category, &error)) << error;
    ASSERT_NE(store.LoadCategoryBytes(WriteCategoryFile(category), "garden.ent"), 0u);
    std::vector<std::unique_ptr<CItem>> items;
    ASSERT_TRUE(ParseZoneItemsText(read(content + "zones/lawn.obj.txt"), &items, &error)) << error;
    std::vector<const CItem*> records;
    for (const auto& item : items) records.push_back(item.get());
    const auto bytes = WriteZoneItemBytes(records);
    w.files.Write("lawn.obj", std::string(bytes.begin(), bytes.end()));

    EXPECT_EQ(LoadAndPlaceZoneItems(&w.list, w.files.File("lawn.zon").c_str()), int(items.size()));
    w.Steps(3);
    for (const auto& item : items) {
        auto* ent = dynamic_cast<CEntItem*>(w.list.FindByName(item->st_name));
        ASSERT_NE(ent, nullptr) << item->st_name;
        EXPECT_NE(ent->p_class, nullptr) << item->st_name;
        // The class's file decides: X meshes, MD2 models, and pictures for anything else.
        const std::string file = ent->p_class->st_file;
        const int type = file.ends_with(".x") ? 2 : file.ends_with(".md2") ? 8 : 5;
        EXPECT_EQ(ent->i_resource_type, type) << item->st_name;
        // A moving item settles once on the ground when it is built.
        EXPECT_FLOAT_EQ(ent->v_pos.x, item->v_pos.x) << item->st_name;
        EXPECT_NEAR(ent->v_pos.y, item->v_pos.y, 0.003f) << item->st_name;
        EXPECT_FLOAT_EQ(ent->v_pos.z, item->v_pos.z) << item->st_name;
        EXPECT_TRUE(ent->b_from_zone_file);
        // Upright pictures stand at their place, turned toward the camera.
        if (type == 5) {
            EXPECT_FLOAT_EQ(ent->mat_world.m[3][0], item->v_pos.x) << item->st_name;
            EXPECT_FLOAT_EQ(ent->mat_world.m[3][2], item->v_pos.z) << item->st_name;
        }
    }
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
    w.list.DeleteAll();
}
