#pragma once
// A fixed-capacity pool of objects, allocated once: taking an object copies a template into a
// free slot, giving it back clears the slot's flag. Slots are handed out in circular order from
// the one handed out last, so a short-lived object does not keep reusing the front.
#include <cstdint>
#include <memory>
#include <stdexcept>

template <class T>
class CRecyclingArrayDyn {
public:
    explicit CRecyclingArrayDyn(int32_t capacity)
        : i_capacity(capacity > 0 ? capacity : 0),
          p_objects(new T[size_t(i_capacity)]),
          p_used(new uint8_t[size_t(i_capacity)]()) {}
    virtual ~CRecyclingArrayDyn() = default;
    CRecyclingArrayDyn(const CRecyclingArrayDyn&) = delete;
    CRecyclingArrayDyn& operator=(const CRecyclingArrayDyn&) = delete;

    T* New() {
        if (i_capacity - i_count < 1) throw std::out_of_range("CRecyclingArrayDyn::New: too many objects!");
        int32_t i = i_last_index;
        for (int32_t steps = 0; p_used[i] && steps < i_capacity; ++steps) i = (i + 1) % i_capacity;
        if (p_used[i]) throw std::logic_error("TArrayElement::New(): internal logic error.");
        p_objects[i] = obj_template;
        p_used[i] = 1;
        ++i_count;
        i_last_index = i;
        return &p_objects[i];
    }

    void Delete(T* object) {
        if (i_count <= 0 || !object) return;
        const T* first = p_objects.get();
        if (object < first || object >= first + i_capacity) return;
        const auto index = object - first;
        if (!p_used[index]) return;
        p_used[index] = 0;
        --i_count;
    }

    void DeleteAll() {
        for (int32_t i = 0; i < i_capacity; ++i) p_used[i] = 0;
        i_count = 0;
        i_last_index = 0;
    }

    bool IsUsed(int32_t i) const { return p_used[i] != 0; }
    T& At(int32_t i) { return p_objects[i]; }
    const T& At(int32_t i) const { return p_objects[i]; }
    int32_t FreeCount() const { return i_capacity - i_count; }

    int32_t i_capacity;
    int32_t i_count = 0;
    std::unique_ptr<T[]> p_objects;
    std::unique_ptr<uint8_t[]> p_used;
    int32_t i_last_index = 0;
    T obj_template;
};
