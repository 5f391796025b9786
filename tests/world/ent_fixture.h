#pragma once
// A world for entity tests: a flat zone (4 x 4 tiles of size 3, cells of side 1) with its
// terrain, a thing list, the test clock and a sound manager playing into the recording output,
// all installed in the application context while the fixture lives.
#include <memory>
#include <string>

#include "platform/audio_recording.h"
#include "platform/clock.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "sound/sound_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world/zone_format.h"

class EntWorld {
public:
    explicit EntWorld(bool with_terrain = true)
        : previous_map_(g_app.p_map), previous_terrain_(g_app.p_terrain), previous_list_(g_app.p_thing_list),
          previous_sound_(g_app.zfxSound), previous_pause_(g_app.i_pause_level) {
        map.Generate(4, 4, 3.0f, 3.0f);
        map.InitGravity();
        terrain.SetMap(&map);
        g_app.p_map = &map;
        g_app.p_terrain = with_terrain ? &terrain : nullptr;
        g_app.p_thing_list = &list;
        g_app.i_pause_level = 0;
    }
    ~EntWorld() {
        list.DeleteAll();
        if (sound) sound->Kill();
        g_app.p_map = previous_map_;
        g_app.p_terrain = previous_terrain_;
        g_app.p_thing_list = previous_list_;
        g_app.zfxSound = previous_sound_;
        g_app.i_pause_level = previous_pause_;
    }

    // A sound manager on the recording output, as the context's.
    void StartSound() {
        sound = std::make_unique<zfx::SoundManagerDX>();
        sound->SetOutputFactory([this] {
            auto out = std::make_unique<platform::RecordingAudioOutput>();
            output = out.get();
            return out;
        });
        sound->Init();
        g_app.zfxSound = sound.get();
    }
    std::string SoundFile(const std::string& name) {
        files.Write(name, "sound");
        return files.File(name);
    }
    void Block(int i, int j) { map.GetCell(i, j)->flags |= kCellBlocked; }
    void Steps(int n) {
        for (int k = 0; k < n; ++k) {
            clock.AdvanceMs(10);
            list.ThinkAll();
        }
    }

    LogCapture log;
    TempDir files;
    platform::TestClock clock;
    platform::ScopedClock scoped_clock{&clock};
    CMap map;
    CTerrain terrain;
    CThingList list;
    std::unique_ptr<zfx::SoundManagerDX> sound;
    platform::RecordingAudioOutput* output = nullptr;

private:
    CMap* previous_map_;
    CTerrain* previous_terrain_;
    CThingList* previous_list_;
    zfx::SoundManagerDX* previous_sound_;
    int32_t previous_pause_;
};
