// Loading a zone: time follows the zone's size, not its cells times its sub-zones; and a zone
// at the reader's bounds, its buildings made on a device, in about a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/recording_device.h"
#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/building.h"
#include "world/map.h"
#include "world/zone_format.h"

namespace {

class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

// 64 x 64 tiles of 4 x 4 cells (65536 cells); the cells dealt out over the sub-zones in rows,
// the border cell of every run a wall.
std::vector<uint8_t> ZoneWithSubZones(int sub_zones) {
    ZoneFileData zone = MakeZoneData(64, 64, 4.0f, 4);
    zone.sub_zones.resize(size_t(sub_zones));
    for (SubZoneRecord& sub : zone.sub_zones) {
        sub.kind = kBuildingRoofWalls;
        sub.height = 3.0f;
    }
    const size_t per_sub_zone = zone.cells.size() / size_t(sub_zones);
    for (size_t k = 0; k < zone.cells.size(); ++k) {
        zone.cells[k].sub_zone = int32_t(k / per_sub_zone) % sub_zones;
        if (k % per_sub_zone == 0) zone.cells[k].flags = kCellWall;
    }
    return WriteZoneFile(zone);
}

void BM_ZoneLoad(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    CThingList list;
    g_app.p_thing_list = &list;
    auto* buildings = new CBuildingManager();
    list.AddThing(buildings);
    CMap map;
    g_app.p_map = &map;
    const std::vector<uint8_t> file = ZoneWithSubZones(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.LoadZoneBytes(file, "bench.zon"));
        // The next logic step deletes the buildings the load killed.
        state.PauseTiming();
        list.PurgeKilled();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(file.size() / 1024) + " KB");
    map.Clear();
    list.DeleteAll();
    g_app.p_map = nullptr;
    g_app.p_thing_list = nullptr;
    g_app.p_log_listener = nullptr;
}

// The most a zone may be (256 x 256 tiles of 4 x 4 cells) with every other column of cells a
// roofed wall: half a million wall cells, a million wall faces and half a million roofs shown.
std::vector<uint8_t> ZoneAtTheBound() {
    ZoneFileData zone = MakeZoneData(ZoneLimits::kMaxTilesPerSide, ZoneLimits::kMaxTilesPerSide, 4.0f, 4);
    SubZoneRecord walls;
    std::strcpy(walls.name, "Walls");
    walls.kind = kBuildingRoofWalls;
    walls.height = 3.0f;
    walls.wall_uv_mode = 1;
    walls.wall_u_scale = walls.wall_v_scale = 1.0f;
    zone.sub_zones.push_back(walls);
    const int across = ZoneLimits::kMaxTilesPerSide * 4;
    for (size_t k = 0; k < zone.cells.size(); ++k) {
        if (int(k % size_t(across)) % 2 != 0) continue;
        zone.cells[k].flags = kCellWall | kCellBlocked;
        zone.cells[k].sub_zone = 0;
        ++zone.sub_zones[0].cell_count;
    }
    return WriteZoneFile(zone);
}

// Peak resident memory of the process so far, in MB.
double PeakResidentMb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
    std::fclose(status);
    return kb / 1024.0;
}

// One load, on a device with the textures the walls and roofs name: run it alone
// (--benchmark_filter=AtTheBound) for the peak memory to be the load's.
void BM_ZoneLoadAtTheBound(benchmark::State& state) {
    QuietLog quiet;
    g_app.p_log_listener = &quiet;
    platform::RecordingDevice device;
    g_app.p_device = &device;
    CThingList list;
    g_app.p_thing_list = &list;
    auto* manager = new CManager();
    list.AddThing(manager);
    for (int id : {1, 2}) {
        manager->Reserve(id, kResTexture, 1, id == 1 ? "side.dds" : "roof.dds");
        manager->FindAs<CResourceTex>(id)->SetCreateInfo(4, 4, 0xFF808080u);
    }
    auto* buildings = new CBuildingManager();
    list.AddThing(buildings);
    CMap map;
    g_app.p_map = &map;
    const std::vector<uint8_t> file = ZoneAtTheBound();
    const double before = PeakResidentMb();
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.LoadZoneBytes(file, "bound.zon"));
        state.PauseTiming();
        state.counters["peak_MB"] = PeakResidentMb() - before;
        // What one frame of the buildings draws.
        device.ClearRecord();
        if (CBuilding* building = buildings->GetBuilding(0)) building->Render();
        uint64_t triangles = 0;
        for (const platform::RecordedDraw& draw : device.Draws()) triangles += draw.primitive_count;
        state.counters["draws"] = double(device.Draws().size());
        state.counters["triangles"] = double(triangles);
        list.PurgeKilled();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(file.size() / (1024 * 1024)) + " MB");
    map.Clear();
    list.DeleteAll();
    g_app.p_map = nullptr;
    g_app.p_thing_list = nullptr;
    g_app.p_device = nullptr;
    g_app.p_manager = nullptr;
    g_app.p_log_listener = nullptr;
}

}  // namespace

BENCHMARK(BM_ZoneLoadAtTheBound)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoneLoad)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
