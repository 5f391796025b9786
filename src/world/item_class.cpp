/*
 * Holds the byte layouts of the 608-byte item class record and the 176-byte category record, as
 * fixed offsets. A class is read as its record followed by its base item in the item format, with
 * both charged to the caller's memory budget. Write mirrors that order. WriteCategoryFile emits
 * the category record and then every class in list order.
 */
#include "world/item_class.h"

#include "shell/file_helpers.h"
#include "shell/log.h"

using platform::LoadI32;
using platform::LoadU32;
using platform::LoadF32;
using platform::StoreI32;
using platform::StoreU32;
using platform::StoreF32;
using platform::LoadText;
using platform::StoreText;
using platform::ByteReader;
using platform::ByteWriter;

CItemClass::CItemClass() : p_base_item(std::make_unique<CItem>()) {
    CopyText(st_name, sizeof st_name, "Name me!");
    CopyText(st_file, sizeof st_file, "texture\\unknown.dds");
}

// The script's 255 bytes start at 353 and end exactly at 608. Bytes 344 to 347 are always written
// as 0 and are not read back.
void CItemClass::Encode(uint8_t* p) const {
    StoreText(p, kNameSize, st_name);
    StoreI32(p + 60, i_index);
    StoreText(p + 64, kFileSize, st_file);
    StoreI32(p + 320, reserved0);
    StoreI32(p + 324, i_billboard);
    StoreF32(p + 328, v_base_scale.x);
    StoreF32(p + 332, v_base_scale.y);
    StoreF32(p + 336, v_base_scale.z);
    p[340] = b_tilt;
    std::memcpy(p + 341, reserved1, 3);
    StoreU32(p + 344, 0);
    std::memcpy(p + 348, reserved2, 4);
    p[352] = b_lit;
    StoreText(p + 353, kScriptSize, st_script);
}

void CItemClass::Decode(const uint8_t* p) {
    LoadText(st_name, kNameSize, p);
    i_index = LoadI32(p + 60);
    LoadText(st_file, kFileSize, p + 64);
    reserved0 = LoadI32(p + 320);
    i_billboard = LoadI32(p + 324);
    v_base_scale = {LoadF32(p + 328), LoadF32(p + 332), LoadF32(p + 336)};
    b_tilt = p[340];
    std::memcpy(reserved1, p + 341, 3);
    std::memcpy(reserved2, p + 348, 4);
    b_lit = p[352];
    LoadText(st_script, kScriptSize, p + 353);
}

bool CItemClass::Read(ByteReader& in, ItemMemoryBudget& budget) {
    // The base item is freed first, so any failure leaves the class with none.
    FreeItem();
    int32_t stored = 0;
    uint8_t record[kSize];
    // Prefills the record with the class's current values, which a shorter stored record keeps.
    Encode(record);
    if (!in.I32(&stored) || stored < 0 || !in.ReadRecord(record, kSize, size_t(stored))) {
        LogError("Error reading class");
        return false;
    }
    if (!budget.Take(sizeof(CItemClass) + sizeof(std::unique_ptr<CItemClass>))) {
        LogError("The classes of this file would take far more memory than the file's size.");
        return false;
    }
    Decode(record);
    // The item is read into a new object and kept only if the whole read succeeds.
    auto item = std::make_unique<CItem>();
    if (!item->Read(in, budget)) return false;
    p_base_item = std::move(item);
    return true;
}

bool CItemClass::Write(ByteWriter& out) const {
    uint8_t record[kSize];
    Encode(record);
    out.I32(int32_t(kSize));
    out.Write(record, kSize);
    if (p_base_item) return p_base_item->Write(out);
    // A class without a base item still gets a default item written, so every class record is
    // followed by an item, as Read expects.
    return CItem().Write(out);
}

void ItemCategory::Encode(uint8_t* p) const {
    StoreText(p, kNameSize, st_name);
    // The stored count comes from the list's length, not from i_class_count. Bytes 168 to 171 are
    // written as 0 and skipped by Decode.
    StoreI32(p + 160, int32_t(classes.size()));
    StoreI32(p + 164, reserved);
    StoreU32(p + 168, 0);
    StoreU32(p + 172, i_class_id);
}

void ItemCategory::Decode(const uint8_t* p) {
    LoadText(st_name, kNameSize, p);
    i_class_count = LoadI32(p + 160);
    reserved = LoadI32(p + 164);
    i_class_id = LoadU32(p + 172);
}

std::vector<uint8_t> WriteCategoryFile(const ItemCategory& category) {
    ByteWriter out;
    uint8_t record[ItemCategory::kSize];
    category.Encode(record);
    out.I32(int32_t(ItemCategory::kSize));
    out.Write(record, sizeof record);
    for (const auto& item_class : category.classes) item_class->Write(out);
    return out.bytes;
}
