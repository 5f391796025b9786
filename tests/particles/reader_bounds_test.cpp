// The particle-script compiler holds heap in proportion to the script, and the pools it makes
// none before a particle is emitted, fed the inputs its fuzzer found hardest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/particle_emitter.h"
#include "platform/recording_device.h"
#include "support/log_capture.h"
#include "support/worst_input.h"

TEST(ReaderBounds, ParticleScriptCompiledWithItsPools) {
    LogCapture log;
    platform::RecordingDevice device;
    ExpectHeapWithinInputBound("pss", 64, 256 * 1024, [&](const std::vector<uint8_t>& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        CParticleEmitter emitter;
        emitter.Compile(text.c_str());
        emitter.CreateDeviceObjects(&device);
    });
}
