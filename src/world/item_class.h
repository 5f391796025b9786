#pragma once
// Item class templates and their categories, as the category files store them.
//
// Category file: int32 byte count (176) and the category record; then, class count times:
// int32 byte count (608), the class record, and its base item in the item format.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/byte_io.h"
#include "platform/math.h"
#include "world/item.h"

// Billboard kinds of a class.
enum : int32_t { kBillboardNone = 0, kBillboardUpright = 1, kBillboardFacing = 2 };

class CItemClass {
public:
    static constexpr size_t kSize = 608;
    static constexpr size_t kNameSize = 60, kFileSize = 256, kScriptSize = 255;

    CItemClass();
    CItemClass(const CItemClass&) = delete;
    CItemClass& operator=(const CItemClass&) = delete;

    void FreeItem() { p_base_item.reset(); }
    // Reads the class record and its base item; on failure logs "Error reading class" (or the
    // item's own message) and keeps no base item.
    bool Read(platform::ByteReader& in, ItemMemoryBudget& budget);
    bool Write(platform::ByteWriter& out) const;

    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);

    char st_name[kNameSize] = {};
    int32_t i_index = 0;
    char st_file[kFileSize] = {};
    int32_t reserved0 = 0;
    int32_t i_billboard = kBillboardNone;
    platform::Vector3 v_base_scale{1, 1, 1};
    uint8_t b_tilt = 0;
    uint8_t reserved1[3] = {0, 0, 0};
    uint8_t reserved2[4] = {0, 0, 0, 0};
    uint8_t b_lit = 0;
    char st_script[kScriptSize] = {};
    std::unique_ptr<CItem> p_base_item;
};

struct ItemCategory {
    static constexpr size_t kSize = 176;
    static constexpr size_t kNameSize = 160;
    static constexpr int32_t kMaxClasses = 65536;

    void Encode(uint8_t* p) const;  // the class count is the list's length; the pointer 0
    void Decode(const uint8_t* p);

    char st_name[kNameSize] = {};
    int32_t i_class_count = 0;  // as stored; the list below is what the category holds
    int32_t reserved = 0;
    std::vector<std::unique_ptr<CItemClass>> classes;
    uint32_t i_class_id = 0;
};

// A category file's bytes: the category record, then every class with its base item.
std::vector<uint8_t> WriteCategoryFile(const ItemCategory& category);
