/*
 * Extends the script test world with its own recording device, an application whose back buffer is
 * 800 by 600, a resource manager, and an item category "Garden" that is written to bytes and
 * loaded into the item store. The constructor swaps its device and application into the context,
 * and the destructor puts back the ones it found. Run wraps a main body into a full script with an
 * OnKill, loads it into an item named "Runner" and steps once. LoggedInt then reads back numbers
 * that the script logged.
 */
#include "library_ent_world.h"

#include "shell/file_helpers.h"
#include "world/item_class.h"

namespace {

// The index is the class list's size before the push, so classes are numbered in the order they
// are added: Gnome gets 0 and Talker gets 1. Each class's base item has the class's name and sits
// at (4, 0, 5).
void AddClass(ItemCategory* category, const char* name, const char* file, Vector3 base_scale, const char* script) {
    auto c = std::make_unique<CItemClass>();
    CopyText(c->st_name, sizeof c->st_name, name);
    c->i_index = int32_t(category->classes.size());
    CopyText(c->st_file, sizeof c->st_file, file);
    c->v_base_scale = base_scale;
    CopyText(c->st_script, sizeof c->st_script, script);
    c->p_base_item = std::make_unique<CItem>();
    c->p_base_item->SetName(name);
    c->p_base_item->v_pos = Vector3(4, 0, 5);
    category->classes.push_back(std::move(c));
}

}  // namespace

// The previous pointers are read in the member initialisers, before the body replaces them, so the
// destructor restores whatever was installed when this fixture started.
LibraryEntWorld::LibraryEntWorld() : previous_device_(g_app.p_device), previous_application_(g_app.p_application) {
    g_app.p_device = &device;
    g_app.p_application = &application;
    application.back_buffer_desc.width = 800;
    application.back_buffer_desc.height = 600;
    manager = std::make_unique<CManager>();

    ItemCategory garden;
    CopyText(garden.st_name, sizeof garden.st_name, "Garden");
    garden.i_class_id = CItemManager::NameToId("Garden");
    AddClass(&garden, "Gnome", "model\\gnome.x", {1, 3, 1}, "");
    // Greet logs once before Wait(100) and once after it, so a test can see both halves of a call
    // that pauses.
    const std::string talker = Script("talker.c",
                                      "void OnCreate()\n{\n}\nvoid Main()\n{\nLogMsg(\"talker $i_my_id$\");\n}\n"
                                      "void Greet()\n{\nLogMsg(\"hello from $i_my_id$\");\nWait(100);\n"
                                      "LogMsg(\"greeted $i_my_id$\");\n}\nvoid OnKill()\n{\n}\n");
    AddClass(&garden, "Talker", "model\\talker.md2", {1, 1, 1}, talker.c_str());
    // The local category ends with the constructor, so the store holds only what was written to
    // bytes. garden_id keeps the value that LoadCategoryBytes returned.
    garden_id = store->LoadCategoryBytes(WriteCategoryFile(garden), "garden.ent");
}

LibraryEntWorld::~LibraryEntWorld() {
    // The things give their resources back to the manager before it goes.
    list.DeleteAll();
    manager.reset();
    // These are restored only after the things and the manager are gone.
    g_app.p_device = previous_device_;
    g_app.p_application = previous_application_;
}

CEntItem* LibraryEntWorld::AddPlainItem(const char* name, Vector3 pos) {
    auto* item = Add<CEntItem>();
    item->SetName(name);
    item->v_pos = pos;
    return item;
}

// Each call writes a new file (run1.c, run2.c, ...), so scripts from earlier calls in the same
// test are not overwritten.
CEntItem* LibraryEntWorld::Run(const std::string& main_body) {
    const std::string path = Script("run" + std::to_string(++runs_) + ".c",
                                    "void OnCreate()\n{\n}\nvoid Main()\n{\n" + main_body + "}\nvoid OnKill()\n{\n}\n");
    CEntItem* item = AddPlainItem("Runner");
    // When loading fails, the item is only flagged for kill, null is returned and no step runs.
    if (item->LoadScript(path.c_str()) == -1) {
        item->b_kill = 1;
        return nullptr;
    }
    ClearLog();  // after parsing: what the script logs while it runs is what the tests read
    Steps(1);
    return item;
}

int LibraryEntWorld::LoggedInt(size_t index) const {
    // Returns -99 when the index is past the last message. For messages {"12"}, index 0 gives 12
    // and index 1 gives -99. std::stoi throws std::invalid_argument when the message does not
    // start with a number.
    return index < log.messages.size() ? std::stoi(log.messages[index]) : -99;
}

void LibraryEntWorld::ClearLog() {
    log.messages.clear();
    log.errors.clear();
}
