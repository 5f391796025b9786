/*
 * Turns the items the item store holds for a zone into scripted items of the thing list.
 * LoadAndPlaceZoneItems reads the zone's item file into the store's zone_items, then
 * PlaceZoneItems moves each waiting record into a new CEntItem. When an item's class is missing,
 * it logs the item file and the categories the store has.
 */
#include "world/item_placement.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "world/ent_item.h"
#include "world/item.h"
#include "world/item_manager.h"

namespace {

std::string CategoryNames(const CItemManager& store) {
    std::string names;
    for (const auto& entry : store.m_categories) names += (names.empty() ? "" : ", ") + std::string(entry.second->st_name);
    return names.empty() ? "none" : names;
}

}  // namespace

int PlaceZoneItems(CThingList* list, CItemManager* store, const char* source) {
    if (!list || !store) return 0;
    // std::move leaves the store's vector valid but unspecified, so clear() empties it for certain
    // and a second call places nothing. An item the list refuses is dropped along with its
    // CEntItem.
    std::vector<std::unique_ptr<CItem>> waiting = std::move(store->zone_items);
    store->zone_items.clear();
    int placed = 0;
    for (auto& item : waiting) {
        auto* ent = new CEntItem();
        // Listed first, so the item's script sees its thing id in i_my_id.
        if (list->AddThing(ent) == -1) {
            delete ent;
            continue;
        }
        ent->InitFromItem(std::move(item));
        if (!ent->p_class)
            LogError("(Item file: %s; the item categories are %s)", source ? source : "?", CategoryNames(*store).c_str());
        ent->b_from_zone_file = 1;
        if (g_app.b_engine_running) ent->OnDeviceCreated();
        ++placed;
    }
    return placed;
}

int LoadAndPlaceZoneItems(CThingList* list, const char* zone_file) {
    if (!LoadZoneItems(list, zone_file)) return -1;
    const std::string source = WithExtension(zone_file ? zone_file : "", "obj");
    return PlaceZoneItems(list, g_app.p_item_manager, source.c_str());
}
