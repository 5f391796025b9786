/*
 * Keeps the game's weather: `current` holds the description in effect and `target` the one that a
 * fade or a flash ends on. Loading a file, or the end of a fade or flash, hands a record to
 * ApplyRecord. ApplyRecord creates, updates or kills the sky box, the sky dome and the script
 * item, which are all held by id in the thing list, and then ApplyStates sends light 0, the
 * ambient colour and the fog to the device. Think runs every frame: FadeStep moves the fading
 * values of `current` toward `target`, and CheckEndTimer, once the timer is due, applies `target`
 * whole and ends the fade.
 */
#include "world/weather.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "scene/thing_list.h"
#include "scene/visual_sky.h"
#include "script/script_charge.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "shell/file_helpers.h"
#include "shell/helpers.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "world/ent_item.h"
#include "world/sky_box.h"
#include "platform/file_reader.h"

namespace {

// A weather file is one record; anything far larger is not one.
constexpr size_t kMaxWeatherFile = size_t(1) << 20;

// -1 is the id of no object. A thing flagged for killing counts as gone, and so does a thing of
// another type, which the dynamic_cast turns into null.
template <class T>
T* FindAlive(int32_t id) {
    if (id == -1 || !g_app.p_thing_list) return nullptr;
    CThing* thing = g_app.p_thing_list->FindById(id);
    if (!thing || thing->b_kill) return nullptr;
    return dynamic_cast<T*>(thing);
}

// The scaled value truncated toward zero, cut to its low 8 bits. A record's floats come from a
// file: a value that is not finite has no integer, and every float from 2^31 up is a multiple of
// 256, so both give 0 without converting what no integer type holds.
uint32_t Channel(float v) {
    const float scaled = v * 255.0f;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483648.0f) return 0;
    // Example: 0.5 scales to 127.5 and truncates to 127 (0x7F); -0.5 gives -127, whose low 8 bits
    // are 0x81.
    return uint32_t(int64_t(scaled)) & 0xFFu;
}

// A linear step from a toward b: t = 0 keeps a, t = 1 gives b, and t = 0.25 moves a quarter of the
// way.
float Toward(float a, float b, float t) { return a + (b - a) * t; }
void Toward(platform::Vector3* a, const platform::Vector3& b, float t) {
    a->x = Toward(a->x, b.x, t);
    a->y = Toward(a->y, b.y, t);
    a->z = Toward(a->z, b.z, t);
}

}  // namespace

uint32_t WeatherColour(const platform::Vector3& c) {
    // Each channel is at most 0xFF and sits in its own byte, so the additions never carry.
    // Example: (1, 0.5, 0) gives 0xFFFF7F00.
    return 0xFF000000u + (Channel(c.x) << 16) + (Channel(c.y) << 8) + Channel(c.z);
}

bool LoadWeatherFile(WeatherRecord* out, const char* file) {
    // A null name is read as an empty name, so ResolveDataFile always gets a string.
    if (!file) file = "";
    const std::string path = ResolveDataFile(file);
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, kMaxWeatherFile, &bytes)) {
        LogError("Error finding file %s to load as weather.", file);
        return false;
    }
    // Parsing goes into a local record, so `out` is written only when the bytes decode.
    ScriptChargeFileRead(bytes.size());  // read and parsed for the script that asked, if one did
    WeatherRecord record;
    if (!ReadWeatherBytes(bytes, &record)) {
        LogError("Couldn't read weather size info");
        return false;
    }
    // A null `out` turns the call into a check that the file reads.
    if (out) *out = record;
    return true;
}

CWeather::CWeather() {
    SetName("Weather");
    current.Init();
    target.Init();
    // Registers itself as the app's weather; the destructor clears the pointer only while it still
    // points here.
    g_app.p_weather = this;
}

CWeather::~CWeather() {
    // While the thing list itself is being deleted, the script, dome and box are left alone; they
    // are flagged for killing only when the weather is removed on its own.
    if (!(p_list && p_list->b_deleting)) {
        KillScript();
        if (CVisualSky* dome = SkyDome()) dome->b_kill = 1;
        if (CSkyBox* box = SkyBox()) box->b_kill = 1;
    }
    if (g_app.p_weather == this) g_app.p_weather = nullptr;
}

CVisualSky* CWeather::SkyDome() const { return FindAlive<CVisualSky>(i_sky_dome_id); }
CSkyBox* CWeather::SkyBox() const { return FindAlive<CSkyBox>(i_sky_box_id); }

void CWeather::Think() {
    FadeStep();
    CheckEndTimer();
}

void CWeather::OnDeviceRestored() { ApplyStates(); }

bool CWeather::Load(const char* file) {
    // Read aside first: the faces are compared with what is shown, and a refused file changes
    // nothing.
    WeatherRecord loaded;
    if (!LoadWeatherFile(&loaded, file)) return false;
    ApplyRecord(&loaded, true);
    return true;
}

// A file that does not load leaves the weather and any fade running as they were. Otherwise `ms`
// sets when the target is applied whole, and `speed` sets how much of the gap FadeStep closes each
// frame.
void CWeather::FadeTo(const char* file, int ms, float speed) {
    WeatherRecord loaded;
    if (!LoadWeatherFile(&loaded, file)) return;
    target = loaded;
    StartEndTimer(ms);
    b_fading = 1;
    f_fade_speed = speed;
}

void CWeather::Flash(int ms) {
    // A flash that comes while a timer runs keeps the target already set, so the weather ends on
    // the faded-to state and not on the flash colours.
    if (!b_end_timer) target = current;
    // Each ambient channel goes to a near-white 0.9 to 1.0; ApplyStates shows this at once, and
    // CheckEndTimer puts `target` back after `ms`.
    current.v_ambient.x = RandomFloat(0.9f, 1.0f);
    current.v_ambient.y = RandomFloat(0.9f, 1.0f);
    current.v_ambient.z = RandomFloat(0.9f, 1.0f);
    ApplyStates();
    StartEndTimer(ms);
}

void CWeather::RemoveSky() {
    if (CVisualSky* dome = SkyDome()) dome->b_kill = 1;
    if (CSkyBox* box = SkyBox()) box->b_kill = 1;
    // The ids are cleared even when the things were already gone, so later lookups stop at -1.
    i_sky_dome_id = i_sky_box_id = -1;
    ApplyStates();
}

void CWeather::ApplyRecord(const WeatherRecord* record, bool restart_script) {
    if (!record) return;
    bool changed = false;
    // The faces are compared before `current` is overwritten; only a changed set makes an existing
    // box load its textures again. With `record` equal to &current every face matches and
    // `changed` stays false.
    for (int k = 0; k < 6; ++k)
        if (std::memcmp(record->st_sky_box[k], current.st_sky_box[k], WeatherRecord::kFileSize) != 0) changed = true;
    if (record != &current) current = *record;
    const WeatherRecord& r = current;
    CThingList* list = g_app.p_thing_list;

    CSkyBox* box = SkyBox();
    // An empty first face name means no sky box, and an existing box is killed.
    if (r.st_sky_box[0][0]) {
        const char* faces[6];
        for (int k = 0; k < 6; ++k) faces[k] = r.st_sky_box[k];
        if (!box && list) {
            box = new CSkyBox();
            const int32_t id = list->AddThing(box);
            // When AddThing answers -1 the thing was not listed, so it is deleted here.
            if (id == -1) {
                delete box;
                box = nullptr;
            } else {
                i_sky_box_id = id;
                box->SetTextures(faces);
            }
        } else if (box && changed) {
            box->SetTextures(faces);
        }
        // The size follows the record on every apply, even when the faces are unchanged.
        if (box) box->f_size = r.f_sky_box_size;
    } else if (box) {
        box->b_kill = 1;
        i_sky_box_id = -1;
    }

    CVisualSky* dome = SkyDome();
    // An empty dome texture name kills the dome. An existing dome keeps the texture it has; only
    // its scale, lighting and offset follow the record.
    if (dome && !r.st_dome_texture[0]) {
        dome->b_kill = 1;
        i_sky_dome_id = -1;
        dome = nullptr;
    }
    if (r.st_dome_texture[0]) {
        if (!dome && list) {
            dome = new CVisualSky();
            const int32_t id = list->AddThing(dome);
            if (id == -1) {
                delete dome;
                dome = nullptr;
            } else {
                i_sky_dome_id = id;
                dome->SetSkyTexture(r.st_dome_texture);
            }
        }
        if (dome) {
            dome->v_scale = r.v_dome_scale;
            dome->UpdateWorldMatrix();
            dome->b_no_lighting = r.b_dome_unlit;
            dome->SetOffset(0, r.f_dome_offset, 0);
        }
    }

    // Nothing goes to the device here before the engine runs.
    if (g_app.b_engine_running) {
        if (dome) dome->OnDeviceCreated();
        ApplyStates();
    }

    // Only Load restarts the script; the end of a fade applies `target` with false, so a running
    // script carries on.
    if (restart_script) {
        KillScript();
        if (r.st_script[0] && list) {
            auto* item = new CEntItem();
            item->SetName(kScriptItemName);
            const int32_t id = list->AddThing(item);
            if (id == -1) {
                delete item;
            } else {
                item->LoadScript(r.st_script);
                i_script_id = id;
            }
        }
    }
}

void CWeather::ApplyStates() {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    const platform::Vector3& dir = current.v_light_dir;
    // A light without a direction lights nothing sensibly: the last light stays.
    if (dir.x != 0 || dir.y != 0 || dir.z != 0) {
        InitLight(&light, platform::LightType::Directional, dir.x, dir.y, dir.z);
        light.diffuse = {current.v_light_diffuse.x, current.v_light_diffuse.y, current.v_light_diffuse.z, 1.0f};
        light.specular = {1, 1, 1, 1};
        light.ambient = {0, 0, 0, 0};
        light.attenuation0 = 1.0f;
        device->SetLight(0, light);
    }
    device->LightEnable(0, true);
    device->SetRenderState(platform::RenderState::Lighting, true);
    device->SetRenderState(platform::RenderState::Ambient, WeatherColour(current.v_ambient));
    // A fog end of 0 is the record's value for no fog, and turns fog off.
    if (current.f_fog_end != 0) {
        SetupFog(WeatherColour(current.v_fog_colour), 3, current.f_fog_start, current.f_fog_end);
    } else {
        device->SetRenderState(platform::RenderState::FogEnable, false);
    }
}

void CWeather::FadeStep() {
    if (!b_fading) return;
    // t is this frame's share of the gap, g_step x speed clamped to [0, 1]. Example: a step of
    // 0.02 at speed 5 gives t = 0.1, so a fog end of 100 fading toward 200 becomes 110. At speed 0
    // nothing moves until the timer lands `target`.
    const float t = std::clamp(g_step * f_fade_speed, 0.0f, 1.0f);
    current.f_fog_start = Toward(current.f_fog_start, target.f_fog_start, t);
    current.f_fog_end = Toward(current.f_fog_end, target.f_fog_end, t);
    Toward(&current.v_fog_colour, target.v_fog_colour, t);
    Toward(&current.v_ambient, target.v_ambient, t);
    Toward(&current.v_light_diffuse, target.v_light_diffuse, t);
    Toward(&current.v_light_dir, target.v_light_dir, t);
    // The dome's scale and offset are faded only in `current`: ApplyStates does not pass them to
    // the dome, which takes them when a record is next applied.
    Toward(&current.v_dome_scale, target.v_dome_scale, t);
    current.f_dome_offset = Toward(current.f_dome_offset, target.f_dome_offset, t);
    ApplyStates();
}

void CWeather::StartEndTimer(int ms) {
    b_end_timer = 1;
    timer_end.SetInterval(ms);
}

void CWeather::CheckEndTimer() {
    if (!b_end_timer || !timer_end.IsReady()) return;
    // The landing applies `target` whole, which sets any value the fade has not reached, and
    // leaves the script running.
    const WeatherRecord landing = target;
    ApplyRecord(&landing, false);
    b_end_timer = 0;
    b_fading = 0;
}

void CWeather::KillScript() {
    // -1 means no script item. Every other path resets the id to -1, so a second call does
    // nothing.
    if (i_script_id == -1) return;
    CThing* thing = g_app.p_thing_list ? g_app.p_thing_list->FindById(i_script_id) : nullptr;
    // Only a weather script item is flagged; a missing thing, or a thing of another type under
    // that id, is only logged.
    if (thing && dynamic_cast<CEntItem*>(thing)) {
        thing->b_kill = 1;
    } else {
        LogError("Unable to kill weather script, already dead?");
    }
    i_script_id = -1;
}

void CWeather::CopyRecordTo(WeatherRecord* out) const {
    // A null `out` is ignored.
    if (out) *out = current;
}
