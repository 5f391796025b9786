/*
 * Turns items to and from fixed byte records: a 96-byte item record and a 16-byte person record,
 * each preceded in a file by its byte count. Read prefills a record with the item's current
 * values, so a shorter stored record keeps them. It then decodes the record, reads the person
 * block if the stored flag asks for one, and reads the attached items recursively. Depth, count
 * and a memory budget drawn from the file's size bound this recursion. Write emits the same layout
 * depth first, and Clone makes a deep copy by encoding and decoding the record.
 */
#include "world/item.h"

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

void CPersonData::Encode(uint8_t* p) const {
    StoreI32(p, reserved0);
    StoreI32(p + 4, reserved1);
    StoreI32(p + 8, value);
    StoreF32(p + 12, weight);
}

void CPersonData::Decode(const uint8_t* p) {
    reserved0 = LoadI32(p);
    reserved1 = LoadI32(p + 4);
    value = LoadI32(p + 8);
    weight = LoadF32(p + 12);
}

CItem::CItem() { CopyText(st_name, sizeof st_name, "Unnamed"); }

CItem::~CItem() = default;

void CItem::SetName(const char* name) { CopyText(st_name, sizeof st_name, name ? name : ""); }

// The name takes bytes 12 to 51. The person pointer is stored only as 1 or 0 at 80, and bytes 84
// to 87 are always written as 0.
void CItem::Encode(uint8_t* p) const {
    std::memcpy(p, reserved0, 4);
    StoreU32(p + 4, i_class_id);
    StoreI32(p + 8, i_class_index);
    StoreText(p + 12, kNameSize, st_name);
    StoreF32(p + 52, v_pos.x);
    StoreF32(p + 56, v_pos.y);
    StoreF32(p + 60, v_pos.z);
    StoreF32(p + 64, v_scale.x);
    StoreF32(p + 68, v_scale.y);
    StoreF32(p + 72, v_scale.z);
    StoreF32(p + 76, f_heading);
    StoreU32(p + 80, p_person ? 1u : 0u);
    StoreU32(p + 84, 0);
    StoreI32(p + 88, i_attached_count);
    p[92] = b_static;
    std::memcpy(p + 93, reserved1, 3);
}

// The person field goes to stored_person_ rather than to p_person, so Read can tell whether a
// person block follows; bytes 84 to 87 are ignored.
void CItem::Decode(const uint8_t* p) {
    std::memcpy(reserved0, p, 4);
    i_class_id = LoadU32(p + 4);
    i_class_index = LoadI32(p + 8);
    LoadText(st_name, kNameSize, p + 12);
    v_pos = {LoadF32(p + 52), LoadF32(p + 56), LoadF32(p + 60)};
    v_scale = {LoadF32(p + 64), LoadF32(p + 68), LoadF32(p + 72)};
    f_heading = LoadF32(p + 76);
    stored_person_ = LoadU32(p + 80);
    i_attached_count = LoadI32(p + 88);
    b_static = p[92];
    std::memcpy(reserved1, p + 93, 3);
}

// Rejects a null item. Otherwise the count is reset to the list's size, so it stays equal to the
// list after every append.
bool CItem::Attach(std::unique_ptr<CItem> item) {
    if (!item) return false;
    p_list_attached.push_back(std::move(item));
    i_attached_count = int32_t(p_list_attached.size());
    return true;
}

namespace {

// Always returns false, so a caller can return its result directly; the reason is stored only when
// error is non-null.
bool Failed(ItemReadError* error, ItemReadError why, const char* name = "") {
    switch (why) {
        case ItemReadError::Record: LogError("Error reading item"); break;
        case ItemReadError::Person: LogError("Error reading person data in item %s.", name); break;
        case ItemReadError::TooMany: LogError("Item %s has more attached items than its file holds.", name); break;
        case ItemReadError::TooDeep: LogError("Items are attached deeper than %d levels.", CItem::kMaxDepth); break;
        case ItemReadError::TooBig: LogError("The items of this file would take far more memory than the file's size."); break;
        case ItemReadError::None: break;
    }
    if (error) *error = why;
    return false;
}

}  // namespace

bool CItem::Read(ByteReader& in, ItemMemoryBudget& budget, ItemReadError* error, int depth) {
    // Depths 0 to 16 are accepted, and this check fails at 17.
    if (depth > kMaxDepth) return Failed(error, ItemReadError::TooDeep);
    int32_t stored = 0;
    if (!in.I32(&stored) || stored < 0) return Failed(error, ItemReadError::Record);
    // The item itself, held through its owner's pointer.
    if (!budget.Take(sizeof(CItem) + sizeof(std::unique_ptr<CItem>))) return Failed(error, ItemReadError::TooBig);
    uint8_t record[kSize];
    // Resetting the person first makes the prefilled person field 0, so a record too short to
    // reach byte 80 reads as having no person block.
    p_person.reset();
    Encode(record);  // the defaults a shorter record keeps
    if (!in.ReadRecord(record, kSize, size_t(stored))) return Failed(error, ItemReadError::Record);
    Decode(record);

    if (stored_person_ != 0) {
        int32_t person_size = 0;
        if (!in.I32(&person_size) || person_size < 0) return Failed(error, ItemReadError::Person, st_name);
        if (!budget.Take(sizeof(CPersonData))) return Failed(error, ItemReadError::TooBig);
        auto person = std::make_unique<CPersonData>();
        uint8_t bytes[CPersonData::kSize];
        person->Encode(bytes);
        if (!in.ReadRecord(bytes, sizeof bytes, size_t(person_size))) return Failed(error, ItemReadError::Person, st_name);
        person->Decode(bytes);
        p_person = std::move(person);
    }

    // The count is taken before the list is cleared, because Attach raises i_attached_count again
    // as each child is added.
    const int32_t n = i_attached_count;
    p_list_attached.clear();
    i_attached_count = 0;
    if (n < 0) return Failed(error, ItemReadError::Record);
    // Every attached item takes at least its byte count, so the file bounds the count as well.
    if (n > kMaxAttached || size_t(n) * 4 > in.Remaining()) return Failed(error, ItemReadError::TooMany, st_name);
    for (int32_t k = 0; k < n; ++k) {
        auto child = std::make_unique<CItem>();
        // A failing child has already logged and set error, and the partly read item is left for
        // the caller to drop.
        if (!child->Read(in, budget, error, depth + 1)) return false;
        Attach(std::move(child));
    }
    return true;
}

bool CItem::Write(ByteWriter& out) const {
    uint8_t record[kSize];
    Encode(record);
    out.I32(int32_t(kSize));
    out.Write(record, kSize);
    if (p_person) {
        LogMsg("Saving extra person data .. (%d bytes)", int(CPersonData::kSize));
        uint8_t bytes[CPersonData::kSize];
        p_person->Encode(bytes);
        out.I32(int32_t(CPersonData::kSize));
        out.Write(bytes, sizeof bytes);
    }
    // Refuses to write when the count and the list disagree, because a reader would then expect a
    // different number of children.
    if (i_attached_count > 0) {
        if (p_list_attached.size() != size_t(i_attached_count)) {
            LogError("We should be saving %d items but the p_list_attached struct is null?", i_attached_count);
            return false;
        }
        for (const auto& child : p_list_attached) {
            LogMsg("Saving attached thing %s.", child->st_name);
            if (!child->Write(out)) return false;
        }
    }
    return true;
}

bool CItem::Clone(std::unique_ptr<CItem>* out) const {
    auto copy = std::make_unique<CItem>();
    uint8_t record[kSize];
    Encode(record);
    // The round trip copies every record field. The person flag and the attached count are then
    // zeroed, so the copy's own state and Attach set them again.
    copy->Decode(record);
    copy->stored_person_ = 0;
    copy->i_attached_count = 0;
    if (p_person) copy->p_person = std::make_unique<CPersonData>(*p_person);
    for (const auto& child : p_list_attached) {
        std::unique_ptr<CItem> child_copy;
        child->Clone(&child_copy);
        copy->Attach(std::move(child_copy));
    }
    *out = std::move(copy);
    return true;
}
