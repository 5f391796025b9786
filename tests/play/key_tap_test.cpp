// The pilot's single press of a key, step by step with the frames drawn between: a press that
// reaches the game late, after hundreds of steps of a long frame, is no missed press.
#include "key_tap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = KeyTap::Action;

// Steps alike in a row: whether the game sees the key down in them, the frames drawn by then,
// and what the tap does in each.
struct Steps {
    int32_t count;
    bool seen_down;
    int32_t frames_drawn;
    Action action;
};

struct TapCase {
    const char* name;
    std::vector<Steps> steps;
    bool missed;
    bool active_after;
};

constexpr int32_t kPatience = KeyTap::kPatience;

const TapCase kCases[] = {
    {"seen at once, then let go", {{1, true, 0, Action::kRelease}, {3, true, 0, Action::kNone}, {1, false, 1, Action::kNone}},
     false, false},
    {"still held while the release is unseen", {{1, true, 0, Action::kRelease}, {1, true, 1, Action::kNone}}, false, true},
    {"seen on the patience's last step",
     {{kPatience - 1, false, 0, Action::kNone}, {1, true, 0, Action::kRelease}, {1, false, 1, Action::kNone}}, false,
     false},
    // A long frame: the patience runs out within it, and the press is read before the next.
    {"seen after the round trip, once a frame is drawn",
     {{kPatience, false, 0, Action::kNone},
      {1, false, 0, Action::kSync},
      {200, false, 0, Action::kNone},
      {1, true, 1, Action::kRelease},
      {1, false, 2, Action::kNone}},
     false, false},
    {"the round trip asked for once", {{kPatience, false, 3, Action::kNone}, {1, false, 3, Action::kSync},
                                       {kPatience + 1, false, 3, Action::kNone}},
     false, true},
    // The window was not taking keys: a frame after the round trip, still nothing.
    {"unseen a frame after the round trip",
     {{kPatience, false, 3, Action::kNone},
      {1, false, 3, Action::kSync},
      {1, false, 4, Action::kRelease},
      {1, false, 4, Action::kNone}},
     true, false},
};

std::string Describe(Action action) {
    switch (action) {
    case Action::kNone: return "none";
    case Action::kSync: return "sync";
    case Action::kRelease: return "release";
    }
    return "?";
}

void Play(KeyTap& tap, const std::vector<Steps>& steps, const char* name) {
    int32_t step = 0;
    for (const Steps& run : steps)
        for (int32_t k = 0; k < run.count; ++k, ++step)
            ASSERT_EQ(Describe(tap.Step(run.seen_down, run.frames_drawn)), Describe(run.action))
                << name << ", step " << step;
}

TEST(KeyTap, APressIsMissedOnlyWhenAFrameAfterTheRoundTripHasNotSeenIt) {
    for (const TapCase& c : kCases) {
        KeyTap tap;
        EXPECT_FALSE(tap.Active());
        tap.Start();
        EXPECT_TRUE(tap.Active()) << c.name;
        ASSERT_NO_FATAL_FAILURE(Play(tap, c.steps, c.name));
        EXPECT_EQ(tap.Missed(), c.missed) << c.name;
        EXPECT_EQ(tap.Active(), c.active_after) << c.name;
    }
}

TEST(KeyTap, ANewPressForgetsTheMissedOneAndWaitsItsWholePatienceAgain) {
    KeyTap tap;
    tap.Start();
    ASSERT_NO_FATAL_FAILURE(Play(tap,
                                 {{kPatience, false, 0, Action::kNone},
                                  {1, false, 0, Action::kSync},
                                  {1, false, 1, Action::kRelease},
                                  {1, false, 1, Action::kNone}},
                                 "missed"));
    ASSERT_TRUE(tap.Missed());
    tap.Start();
    EXPECT_FALSE(tap.Missed());
    // Frames drawn since the last round trip count for nothing now.
    ASSERT_NO_FATAL_FAILURE(Play(tap, {{kPatience, false, 5, Action::kNone}, {1, false, 5, Action::kSync},
                                       {1, true, 6, Action::kRelease}},
                                 "pressed again"));
    EXPECT_FALSE(tap.Missed());
}

}  // namespace
