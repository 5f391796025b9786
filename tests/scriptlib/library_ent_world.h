#pragma once
// The script-function test world with what the entity and creation families also need: a
// recording device with a resource manager (so models and sprites get resource ids), and an
// item category "Garden" with the classes "Gnome" (an X mesh, base scale (1, 3, 1)) and
// "Talker" (an MD2 model with a script).
#include <memory>
#include <string>

#include "library_world.h"
#include "platform/recording_device.h"
#include "scene/manager.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "world/camera.h"
#include "world/ent_item.h"
#include "world/item_manager.h"

class LibraryEntWorld : public LibraryWorld {
public:
    LibraryEntWorld();
    ~LibraryEntWorld();

    std::string Script(const std::string& name, const std::string& text) { return WriteScript(name, text); }
    // As LibraryWorld::Run (its item named "Runner", with an "ONKILL"), the log cleared between
    // parsing and the step; null when the script did not load.
    CEntItem* Run(const std::string& main_body);
    // A scripted item without class or script, named and placed directly.
    CEntItem* AddPlainItem(const char* name, Vector3 pos = {0, 0, 0});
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
    uint32_t garden_id = 0;

private:
    int runs_ = 0;
    platform::Device* previous_device_;
    CD3DApplication* previous_application_;
};
