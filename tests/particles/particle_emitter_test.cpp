// The emitter thing: where scripts are found, following a parent, pause, the kill timer and the
// vertex buffer the emitters share across device events.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "particle_fixture.h"
#include "platform/paths.h"
#include "scene/manager.h"
#include "script/script_engine.h"
#include "world/ent.h"
#include "shell/file_helpers.h"
#include "support/scoped_state.h"

namespace {

// A file for the test's lifetime (the executable's directory is shared).
class ScopedFile {
public:
    // Opens in binary mode so the bytes land unchanged. A failed open is recorded as a test
    // failure, but construction goes on and writes nothing.
    ScopedFile(std::string path, const std::string& bytes) : path_(std::move(path)) {
        FILE* f = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    // std::remove's result is ignored. A test may call Remove early, and the destructor's second
    // attempt then does nothing harmful.
    ~ScopedFile() { Remove(); }
    void Remove() { std::remove(path_.c_str()); }

private:
    std::string path_;
};

// ASSERT_ in a void helper returns only from the helper. The calling test goes on and fails at its
// own later Open assertion.
void WriteZip(const std::string& path, const std::string& member, const std::string& bytes) {
    // APPEND_STATUS_CREATE starts a new archive at the path rather than adding to one.
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    ASSERT_EQ(zipOpenNewFileInZip(zf, member.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    zipWriteInFileInZip(zf, bytes.data(), unsigned(bytes.size()));
    zipCloseFileInZip(zf);
    zipClose(zf, nullptr);
}

// A script whose origin tells where it was read from; padded past 5000 bytes so a cut would
// lose its sequence.
std::string MarkedScript(int mark) {
    // The mark becomes the x of the system's Position, which the lookup test reads back from
    // vec_origin.x to tell which copy was loaded; mark 2 gives XYZ(2, 0, 0).
    return "// " + std::string(6000, '-') + "\nParticleSystem \"Where\" 1 {\nPosition = XYZ(" + std::to_string(mark) +
           ", 0, 0)\nEventSequence \"S\" { EmitRate = 1 }\n}\n";
}

// The script engine with its archives, in the application context.
class EngineInContext {
public:
    // Swaps this engine into the application context and restores the previous pointer on
    // destruction, so later tests see the engine they had before.
    EngineInContext() : previous_(g_app.p_script_engine) { g_app.p_script_engine = &engine; }
    ~EngineInContext() { g_app.p_script_engine = previous_; }
    CScriptEngine engine;

private:
    CScriptEngine* previous_;
};

// A picture file of one white pixel (24-bit BMP).
std::string OnePixelBmp() {
    const uint8_t bytes[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                               40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
                               255, 255, 255, 0};
    // Built with an explicit length, so the zero bytes inside the header are kept instead of
    // ending the string.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// With the fixture's 10 ms steps, EmitRate 100 gives one new particle per step, and LifeTime 100
// keeps every one alive for the whole test.
const char* kSteady = R"(
    LifeTime = 100
    EmitRate = 100
    NumParticles = 50
)";

}  // namespace

TEST(ParticleEmitter, IsAThingOfTypeTenSortedAfterTheScene) {
    ParticleWorld w;
    CParticleEmitter emitter;
    EXPECT_STREQ(emitter.GetName(), "Emitter");
    EXPECT_EQ(emitter.i_type, kThingParticleEmitter);
    EXPECT_EQ(emitter.i_sort_level, 100000);
    // A fresh emitter is not running until a script or device creation starts it.
    EXPECT_FALSE(emitter.IsRunning());
    EXPECT_EQ(emitter.f_velocity_factor, 5000.0f);
}

// Each source is taken away in turn, so every load reports the next one in order: working
// directory (1), resource archive (2), beside the executable (3), main archive (4).
TEST(ParticleEmitter, FindsScriptsOnDiskThenInTheArchiveThenBesideTheExecutable) {
    ParticleWorld w;
    EngineInContext context;
    // The process id keeps the name apart from other runs, since the file beside the executable
    // lands in a directory they share.
    const std::string name = "particle_lookup_" + std::to_string(::getpid()) + ".pss";
    // The working directory is set to the log directory so the bare name first resolves to the
    // on_disk copy.
    ScopedWorkingDir cwd(w.log.dir().path());
    ASSERT_TRUE(cwd.ok());
    ScopedFile on_disk(w.log.dir().File(name), MarkedScript(1));
    WriteZip(w.log.dir().File("resource.dat"), name, MarkedScript(2));
    ASSERT_TRUE(context.engine.zip_resource.Open(w.log.dir().File("resource.dat").c_str()));
    ScopedFile beside_exe(std::string(GetExeDirCached()) + name, MarkedScript(3));
    WriteZip(w.log.dir().File("main.dat"), name, MarkedScript(4));
    ASSERT_TRUE(context.engine.zip_main.Open(w.log.dir().File("main.dat").c_str()));

    // A fresh emitter per lookup. It must be running exactly when the script was found and must
    // record the path even when it was not; the result is 0 when nothing was found.
    auto origin_of = [&](const std::string& path) {
        CParticleEmitter emitter;
        const bool found = emitter.LoadScript(path.c_str());
        EXPECT_EQ(emitter.IsRunning(), found);
        EXPECT_EQ(emitter.v_sequences.size(), found ? 1u : 0u) << emitter.st_last_error;
        EXPECT_STREQ(emitter.st_script_path, path.c_str());
        return found ? emitter.vec_origin.x : 0.0f;
    };
    EXPECT_EQ(origin_of(name), 1);
    on_disk.Remove();
    EXPECT_EQ(origin_of(name), 2);
    // Closing the archive, rather than deleting its file, is what takes it out of the lookup.
    context.engine.zip_resource.Close();
    EXPECT_EQ(origin_of(name), 3);
    beside_exe.Remove();
    EXPECT_EQ(origin_of(name), 4);
    EXPECT_TRUE(w.log.errors.empty());

    // Nowhere: the main archive open but without it, then no main archive either.
    EXPECT_EQ(origin_of("no_such.pss"), 0);
    // With the main archive open but lacking the member, an error is logged; once it is closed,
    // only the plain message below appears.
    EXPECT_TRUE(w.log.HasError("Couldn't open no_such.pss from regular or packed file."));
    context.engine.zip_main.Close();
    EXPECT_EQ(origin_of("no_such.pss"), 0);
    EXPECT_TRUE(w.log.HasMessage("File no_such.pss not found, can't init particle system."));

    // A path longer than the field is cut in the field and still looked up whole.
    CParticleEmitter emitter;
    // A 300-character path fails to load, yet the field keeps its first 255 characters.
    EXPECT_FALSE(emitter.LoadScript(std::string(300, 'p').c_str()));
    EXPECT_EQ(std::string(emitter.st_script_path), std::string(255, 'p'));
}

TEST(ParticleEmitter, AMissingFileDrawsNothingButItsKillTimerWorks) {
    ParticleWorld w;
    auto* emitter = new CParticleEmitter();
    const int32_t id = w.list.AddThing(emitter);
    EXPECT_FALSE(emitter->LoadScript("missing/smoke.pss"));
    EXPECT_TRUE(w.log.HasMessage("File missing/smoke.pss not found, can't init particle system."));
    // Device creation sets the emitter running even though no script loaded; it still has no
    // sequences to draw.
    emitter->OnDeviceCreated();
    EXPECT_TRUE(emitter->IsRunning());
    emitter->SetKillTimer(100);
    const size_t lines = w.log.messages.size() + w.log.errors.size();
    w.device.ClearRecord();
    // 5 steps of 10 ms make 50 ms, short of the 100 ms timer, so the render leaves b_kill clear; 5
    // more reach 100 ms.
    w.Steps(5);
    w.list.RenderAll();
    EXPECT_TRUE(w.device.Draws().empty());
    EXPECT_FALSE(emitter->b_kill);
    w.Steps(5);
    w.list.RenderAll();
    EXPECT_TRUE(emitter->b_kill);
    EXPECT_EQ(w.log.messages.size() + w.log.errors.size(), lines);  // nothing logged per frame
    // The next think pass takes the killed emitter out of the list, so its id no longer resolves.
    w.Steps(1);
    EXPECT_EQ(w.list.FindById(id), nullptr);

    // A kill timer of 0 kills at the first draw, running or not.
    auto* quick = new CParticleEmitter();
    w.list.AddThing(quick);
    quick->SetKillTimer(0);
    // A direct Render with no step taken: a zero timer has already run out.
    quick->Render();
    EXPECT_TRUE(quick->b_kill);
}

TEST(ParticleEmitter, FrameFollowCarriesTheParticlesWithTheParent) {
    ParticleWorld w;
    auto* parent = new CVisual();
    w.list.AddThing(parent);
    parent->v_pos = Vector3(10, 0, 0);
    CParticleEmitter* follow = w.AddEmitter(OneSequence(kSteady, "Position = XYZ(0, 1, 0)"));
    CParticleEmitter* world = w.AddEmitter(OneSequence(kSteady, "Position = XYZ(0, 1, 0)"));
    follow->SetParent(parent);
    // Only this emitter follows the frame; both share the parent, so the difference comes from
    // this flag alone.
    follow->b_frame_follow = 1;
    world->SetParent(parent);
    w.Steps(1);
    EXPECT_EQ(follow->v_pos, Vector3(10, 0, 0));
    const CParticle& local = follow->v_sequences[0]->p_pool->At(0);
    const CParticle& placed = world->v_sequences[0]->p_pool->At(0);
    // The following emitter keeps its particle in local coordinates (0, 1, 0), while the other
    // adds the parent's place: (10, 0, 0) + (0, 1, 0) = (10, 1, 0).
    EXPECT_EQ(local.vec_pos, Vector3(0, 1, 0));
    EXPECT_EQ(placed.vec_pos, Vector3(10, 1, 0));

    parent->v_pos = Vector3(20, 0, 5);
    parent->f_direction = float(M_PI / 2);
    w.Steps(1);
    w.device.ClearRecord();
    follow->Render();
    // The world matrix follows the parent's place and heading; the particle stays in the frame.
    const Matrix m = w.device.GetTransform(platform::TransformState::World);
    // A turn about the vertical leaves local (0, 1, 0) where it is, so it maps to the parent's
    // (20, 0, 5) plus one up: (20, 1, 5).
    const Vector3 p = platform::Vec3TransformCoord(local.vec_pos, m);
    EXPECT_NEAR(p.x, 20, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    EXPECT_NEAR(p.z, 5, 1e-5);
    EXPECT_EQ(follow->f_direction, parent->f_direction);
    // Turned by the frame and back by R, the quads still face the camera's heading (0).
    ASSERT_EQ(w.device.Draws().size(), 1u);
    const platform::RecordedDraw& d = w.device.Draws()[0];
    // Corner 1 ends at (21, 0, 5), an offset of (+1, -1, 0) from the particle at (20, 1, 5), along
    // world x rather than turned with the parent.
    const Vector3 c1 = platform::Vec3TransformCoord(d.Position(1), m);
    EXPECT_NEAR(c1.x, 21, 1e-5);
    EXPECT_NEAR(c1.y, 0, 1e-5);
    EXPECT_NEAR(c1.z, 5, 1e-5);

    // Without frame-follow, emitted particles stay where they were while the emitter moves on.
    w.device.ClearRecord();
    world->Render();
    // Without frame-follow the world matrix stays identity; the first particle keeps (10, 1, 0)
    // and the second is born at the parent's new place.
    EXPECT_EQ(w.device.GetTransform(platform::TransformState::World), Matrix::Identity());
    EXPECT_EQ(placed.vec_pos, Vector3(10, 1, 0));
    EXPECT_EQ(world->v_sequences[0]->p_pool->At(1).vec_pos, Vector3(20, 1, 5));

    // The parent goes: the emitters stay where they are.
    parent->b_kill = 1;
    w.Steps(2);
    // After the parent is killed and purged, the emitter's parent link is cleared, and its
    // position stays at the parent's last place.
    EXPECT_EQ(follow->p_parent, nullptr);
    EXPECT_EQ(follow->v_pos, Vector3(20, 0, 5));
}

TEST(ParticleEmitter, PauseStopsNewParticlesAtOnceAndLetsTheLiveOnesFinish) {
    ParticleWorld w;
    // At one particle per 10 ms step with a 0.1 s life, five steps leave five live particles.
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 0.1\nEmitRate = 100\nNumParticles = 50"));
    w.Steps(5);
    EXPECT_EQ(e->v_sequences[0]->LiveCount(), 5);
    e->b_paused = 1;
    ScopedValue<int32_t> paused(g_app.i_pause_level, 3);  // the pause level does not stop emitters
    w.Steps(1);
    // The count of emitted particles stays at 5, so pausing stops emission on the very next step.
    EXPECT_EQ(e->v_sequences[0]->i_emitted, 5);
    // 20 steps make 200 ms, past the 0.1 s life, so every live particle runs out.
    w.Steps(20);
    EXPECT_EQ(e->v_sequences[0]->LiveCount(), 0);
    e->b_paused = 0;
    w.Steps(1);
    EXPECT_EQ(e->v_sequences[0]->LiveCount(), 1);
}

TEST(ParticleEmitter, EmittersShareOneBufferAcrossADeviceReset) {
    ParticleWorld w;
    CParticleEmitter* a = w.AddEmitter(OneSequence(kSteady));
    w.Steps(2);
    ASSERT_TRUE(g_p_particle_vb);
    // The shared buffer is created dynamic and write-only, with the particle vertex format.
    EXPECT_EQ(g_p_particle_vb->GetUsage(), platform::Usage::Dynamic | platform::Usage::WriteOnly);
    EXPECT_EQ(g_p_particle_vb->GetFvf(), kParticleFvf);

    // The second emitter's compile takes the buffer from both until its device objects come.
    auto* b = new CParticleEmitter();
    w.list.AddThing(b);
    // Compiling without device objects releases the shared buffer for every emitter, so emitter a
    // draws nothing until b's device objects are created.
    b->Compile(OneSequence(kSteady).c_str());
    EXPECT_FALSE(g_p_particle_vb);
    w.device.ClearRecord();
    a->Render();
    EXPECT_TRUE(w.device.Draws().empty());
    b->Start();
    b->OnDeviceCreated();
    w.Steps(1);
    w.device.ClearRecord();
    w.list.RenderAll();
    ASSERT_EQ(w.device.Draws().size(), 2u);
    EXPECT_EQ(w.device.Draws()[0].state.stream, g_p_particle_vb);
    EXPECT_EQ(w.device.Draws()[1].state.stream, g_p_particle_vb);
    // Emitter a has 3 particles (2 + 1 steps) and b has 1, at two triangles each: 2 × (3 + 1) = 8
    // primitives.
    EXPECT_EQ(w.device.Draws()[0].primitive_count + w.device.Draws()[1].primitive_count, 2u * (3 + 1));

    // A reset drops every live particle; emission starts again from empty pools.
    w.list.OnDeviceLostAll();
    EXPECT_FALSE(g_p_particle_vb);
    EXPECT_FALSE(g_p_particle_ib);
    EXPECT_FALSE(a->v_sequences[0]->p_pool);
    // A step with no pools must do nothing and not fault.
    w.Steps(1);  // no pools: nothing happens
    w.list.OnDeviceRestoredAll();
    ASSERT_TRUE(g_p_particle_vb);
    ASSERT_TRUE(g_p_particle_ib);
    EXPECT_EQ(a->v_sequences[0]->LiveCount(), 0);
    EXPECT_EQ(b->v_sequences[0]->LiveCount(), 0);
    w.Steps(1);
    w.device.ClearRecord();
    w.list.RenderAll();
    ASSERT_EQ(w.device.Draws().size(), 2u);
    // After the restore, one step gives each emitter one particle, so each draw is one quad of 2
    // triangles.
    EXPECT_EQ(w.device.Draws()[0].primitive_count, 2u);
    EXPECT_EQ(w.device.Draws()[1].primitive_count, 2u);

    // The last emitter to go releases the buffer.
    a->b_kill = 1;
    w.Steps(1);
    // The buffer stays while b still counts as a live emitter.
    EXPECT_TRUE(g_p_particle_vb);
    b->b_kill = 1;
    w.Steps(1);
    EXPECT_FALSE(g_p_particle_vb);
    EXPECT_FALSE(g_p_particle_ib);
    EXPECT_EQ(g_i_emitter_count, 0);
}

TEST(ParticleEmitter, AFailedBufferLeavesTheEmitterStoppedWithoutPools) {
    ParticleWorld w;
    auto* e = new CParticleEmitter();
    w.list.AddThing(e);
    e->Compile(OneSequence(kSteady).c_str());
    // A negative size makes buffer creation fail on purpose.
    e->i_vb_size = -1;  // a length no device makes
    EXPECT_TRUE(platform::Failed(e->CreateDeviceObjects(&w.device)));
    EXPECT_TRUE(w.log.HasError("Error creating particle VB"));
    EXPECT_FALSE(e->IsRunning());
    // The failure leaves the sequence without a pool and the emitter stopped.
    EXPECT_FALSE(e->v_sequences[0]->p_pool);
}

TEST(ParticleEmitter, ABufferThatWillNotLockIsReportedOnceWhileItLasts) {
    ParticleWorld w;
    CParticleEmitter* e = w.AddEmitter(OneSequence(kSteady));
    w.Steps(1);
    uint8_t* bytes = nullptr;
    // The test holds the lock, so the emitter's own lock fails with InvalidCall and nothing is
    // drawn.
    ASSERT_FALSE(platform::Failed(g_p_particle_vb->Lock(0, 0, &bytes, 0)));  // held elsewhere
    const std::string line = std::string("CParticleEventSequence> ") + platform::ResultName(platform::Result::InvalidCall);
    w.device.ClearRecord();
    for (int frame = 0; frame < 5; ++frame) e->Render();
    EXPECT_TRUE(w.device.Draws().empty());
    // Five failing frames log exactly one line.
    EXPECT_EQ(w.log.errors, std::vector<std::string>{line});
    g_p_particle_vb->Unlock();
    e->Render();
    EXPECT_EQ(w.device.Draws().size(), 1u);
    // Gone and back: said again.
    ASSERT_FALSE(platform::Failed(g_p_particle_vb->Lock(0, 0, &bytes, 0)));
    for (int frame = 0; frame < 5; ++frame) e->Render();
    EXPECT_EQ(w.log.errors, (std::vector<std::string>{line, line}));
    g_p_particle_vb->Unlock();
}

TEST(ParticleEmitter, NewParticlesInheritTheParentEntityMotion) {
    ParticleWorld w;
    CEnt mower;
    CParticleEmitter* e = w.AddEmitter(OneSequence("LifeTime = 1\nEmitRate = 100\nNumParticles = 5\ninitial VelocityY = 1"));
    e->SetParent(&mower);
    e->b_inherit_velocity = 1;
    e->f_velocity_factor = 4000.0f;
    mower.v_move = Vector3(0.002f, 0, 0);
    w.Steps(1);
    const CParticle& p = e->v_sequences[0]->p_pool->At(0);
    // The inherited x is 0.002 × 4000 × 0.01 = 0.08, while the script's y of 1 is untouched.
    EXPECT_NEAR(p.vec_velocity.x, 0.002f * 4000 * 0.01f, 1e-6);
    EXPECT_EQ(p.vec_velocity.y, 1);
    // A parent that is no entity passes nothing on.
    CVisual plain;
    e->SetParent(&plain);
    w.Steps(1);
    // A parent that is not an entity adds nothing, leaving only the script's (0, 1, 0).
    EXPECT_EQ(e->v_sequences[0]->p_pool->At(1).vec_velocity, Vector3(0, 1, 0));
    // Detaching before the stack-held parents go out of scope.
    e->SetParent(nullptr);
}

TEST(ParticleEmitter, ATextureThatFailsIsNotAskedForEveryFrame) {
    ParticleWorld w;
    // The manager pointer is emptied first so the new manager can register itself; the ScopedValue
    // restores it afterwards.
    ScopedValue<CManager*> in_manager(g_app.p_manager, nullptr);
    CManager manager;  // registers itself
    ScopedValue<bool> running(g_app.b_engine_running, true);
    {
        const std::string file = w.log.dir().File("puff.bmp");
        CParticleEmitter* e = w.AddEmitter(OneSequence("Texture = \"" + file + "\"\nLifeTime = 1\nEmitRate = 100"));
        w.Steps(1);
        e->Render();
        // The missing texture logs one error at the first render.
        EXPECT_EQ(w.log.errors.size(), 1u);
        // The file appears: the frames go on untextured until a device restore asks again.
        w.log.dir().Write("puff.bmp", OnePixelBmp());
        for (int frame = 0; frame < 3; ++frame) e->Render();
        // The file now exists, but no load is tried and the draw stays untextured.
        EXPECT_TRUE(w.device.Draws().back().state.textures[0] == nullptr);
        // Losing and restoring the device is what asks for the texture again.
        e->OnDeviceLost();
        e->OnDeviceRestored();
        w.Steps(1);
        e->Render();
        EXPECT_TRUE(w.device.Draws().back().state.textures[0] != nullptr);
        // Still one error in total, so the failed frames added none.
        EXPECT_EQ(w.log.errors.size(), 1u);
        // Emitters are deleted inside the block, while the manager declared after w still exists.
        w.list.DeleteAll();
    }
}

TEST(ParticleEmitter, AnEntityKillsTheEmittersAttachedToIt) {
    ParticleWorld w;
    auto* owner = new CEnt();
    w.list.AddThing(owner);
    CParticleEmitter* mine = w.AddEmitter(OneSequence(kSteady));
    CParticleEmitter* other = w.AddEmitter(OneSequence(kSteady));
    mine->SetParent(owner);
    // Only emitters whose parent is the owner are marked for killing, and their parent link is
    // cleared; the unattached emitter is left alone.
    KillAttachedChildren(&w.list, owner);
    EXPECT_TRUE(mine->b_kill);
    EXPECT_EQ(mine->p_parent, nullptr);
    EXPECT_FALSE(other->b_kill);
}
