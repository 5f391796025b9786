// libFuzzer target for the particle-script compiler: the input is compiled as a script, and a
// script that compiles is then run for a few steps and drawn on a recording device, pools of
// every size included, so the values the compiler lets through are also tried by the runtime. Seeds: fuzz/corpus/pss
// (give the corpus paths absolute, as for the other targets).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_log_sink.h"
#include "particles/particle_emitter.h"
#include "platform/recording_device.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    static bool initialised = false;
    if (!initialised) {
        FuzzLogSinkInit();
        initialised = true;
    }
    FuzzLogSinkTick();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CParticleEmitter emitter;
    if (!emitter.Compile(text.c_str())) return 0;

    platform::RecordingDevice device;
    emitter.CreateDeviceObjects(&device);
    for (int step = 0; step < 20; ++step) emitter.Update(0.01f, Vector3(0, 0, 0));
    emitter.DrawParticles();
    emitter.ReleaseDeviceObjects();
    return 0;
}
