#pragma once
// Shared set-up of the interface tests: the entity world (thing list, test clock, sound on the
// recording output, log capture, files), a recording device of 800 x 600, a resource manager, a
// script engine whose script 0 holds the library's "G_ST_LAST_STRING", and, on request, the font
// thing; all installed in the application context while the fixture lives.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/recording_device.h"
#include "scene/manager.h"
#include "script/script_engine.h"
#include "shell/d3d_application.h"
#include "ui/thing_font.h"
#include "world/ent_fixture.h"
#include "world/ent_item.h"

class UiWorld : public EntWorld {
public:
    UiWorld();
    ~UiWorld();

    // The font thing, made as the game makes it while the engine runs, with its device objects.
    CThingFont* StartFonts();
    // A UTF-16 script file in the test's directory; its path.
    std::string Script(const std::string& name, const std::string& text);
    // A scripted item in the list running the script; its first step has run.
    CEntItem* AddItem(const std::string& script_text);
    // A top-down 32-bit TGA of w x h pixels of one ARGB colour; its path.
    std::string SolidImage(const std::string& name, int w, int h, uint32_t argb);
    // The text of the script-0 variable "G_ST_LAST_STRING".
    std::string LastString() const;
    // A new thing of that class in the list.
    template <class T>
    T* Add() {
        auto* thing = new T;
        list.AddThing(thing);
        return thing;
    }
    // How many times the message has been logged.
    int Count(const std::string& message) const;
    // One step of the list, advancing the clock by ms first.
    void StepMs(int ms) {
        clock.AdvanceMs(ms);
        list.ThinkAll();
    }

    platform::RecordingDevice device;
    CD3DApplication application;
    std::unique_ptr<CManager> manager;
    CScriptEngine engine;
    std::unique_ptr<CThingFont> fonts;

private:
    platform::Device* previous_device_;
    CD3DApplication* previous_application_;
    CScriptEngine* previous_engine_;
    CThingFont* previous_fonts_;
    CTextDrawer* previous_drawer_;
    bool previous_running_;
    int32_t previous_input_count_;
    int32_t previous_pause_level_;
};
