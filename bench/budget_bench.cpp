// The worst step of the game's logic under scripts that try to hold it: 8,000 items looping
// without a wait (made by one start script, which says when it has made them all), 25 loads of
// a 256 x 256 zone in one loop, one 3.6 MB script loaded for 30 items, one false if round
// 100,000 nested ones, a loop of a failing call that never waits, 50,400 items that each wake
// every step to work just under a fresh run's floor beside a 100 ms ticker, 200 items whose
// ONKILL runs long, items made from one script of 160,000 variables, and 60,000 bindings of one
// key; beside a step of 200 scripted items that wait, as a zone's items do. Each case runs the
// game's step (the things' think with the script engine, the library's functions, the zone,
// terrain and item store) from a start script until the script says it is done, and reports
// the longest step, the steps taken, the peak resident memory over the case, the log lines
// written and the wall time of the whole.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/log.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/ent_item.h"
#include "world/item_manager.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world/zone_format.h"

namespace {

// Counts the messages that end a case and every line written; swallows them.
class DoneLog : public CLogListener {
public:
    void OnLogLine(LogKind kind, const char* text, const char* line) override {
        ++lines;
        bytes += std::strlen(line);
        if (kind == LogKind::Message && std::string(text) == "done") ++done;
        if (kind == LogKind::Message && std::string(text) == "tick") ++ticks;
        if (kind == LogKind::Message && std::string(text) == "killed") ++killed;
    }
    int done = 0;
    int ticks = 0;
    int killed = 0;
    int64_t lines = 0;
    int64_t bytes = 0;
};

// UTF-16 with its byte order mark, as the game reads scripts.
void WriteScript(const std::string& path, const std::string& text) {
    std::u16string wide = u"\xFEFF";
    for (char c : text) {
        if (c == '\n') wide += u'\r';
        wide += char16_t(static_cast<unsigned char>(c));
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wide.data()), std::streamsize(wide.size() * sizeof(char16_t)));
}

std::string Dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/pellovar-budget-bench-XXXXXX";
        const char* made = mkdtemp(name);
        if (!made) std::exit(1);
        std::string d = std::string(made) + "/";
        std::filesystem::create_directories(d + "script");
        std::filesystem::create_directories(d + "data");
        return d;
    }();
    return dir;
}

constexpr const char* kHooks = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n";

// The start scripts and what they load.
void WriteContent() {
    static bool written = false;
    if (written) return;
    written = true;
    const std::string d = Dir();
    WriteScript(d + "script/loop.c", std::string(kHooks) + "void Main()\n{\ntop:\ngoto top;\n}\n");
    WriteScript(d + "script/loopers.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"L\", \"script\\\\loop.c\");\n"
                                      "n += 1;\nif (n < 8000)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
    WriteScript(d + "script/wait.c", std::string(kHooks) + "void Main()\n{\ntop:\nWait(100);\nint k = 0;\ngoto top;\n}\n");
    WriteScript(d + "script/waiters.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"W\", \"script\\\\wait.c\");\n"
                                      "n += 1;\nif (n < 200)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
    const ZoneFileData zone = MakeZoneData(256, 256, 4.0f, 3);
    const std::vector<uint8_t> zone_bytes = WriteZoneFile(zone);
    std::ofstream(d + "data/big.zon", std::ios::binary)
        .write(reinterpret_cast<const char*>(zone_bytes.data()), std::streamsize(zone_bytes.size()));
    WriteScript(d + "script/zones.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nZoneLoad(\"data\\\\big.zon\");\nn += 1;\n"
                                      "if (n < 25)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
    std::string big = std::string(kHooks) + "void Main()\n{\n}\nvoid Unused()\n{\nint i = 0;\n";
    for (int k = 0; k < 200000; ++k) big += "i += 1;\n";
    big += "}\n";
    WriteScript(d + "script/big.c", big);
    WriteScript(d + "script/bigs.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"B\", \"script\\\\big.c\");\n"
                                      "n += 1;\nif (n < 30)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
    std::string ifs = std::string(kHooks) + "void Main()\n{\nint a = 0;\n";
    for (int k = 0; k < 100000; ++k) ifs += "if (a > 1)\n{\n";
    for (int k = 0; k < 100000; ++k) ifs += "}\n";
    ifs += "LogMsg(\"done\");\n}\n";
    WriteScript(d + "script/ifs.c", ifs);
    // A failing call in a loop that never waits: every call writes an error and its line.
    WriteScript(d + "script/errors.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\ntop:\nEntSetXY(-5, 1.0, 1.0);\nn += 1;\n"
                                      "if (n < 200000)\n{\ngoto top;\n}\nLogMsg(\"done\");\n}\n");
    // Items that wake every step and work some 4,800 ops, just under a fresh run's floor; the
    // start script then ticks every 100 ms, 20 times.
    WriteScript(d + "script/busy.c", std::string(kHooks) + "void Main()\n{\ntop:\nWait(0);\nint k = 0;\nspin:\n"
                                                           "k += 1;\nif (k < 1600)\n{\ngoto spin;\n}\ngoto top;\n}\n");
    WriteScript(d + "script/busies.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"U\", \"script\\\\busy.c\");\n"
                                      "n += 1;\nif (n < 50400)\n{\ngoto more;\n}\nn = 0;\ntick:\nWait(100);\n"
                                      "LogMsg(\"tick\");\nn += 1;\nif (n < 20)\n{\ngoto tick;\n}\nLogMsg(\"done\");\n}\n");
    // Items that kill themselves at once, each ONKILL some 1.2 M ops long.
    WriteScript(d + "script/dying.c",
                "void OnCreate()\n{\n}\nvoid OnKill()\n{\nint k = 0;\nspin:\nk += 1;\nif (k < 400000)\n{\n"
                "goto spin;\n}\nLogMsg(\"killed\");\n}\nvoid Main()\n{\nEntKill(i_my_id);\n}\n");
    WriteScript(d + "script/dyings.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"D\", \"script\\\\dying.c\");\n"
                                      "n += 1;\nif (n < 200)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
    // One script that declares 160,000 variables (3.7 MB), made into 40 items in a loop.
    std::string vars = std::string(kHooks) + "void Main()\n{\n}\nvoid Declare()\n{\n";
    for (int k = 0; k < 160000; ++k) {
        std::string name;
        for (int n = k; name.empty() || n > 0; n /= 26) name += char('a' + n % 26);
        vars += "int v" + name + ";\n";
    }
    vars += "}\n";
    WriteScript(d + "script/vars.c", vars);
    WriteScript(d + "script/varses.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"V\", \"script\\\\vars.c\");\n"
                                      "n += 1;\nif (n < 40)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
    // One key bound to a script of its own 60,000 times in a loop that never waits.
    WriteScript(d + "script/key.c", std::string(kHooks) + "void Main()\n{\n}\n");
    WriteScript(d + "script/keys.c",
                std::string(kHooks) + "void Main()\n{\nint n = 0;\nmore:\nBindKeyToScript(\"f9\", \"script\\\\key.c\", 0);\n"
                                      "n += 1;\nif (n < 60000)\n{\ngoto more;\n}\nLogMsg(\"done\");\n}\n");
}

// Peak resident memory since the last reset, in MiB.
double PeakRssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A frame begun before each step, where the engine knows frames.
template <class Engine>
void BeginFrame(Engine& engine) {
    if constexpr (requires { engine.BeginFrame(); }) engine.BeginFrame();
}

// The game's world without a window: the steps are what is measured.
struct World {
    World() {
        g_app.p_log_listener = &log;
        g_app.p_script_engine = &engine;
        g_app.p_input = &input;
        g_app.p_thing_list = &list;
        g_app.p_map = &map;
        g_app.p_item_manager = &store;
        g_app.i_pause_level = 0;
        Add3DFunctions();
        auto* camera = new CCamera();
        list.AddThing(camera);
        g_app.p_camera = camera;
        list.AddThing(new CBuildingManager());
        auto* terrain = new CTerrain();
        list.AddThing(terrain);
        g_app.p_terrain = terrain;
        map.Generate(4, 4, 3.0f, 3.0f);
        map.RebuildTerrain();
    }
    ~World() {
        list.DeleteAll();
        input.ClearBindings();
        g_app.p_input = nullptr;
        g_app.p_script_engine = nullptr;
        g_app.p_thing_list = nullptr;
        g_app.p_map = nullptr;
        g_app.p_item_manager = nullptr;
        g_app.p_camera = nullptr;
        g_app.p_terrain = nullptr;
        g_app.p_log_listener = nullptr;
    }
    DoneLog log;
    CScriptEngine engine;
    CInput input;
    CThingList list;
    CMap map;
    CItemManager store;
};

using Clock = std::chrono::steady_clock;

// Steps from the start script until it says "done" and then `after` steps more (or `most`
// steps in all), timing each.
void RunCase(benchmark::State& state, const char* start_script, int after, int most = 20000) {
    WriteContent();
    if (chdir(Dir().c_str()) != 0) {
        state.SkipWithError("no content directory");
        return;
    }
    double longest_ms = 0, wall_s = 0, peak = 0, steps_taken = 0, done_step = -1, lines = 0, bytes = 0;
    double ticks = 0, killed = 0;
    for (auto _ : state) {
        ResetPeakRss();
        const auto began = Clock::now();
        {
            World world;
            auto* start = new CEntItem();
            world.list.AddThing(start);
            start->LoadScript(start_script);
            int steps = 0, left = after;
            longest_ms = 0;
            done_step = -1;
            while (steps < most && left > 0) {
                const auto t0 = Clock::now();
                BeginFrame(world.engine);
                world.list.ThinkAll();
                world.list.Resort();
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                longest_ms = std::max(longest_ms, ms);
                ++steps;
                if (world.log.done > 0) {
                    if (done_step < 0) done_step = steps;
                    --left;
                }
            }
            steps_taken = steps;
            ticks = world.log.ticks;
            killed = world.log.killed;
            lines = double(world.log.lines);
            bytes = double(world.log.bytes);
        }
        wall_s = std::chrono::duration<double>(Clock::now() - began).count();
        peak = PeakRssMiB();
    }
    state.counters["longest_step_ms"] = longest_ms;
    state.counters["steps"] = steps_taken;
    state.counters["done_at_step"] = done_step;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["lines"] = lines;
    state.counters["log_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["wall_s"] = wall_s;
    if (ticks > 0) state.counters["ticks"] = ticks;
    if (killed > 0) state.counters["onkills_done"] = killed;
}

void BM_WaitingItems(benchmark::State& state) { RunCase(state, "script\\waiters.c", 300); }
void BM_Loopers8000(benchmark::State& state) { RunCase(state, "script\\loopers.c", 20, 300); }
void BM_ZoneLoads25(benchmark::State& state) { RunCase(state, "script\\zones.c", 1); }
void BM_BigScriptFor30Items(benchmark::State& state) { RunCase(state, "script\\bigs.c", 1); }
void BM_NestedIfs100000(benchmark::State& state) { RunCase(state, "script\\ifs.c", 1); }
void BM_FailingCallLoop(benchmark::State& state) { RunCase(state, "script\\errors.c", 20, 600); }
void BM_Floors50400(benchmark::State& state) { RunCase(state, "script\\busies.c", 1, 3000); }
void BM_LongOnKills200(benchmark::State& state) { RunCase(state, "script\\dyings.c", 300, 600); }
void BM_Variables160000x40(benchmark::State& state) { RunCase(state, "script\\varses.c", 1, 600); }
void BM_KeyBindings60000(benchmark::State& state) { RunCase(state, "script\\keys.c", 1, 600); }

}  // namespace

BENCHMARK(BM_WaitingItems)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Loopers8000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoneLoads25)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BigScriptFor30Items)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NestedIfs100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FailingCallLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floors50400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongOnKills200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Variables160000x40)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyBindings60000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
