#pragma once
// The item store: every item category of "data\*.ent" by class id, ascending, with its class
// templates. Not a thing; the application context holds it as p_item_manager.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "world/item.h"
#include "world/item_class.h"

class CThingList;

class CItemManager {
public:
    // Category files above this size are refused.
    static constexpr size_t kMaxFileSize = size_t(64) << 20;

    CItemManager();
    ~CItemManager();
    CItemManager(const CItemManager&) = delete;
    CItemManager& operator=(const CItemManager&) = delete;

    // Every file of "data\" matching the pattern, in name order.
    void LoadAll(const char* pattern);
    // The new category's class id, or 0 when nothing was added (unreadable or corrupt file, or
    // a class id that an earlier file holds).
    uint32_t LoadCategoryFile(const char* path);
    // The same from a file's bytes; `path` only names it in the log.
    uint32_t LoadCategoryBytes(const std::vector<uint8_t>& bytes, const char* path);

    bool HasCategory(uint32_t id) const;
    // Null for an id the store lacks.
    ItemCategory* GetCategory(uint32_t id) const;
    // Null (logged) for an unknown id or an index outside the category.
    CItemClass* GetClass(uint32_t id, int index) const;
    static uint32_t NameToId(const char* name);
    // -1 when the id is unknown or no class has the name (compared without case).
    int FindClassIndex(uint32_t id, const char* name) const;
    // The class's index in the category; 0 (and the class freed) for an unknown id.
    int AddClass(uint32_t id, std::unique_ptr<CItemClass> item_class);
    void RemoveCategory(uint32_t id);

    std::map<uint32_t, std::unique_ptr<ItemCategory>> m_categories;
    // Items read from the zone's item file, waiting for the scripted items that place them.
    std::vector<std::unique_ptr<CItem>> zone_items;
};

// Reads the item file of a zone (its name with the extension "obj") into the item store's
// zone_items. False when it cannot be opened or is corrupt.
bool LoadZoneItems(CThingList* list, const char* zone_file);
