#pragma once
// A single press of a key, as the pilot makes it through the X server: held until a step of the
// game sees it down, then let go until a step sees it up. A press the game never sees (its
// window was not taking keys) is called missed and made again; but a press is on its way until
// the server has passed it on and the game has read its messages since, which on a loaded
// machine can take longer than any count of steps, since a long frame runs hundreds of steps
// between two readings. So the press is called missed only once the server has been made to
// pass it on (a round trip, asked for when the key has gone unseen for the patience's steps)
// and a frame has been drawn since, after which the game's next reading holds it.
#include <cstdint>

class KeyTap {
public:
    // What the pilot does with the keyboard after a step.
    enum class Action { kNone, kSync, kRelease };

    // Steps an unseen press waits before the round trip is asked for.
    static constexpr int32_t kPatience = 300;

    void Start();
    // One step of the game: whether it sees the key down, and the frames drawn so far.
    Action Step(bool seen_down, int32_t frames_drawn);
    // True from Start until a step after the release sees the key up.
    bool Active() const { return state_ != State::kIdle; }
    // Let go unseen: the game did not take the press.
    bool Missed() const { return missed_; }

private:
    enum class State { kIdle, kHeld, kReleased };
    State state_ = State::kIdle;
    bool missed_ = false;
    bool synced_ = false;
    int32_t unseen_steps_ = 0;
    int32_t synced_frames_ = 0;
};
