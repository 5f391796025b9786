#pragma once
// The zone's item file: records of an int32 type up to the end of the file; type 4 is an item
// in the item format. No header and no count.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/item.h"

inline constexpr int32_t kZoneRecordItem = 4;

// Reads a zone item file's bytes: records of an int32 type, type 4 an item. Unknown types are
// logged and the next four bytes read as a type. False (and nothing added) when an item is
// corrupt or cut short.
bool ReadZoneItemBytes(const std::vector<uint8_t>& bytes, std::vector<std::unique_ptr<CItem>>* out);
// The zone item file's bytes for these items.
std::vector<uint8_t> WriteZoneItemBytes(const std::vector<const CItem*>& items);

