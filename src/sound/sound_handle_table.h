#pragma once
// The live sound instances by handle. Handles come from a counter that only grows, so a handle
// is never given twice, even after its instance is gone.
#include <cstdint>
#include <map>
#include <memory>

#include "sound/sound_instance.h"

namespace zfx {

class SoundHandleTable {
public:
    SoundHandle NewHandle();
    SoundInstance* Get(SoundHandle handle);
    void KillHandle(SoundHandle handle);
    void KillAll();
    // Iteration in handle order with the table's one cursor: null at the end, which resets it.
    SoundInstance* GetNext();
    void ResetIteration() { b_iterating = false; }
    int Count() const { return int(map_instances.size()); }

    std::map<SoundHandle, std::unique_ptr<SoundInstance>> map_instances;
    SoundHandle u_last_handle = 1000;
    std::map<SoundHandle, std::unique_ptr<SoundInstance>>::iterator it_cursor;
    bool b_iterating = false;
};

}  // namespace zfx
