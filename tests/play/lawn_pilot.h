#pragma once
// A player at the keyboard, for a play-through of the demo's lawns: a thing in the running
// game's list that looks at the game between its steps (the dialogs, the mower's place and
// heading, which tiles are mown) and holds keys on the X server's keyboard, through XTest, to
// answer the opening dialog, mow every tile of each lawn's "Mow" area, answer the closing
// dialog and pick the next choice of its plan. It reads the game; it changes nothing in it but
// what the keys change, except that while it steers it lets a frame run only a few steps, so
// that a loaded machine's long frames do not drive the mower on between two of its decisions.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/thing.h"

class CEntMower;
class CTextBox;
class CTextChoice;
class XTestKeyboard;

// One lawn as the pilot saw it.
struct LawnRecord {
    std::string zone;
    int32_t tiles_to_mow = 0;
    float progress = 0.0f;
    // The player's money when the mower came onto the lawn, and at the closing dialog.
    int32_t money_before = -1;
    int32_t money_after = -1;
    // The closing dialog's text, and the choices offered after it.
    std::string finish_text;
    std::vector<std::string> choices;
    // Steps of 0.01 s from the engine's start to the last tile.
    int32_t mowing_steps = 0;
    // The money and the script's count of lawns mown when Esc was pressed on the lawn (-1: not).
    int32_t money_at_escape = -1;
    int32_t lawns_at_escape = -1;
};

// What the pilot saw, kept by the test past the game's end.
struct PlayRecord {
    // The choices offered before the first lawn (a saved game's question), if any.
    std::vector<std::string> opening_choices;
    std::vector<LawnRecord> lawns;
    // The choices the pilot made, in order.
    std::vector<std::string> chosen;
    // Steps the pilot watched in all.
    int32_t steps = 0;
    // Why the pilot gave up and ended the game ("" when it did not).
    std::string failure;
    // What it did, for the failure message.
    std::vector<std::string> log;
};

class LawnPilot : public CThing {
public:
    // The game ends with this code when the pilot gives up.
    static constexpr int kGaveUpExit = 99;
    // Steps the whole play may take.
    static constexpr int32_t kStepBudget = 45000;
    // Steps one target tile may take before the pilot calls the mower stuck.
    static constexpr int32_t kTargetBudget = 2500;
    // Steps a pressed key may go unseen before it is let go and pressed again.
    static constexpr int32_t kTapPatience = 300;
    // Above every pause level a script sets: no mass kill takes the pilot out.
    static constexpr int32_t kPauseLevel = 1000000;

    // A plan step that is not a choice: on the next lawn, press Esc (once the lawn has run a
    // while) instead of mowing; the quit question's answer is the plan's next step.
    static constexpr const char* kEscape = "Esc";
    // Steps the pilot lets a lawn run before it presses Esc.
    static constexpr int32_t kEscapeDelay = 200;

    // Whenever a choice list waits (a saved game's question before the first lawn, the choices
    // after each lawn, the quit question) the pilot picks the plan's next choice, by its text.
    LawnPilot(XTestKeyboard& keys, std::vector<std::string> plan, PlayRecord* record);
    void Think() override;

private:
    enum class Phase { kAwaitingLawn, kMowing, kEscaping, kClosing, kChoosing, kDone };
    struct Tile {
        int column = 0;
        int row = 0;
    };

    void GiveUp(const std::string& why);
    void Note(const std::string& what);
    LawnRecord& Lawn() { return record_->lawns.back(); }
    // A single press of a key the game reads by its DirectInput code: held until a step of the
    // game sees it down (or for kTapPatience steps, when it is missed), then released until a
    // step sees it up. True while one is under way.
    bool Tapping();
    void Tap(unsigned long keysym, uint8_t dik);
    // Holds exactly the given driving keys: Up, Left (turn < 0) or Right (turn > 0), V.
    void Drive(bool forward, int turn, bool fast_turn);
    // The key state the game read this step matches the keys held.
    bool GameSeesKeys() const;

    void AwaitLawn();
    void Mow(CEntMower& mower);
    void Escape();
    void Close();
    void Choose(CTextChoice& choice);
    void FindTiles(const CEntMower& mower);
    bool Mown(const CEntMower& mower, const Tile& tile) const;
    // The unmown tile cheapest to reach from here: its distance plus a price on the turn to it,
    // so that lanes run straight.
    bool NextTarget(const CEntMower& mower);

    XTestKeyboard& keys_;
    std::vector<std::string> plan_;
    PlayRecord* record_;
    Phase phase_ = Phase::kAwaitingLawn;
    // The thing ids of the dialog answered last and of the last lawn's mower.
    int32_t answered_box_ = 0;
    int32_t mower_id_ = 0;
    unsigned long tap_keysym_ = 0;
    uint8_t tap_dik_ = 0;
    bool tap_released_ = false;
    // The key of a tap the game did not see (0: none).
    unsigned long tap_missed_ = 0;
    int32_t tap_steps_ = 0;
    // The phase a tap was made in, gone back to when the game missed it.
    Phase tap_phase_ = Phase::kAwaitingLawn;
    std::vector<Tile> tiles_;
    Tile target_;
    bool has_target_ = false;
    int32_t target_steps_ = 0;
    int32_t lawn_steps_ = 0;
};
