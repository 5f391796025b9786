#pragma once
// Shared set-up of the particle tests: a recording device, a thing list, the test clock and a
// pinned random source in the application context, with the log captured.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "particles/particle_emitter.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/recording_device.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "support/log_capture.h"

// The draw of the test random source: 16384 / 32767 of the way through every range.
inline constexpr int32_t kMiddleDraw[1] = {16384};
inline constexpr float kMid = 16384.0f / 32767.0f;

class ParticleWorld {
public:
    ParticleWorld() : previous_device_(g_app.p_device), previous_list_(g_app.p_thing_list) {
        g_app.p_device = &device;
        g_app.p_thing_list = &list;
    }
    ~ParticleWorld() {
        list.DeleteAll();
        g_app.p_device = previous_device_;
        g_app.p_thing_list = previous_list_;
    }

    // An emitter in the list compiled from the text, with its device objects, as scripts make them.
    CParticleEmitter* AddEmitter(const std::string& script) {
        auto* emitter = new CParticleEmitter();
        list.AddThing(emitter);
        emitter->Compile(script.c_str());
        emitter->Start();
        emitter->OnDeviceCreated();
        return emitter;
    }
    void Steps(int n) {
        for (int k = 0; k < n; ++k) {
            clock.AdvanceMs(10);
            list.ThinkAll();
        }
    }

    LogCapture log;
    platform::TestClock clock;
    platform::ScopedClock scoped_clock{&clock};
    // Every draw is the middle of its range, so results are exact.
    platform::SequenceRandom random{std::begin(kMiddleDraw), std::end(kMiddleDraw)};
    platform::ScopedRandom scoped_random{&random};
    platform::RecordingDevice device;
    CThingList list;

private:
    platform::Device* previous_device_;
    CThingList* previous_list_;
};

// A script of one sequence whose block holds the given lines.
inline std::string OneSequence(const std::string& lines, const std::string& system_lines = "") {
    return "ParticleSystem \"Test\" 1 {\n" + system_lines + "\nEventSequence \"S\" {\n" + lines + "\n}\n}\n";
}
