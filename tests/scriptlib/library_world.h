#pragma once
// A running engine for script-function tests: the script engine with the library's functions
// registered, the thing list with the camera, terrain and building manager, the zone map, the
// item store, the input object on a test source, the test clock and, when asked for, a sound
// manager (on the recording output, or without a device). Everything is installed in the
// application context while the fixture lives; scripts run in real scripted items.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_recording.h"
#include "platform/clock.h"
#include "platform/input_source.h"
#include "platform/recording_device.h"
#include "scene/manager.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "shell/input.h"
#include "sound/sound_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "world/map.h"

class CBuildingManager;
class CCamera;
class CD3DApplication;
class CThingFont;
class CEntItem;
class CItemManager;
class CTerrain;

// A thing's id as scripts write it.
inline std::string Id(const CThing* thing) { return std::to_string(thing->i_id); }

class LibraryWorld {
public:
    LibraryWorld();
    ~LibraryWorld();
    LibraryWorld(const LibraryWorld&) = delete;
    LibraryWorld& operator=(const LibraryWorld&) = delete;

    // A sound manager playing into the recording output, as the context's.
    void StartSound();
    // A sound manager that found no device, as the context's.
    void StartSoundWithoutDevice();

    // The interface as the game has it: a recording device and an application with a back
    // buffer of that size, a resource manager and the font thing with the game's five slots;
    // the engine counts as running.
    CThingFont* StartInterface(uint32_t width = 800, uint32_t height = 600);

    // A file in the fixture's directory (its path); scripts are written as UTF-16.
    std::string Write(const std::string& name, const std::string& bytes);
    std::string WriteScript(const std::string& name, const std::string& text);
    // A scripted item running a script whose MAIN is `main_body`, after its first step.
    CEntItem* Run(const std::string& main_body);
    // A scripted item running the script text, after its first step.
    CEntItem* RunScriptText(const std::string& text);
    // Logic steps of 10 ms, as the game runs them: input, things, sound.
    void Steps(int n);
    // A key (DirectInput code) held for a step and let go for a step.
    void Press(uint8_t key);
    // A new thing of that class in the list.
    template <class T>
    T* Add() {
        auto* thing = new T();
        list.AddThing(thing);
        return thing;
    }
    // The text of script 0's string variable G_ST_LAST_STRING and its int G_I_LAST_CHOICE.
    std::string LastString();
    int LastChoice();

    LogCapture log;
    TempDir files;
    platform::TestClock clock;
    platform::ScopedClock scoped_clock{&clock};
    CScriptEngine engine;
    CThingList list;
    CMap map;
    CInput input;
    platform::TestInputSource* keys = nullptr;
    std::unique_ptr<CItemManager> store;
    CCamera* camera = nullptr;
    CTerrain* terrain = nullptr;
    CBuildingManager* buildings = nullptr;
    std::unique_ptr<zfx::SoundManagerDX> sound;
    platform::RecordingAudioOutput* audio = nullptr;
    std::unique_ptr<platform::RecordingDevice> device;
    std::unique_ptr<CD3DApplication> application;
    std::unique_ptr<CManager> manager;
    CThingFont* fonts = nullptr;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
    int script_count_ = 0;
};
