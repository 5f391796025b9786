#include "library_ent_world.h"

#include "scriptlib/registration.h"
#include "shell/file_helpers.h"
#include "support/utf16_file.h"
#include "world/item_class.h"

namespace {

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

LibraryEntWorld::LibraryEntWorld()
    : previous_device_(g_app.p_device), previous_application_(g_app.p_application),
      previous_engine_(g_app.p_script_engine), previous_store_(g_app.p_item_manager), previous_camera_(g_app.p_camera),
      previous_host_(g_app.i_host_id) {
    g_app.i_host_id = 1;  // as the game sets it: the free camera moves
    g_app.p_device = &device;
    g_app.p_application = &application;
    application.back_buffer_desc.width = 800;
    application.back_buffer_desc.height = 600;
    manager = std::make_unique<CManager>();
    g_app.p_script_engine = &engine;
    g_app.p_item_manager = &store;
    Add3DFunctions();

    ItemCategory garden;
    CopyText(garden.st_name, sizeof garden.st_name, "Garden");
    garden.i_class_id = CItemManager::NameToId("Garden");
    AddClass(&garden, "Gnome", "model\\gnome.x", {1, 3, 1}, "");
    const std::string talker = Script("talker.c",
                                      "void OnCreate()\n{\n}\nvoid Main()\n{\nLogMsg(\"talker $i_my_id$\");\n}\n"
                                      "void Greet()\n{\nLogMsg(\"hello from $i_my_id$\");\nWait(100);\n"
                                      "LogMsg(\"greeted $i_my_id$\");\n}\nvoid OnKill()\n{\n}\n");
    AddClass(&garden, "Talker", "model\\talker.md2", {1, 1, 1}, talker.c_str());
    garden_id = store.LoadCategoryBytes(WriteCategoryFile(garden), "garden.ent");

    camera = new CCamera();
    list.AddThing(camera);
    g_app.p_camera = camera;
}

LibraryEntWorld::~LibraryEntWorld() {
    list.DeleteAll();
    g_app.p_camera = previous_camera_;
    g_app.i_host_id = previous_host_;
    g_app.p_item_manager = previous_store_;
    g_app.p_script_engine = previous_engine_;
    manager.reset();
    g_app.p_device = previous_device_;
    g_app.p_application = previous_application_;
}

std::string LibraryEntWorld::Script(const std::string& name, const std::string& text) {
    files.Write(name, Utf16File(text));
    return files.File(name);
}

CEntItem* LibraryEntWorld::Run(const std::string& main_body) {
    const std::string path = Script("run" + std::to_string(++scripts_) + ".c",
                                    "void OnCreate()\n{\n}\nvoid Main()\n{\n" + main_body + "}\nvoid OnKill()\n{\n}\n");
    auto* item = new CEntItem();
    list.AddThing(item);
    item->SetName("Runner");
    if (item->LoadScript(path.c_str()) == -1) {
        item->b_kill = 1;
        return nullptr;
    }
    ClearLog();
    Steps(1);
    return item;
}

int LibraryEntWorld::LoggedInt(size_t index) const {
    return index < log.messages.size() ? std::stoi(log.messages[index]) : -99;
}

void LibraryEntWorld::ClearLog() {
    log.messages.clear();
    log.errors.clear();
}
