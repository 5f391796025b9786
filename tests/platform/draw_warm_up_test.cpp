// The warm-up of the first frame's set-ups, with Mesa's shader cache empty: its threads draw
// each listed step before this thread's draw of it goes ahead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <SDL2/SDL.h>

#include "platform/draw_set_up.h"
#include "platform/draw_warm_up.h"
#include "platform/gl_device.h"
#include "platform/probe.h"
#include "platform/set_up_replay.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// The game's list, drawn here as the game draws it (in order, on the thread whose context the
// probe made current): each draw of a listed step waits until the warm-up's first thread has
// drawn it, so by the time it returns the thread has drawn that many steps. Its first step
// builds code (the cache is empty), which keeps the other threads on.
TEST(DrawWarmUp, WithAnEmptyCacheEachListedStepIsDrawnAheadOfTheGamesDraw) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
    const std::vector<platform::DrawSetUp> steps = platform::ReadDrawSetUps(PELLOVAR_CONTENT_DIR "/data/first_draws.txt");
    ASSERT_GT(steps.size(), 2u);
    TempDir cache;
    // Read when the GL driver makes its screen, in the probe below.
    ScopedEnv env("MESA_SHADER_CACHE_DIR", cache.path().c_str());
    ASSERT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);

    platform::BeginWarmingUp(steps);
    {
        platform::GlDevice device(nullptr);
        ASSERT_TRUE(device.Usable());
        platform::SetUpReplay replay(device);
        for (size_t i = 0; i < steps.size(); ++i) {
            replay.Draw(steps[i]);
            EXPECT_GT(platform::SetUpsWarmedUp(), i) << "step " << i << ": " << platform::FormatDrawSetUp(steps[i]);
        }
        EXPECT_EQ(platform::SetUpsWarmedUp(), steps.size());
    }
    platform::EndWarmingUp();
    platform::WatchDrawSetUps(nullptr);
}

}  // namespace
