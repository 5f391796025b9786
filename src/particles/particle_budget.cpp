/*
 * Shared count of particle slots: Take grants at most what is left, Give returns slots but never
 * below zero, and ReportSpent logs once until Give brings the count to half the limit or less.
 */
#include "particles/particle_budget.h"

#include <algorithm>

#include "shell/log.h"

CParticleBudget g_particle_budget;

int32_t CParticleBudget::Take(int32_t wanted) {
    if (wanted <= 0) return 0;
    const int32_t given = std::min(wanted, Left());
    i_taken += given;
    return given;
}

void CParticleBudget::ReportSpent() {
    if (b_reported) return;
    LogError("The particles of all emitters are bounded to %d: no more are emitted until some emitters are gone.",
             i_limit);
    b_reported = true;
}

void CParticleBudget::Give(int32_t slots) {
    i_taken = std::max(i_taken - std::max(slots, 0), 0);
    if (i_taken <= i_limit / 2) b_reported = false;
}
