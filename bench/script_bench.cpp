// The script language against Lua 5.4 doing the same work: BM_<Case>_Pellovar beside
// BM_<Case>_Lua, so the ratios read from one run.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <malloc.h>

#include <cctype>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "script/script_engine.h"
#include "script/script_native.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

constexpr int kLoopCount = 1000000;
constexpr int kCallCount = 200000;

// The lines of a text, as the script file reader hands them to the parser.
std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

std::vector<std::u16string> Lines(const std::string& text) { return Lines(std::u16string(text.begin(), text.end())); }

// Swallows the log (a benchmark that logs measures the log) and counts its lines, so a case
// can tell that it logged. The log still writes every line to stderr.
class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override { ++lines; }
    int lines = 0;
};

QuietLog g_quiet;

void func_BenchNative(CScriptPassVars* pv) { SetIntResult(pv, pv->var[0].GetInt() + 1); }

int lua_BenchNative(lua_State* L) {
    lua_pushinteger(L, luaL_checkinteger(L, 1) + 1);
    return 1;
}

struct PellovarScript {
    explicit PellovarScript(const std::string& text) {
        RegisterNative(engine.FindScript(0), "BenchNative", func_BenchNative, {VAR_INT}, VAR_INT);
        // A case runs far more ops in one go than a game script may between two waits: the
        // budget is lifted (it is still counted down op by op), so each run does all its work.
        engine.budget = ScriptBudget::Unbounded();
        slot = engine.NewScript();
        engine.ParseLines(Lines(text), "bench.c", slot);
    }
    void Run() {
        engine.BeginStep();
        engine.RunFunction(slot, "MAIN");
    }
    int Int(const char* name) {
        CScript* s = engine.FindScript(slot);
        return s->GetVar(s->FindVar(name))->GetInt();
    }
    CScriptEngine engine;
    int slot = -1;
};

struct LuaScript {
    explicit LuaScript(const std::string& text) {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_register(L, "BenchNative", lua_BenchNative);
        if (luaL_loadstring(L, text.c_str()) != LUA_OK) std::abort();
        lua_setglobal(L, "Main");
    }
    ~LuaScript() { lua_close(L); }
    void Run() {
        lua_getglobal(L, "Main");
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) std::abort();
    }
    lua_State* L;
};

template <typename Script>
void RunCase(benchmark::State& state, const std::string& text, int items) {
    Script script(text);
    for (auto _ : state) script.Run();
    if constexpr (std::is_same_v<Script, PellovarScript>) {
        if (script.Int("I") != items) state.SkipWithError("the loop stopped before its end");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

const std::string kGotoLoop =
    "void Main()\n{\nint i = 0;\ntop:\ni += 1;\nif (i < 1000000)\n{\ngoto top;\n}\n}\n";
const std::string kGotoLoopLua = "local i = 0\n::top::\ni = i + 1\nif i < 1000000 then goto top end\n";

const std::string kNativeLoop =
    "void Main()\n{\nint i = 0;\nint n = 0;\ntop:\nn = BenchNative(i);\ni += 1;\nif (i < 200000)\n{\ngoto top;\n}\n}\n";
const std::string kNativeLoopLua =
    "local i = 0\nlocal n = 0\n::top::\nn = BenchNative(i)\ni = i + 1\nif i < 200000 then goto top end\n";

const std::string kExpandLoop =
    "void Main()\n{\nint i = 0;\nstring s = \"\";\ntop:\ns = StringExpand(\"value $i$\");\ni += 1;\nif (i < 200000)\n{\ngoto top;\n}\n}\n";
const std::string kExpandLoopLua =
    "local i = 0\nlocal s = ''\n::top::\ns = string.format('value %d', i)\ni = i + 1\nif i < 200000 then goto top end\n";

const std::string kCallLoop =
    "void Helper()\n{\nint n;\nn += 1;\n}\nvoid Main()\n{\nint i = 0;\ntop:\nHelper();\ni += 1;\nif (i < 200000)\n{\ngoto top;\n}\n}\n";
const std::string kCallLoopLua =
    "local n = 0\nlocal function Helper()\nn = n + 1\nend\nlocal i = 0\n::top::\nHelper()\ni = i + 1\nif i < 200000 then goto top end\n";

// The variable names of the parse case, the same in both languages: "v", "f" and "r" with a
// number. A script finds its names through a weak hash (HashString of the upper-case name) and
// logs a line for every name whose hash another name already holds; plain numbered names share
// hashes by the dozen, which the names of real scripts do not (the bundled scripts have none),
// and the case would then time some thirty log lines written to stderr instead of the parse.
// So a number whose name's hash is taken is passed over.
struct ParseNames {
    std::vector<std::string> v, f, r;
};

ParseNames DistinctNames(int count) {
    ParseNames names;
    std::set<int32_t> hashes;
    auto take = [&](std::vector<std::string>& into, char prefix) {
        for (int k = 0; int(into.size()) < count; ++k) {
            const std::string name = prefix + std::to_string(k);
            std::string upper = name;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (hashes.insert(HashString(upper.c_str())).second) into.push_back(name);
        }
    };
    take(names.v, 'v');
    take(names.f, 'f');
    take(names.r, 'r');
    return names;
}

// 500 lines of the kind scripts are made of: declarations, assignments, calls, ifs, labels.
std::string ParseSource(bool lua) {
    constexpr int kBlocks = 50;
    const ParseNames names = DistinctNames(kBlocks);
    std::string out;
    if (!lua) out += "void Main()\n{\n";
    for (int block = 0; block < kBlocks; ++block) {
        const std::string n = std::to_string(block);
        const std::string& v = names.v[size_t(block)];
        const std::string& f = names.f[size_t(block)];
        const std::string& r = names.r[size_t(block)];
        if (lua) {
            out += "local " + v + " = " + n + "\n";
            out += v + " = " + v + " + 1\n";
            out += "local " + f + " = 1.5\n";
            out += "print('value ' .. " + v + ")\n";
            out += "if " + v + " < 10 then\n";
            out += v + " = " + v + " - 1\n";
            out += "end\n";
            out += "::l" + n + "::\n";
            out += "local " + r + " = BenchNative(" + v + ")\n";
            out += "-- a comment line\n";
        } else {
            out += "int " + v + " = " + n + ";\n";
            out += v + " += 1;\n";
            out += "float " + f + " = 1.5;\n";
            out += "LogMsg(\"value $" + v + "$\");\n";
            out += "if (" + v + " < 10)\n";
            out += "{\n";
            out += v + " -= 1;\n";
            out += "}\n";
            out += "l" + n + ":\n";
            out += "int " + r + " = BenchNative(" + v + ");\n";
        }
    }
    if (!lua) out += "// a comment line\n}\n";
    return out;
}

void BM_GotoLoop_Pellovar(benchmark::State& s) { RunCase<PellovarScript>(s, kGotoLoop, kLoopCount); }
void BM_GotoLoop_Lua(benchmark::State& s) { RunCase<LuaScript>(s, kGotoLoopLua, kLoopCount); }
void BM_NativeCallLoop_Pellovar(benchmark::State& s) { RunCase<PellovarScript>(s, kNativeLoop, kCallCount); }
void BM_NativeCallLoop_Lua(benchmark::State& s) { RunCase<LuaScript>(s, kNativeLoopLua, kCallCount); }
void BM_StringExpandLoop_Pellovar(benchmark::State& s) { RunCase<PellovarScript>(s, kExpandLoop, kCallCount); }
void BM_StringExpandLoop_Lua(benchmark::State& s) { RunCase<LuaScript>(s, kExpandLoopLua, kCallCount); }
void BM_ScriptCallLoop_Pellovar(benchmark::State& s) { RunCase<PellovarScript>(s, kCallLoop, kCallCount); }
void BM_ScriptCallLoop_Lua(benchmark::State& s) { RunCase<LuaScript>(s, kCallLoopLua, kCallCount); }

void BM_Parse500Lines_Pellovar(benchmark::State& state) {
    CScriptEngine engine;
    RegisterNative(engine.FindScript(0), "BenchNative", func_BenchNative, {VAR_INT}, VAR_INT);
    // Lua's figure includes reading its source text, so this one splits the text into lines.
    const std::string narrow = ParseSource(false);
    const std::u16string source(narrow.begin(), narrow.end());
    const int logged_before = g_quiet.lines;
    const int probe = engine.NewScript();
    engine.ParseLines(Lines(source), "bench.c", probe);
    engine.KillScript(probe);
    if (g_quiet.lines != logged_before) {
        state.SkipWithError("the parse case logs: it would time the log, not the parse");
        return;
    }
    for (auto _ : state) {
        const int slot = engine.NewScript();
        engine.ParseLines(Lines(source), "bench.c", slot);
        engine.KillScript(slot);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Lines(source).size()));
}

void BM_Parse500Lines_Lua(benchmark::State& state) {
    const std::string source = ParseSource(true);
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadstring(L, source.c_str()) != LUA_OK) std::abort();
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
}

// The memory a parsed script holds per line, for a script of a million one-line statements
// (the heap in use after the parse and the first run's decoding, less what it was before), and
// the time the parse takes.
void BM_ParseMillionLines_Pellovar(benchmark::State& state) {
    constexpr int kLines = 1000000;
    std::vector<std::u16string> lines = {u"void Main()", u"{", u"int i = 0;"};
    for (int k = 0; k < kLines; ++k) lines.emplace_back(u"i += 1;");
    lines.emplace_back(u"}");
    double bytes_per_line = 0;
    for (auto _ : state) {
        CScriptEngine engine;
        const size_t before = mallinfo2().uordblks;
        const int slot = engine.NewScript();
        engine.ParseLines(lines, "million.c", slot);
        state.PauseTiming();
        CScript* script = engine.FindScript(slot);
        BuildScriptSteps(script->GetFunction(0)->v_ops, script->RunOf(0).v_steps, script);
        bytes_per_line = double(mallinfo2().uordblks - before) / kLines;
        engine.KillScript(slot);
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_line"] = bytes_per_line;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

BENCHMARK(BM_GotoLoop_Pellovar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GotoLoop_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeCallLoop_Pellovar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeCallLoop_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringExpandLoop_Pellovar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringExpandLoop_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCallLoop_Pellovar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCallLoop_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse500Lines_Pellovar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse500Lines_Lua)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMillionLines_Pellovar)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    g_app.p_log_listener = &g_quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_app.p_log_listener = nullptr;
    return 0;
}
