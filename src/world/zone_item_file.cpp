/*
 * Turns zone item file bytes into CItems and back: the reader takes int32 types until none is
 * left, reads each type-4 record as an item under a budget sized from the file, and the writer
 * puts type 4 before each item.
 */
#include "world/zone_item_file.h"

#include "shell/log.h"

using platform::ByteReader;
using platform::ByteWriter;

bool ReadZoneItemBytes(const std::vector<uint8_t>& bytes, std::vector<std::unique_ptr<CItem>>* out) {
    ByteReader in(bytes);
    std::vector<std::unique_ptr<CItem>> items;
    ItemMemoryBudget budget(bytes.size());
    int32_t type = 0;
    while (in.I32(&type)) {
        if (type != kZoneRecordItem) {
            LogError("Don't know how to handle item %d, skipping it.", type);
            continue;
        }
        auto item = std::make_unique<CItem>();
        if (!item->Read(in, budget)) return false;
        items.push_back(std::move(item));
    }
    // Items reach out only after every record has read, so a corrupt item leaves out untouched.
    for (auto& item : items) out->push_back(std::move(item));
    return true;
}

std::vector<uint8_t> WriteZoneItemBytes(const std::vector<const CItem*>& items) {
    ByteWriter out;
    for (const CItem* item : items) {
        out.I32(kZoneRecordItem);
        item->Write(out);
    }
    return out.bytes;
}

