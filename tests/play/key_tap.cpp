#include "key_tap.h"

void KeyTap::Start() {
    state_ = State::kHeld;
    missed_ = false;
    synced_ = false;
    unseen_steps_ = 0;
    synced_frames_ = 0;
}

KeyTap::Action KeyTap::Step(bool seen_down, int32_t frames_drawn) {
    switch (state_) {
    case State::kIdle: return Action::kNone;
    case State::kReleased:
        if (!seen_down) state_ = State::kIdle;
        return Action::kNone;
    case State::kHeld: break;
    }
    if (seen_down) {
        state_ = State::kReleased;
        return Action::kRelease;
    }
    if (!synced_) {
        if (++unseen_steps_ <= kPatience) return Action::kNone;
        synced_ = true;
        synced_frames_ = frames_drawn;
        return Action::kSync;
    }
    // The messages are read before each frame's steps: the first step after a frame drawn since
    // the round trip has read the press, when it reached the game's window at all.
    if (frames_drawn <= synced_frames_) return Action::kNone;
    missed_ = true;
    state_ = State::kReleased;
    return Action::kRelease;
}
