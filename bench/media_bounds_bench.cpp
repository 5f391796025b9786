// What hostile sound and particle-script files cost: a 2 KB WAV whose header gives a 1 Hz sample
// rate, decoded as a clip; a 16 MiB particle script and one of 160,000 events, compiled; and the
// linking of a sequence's 160,000 events alone, none of which fades. Each runs once (run one case at a
// time under /usr/bin/time -v for its peak resident memory).
#include <benchmark/benchmark.h>

#include <SDL_mixer.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tools/content/sounds/wav_writer.h"
#include "particles/particle_emitter.h"
#include "platform/audio_mixer.h"
#include "platform/mixer_library.h"
#include "shell/app_context.h"
#include "shell/log.h"

namespace {

class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

void BM_OneHertzWavClip(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    std::unique_ptr<platform::AudioOutput> output = platform::CreateMixerAudioOutput();
    if (platform::Failed(output->Open())) {
        state.SkipWithError("no audio output");
        return;
    }
    const std::string wav = soundgen::EncodeWav(std::vector<float>(1000, 0.25f), 1, 1);
    const std::vector<uint8_t> bytes(wav.begin(), wav.end());
    bool loaded = false;
    for (auto _ : state) {
        Mix_Chunk* chunk = nullptr;
        loaded = platform::Succeeded(platform::LoadFittedChunk(bytes, &chunk));
        if (chunk) platform::Mixer()->FreeChunk(chunk);
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["loaded"] = loaded ? 1 : 0;
}
BENCHMARK(BM_OneHertzWavClip)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string EventScript(size_t events, const char* line) {
    std::string script = "ParticleSystem \"Big\" 1 { EventSequence \"S\" {\nLifeTime = 2\n";
    for (size_t k = 0; k < events; ++k) script += line;
    return script + "} }";
}

void Compile(benchmark::State& state, const std::string& script) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    bool compiled = false;
    size_t events = 0;
    for (auto _ : state) {
        CParticleEmitter emitter;
        compiled = emitter.Compile(script.c_str());
        events = compiled ? emitter.v_sequences[0]->v_events.size() : 0;
    }
    g_app.p_log_listener = nullptr;
    state.counters["script_bytes"] = double(script.size());
    state.counters["compiled"] = compiled ? 1 : 0;
    state.counters["events"] = double(events);
}

// Properties, as many as fit: a few tokens a line and no events.
void BM_PropertiesScript(benchmark::State& state) {
    const char* line = "Loops = 1\n";
    Compile(state, EventScript(size_t(state.range(0)) / std::char_traits<char>::length(line), line));
}
BENCHMARK(BM_PropertiesScript)->Arg(16 << 20)->Arg((1 << 20) - 64)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EventsScript(benchmark::State& state) {
    Compile(state, EventScript(size_t(state.range(0)), "at 0.5 Size = 1\n"));
}
BENCHMARK(BM_EventsScript)->Arg(160000)->Arg(65000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The end of a sequence block alone, over events of two classes, none fading: each looks for a
// later fading one of its class.
void BM_FadeLinking(benchmark::State& state) {
    CParticleEventSequence sequence;
    for (int64_t k = 0; k < state.range(0); ++k) {
        sequence.v_events.push_back(CreateParticleEvent(k % 2 ? "SIZE" : "ALPHA"));
        sequence.v_events.back()->f_time = float(k % 7);
    }
    for (auto _ : state) sequence.LinkFadeEvents();
    state.counters["events"] = double(sequence.v_events.size());
}
BENCHMARK(BM_FadeLinking)->Arg(160000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
