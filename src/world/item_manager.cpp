/*
 * Loads item category files into a map keyed by category id and gives each class its place in its
 * category. A file is read whole up to a size cap and charged to the calling script. Its category
 * record and every class are then parsed into locals, and the category is registered only after
 * all of them succeed. Lookups go by id and by index or name, and LoadZoneItems parses a zone's
 * item file into the manager's zone_items.
 */
#include "world/item_manager.h"

#include "world/zone_item_file.h"

#include <string>

#include "platform/file_reader.h"
#include "platform/paths.h"
#include "script/script_charge.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/helpers.h"
#include "shell/log.h"

using platform::ByteReader;
using platform::ReadWholeFile;

CItemManager::CItemManager() = default;

CItemManager::~CItemManager() {
    // Clears each category's classes before the map is cleared; the map still owns the categories
    // themselves.
    for (auto& entry : m_categories) RemoveCategory(entry.first);
    m_categories.clear();
    if (g_app.p_item_manager == this) g_app.p_item_manager = nullptr;
}

void CItemManager::LoadAll(const char* pattern) {
    char name[256];
    while (GetNextFileMatching("data", pattern, name, sizeof name)) LoadCategoryFile(name);
}

uint32_t CItemManager::LoadCategoryFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, kMaxFileSize, &bytes)) {
        LogError("Unable to read category file %s.", path);
        return 0;
    }
    ScriptChargeFileRead(bytes.size());  // read and parsed for the script that asked, if one did
    return LoadCategoryBytes(bytes, path);
}

uint32_t CItemManager::LoadCategoryBytes(const std::vector<uint8_t>& bytes, const char* path) {
    ByteReader in(bytes);
    auto category = std::make_unique<ItemCategory>();
    int32_t stored = 0;
    uint8_t record[ItemCategory::kSize] = {};
    // A failed read returns 0 before anything is registered, so the manager is left as it was.
    if (!in.I32(&stored) || stored < 0 || !in.ReadRecord(record, sizeof record, size_t(stored))) {
        LogError("Error reading category %s.", path);
        return 0;
    }
    category->Decode(record);
    const int32_t count = category->i_class_count;
    // Every class takes at least its two byte counts.
    if (count < 0 || count > ItemCategory::kMaxClasses || size_t(count) * 8 > in.Remaining()) {
        LogError("Error reading category %s: it claims %d classes.", path, count);
        return 0;
    }
    std::vector<std::unique_ptr<CItemClass>> classes;
    // A 10000-byte file allows 80000 bytes plus 64 KiB of slack, which is 145536 bytes, shared by
    // all its classes and items.
    ItemMemoryBudget budget(bytes.size());
    for (int32_t k = 0; k < count; ++k) {
        auto item_class = std::make_unique<CItemClass>();
        if (!item_class->Read(in, budget)) {
            LogError("Error reading category %s.", path);
            return 0;
        }
        classes.push_back(std::move(item_class));
    }

    const uint32_t id = category->i_class_id;
    // A second file with the same id is parsed in full and then discarded.
    if (HasCategory(id)) return 0;  // the first file keeps the id
    m_categories[id] = std::move(category);
    // AddClass renumbers each class by its position and stamps its base item with this id and
    // index, replacing the values read from the file.
    for (auto& item_class : classes) AddClass(id, std::move(item_class));
    return id;
}

bool CItemManager::HasCategory(uint32_t id) const { return m_categories.count(id) != 0; }

ItemCategory* CItemManager::GetCategory(uint32_t id) const {
    auto it = m_categories.find(id);
    return it == m_categories.end() ? nullptr : it->second.get();
}

CItemClass* CItemManager::GetClass(uint32_t id, int index) const {
    ItemCategory* category = GetCategory(id);
    if (!category) {
        LogError("Item category %u does not exist.", id);
        return nullptr;
    }
    if (index < 0 || size_t(index) >= category->classes.size()) {
        LogError("Item %d does not exist in item category %s.", index, category->st_name);
        return nullptr;
    }
    return category->classes[size_t(index)].get();
}

// A null name is hashed as the empty string.
uint32_t CItemManager::NameToId(const char* name) { return uint32_t(HashStringWeighted(name ? name : "")); }

int CItemManager::FindClassIndex(uint32_t id, const char* name) const {
    ItemCategory* category = GetCategory(id);
    if (!category || !name) return -1;
    // Returns the first class whose name matches without regard to case.
    for (size_t k = 0; k < category->classes.size(); ++k)
        if (platform::EqualNoCase(category->classes[k]->st_name, name)) return int(k);
    return -1;
}

int CItemManager::AddClass(uint32_t id, std::unique_ptr<CItemClass> item_class) {
    ItemCategory* category = GetCategory(id);
    if (!category) {
        LogError("Class ID %u doesn't exist yet, can't add base item.", id);
        return 0;
    }
    if (!item_class) return 0;
    const int index = int(category->classes.size());
    item_class->i_index = index;
    if (item_class->p_base_item) {
        item_class->p_base_item->i_class_id = id;
        item_class->p_base_item->i_class_index = index;
    }
    category->classes.push_back(std::move(item_class));
    return index;
}

void CItemManager::RemoveCategory(uint32_t id) {
    // Only the classes are freed; the category entry itself stays in the map.
    if (ItemCategory* category = GetCategory(id)) category->classes.clear();
}

bool LoadZoneItems(CThingList*, const char* zone_file) {
    // The zone file name gets the obj extension before it is turned into a data path.
    const std::string name = WithExtension(zone_file ? zone_file : "", "obj");
    std::string path = ResolveDataFile(name.c_str());
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, CItemManager::kMaxFileSize, &bytes)) {
        LogError("Unable to open %s.", path.c_str());
        return false;
    }
    ScriptChargeFileRead(bytes.size());
    std::vector<std::unique_ptr<CItem>> items;
    // The whole file is parsed before any item is placed, so a corrupt file places none.
    if (!ReadZoneItemBytes(bytes, &items)) {
        LogError("The item file %s is corrupt; no items were placed.", path.c_str());
        return false;
    }
    // With no item manager, the parsed items are discarded and the call still succeeds.
    if (!g_app.p_item_manager) return true;
    for (auto& item : items) g_app.p_item_manager->zone_items.push_back(std::move(item));
    return true;
}
