#pragma once
// The sub-zones of the current zone: named areas of cells, each also one building.
#include <cstdint>
#include <vector>

#include "world/zone_format.h"

class CBuilding;

class CSubManager {
public:
    CSubManager() = default;
    ~CSubManager();
    CSubManager(const CSubManager&) = delete;
    CSubManager& operator=(const CSubManager&) = delete;

    // Takes the records of a zone file that was read.
    void Assign(const SubZoneSectionHeader& header, std::vector<SubZoneRecord> records);
    // Clears the building manager (its buildings go with the sub-zones) and frees the records.
    void Clear();
    // Clears the building manager and adds one building per sub-zone, in order; the buildings
    // made (fewer when the list refuses one).
    std::vector<CBuilding*> CreateBuildings();
    // The first sub-zone whose name equals `name` without case; -1 when none.
    int FindSubZone(const char* name) const;
    // Null for an index outside the table.
    const SubZoneRecord* Get(int index) const;
    int Count() const { return int(records.size()); }

    std::vector<SubZoneRecord> records;
    int32_t i_record_size = int32_t(SubZoneRecord::kSize);
    int32_t i_cell_info_count = 0;
    int32_t i_cell_info_size = int32_t(ZoneCellInfo::kSize);
};
