// libFuzzer target: any byte string as a zone file. A refused file must leave the zone as it
// was; an accepted one must have arrays that match its sizes and cells that name sub-zones of
// the table, and must write back to a file that reads as the same zone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_log_sink.h"
#include "world/zone_format.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    ZoneFileData zone;
    zone.heights.assign(3, 7.0f);
    ZoneReadNotes notes;
    std::string error;
    if (!ReadZoneFile(data, size, &zone, &notes, &error)) {
        if (zone.heights.size() != 3 || !zone.tiles.empty() || error.empty()) std::abort();
        return 0;
    }
    const ZoneHeader& h = zone.header;
    const int32_t S = h.SubTiles();
    if (zone.heights.size() != size_t(h.tiles_across + 1) * size_t(h.tiles_down + 1)) std::abort();
    if (zone.tiles.size() != size_t(h.tiles_across) * size_t(h.tiles_down)) std::abort();
    if (h.cells_across != h.tiles_across * S || h.cells_down != h.tiles_down * S) std::abort();
    if (zone.cells.size() != size_t(h.cell_count) || zone.cell_infos.size() != zone.cells.size()) std::abort();
    if (!(h.tile_size > 0.0f)) std::abort();
    for (const ZoneCell& cell : zone.cells)
        if (cell.sub_zone < -1 || cell.sub_zone >= int32_t(zone.sub_zones.size())) std::abort();
    for (const SubZoneRecord& r : zone.sub_zones)
        if (r.name[SubZoneRecord::kNameSize - 1] != '\0') std::abort();
    if (h.name[ZoneHeader::kNameSize - 1] || h.description[ZoneHeader::kDescriptionSize - 1]) std::abort();

    // Written back (every cell's info as a record), the zone reads the same.
    ZoneFileData again;
    const std::vector<uint8_t> written = WriteZoneFile(zone);
    if (!ReadZoneFile(written.data(), written.size(), &again, nullptr, &error)) std::abort();
    if (again.tiles != zone.tiles || again.cells != zone.cells || again.cell_infos != zone.cell_infos) std::abort();
    return 0;
}
