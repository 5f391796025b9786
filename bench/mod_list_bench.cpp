// The mod listing a script walks: GetModCount, then GetModName of every mod, over a "mod\" of
// many mod directories. Each call lists the folder once; the time per call follows the number
// of entries, not that number times the cost of resolving each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/mod_list.h"
#include "shell/app_context.h"
#include "shell/log.h"

namespace {

class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

// A game directory whose "mod\" holds `count` mods, each with its "mod_info.txt", made as the
// working directory for the life of the object.
class ModFolder {
public:
    explicit ModFolder(int count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pellovar-mods-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        for (int n = 0; n < count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "mod%05d", n);
            std::filesystem::create_directories(root_ / "mod" / name);
            if (FILE* f = std::fopen((root_ / "mod" / name / "mod_info.txt").c_str(), "wb")) {
                std::fprintf(f, "author|someone\r\nmod_name|Mod number %d\r\n", n);
                std::fclose(f);
            }
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~ModFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }

private:
    std::filesystem::path root_, previous_;
};

// One GetModName call: the listing and the one description it reads.
void BM_GetModName(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    const int count = int(state.range(0));
    ModFolder folder(count);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ModNameOf(ListModDirectories(), n % count + 1));
        ++n;
    }
    state.SetComplexityN(count);
    g_app.p_log_listener = nullptr;
}
BENCHMARK(BM_GetModName)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

// What a mod menu does with 3,000 mods: the count, then every name.
void BM_ListEveryModName(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    const int count = int(state.range(0));
    ModFolder folder(count);
    for (auto _ : state) {
        const int mods = int(ListModDirectories().size());
        for (int n = 1; n <= mods; ++n) benchmark::DoNotOptimize(ModNameOf(ListModDirectories(), n));
    }
    g_app.p_log_listener = nullptr;
}
BENCHMARK(BM_ListEveryModName)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
