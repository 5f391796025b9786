// The particle-script compiler and the pools it makes hold heap in proportion to the script,
// and the pools of one emitter no more than their shared bound, fed the inputs its fuzzer found
// hardest.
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
    const size_t pools = size_t(CParticleEmitter::kMaxParticles) * (sizeof(CParticle) + 1);
    ExpectHeapWithinInputBound("pss", 64, 256 * 1024 + pools, [&](const std::vector<uint8_t>& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        CParticleEmitter emitter;
        emitter.Compile(text.c_str());
        emitter.CreateDeviceObjects(&device);
    });
}
