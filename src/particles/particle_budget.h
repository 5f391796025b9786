#pragma once
// The particles all emitters of the game may hold at once. Every pool takes its slots from it
// as it grows and gives them back when it goes, so a script that makes many emitters of big
// pools cannot take the memory one emitter's bound keeps a single one from.
#include <cstdint>

class CParticleBudget {
public:
    // The game's own effects hold a few hundred particles each and rarely more than a few
    // thousand together; twice the bound of one emitter lets one full-sized effect run beside
    // the rest, some 20 MB of particles.
    static constexpr int32_t kMaxParticles = 200000;

    explicit CParticleBudget(int32_t limit = kMaxParticles) : i_limit(limit > 0 ? limit : 0) {}

    // Up to `wanted` slots, fewer when the budget is short.
    int32_t Take(int32_t wanted);
    void Give(int32_t slots);
    // A pool that would emit finds the budget spent: one line, and another only after the
    // pools have given half the budget back.
    void ReportSpent();
    int32_t Left() const { return i_limit - i_taken; }
    int32_t Taken() const { return i_taken; }
    int32_t Limit() const { return i_limit; }

private:
    int32_t i_limit;
    int32_t i_taken = 0;
    bool b_reported = false;
};

// The budget of the game's emitters.
extern CParticleBudget g_particle_budget;
