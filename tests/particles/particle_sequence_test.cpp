// Sequences at run time, with the pinned random source: emission, loops, the pool, fades, the
// event timer and the quads written into the shared buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "particle_fixture.h"
#include "scene/camera_view.h"

namespace {

CParticleEventSequence& First(CParticleEmitter* emitter) { return *emitter->v_sequences.at(0); }

// The live particles of a sequence.
std::vector<const CParticle*> Live(const CParticleEventSequence& s) {
    std::vector<const CParticle*> out;
    for (int32_t i = 0; i < s.p_pool->i_capacity; ++i)
        if (s.p_pool->IsUsed(i)) out.push_back(&s.p_pool->At(i));
    return out;
}

float TexU(const platform::RecordedDraw& d, uint32_t i) {
    float u;
    std::memcpy(&u, d.vertices.data() + size_t(i) * d.stride + 16, 4);
    return u;
}
float TexV(const platform::RecordedDraw& d, uint32_t i) {
    float v;
    std::memcpy(&v, d.vertices.data() + size_t(i) * d.stride + 20, 4);
    return v;
}

}  // namespace

TEST(ParticleSequence, EmissionCountsCarryTheFractionUntilItPassesOne) {
    ParticleWorld w;
    // 100 per second is one a step; 50 per second emits when the carried half passes 1.0
    // strictly, so a remainder of exactly 1.0 waits a step: steps 3, 5, ... 99.
    const struct {
        const char* rate;
        int emitted;
    } cases[] = {{"100", 100}, {"50", 49}, {"Random(0, 100)", 50}, {"0", 0}};
    for (const auto& c : cases) {
        CParticleEmitter* e = w.AddEmitter(OneSequence(std::string("LifeTime = 100\nNumParticles = 500\nEmitRate = ") + c.rate));
        w.Steps(100);
        EXPECT_EQ(First(e).i_emitted, c.emitted) << c.rate;
        EXPECT_EQ(First(e).LiveCount(), c.emitted) << c.rate;
        e->b_kill = 1;
    }
}

TEST(ParticleSequence, LoopsCapEmissionUntilARestart) {
    ParticleWorld w;
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 0.05\nEmitRate = 1000\nNumParticles = 10\nLoops = 2"));
    w.Steps(100);
    EXPECT_EQ(First(e).i_emitted, 20);
    EXPECT_EQ(First(e).LiveCount(), 0);  // the last ones have died out
    e->Restart();
    EXPECT_FALSE(e->IsRunning());
    EXPECT_EQ(First(e).i_emitted, 0);
    e->Start();
    w.Steps(1);
    EXPECT_EQ(First(e).i_emitted, 10);

    // Rates past any count still stop at the cap.
    for (const char* rate : {"1e30", "Random(0, 1e38)", "-1e30"}) {
        CParticleEmitter* wild = w.AddEmitter(OneSequence(std::string("LifeTime = 0.02\nNumParticles = 10\nLoops = 2\nEmitRate = ") + rate));
        w.Steps(10);
        EXPECT_EQ(First(wild).i_emitted, rate[0] == '-' ? 0 : 20) << rate;
    }
}

TEST(ParticleSequence, AFullPoolStopsEmissionQuietlyAndRecyclesSlotsInCircularOrder) {
    ParticleWorld w;
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 0.035\nEmitRate = 200\nNumParticles = 5"));
    w.Steps(2);
    EXPECT_EQ(First(e).LiveCount(), 4);
    w.Steps(1);
    EXPECT_EQ(First(e).LiveCount(), 5);
    EXPECT_EQ(First(e).i_emitted, 5);
    EXPECT_TRUE(w.log.errors.empty());
    // The two first particles die in the fifth update (their fourth), and two new take slots 0
    // and 1 after the one handed out last.
    w.Steps(1);
    EXPECT_EQ(First(e).i_emitted, 5);
    w.Steps(1);
    EXPECT_EQ(First(e).i_emitted, 7);
    EXPECT_EQ(First(e).p_pool->i_last_index, 1);

    CRecyclingArrayDyn<CParticle> pool(2);
    CParticle* a = pool.New();
    pool.New();
    EXPECT_THROW(pool.New(), std::out_of_range);
    pool.Delete(a);
    pool.Delete(a);  // twice is once
    EXPECT_EQ(pool.i_count, 1);
    CParticle outside;
    pool.Delete(&outside);
    EXPECT_EQ(pool.i_count, 1);
    EXPECT_EQ(pool.New(), a);
    CRecyclingArrayDyn<CParticle> empty(-3);
    EXPECT_EQ(empty.i_capacity, 0);
    EXPECT_THROW(empty.New(), std::out_of_range);
}

TEST(ParticleSequence, AParticleWithoutLifeTimeIsFreedUnmovedInItsFirstUpdate) {
    ParticleWorld w;
    CParticleEmitter* e = w.AddEmitter(OneSequence("EmitRate = 100\ninitial Velocity = XYZ(5, 0, 0)", "Position = XYZ(1, 2, 3)"));
    e->Update(0.01f, Vector3());
    ASSERT_EQ(First(e).LiveCount(), 1);
    EXPECT_EQ(Live(First(e))[0]->vec_pos, Vector3(1, 2, 3));
    EXPECT_EQ(Live(First(e))[0]->vec_velocity, Vector3(5, 0, 0));
    First(e).f_emit_rate_min = First(e).f_emit_rate_max = 0;
    e->Update(0.01f, Vector3());
    EXPECT_EQ(First(e).LiveCount(), 0);
}

TEST(ParticleSequence, SizeAndColourFadesReachTheirTargets) {
    ParticleWorld w;
    CParticleEmitter* e = w.AddEmitter(OneSequence(R"(
        LifeTime = 2
        EmitRate = 100
        NumParticles = 1
        initial Size = 1
        fade so final Size = 5
        initial Color = RGBA(1, 1, 1, 1)
        fade so at 0.5 Color = RGBA(0, 0.5, 1, 0)
        fade so at 1.5 Color = RGBA(1, 0, 0, 1)
        initial VelocityY = 2
        fade so at 1 VelocityY = 0
    )"));
    e->Update(0.01f, Vector3());
    const CParticle& p = *Live(First(e)).at(0);
    EXPECT_FLOAT_EQ(p.f_size_step, 2);  // (5 - 1) / 2 s
    First(e).f_emit_rate_min = First(e).f_emit_rate_max = 0;
    auto steps = [&](int n) {
        for (int k = 0; k < n; ++k) e->Update(0.01f, Vector3());
    };
    steps(50);
    EXPECT_NEAR(p.col_color.r, 0, 1e-3);
    EXPECT_NEAR(p.col_color.g, 0.5, 1e-3);
    EXPECT_NEAR(p.col_color.b, 1, 1e-3);
    EXPECT_NEAR(p.col_color.a, 0, 1e-3);
    steps(50);
    EXPECT_NEAR(p.vec_velocity.y, 0, 1e-3);
    EXPECT_NEAR(p.f_size, 3, 1e-3);
    steps(50);
    // Within a step's worth: the 0.5 event may run one update late on the float timer.
    EXPECT_NEAR(p.col_color.r, 1, 0.025);
    EXPECT_NEAR(p.col_color.g, 0, 0.025);
    EXPECT_NEAR(p.col_color.a, 1, 0.025);
    steps(49);
    EXPECT_NEAR(p.f_size, 5, 0.03);
    steps(2);
    EXPECT_EQ(First(e).LiveCount(), 0);
}

TEST(ParticleSequence, TwoFadesAtOneTimeTakeASecondBetweenThem) {
    ParticleWorld w;
    // At 1 s the first fade aims at the second, at the same time: over 1 s instead of none.
    CParticleEmitter* e = w.AddEmitter(OneSequence(R"(
        LifeTime = 10
        EmitRate = 100
        NumParticles = 1
        initial Size = 1
        fade so at 1 Size = 3
        fade so at 1 Size = 5
    )"));
    for (int k = 0; k < 151; ++k) e->Update(0.01f, Vector3());
    const CParticle& p = *Live(First(e)).at(0);
    EXPECT_NEAR(p.f_size_step, 2, 0.05);
    EXPECT_NEAR(p.f_size, 4, 0.05);
}

TEST(ParticleSequence, EmissionPlacesTheParticleAppliesTheEventsAtZeroThenMovesItBeforeGravity) {
    ParticleWorld w;
    // "Late": an event before 0 sorts first, so emission applies none; both run in the first
    // update. "Placed": spawned at the origin plus the EmitRadius offset, with the inherited
    // velocity added to what the events at 0 set.
    CParticleEmitter* e = w.AddEmitter(R"(ParticleSystem "T" 1 {
        Position = XYZ(1, 2, 3)
        EventSequence "Late" {
            LifeTime = 10
            EmitRate = 100
            NumParticles = 1
            at -1 Size = 3
            initial Alpha = 0.5
        }
        EventSequence "Placed" {
            LifeTime = 10
            EmitRate = 100
            NumParticles = 1
            EmitRadius = XYZ(Random(-1, 1), 2, Random(0, 4))
            Gravity = XYZ(0, -10, 0)
            initial Velocity = XYZ(1, 0, 0)
        }
    })");
    ASSERT_EQ(e->v_sequences.size(), 2u) << e->st_last_error;
    const Vector3 inherited(5, 0, 0);
    e->Update(0.01f, inherited);
    const CParticle& late = *Live(*e->v_sequences[0]).at(0);
    const CParticle& placed = *Live(*e->v_sequences[1]).at(0);
    EXPECT_EQ(late.f_size, 1);
    EXPECT_EQ(late.col_color.a, 1);
    EXPECT_EQ(late.it_next_event, 0u);
    const Vector3 spawn(1 + (-1 + 2 * kMid), 2 + 2, 3 + 4 * kMid);
    EXPECT_EQ(placed.vec_pos, spawn);
    EXPECT_EQ(placed.vec_velocity, Vector3(6, 0, 0));

    e->Update(0.01f, inherited);
    EXPECT_EQ(late.f_size, 3);
    EXPECT_EQ(late.col_color.a, 0.5f);
    // Moved by the velocity it had, then gravity.
    EXPECT_FLOAT_EQ(placed.vec_pos.x, spawn.x + 0.06f);
    EXPECT_EQ(placed.vec_pos.y, spawn.y);
    EXPECT_FLOAT_EQ(placed.vec_velocity.y, -0.1f);
    e->Update(0.01f, inherited);
    EXPECT_FLOAT_EQ(placed.vec_pos.y, spawn.y - 0.001f);
    EXPECT_EQ(placed.vec_velocity.x, 6);  // inherited once, at emission
}

TEST(ParticleSequence, TimerEventsReplayTheTimelineAndAPingPongEndsItsStep) {
    ParticleWorld w;
    // At 1 s the timer goes back to 0: the initial size is set again every second.
    CParticleEmitter* e = w.AddEmitter(OneSequence(R"(
        LifeTime = 10
        EmitRate = 100
        NumParticles = 1
        initial Size = 1
        fade so at 1 Size = 3
        at 1 EventTimer = 0
    )"));
    e->Update(0.01f, Vector3());
    First(e).f_emit_rate_min = First(e).f_emit_rate_max = 0;
    const CParticle& p = *Live(First(e)).at(0);
    int updates = 0;
    float largest = p.f_size;
    while (updates < 110) {
        e->Update(0.01f, Vector3());
        ++updates;
        if (p.f_size < largest) break;
        largest = p.f_size;
    }
    EXPECT_NEAR(updates, 100, 1);  // the particle's hundredth update
    EXPECT_NEAR(largest, 3, 0.03);
    EXPECT_EQ(p.f_size, 1);
    EXPECT_LT(p.f_event_timer, 0.02f);
    EXPECT_EQ(p.f_size_step, 2);

    // Two timer events sending the timer to each other's time would never end the step.
    CParticleEmitter* pingpong = w.AddEmitter(OneSequence(R"(
        LifeTime = 10
        EmitRate = 100
        NumParticles = 3
        at 1 EventTimer = 0
        at 0 EventTimer = 1
        initial Size = 2
    )"));
    for (int k = 0; k < 5; ++k) pingpong->Update(0.01f, Vector3());
    EXPECT_EQ(First(pingpong).LiveCount(), 3);
    for (const CParticle* q : Live(First(pingpong))) {
        EXPECT_EQ(q->f_size, 2);
        EXPECT_LE(q->it_next_event, 3u);
    }
}

namespace {

// A timer event that counts its runs.
class CountedTimerEvent : public CParticleEvent_EventTimer {
public:
    CountedTimerEvent(float time, float timer, int* runs) : runs_(runs) {
        f_time = time;
        f_value_min = f_value_max = timer;
    }
    void Apply(CParticle& particle) override {
        ++*runs_;
        CParticleEvent_EventTimer::Apply(particle);
    }

private:
    int* runs_;
};

}  // namespace

TEST(ParticleSequence, TimerJumpsPayForTheEventsTheirSearchPasses) {
    // Timer events at 0 and 1 send the timer to each other; every jump to 1 searches past the
    // event at 0 and the events at 0.5 between them. The jumps of one update, times the events
    // each passes, stay within a few times the timeline.
    for (const int between : {10, 100, 1000}) {
        CParticleEventSequence s;
        int runs = 0;
        s.v_events.push_back(std::make_unique<CountedTimerEvent>(0.0f, 1.0f, &runs));
        for (int k = 0; k < between; ++k) {
            auto size = std::make_unique<CParticleEvent_Size>();
            size->f_time = 0.5f;
            s.v_events.push_back(std::move(size));
        }
        s.v_events.push_back(std::make_unique<CountedTimerEvent>(1.0f, 0.0f, &runs));
        const size_t count = s.v_events.size();
        CParticle p;
        p.f_event_timer = 1.0f;
        p.it_next_event = uint32_t(count - 1);
        s.RunEvents(p);
        EXPECT_GE(runs, 2) << between;
        EXPECT_LE(size_t(runs / 2) * size_t(between + 1), 4 * count) << between << " events between: " << runs << " timer events run";
        EXPECT_LT(p.it_next_event, count);
        // The next update goes on where this one stopped.
        const int first = runs;
        s.RunEvents(p);
        EXPECT_GT(runs, first);
    }
}

TEST(ParticleSequence, QuadsTakeTheColourAndTurnByTheCameraDirection) {
    ParticleWorld w;
    CCameraView camera;
    camera.f_direction = float(M_PI / 2);
    CParticleEmitter* e = w.AddEmitter(OneSequence(R"(
        LifeTime = 10
        EmitRate = 100
        NumParticles = 1
        initial Size = 2
        initial Color = RGBA(1.5, 0.5, -1, 0.25)
    )", "Position = XYZ(1, 2, 3)"));
    e->Update(0.01f, Vector3());
    w.device.ClearRecord();
    e->Render();
    ASSERT_EQ(w.device.Draws().size(), 1u);
    const platform::RecordedDraw& d = w.device.Draws()[0];
    EXPECT_EQ(d.primitive_count, 2u);
    EXPECT_EQ(d.fvf, kParticleFvf);
    EXPECT_EQ(d.stride, 24u);
    ASSERT_EQ(d.VertexCount(), 6u);
    // RotY(pi / 2) sends the quad's x axis to -z: corners c0 c1 c2 c0 c2 c3.
    const Vector3 corners[6] = {{1, 0, 5}, {1, 0, 1}, {1, 4, 1}, {1, 0, 5}, {1, 4, 1}, {1, 4, 5}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(d.Position(i).x, corners[i].x, 1e-5) << i;
        EXPECT_NEAR(d.Position(i).y, corners[i].y, 1e-5) << i;
        EXPECT_NEAR(d.Position(i).z, corners[i].z, 1e-5) << i;
        EXPECT_EQ(TexU(d, i), uv[i][0]);
        EXPECT_EQ(TexV(d, i), uv[i][1]);
        EXPECT_EQ(d.Diffuse(i), 0x40FF8000u) << i;
    }
    // The stored colour keeps its value; only the vertices are clamped.
    EXPECT_EQ(Live(First(e))[0]->col_color.r, 1.5f);
    // The emitter's states around the draw.
    using platform::RenderState;
    EXPECT_EQ(d.StateValue(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(d.StateValue(RenderState::Lighting), 0u);
    EXPECT_EQ(d.StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.StateValue(RenderState::SrcBlend), 5u);
    EXPECT_EQ(d.StateValue(RenderState::DestBlend), 6u);
    EXPECT_EQ(w.device.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(w.device.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(ParticleColorToArgb({std::nanf(""), 0.99f, 0.001f, 1}), 0xFF00FC00u);
}

TEST(ParticleSequence, MoreLiveParticlesThanTheBufferHoldsAreDrawnInBatches) {
    ParticleWorld w;
    // 6,000 corners hold 1,500 quads.
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 100\nEmitRate = 200000\nNumParticles = 2000"));
    e->Update(0.01f, Vector3());
    ASSERT_EQ(First(e).LiveCount(), 2000);
    w.device.ClearRecord();
    e->Render();
    ASSERT_EQ(w.device.Draws().size(), 2u);
    EXPECT_EQ(w.device.Draws()[0].primitive_count, 3000u);
    EXPECT_EQ(w.device.Draws()[1].primitive_count, 1000u);
    for (const platform::RecordedDraw& d : w.device.Draws()) {
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.state.indices, g_p_particle_ib);
    }
    EXPECT_EQ(g_p_particle_vb->GetLength(), 6000u * 24u);
    EXPECT_EQ(g_p_particle_ib->GetLength(), 1500u * 6u * 2u);
    EXPECT_EQ(g_p_particle_vb->DiscardCount(), 2u);
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(ParticleSequence, PausedEmitsNothingButCarriesTheCount) {
    ParticleWorld w;
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 100\nEmitRate = 50\nNumParticles = 100"));
    e->b_paused = 1;
    e->Update(0.01f, Vector3());
    EXPECT_EQ(First(e).LiveCount(), 0);
    EXPECT_FLOAT_EQ(First(e).f_emit_remainder, 0.5f);
    e->b_paused = 0;
    e->Update(0.01f, Vector3());
    e->Update(0.01f, Vector3());
    EXPECT_EQ(First(e).LiveCount(), 1);
}
