#pragma once
// A running engine for script-library tests: the entity world (flat zone, terrain, thing list,
// test clock), a recording device with a resource manager, the script engine with every bound
// function, an item store with one category ("Garden") and the camera in the list, all in the
// application context while the fixture lives. Scripts run as the "MAIN" of a scripted item.
#include <memory>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "scene/manager.h"
#include "script/script_engine.h"
#include "shell/d3d_application.h"
#include "world/camera.h"
#include "world/ent_fixture.h"
#include "world/ent_item.h"
#include "world/item_manager.h"

class LibraryEntWorld : public EntWorld {
public:
    LibraryEntWorld();
    ~LibraryEntWorld();

    // A UTF-16 script file in the fixture's directory; its full path.
    std::string Script(const std::string& name, const std::string& text);
    // Makes a scripted item whose "MAIN" is the body and steps once, so it runs; the log is
    // cleared first. The item, or null when the script did not load.
    CEntItem* Run(const std::string& main_body);
    // The thing of that id when it is of class T.
    template <class T>
    T* Find(int id) {
        return dynamic_cast<T*>(list.FindById(id));
    }
    // The int a script logged as the message at that index.
    int LoggedInt(size_t index) const;
    void ClearLog();

    platform::RecordingDevice device{800, 600};
    CD3DApplication application;
    std::unique_ptr<CManager> manager;
    CScriptEngine engine;
    CItemManager store;
    uint32_t garden_id = 0;
    CCamera* camera = nullptr;

private:
    int scripts_ = 0;
    platform::Device* previous_device_;
    CD3DApplication* previous_application_;
    CScriptEngine* previous_engine_;
    CItemManager* previous_store_;
    CCamera* previous_camera_;
    int32_t previous_host_;
};
