// What the files a hostile mod could ship cost the game's readers, each load once: PNGs of
// 16384 and 8192 pixels a side (about 260 KB and 64 KB) made into textures, a compressed text
// model of 32 KB that inflates to 32 MB of separators, a zone file of 2048 x 2048 tiles, and a
// name missed in archives of 65,535 and 300,000 members (opening each, then the miss). Beside
// them the same loads of files the game's own content is like. Run one case at a time
// (--benchmark_filter=NAME) for its own peak resident memory, which each case reports
// (peak_rss_mb, the process's peak so far, including the input it built).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "platform/texture_loader.h"
#include "platform/xfile_writer.h"
#include "platform/xmesh_import.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/zip_archive.h"
#include "support/png_file.h"
#include "world/building.h"
#include "world/map.h"
#include "world/zone_format.h"

namespace {

class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

void ReportPeak(benchmark::State& state, bool accepted) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["accepted"] = accepted ? 1 : 0;
}

void BM_PngTexture(benchmark::State& state) {
    const uint32_t side = uint32_t(state.range(0));
    const std::vector<uint8_t> png = MakeGreyPng(side, side, 0x40);
    platform::RecordingDevice device;
    bool accepted = false;
    for (auto _ : state) {
        platform::TexturePtr texture;
        accepted = platform::Succeeded(
            platform::CreateTextureFromMemory(device, png.data(), png.size(), platform::TextureLoadOptions{}, &texture));
    }
    state.counters["file_kb"] = double(png.size()) / 1024.0;
    ReportPeak(state, accepted);
}
BENCHMARK(BM_PngTexture)->Arg(512)->Arg(8192)->Arg(16384)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CompressedTextModel(benchmark::State& state) {
    const size_t inflated = size_t(state.range(0)) << 20;
    const std::vector<uint8_t> bomb = platform::WriteCompressedXText(std::string(inflated, ';'));
    bool accepted = false;
    for (auto _ : state) {
        platform::XMesh mesh;
        accepted = platform::ImportXMeshFromMemory(bomb.data(), bomb.size(), &mesh);
    }
    state.counters["file_kb"] = double(bomb.size()) / 1024.0;
    ReportPeak(state, accepted);
}
BENCHMARK(BM_CompressedTextModel)->Arg(1)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ZoneLoad(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    CThingList list;
    g_app.p_thing_list = &list;
    list.AddThing(new CBuildingManager());
    CMap map;
    g_app.p_map = &map;
    const int32_t side = int32_t(state.range(0));
    // One cell a tile: 2048 x 2048 tiles are the most cells the old bounds took.
    const std::vector<uint8_t> file = WriteZoneFile(MakeZoneData(side, side, 5.0f, 1));
    bool accepted = false;
    for (auto _ : state) accepted = map.LoadZoneBytes(file, "bench.zon");
    state.counters["file_mb"] = double(file.size()) / (1 << 20);
    ReportPeak(state, accepted);
    g_app.p_map = nullptr;
    g_app.p_thing_list = nullptr;
    g_app.p_log_listener = nullptr;
}
BENCHMARK(BM_ZoneLoad)->Arg(12)->Arg(256)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond);

// An archive of `count` empty members, written once per size.
std::string ArchiveOf(int count) {
    const std::string path = "/tmp/pellovar-bench-archive-" + std::to_string(count) + ".zip";
    if (FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return path;
    }
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < count; ++i) {
        zip_fileinfo info{};
        const std::string name = "data/m" + std::to_string(i) + ".txt";
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
}

void BM_ArchiveOpen(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    const std::string path = ArchiveOf(int(state.range(0)));
    bool accepted = false;
    for (auto _ : state) {
        CZipArchive archive;
        accepted = archive.Open(path.c_str());
    }
    ReportPeak(state, accepted);
    g_app.p_log_listener = nullptr;
}
BENCHMARK(BM_ArchiveOpen)->Arg(300)->Arg(65535)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArchiveMiss(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    CZipArchive archive;
    const bool accepted = archive.Open(ArchiveOf(int(state.range(0))).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(archive.FileExists("script\\missing.c"));
    ReportPeak(state, accepted);
    g_app.p_log_listener = nullptr;
}
BENCHMARK(BM_ArchiveMiss)->Arg(300)->Arg(65535)->Arg(300000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
