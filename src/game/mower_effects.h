#pragma once
// The mower's particle effects (engine smoke, grass clippings, damage smoke, fire), its
// progress meter and its lines on the banner. The mower holds the things' ids and each operation
// looks them up and checks their class, so an emitter, a meter or a banner that a script has
// killed is simply not found.
#include <cstdint>

class CEntMower;

// An emitter made from the particle script, added to the thing list, attached to the mower,
// given its device objects and paused; its id, or 0 when none could be made. Engine smoke also
// takes the mower's velocity (factor 4000).
int32_t CreateMowerEmitter(CEntMower* mower, const char* pss_file, bool engine_smoke);
void SetMowerEmitterPaused(int32_t id, bool paused);
// The emitter exists (and is not marked killed).
bool MowerEmitterExists(int32_t id);
// The emitter exists and runs.
bool MowerEmitterRunning(int32_t id);
// Detaches and kills it.
void KillMowerEmitter(int32_t id);
// The target value of the meter named "PROGRESS", when there is one.
void ShowProgressOnMeter(float progress);
// The text on the message banner "CMESSAGE", when there is one.
void ShowOnBanner(const char16_t* text);
