#include "world/item_placement.h"

#include <memory>
#include <utility>
#include <vector>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "world/ent_item.h"
#include "world/item.h"
#include "world/item_manager.h"

int PlaceZoneItems(CThingList* list, CItemManager* store) {
    if (!list || !store) return 0;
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
        ent->b_from_zone_file = 1;
        if (g_app.b_engine_running) ent->OnDeviceCreated();
        ++placed;
    }
    return placed;
}

int LoadAndPlaceZoneItems(CThingList* list, const char* zone_file) {
    if (!LoadZoneItems(list, zone_file)) return -1;
    return PlaceZoneItems(list, g_app.p_item_manager);
}
