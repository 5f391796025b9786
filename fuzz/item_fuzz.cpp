// libFuzzer target: any byte string as an item category file and as a zone item file. A refused
// file adds nothing; an accepted one writes back to bytes that read as the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_log_sink.h"
#include "platform/byte_io.h"
#include "world/item_manager.h"
#include "world/zone_item_file.h"
#include "fuzz_worst_input.h"

// Runs once before any input, so the log goes to the scratch directory for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

namespace {

// Borrows raw pointers while the vector keeps ownership, and writes the items in vector order.
std::vector<uint8_t> WriteAll(const std::vector<std::unique_ptr<CItem>>& items) {
    std::vector<const CItem*> list;
    for (const auto& item : items) list.push_back(item.get());
    return WriteZoneItemBytes(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    const std::vector<uint8_t> bytes(data, data + size);

    CItemManager store;
    const uint32_t id = store.LoadCategoryBytes(bytes, "fuzz.ent");
    // A zero id is accepted alongside stored categories only when a category with id 0 is among
    // them.
    if (id == 0 && !store.m_categories.empty() && !store.HasCategory(0)) std::abort();
    for (const auto& entry : store.m_categories) {
        const ItemCategory& category = *entry.second;
        for (size_t k = 0; k < category.classes.size(); ++k) {
            // Each class must sit at the index it records, have a base item, and be what GetClass
            // returns for that index.
            if (category.classes[k]->i_index != int32_t(k) || !category.classes[k]->p_base_item) std::abort();
            if (store.GetClass(entry.first, int(k)) != category.classes[k].get()) std::abort();
        }
        // Out-of-range indices, one past the end and -1, are probed only to exercise the bounds
        // check; their results are ignored.
        store.GetClass(entry.first, int(category.classes.size()));
        store.GetClass(entry.first, -1);
        // A category written back loads as the same bytes.
        const std::vector<uint8_t> written = WriteCategoryFile(category);
        CItemManager again;
        if (again.LoadCategoryBytes(written, "again.ent") != entry.first) std::abort();
        // The written bytes must load under the same id in a fresh manager and write back
        // unchanged.
        if (WriteCategoryFile(*again.GetCategory(entry.first)) != written) std::abort();
    }

    std::vector<std::unique_ptr<CItem>> items;
    if (!ReadZoneItemBytes(bytes, &items)) {
        // A refused item file must leave no items behind.
        if (!items.empty()) std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = WriteAll(items);
    std::vector<std::unique_ptr<CItem>> reread;
    if (!ReadZoneItemBytes(written, &reread) || WriteAll(reread) != written) std::abort();
    // A clone must write the same bytes as its original.
    for (const auto& item : items) {
        std::unique_ptr<CItem> copy;
        item->Clone(&copy);
        platform::ByteWriter a, b;
        item->Write(a);
        copy->Write(b);
        if (a.bytes != b.bytes) std::abort();
    }
    return 0;
}
