#pragma once
// Weather files for tests, written from readable descriptions by the content tool's parser and
// writer, and a world with a recording device, a resource manager and a running engine.
#include <gtest/gtest.h>

#include <string>

#include "ent_fixture.h"
#include "platform/recording_device.h"
#include "scene/manager.h"
#include "world/content_text.h"
#include "world/weather.h"
#include "world/weather_record.h"

class WeatherWorld : public EntWorld {
public:
    WeatherWorld()
        : previous_device_(g_app.p_device), previous_manager_(g_app.p_manager), previous_running_(g_app.b_engine_running) {
        g_app.p_device = &device;
        g_app.p_manager = &manager;
        g_app.b_engine_running = true;
    }
    ~WeatherWorld() {
        list.DeleteAll();
        g_app.p_device = previous_device_;
        g_app.p_manager = previous_manager_;
        g_app.b_engine_running = previous_running_;
    }

    // Writes NAME from the readable weather text; its full path.
    std::string WeatherFile(const std::string& name, const std::string& text) {
        WeatherRecord record;
        std::string error;
        EXPECT_TRUE(ParseWeatherText(text, &record, &error)) << error;
        const auto bytes = WriteWeatherBytes(record);
        files.Write(name, std::string(bytes.begin(), bytes.end()));
        return files.File(name);
    }
    CWeather* AddWeather() {
        auto* weather = new CWeather();
        list.AddThing(weather);
        return weather;
    }
    uint32_t State(platform::RenderState s) const { return device.GetRenderState(s); }
    float StateFloat(platform::RenderState s) const { return device.GetRenderStateFloat(s); }

    platform::RecordingDevice device;
    CManager manager;

private:
    platform::Device* previous_device_;
    CManager* previous_manager_;
    bool previous_running_;
};
