/*
 * Holds the current zone's sub-zone records and turns them into buildings through the
 * application's building manager. Assign takes the records once a zone file has been read. Clear
 * and CreateBuildings both empty the building manager first, so its buildings track this record
 * list. Name and index lookups read only the records.
 */
#include "world/sub_manager.h"

#include "platform/paths.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/building.h"

CSubManager::~CSubManager() = default;

// Existing records are logged as unexpected but still replaced. The header's sizes are kept as
// given.
void CSubManager::Assign(const SubZoneSectionHeader& header, std::vector<SubZoneRecord> stored) {
    if (!records.empty()) LogError("CSubManager should have 0 count now.");
    records = std::move(stored);
    i_record_size = header.record_size;
    i_cell_info_count = header.cell_info_count;
    i_cell_info_size = header.cell_info_size;
}

void CSubManager::Clear() {
    if (g_app.p_building_manager) g_app.p_building_manager->Clear();
    records.clear();
}

std::vector<CBuilding*> CSubManager::CreateBuildings() {
    std::vector<CBuilding*> made;
    CBuildingManager* manager = g_app.p_building_manager;
    if (!manager) {
        LogError("p_building_manager doens't exist, can't create building");
        return made;
    }
    manager->Clear();
    made.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        CBuilding* building = manager->AddBuilding();
        if (!building) break;  // the list refuses new things: none of the later ones can be made
        made.push_back(building);
    }
    return made;
}

int CSubManager::FindSubZone(const char* name) const {
    if (!name) return -1;
    // Linear scan: with duplicate names, the lowest index wins.
    for (size_t i = 0; i < records.size(); ++i)
        if (platform::EqualNoCase(records[i].name, name)) return int(i);
    return -1;
}

const SubZoneRecord* CSubManager::Get(int index) const {
    if (index < 0 || size_t(index) >= records.size()) return nullptr;
    return &records[size_t(index)];
}
