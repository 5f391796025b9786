#pragma once
// A pool of objects of a fixed capacity: taking an object copies a template into a free slot,
// giving it back clears the slot's flag. Slots are handed out in circular order from the one
// handed out last, so a short-lived object does not keep reusing the front. The slots are made
// as they are first needed, so a big pool that is never filled costs what it holds; a budget,
// when given, is asked for every slot made and given them back when the pool goes.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "particles/particle_budget.h"

template <class T>
class CRecyclingArrayDyn {
public:
    // Slots are made at least this many at a time, then doubling.
    static constexpr int32_t kFirstSlots = 64;

    explicit CRecyclingArrayDyn(int32_t capacity, CParticleBudget* budget = nullptr)
        : i_capacity(capacity > 0 ? capacity : 0), p_budget(budget) {}
    virtual ~CRecyclingArrayDyn() {
        if (p_budget) p_budget->Give(Size());
    }
    CRecyclingArrayDyn(const CRecyclingArrayDyn&) = delete;
    CRecyclingArrayDyn& operator=(const CRecyclingArrayDyn&) = delete;

    T* New() {
        if (FreeCount() < 1) throw std::out_of_range("CRecyclingArrayDyn::New: too many objects!");
        const int32_t i = FindFree();
        if (i < 0 || p_used[size_t(i)]) throw std::logic_error("TArrayElement::New(): internal logic error.");
        p_objects[size_t(i)] = obj_template;
        p_used[size_t(i)] = 1;
        ++i_count;
        i_last_index = i;
        return &p_objects[size_t(i)];
    }

    void Delete(T* object) {
        if (i_count <= 0 || !object || p_objects.empty()) return;
        const T* first = p_objects.data();
        if (object < first || object >= first + p_objects.size()) return;
        const auto index = size_t(object - first);
        if (!p_used[index]) return;
        p_used[index] = 0;
        --i_count;
    }

    void DeleteAll() {
        std::fill(p_used.begin(), p_used.end(), uint8_t(0));
        i_count = 0;
        i_last_index = 0;
    }

    // The slots made so far; slots from here to the capacity are free and not yet made.
    int32_t Size() const { return int32_t(p_objects.size()); }
    bool IsUsed(int32_t i) const { return i >= 0 && i < Size() && p_used[size_t(i)] != 0; }
    T& At(int32_t i) { return p_objects[size_t(i)]; }
    const T& At(int32_t i) const { return p_objects[size_t(i)]; }
    // Free slots made, and those the capacity and the budget still let be made.
    int32_t FreeCount() const {
        const int32_t unmade = i_capacity - Size();
        return Size() - i_count + (p_budget ? std::min(unmade, p_budget->Left()) : unmade);
    }

    // A full pool that the budget keeps from growing says so through the budget.
    void ReportIfShortOfBudget() {
        if (p_budget && FreeCount() < 1 && Size() < i_capacity) p_budget->ReportSpent();
    }

    int32_t i_capacity;
    int32_t i_count = 0;
    int32_t i_last_index = 0;
    T obj_template;

private:
    // The free slot from the last one on, as if every slot were made: the first slot past the
    // made ones is made. When the budget lets none be made, the search goes on from slot 0.
    int32_t FindFree() {
        for (int32_t i = i_last_index; i < Size(); ++i)
            if (!p_used[size_t(i)]) return i;
        if (const int32_t first_made = Grow(); first_made >= 0) return first_made;
        for (int32_t i = 0; i < std::min(i_last_index, Size()); ++i)
            if (!p_used[size_t(i)]) return i;
        return -1;
    }

    // Makes more slots, as many again as there are (up to the capacity and the budget); the
    // first new one, or -1 when none could be made.
    int32_t Grow() {
        const int32_t made = Size();
        int32_t more = std::min(i_capacity - made, std::max(made, kFirstSlots));
        if (p_budget) more = p_budget->Take(more);
        if (more <= 0) return -1;
        p_objects.reserve(size_t(made) + size_t(more));
        p_objects.resize(size_t(made) + size_t(more));
        p_used.resize(size_t(made) + size_t(more), 0);
        return made;
    }

    CParticleBudget* p_budget;
    std::vector<T> p_objects;
    std::vector<uint8_t> p_used;
};
