#include "game/mower_effects.h"

// Particle emitters and meter pictures are not part of this build yet: the mower makes no
// emitter (every id stays 0) and its progress is kept by the mower alone.

int32_t CreateMowerEmitter(CEntMower*, const char*, bool) { return 0; }

void SetMowerEmitterPaused(int32_t, bool) {}

bool MowerEmitterRunning(int32_t) { return false; }

void KillMowerEmitter(int32_t) {}

void ShowProgressOnMeter(float) {}
