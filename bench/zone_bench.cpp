// Loading a zone: time follows the zone's size, not its cells times its sub-zones.
#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace

BENCHMARK(BM_ZoneLoad)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
