// What particles cost: a pool makes its slots as particles are emitted, and all the pools of the
// game share one budget, which stops emission with one line when it is spent and takes back
// what a pool held when the pool goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "particle_fixture.h"
#include "support/heap_meter.h"

namespace {

CParticleEventSequence& First(CParticleEmitter* emitter) { return *emitter->v_sequences.at(0); }

const std::string kBudgetLine =
    "The particles of all emitters are bounded to 200000: no more are emitted until some emitters are gone.";

}  // namespace

TEST(ParticleBudget, PoolsMakeTheirSlotsAsParticlesAreEmitted) {
    ParticleWorld w;
    const int32_t taken_before = g_particle_budget.Taken();
    // A hundred emitters of the biggest pool that emit nothing cost no slot, and a few
    // kilobytes each where the heap can be measured.
    {
        const bool metered = HeapMeter::Available();
        HeapMeter meter;
        for (int k = 0; k < 100; ++k) {
            CParticleEmitter* idle = w.AddEmitter(OneSequence("NumParticles = 100000\nEmitRate = 0"));
            ASSERT_TRUE(First(idle).p_pool);
            EXPECT_EQ(First(idle).p_pool->i_capacity, 100000);
            EXPECT_EQ(First(idle).p_pool->Size(), 0);
        }
        w.Steps(10);
        if (metered) {
            EXPECT_LT(meter.PeakBytes(), 100u * 16 * 1024);
        }
    }
    EXPECT_EQ(g_particle_budget.Taken(), taken_before);

    // One a step: the first makes 64 slots, the 65th as many again.
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 100\nNumParticles = 100000\nEmitRate = 100"));
    w.Steps(64);
    EXPECT_EQ(First(e).LiveCount(), 64);
    EXPECT_EQ(First(e).p_pool->Size(), 64);
    w.Steps(1);
    EXPECT_EQ(First(e).LiveCount(), 65);
    EXPECT_EQ(First(e).p_pool->Size(), 128);
    EXPECT_EQ(g_particle_budget.Taken(), taken_before + 128);
    // A device loss drops the pools and what they took.
    e->OnDeviceLost();
    EXPECT_EQ(g_particle_budget.Taken(), taken_before);
    e->OnDeviceRestored();
    EXPECT_EQ(First(e).p_pool->Size(), 0);
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(ParticleBudget, HoldsAcrossEmittersWithOneLineAndComesBackWhenAnEmitterGoes) {
    ParticleWorld w;
    ASSERT_EQ(g_particle_budget.Taken(), 0) << "a pool of another test is still alive";
    const std::string flood = OneSequence("LifeTime = 100\nNumParticles = 100000\nEmitRate = 1e9");
    std::vector<CParticleEmitter*> emitters;
    for (int k = 0; k < 3; ++k) emitters.push_back(w.AddEmitter(flood));
    w.Steps(3);
    // The two that step first fill their pools; the third gets nothing.
    std::sort(emitters.begin(), emitters.end(),
              [](CParticleEmitter* x, CParticleEmitter* y) { return First(x).LiveCount() > First(y).LiveCount(); });
    EXPECT_EQ(First(emitters[0]).LiveCount(), 100000);
    EXPECT_EQ(First(emitters[1]).LiveCount(), 100000);
    EXPECT_EQ(First(emitters[2]).LiveCount(), 0);
    EXPECT_EQ(g_particle_budget.Taken(), CParticleBudget::kMaxParticles);
    EXPECT_EQ(w.log.errors, std::vector<std::string>{kBudgetLine});

    // A full one goes: what it held is the starved one's to fill, without another line.
    emitters[0]->b_kill = 1;
    w.Steps(2);
    EXPECT_EQ(First(emitters[2]).LiveCount(), 100000);
    EXPECT_EQ(g_particle_budget.Taken(), CParticleBudget::kMaxParticles);
    EXPECT_EQ(w.log.errors.size(), 1u);
    emitters[1]->b_kill = 1;
    emitters[2]->b_kill = 1;
    w.Steps(1);
    EXPECT_EQ(g_particle_budget.Taken(), 0);
}

TEST(ParticleBudget, APoolShortOfBudgetIsFullAndReusesItsFreedSlots) {
    LogCapture log;
    CParticleBudget budget(100);
    {
        CRecyclingArrayDyn<CParticle> pool(1000, &budget);
        std::vector<CParticle*> taken;
        while (pool.FreeCount() > 0) taken.push_back(pool.New());
        EXPECT_EQ(taken.size(), 100u);
        EXPECT_EQ(pool.Size(), 100);
        EXPECT_THROW(pool.New(), std::out_of_range);
        pool.ReportIfShortOfBudget();
        pool.ReportIfShortOfBudget();
        EXPECT_EQ(log.errors.size(), 1u);
        // A freed slot below the last one handed out is found from the start.
        pool.Delete(&pool.At(5));
        EXPECT_EQ(pool.FreeCount(), 1);
        EXPECT_EQ(pool.New(), &pool.At(5));
    }
    EXPECT_EQ(budget.Taken(), 0);
    // Spent again after all was given back: a new line. A pool full at its own capacity is
    // not short of budget.
    CRecyclingArrayDyn<CParticle> pool(1000, &budget);
    while (pool.FreeCount() > 0) pool.New();
    pool.ReportIfShortOfBudget();
    EXPECT_EQ(log.errors.size(), 2u);
    CRecyclingArrayDyn<CParticle> small(10);
    while (small.FreeCount() > 0) small.New();
    small.ReportIfShortOfBudget();
    EXPECT_EQ(log.errors.size(), 2u);
}

namespace {

// A slot that counts the times a pool moves or copies one to make room for more.
struct CountedSlot {
    static inline int64_t relocations = 0;
    CountedSlot() = default;
    CountedSlot(const CountedSlot&) { ++relocations; }
    CountedSlot(CountedSlot&&) noexcept { ++relocations; }
    CountedSlot& operator=(const CountedSlot&) = default;
    CountedSlot& operator=(CountedSlot&&) = default;
};

}  // namespace

TEST(ParticleBudget, FillingAPoolMovesEverySlotAFewTimesAtMost) {
    // Growing by doubling moves fewer than twice the slots the pool ends with in all; growing by
    // a fixed number of slots would move each of a full pool's slots hundreds of times.
    for (const int32_t capacity : {100, 5000, 100000}) {
        CountedSlot::relocations = 0;
        CParticleBudget budget(capacity);
        CRecyclingArrayDyn<CountedSlot> pool(capacity, &budget);
        while (pool.FreeCount() > 0) pool.New();
        EXPECT_EQ(pool.Size(), capacity);
        EXPECT_LE(CountedSlot::relocations, 2 * int64_t(capacity)) << capacity << " slots";
    }
}
