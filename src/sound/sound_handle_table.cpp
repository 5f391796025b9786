/*
 * Owns each sound instance by handle in an ordered map and walks them with one shared cursor:
 * GetNext starts it on its first call and clears it at the end, KillHandle steps it past an entry
 * it erases, and KillAll drops it.
 */
#include "sound/sound_handle_table.h"

namespace zfx {

SoundHandle SoundHandleTable::NewHandle() {
    // The counter is raised before use, so the first handle given is 1001.
    const SoundHandle handle = ++u_last_handle;
    auto instance = std::make_unique<SoundInstance>();
    instance->u_handle = handle;
    map_instances[handle] = std::move(instance);
    return handle;
}

SoundInstance* SoundHandleTable::Get(SoundHandle handle) {
    auto it = map_instances.find(handle);
    return it == map_instances.end() ? nullptr : it->second.get();
}

void SoundHandleTable::KillHandle(SoundHandle handle) {
    auto it = map_instances.find(handle);
    if (it == map_instances.end()) return;
    // The cursor must not be left on an erased entry.
    if (b_iterating && it_cursor == it) ++it_cursor;
    // The instance stops and frees its voice before erasing the map's pointer destroys it.
    it->second->Kill();
    map_instances.erase(it);
}

void SoundHandleTable::KillAll() {
    for (auto& [handle, instance] : map_instances) instance->Kill();
    map_instances.clear();
    b_iterating = false;
}

SoundInstance* SoundHandleTable::GetNext() {
    if (!b_iterating) {
        it_cursor = map_instances.begin();
        b_iterating = true;
    }
    if (it_cursor == map_instances.end()) {
        b_iterating = false;
        return nullptr;
    }
    SoundInstance* instance = it_cursor->second.get();
    ++it_cursor;
    return instance;
}

}  // namespace zfx
