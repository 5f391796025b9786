#pragma once
// Items: the small records (class, place, scale, heading, name) that scripted items turn into
// things of the world, with their optional person block and the items attached to them.
//
// Item format, in category files, class base items and zone item files: int32 byte count (96)
// and the record; when the person field is non-zero, int32 byte count (16) and the person
// record; then the attached items in this same format, depth first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/math.h"

struct CPersonData {
    static constexpr size_t kSize = 16;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t value = 18;
    float weight = 0.5f;

    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);
};

// Why an item could not be read.
enum class ItemReadError { None, Record, Person, TooMany, TooDeep, TooBig };

// What the objects read from one file may take: a small multiple of the file's size. A stored
// record may be shorter than the record in memory (it keeps its defaults), so without this a
// file of records that hold next to nothing would turn every few bytes into a whole object.
class ItemMemoryBudget {
public:
    static constexpr size_t kPerFileByte = 8;
    static constexpr size_t kSlack = size_t(64) << 10;

    explicit ItemMemoryBudget(size_t file_size) : left_(file_size * kPerFileByte + kSlack) {}
    // False, and nothing taken, when the bytes are more than what is left.
    bool Take(size_t bytes) {
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }

private:
    size_t left_;
};

class CItem {
public:
    static constexpr size_t kSize = 96;
    static constexpr size_t kNameSize = 40;
    // Bounds on what a file may ask for.
    static constexpr int32_t kMaxAttached = 4096;
    static constexpr int kMaxDepth = 16;

    CItem();
    ~CItem();
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;

    // Appends an attached item (owned); the attached count follows the list.
    bool Attach(std::unique_ptr<CItem> item);
    // Reads one item in the item format; this item and everything attached to it is taken from
    // the budget. On failure nothing of the item is to be used; the caller drops it.
    bool Read(platform::ByteReader& in, ItemMemoryBudget& budget, ItemReadError* error = nullptr, int depth = 0);
    // Writes the item in the item format: the person field as 1 with person data, else 0, and
    // the stored list pointer as 0.
    bool Write(platform::ByteWriter& out) const;
    // A deep copy: the record, the person data and every attached item in order.
    bool Clone(std::unique_ptr<CItem>* out) const;

    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);
    void SetName(const char* name);

    uint8_t reserved0[4] = {0, 0, 0, 0};
    uint32_t i_class_id = 0;
    int32_t i_class_index = 0;
    char st_name[kNameSize] = {};
    platform::Vector3 v_pos{0, 0, 0};
    platform::Vector3 v_scale{1, 1, 1};
    float f_heading = 0;
    std::unique_ptr<CPersonData> p_person;
    std::vector<std::unique_ptr<CItem>> p_list_attached;
    int32_t i_attached_count = 0;
    uint8_t b_static = 0;
    uint8_t reserved1[3] = {0, 0, 0};

private:
    // The person field as the file had it (non-zero: a person block follows).
    uint32_t stored_person_ = 0;
};
