// What finding a resource under a name it was not made under costs: the name missed in the
// manager's index and followed to the file it opens (its folders matched without case when
// the spelling's case differs, every link followed), in a texture folder of a few and of many
// files. The script charge of one such lookup (kScriptOpsPerFileIdentified and the directories and
// entries it read) comes from these times at some 2 ns an op: ns_per_op says how near it is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene/manager.h"
#include "scene/resource.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/log.h"

namespace {

class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

// A game directory whose "texture" folder holds `count` files, made the working directory for
// the life of the object.
class TextureFolder {
public:
    explicit TextureFolder(int count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pellovar-textures-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ / "texture");
        for (int n = 0; n < count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "tex%05d.png", n);
            if (FILE* f = std::fopen((root_ / "texture" / name).c_str(), "wb")) std::fclose(f);
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~TextureFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }

private:
    std::filesystem::path root_, previous_;
};

// range(0): files in the folder; range(1): 1 when the spelling's case differs from the files'.
void BM_FindByAnotherSpelling(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    TextureFolder folder(int(state.range(0)));
    {
        CManager manager;
        manager.GetResource(kResTexture, "texture\\tex00000.png");
        const char* spelling = state.range(1) ? "TEXTURE\\.\\TEX00000.PNG" : "texture\\.\\tex00000.png";
        for (auto _ : state) benchmark::DoNotOptimize(manager.FindByTypeAndName(kResTexture, spelling));
        // What one lookup charges a script, and so the time an op of it stands for.
        CScriptEngine engine;
        const int64_t before = engine.account.i_work_done;
        manager.FindByTypeAndName(kResTexture, spelling);
        const int64_t ops = engine.account.i_work_done - before;
        state.counters["ops"] = double(ops);
        state.counters["ns_per_op"] = benchmark::Counter(double(ops) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    g_script_engine_self = nullptr;
    g_app.p_log_listener = nullptr;
}

}  // namespace

BENCHMARK(BM_FindByAnotherSpelling)->Args({32, 0})->Args({32, 1})->Args({1000, 0})->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
