// The particle runtime: one sequence held at 1000 live particles with fades and random
// velocities, stepped (ns per particle per step) and written into vertices (ns per particle);
// and a particle whose timer events send it back and forth, stepped (ns per event of its
// timeline per step, which stays flat as the timeline grows).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "particles/particle_emitter.h"
#include "platform/recording_device.h"
#include "shell/app_context.h"
#include "shell/log.h"

namespace {

// Swallows the log (a benchmark that logs measures the log).
class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

constexpr int kLive = 1000;

// Emits faster than particles die, so the pool stays full.
const char* kScript = R"(
ParticleSystem "Bench" 1 {
  Position = XYZ(0, 1, 0)
  EventSequence "Smoke" {
    LifeTime = Random(0.5, 1)
    EmitRate = 5000
    NumParticles = 1000
    Gravity = XYZ(0, Random(-1, -0.5), 0)
    EmitRadius = XYZ(Random(-0.5, 0.5), 0, Random(-0.5, 0.5))
    initial Size = Random(0.1, 0.2)
    initial Color = RGBA(Random(0.5, 1), 0.5, 0.5, 1)
    initial Velocity = XYZ(Random(-1, 1), Random(1, 3), Random(-1, 1))
    fade so at 0.25 Color = RGBA(1, Random(0.2, 0.8), 0, 0.8)
    fade so final Color = RGBA(0.2, 0.2, 0.2, 0)
    fade so final Size = Random(1, 2)
    fade so at 0.5 Velocity = XYZ(0, 0.5, 0)
  }
}
)";

struct BenchEmitter {
    BenchEmitter() {
        g_app.p_log_listener = &quiet;
        emitter.Compile(kScript);
        emitter.CreateDeviceObjects(&device);
        while (emitter.v_sequences[0]->LiveCount() < kLive) emitter.Update(0.01f, Vector3());
    }
    ~BenchEmitter() { g_app.p_log_listener = nullptr; }
    QuietLog quiet;
    platform::RecordingDevice device;
    CParticleEmitter emitter;
};

void BM_ParticleStep(benchmark::State& state) {
    BenchEmitter bench;
    CParticleEventSequence& sequence = *bench.emitter.v_sequences[0];
    int64_t particles = 0;
    for (auto _ : state) {
        bench.emitter.Update(0.01f, Vector3());
        particles += sequence.LiveCount();
    }
    state.counters["live"] = double(sequence.LiveCount());
    state.counters["per_particle"] =
        benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleStep);

void BM_ParticleVertexFill(benchmark::State& state) {
    BenchEmitter bench;
    const CParticleEventSequence& sequence = *bench.emitter.v_sequences[0];
    std::vector<ParticleVertex> vertices(size_t(kLive) * kParticleVerticesPerQuad);
    int64_t particles = 0;
    for (auto _ : state) {
        int32_t first = 0;
        particles += sequence.FillQuads(vertices.data(), kLive, first, 0.6f, 0.8f);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["per_particle"] =
        benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleVertexFill);

// Timer events at 0 and 1 send the timer to each other; every jump to 1 searches past the
// `between` events at 0.5.
void BM_ParticleTimerJumps(benchmark::State& state) {
    const int64_t between = state.range(0);
    std::string script = "ParticleSystem \"Jumps\" 1 { EventSequence \"S\" {\nLifeTime = 1000\nEmitRate = 100\n"
                         "NumParticles = 1\nat 0 EventTimer = 1\n";
    for (int64_t k = 0; k < between; ++k) script += "at 0.5 Size = 1\n";
    script += "at 1 EventTimer = 0\n} }";
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    platform::RecordingDevice device;
    CParticleEmitter emitter;
    emitter.Compile(script.c_str());
    emitter.CreateDeviceObjects(&device);
    emitter.Update(0.01f, Vector3());
    const int64_t events = int64_t(emitter.v_sequences[0]->v_events.size());
    int64_t work = 0;
    for (auto _ : state) {
        emitter.Update(0.01f, Vector3());
        work += events;
    }
    g_app.p_log_listener = nullptr;
    state.counters["per_event"] =
        benchmark::Counter(double(work), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleTimerJumps)->RangeMultiplier(10)->Range(10, 1000);

}  // namespace

BENCHMARK_MAIN();
