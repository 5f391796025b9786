#pragma once
// The weather: applies a weather description (light 0, ambient colour, linear fog, sky box, sky
// dome and weather script), fades from the current description toward another over time, and
// flashes the ambient colour for a moment. While it lives it is CAppContext::p_weather.
#include <cstdint>

#include "platform/device.h"
#include "scene/thing.h"
#include "shell/timer.h"
#include "world/weather_record.h"

class CSkyBox;
class CVisualSky;

// Reads a weather file (by its name, else under the executable's directory) into `out`; a
// missing, short or damaged file is logged and leaves `out` untouched.
bool LoadWeatherFile(WeatherRecord* out, const char* file);
// 0xFF000000 + the colour's channels, each component x 255 cut to its low 8 bits.
uint32_t WeatherColour(const platform::Vector3& c);

class CWeather : public CThing {
public:
    static constexpr const char* kScriptItemName = "WeatherScript";

    CWeather();
    ~CWeather() override;

    void Think() override;
    void OnDeviceRestored() override;

    bool Load(const char* file);
    void FadeTo(const char* file, int ms, float speed);
    void Flash(int ms);
    void RemoveSky();
    void ApplyRecord(const WeatherRecord* record, bool restart_script);
    void ApplyStates();
    void FadeStep();
    void StartEndTimer(int ms);
    void CheckEndTimer();
    void KillScript();
    void CopyRecordTo(WeatherRecord* out) const;

    // The dome and the box while they are listed and alive, else null.
    CVisualSky* SkyDome() const;
    CSkyBox* SkyBox() const;

    // Held by id: a dome or box killed by someone else is simply gone.
    int32_t i_sky_dome_id = -1;
    int32_t i_sky_box_id = -1;
    platform::Light light;
    WeatherRecord current;
    uint8_t b_end_timer = 0;
    CTimer timer_end;
    WeatherRecord target;
    uint8_t b_fading = 0;
    float f_fade_speed = 0;
    int32_t i_script_id = -1;
};
