#pragma once
// The key wait behind WaitForKey: at the first step a key is held (not Alt, Shift, Ctrl, Escape,
// F1 or F2) it writes the key's name into "G_ST_LAST_STRING", wakes the waiting script and
// removes itself.
#include <cstdint>

#include "scene/thing.h"
#include "script/script_wait.h"

class CThingInput : public CThing {
public:
    CThingInput() = default;
    ~CThingInput() override = default;

    void Think() override;

    void SetWait(const ScriptWaitToken& wait, int32_t argument);

    // The wait the key ends.
    ScriptWaitToken script_wait;
    int32_t i_argument = 0;  // kept, not used by the key search
    int32_t b_armed = 0;
};
