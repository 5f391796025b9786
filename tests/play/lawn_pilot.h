#pragma once
// A player at the keyboard, for a play-through of the first lawn: a thing in the running game's
// list that looks at the game between its steps (the dialogs, the mower's place and heading,
// which tiles are mown) and holds keys on the X server's keyboard, through XTest, to answer
// the opening dialog, mow every tile of the "Mow" area, answer the closing dialog and choose
// "Quit". It reads the game; it changes nothing in it but what the keys change.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/thing.h"

class CEntMower;
class CTextBox;
class CTextChoice;
class XTestKeyboard;

// What the pilot saw, kept by the test past the game's end.
struct PlayRecord {
    // The player's money when the mower came onto the lawn, and at the closing dialog.
    int32_t money_before_mowing = -1;
    int32_t money_after_mowing = -1;
    float progress = 0.0f;
    int32_t tiles_to_mow = 0;
    // The closing dialog's text, and the choices offered after it.
    std::string finish_text;
    std::vector<std::string> choices;
    bool chose_quit = false;
    // Steps of 0.01 s the pilot watched, and those spent mowing.
    int32_t steps = 0;
    int32_t mowing_steps = 0;
    // Why the pilot gave up and ended the game ("" when it did not).
    std::string failure;
    // What it did, for the failure message.
    std::vector<std::string> log;
};

class LawnPilot : public CThing {
public:
    // The game ends with this code when the pilot gives up.
    static constexpr int kGaveUpExit = 99;
    // Steps the whole play may take (the mowing's own time is a fraction of it).
    static constexpr int32_t kStepBudget = 40000;
    // Steps one target tile may take before the pilot calls the mower stuck.
    static constexpr int32_t kTargetBudget = 2500;
    // Steps a pressed key may go unseen before it is let go and pressed again.
    static constexpr int32_t kTapPatience = 300;

    LawnPilot(XTestKeyboard& keys, PlayRecord* record);
    void Think() override;
    // Above every pause level a script sets: no mass kill takes the pilot out.
    static constexpr int32_t kPauseLevel = 1000000;

private:
    enum class Phase { kOpening, kMowing, kClosing, kChoosing, kQuitting };
    struct Tile {
        int column = 0;
        int row = 0;
    };

    void GiveUp(const std::string& why);
    void Note(const std::string& what);
    // A single press of a key the game reads by its DirectInput code: held until a step of the
    // game sees it down (or for kTapPatience steps, when it is missed), then released until a
    // step sees it up. True while one is under way.
    bool Tapping();
    void Tap(unsigned long keysym, uint8_t dik);
    // Holds exactly the given driving keys.
    void Drive(bool forward, int turn);
    // The key state the game read this step matches the keys held.
    bool GameSeesKeys() const;

    void Open();
    void Mow(CEntMower& mower);
    void Close();
    void Choose(CTextChoice& choice);
    void FindTiles(const CEntMower& mower);
    bool Mown(const CEntMower& mower, const Tile& tile) const;
    // The unmown tile cheapest to reach from here: its distance, and its turn from the heading.
    bool NextTarget(const CEntMower& mower);

    XTestKeyboard& keys_;
    PlayRecord* record_;
    Phase phase_ = Phase::kOpening;
    // The thing id of the dialog answered last: each is answered once.
    int32_t answered_box_ = 0;
    unsigned long tap_keysym_ = 0;
    uint8_t tap_dik_ = 0;
    bool tap_released_ = false;
    bool tap_missed_ = false;
    int32_t tap_steps_ = 0;
    std::vector<Tile> tiles_;
    Tile target_;
    bool has_target_ = false;
    int32_t target_steps_ = 0;
};
