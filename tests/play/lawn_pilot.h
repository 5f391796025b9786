#pragma once
// A player at the keyboard, for a play-through of the demo's lawns: a thing in the running
// game's list that looks at the game between its steps (the dialogs, the mower's place and
// heading, which tiles are mown, the heads-up display's texts) and holds keys on the X server's
// keyboard, through XTest, to answer the opening dialog, mow every tile of each lawn's "Mow"
// area, answer the closing dialog and pick the next choice of its plan. It reads the game; it
// changes nothing in it but what the keys change, except that while it steers it lets a frame
// run only a few steps, so that a loaded machine's long frames do not drive the mower on between
// two of its decisions. Whenever a dialog or a choice list waits, the mower must be held (the
// pause level above the mower's), or the pilot gives up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "key_tap.h"
#include "scene/thing.h"
#include "support/temp_dir.h"
#include "support/xwd_image.h"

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
    // The heads-up display: the squares of long grass left as the pilot counted them, each
    // once, and those the display's line showed rightly (the share mown and the squares left,
    // or where they lie once three or fewer are left) while they were left.
    std::vector<int32_t> squares_left;
    std::vector<int32_t> squares_left_shown;
    // The display's line when the closing dialog came, its engine ("state / key"), and its money
    // and reputation then.
    std::string grass_line_at_finish;
    std::string engine_line_at_finish;
    std::string money_line_at_finish;
    std::string reputation_line_at_finish;
    // The answer highlighted when the quit question came up, for each Esc on the lawn.
    std::vector<std::string> first_answers;
    // Plan steps done on the lawn after which the game went on, the question gone and the pause
    // back where it was ("Esc Esc", "Esc Enter"), or the engine shown off and on again ("S").
    std::vector<std::string> went_on;
    // The display's engine texts the pilot waited for, as "state / key".
    std::vector<std::string> engine_lines;
    // Every text the display's grass line showed while the lawn was played, each time it
    // changed, and every text the banner was given meanwhile.
    std::vector<std::string> grass_lines;
    std::vector<std::string> banners;
    // The texts the banner was seen out with (sliding in, holding or out) from the moment the
    // mower could first be driven, each once in a row.
    std::vector<std::string> banners_seen;
    // Whether the weather's script (the storm's rain) still ran at the closing dialog.
    bool weather_script_at_finish = false;
    // The lawn's own job as the pilot saw it played: the squares it mowed heading up or down the
    // lawn (within 30 degrees), and the nearest it came to the dog (-1: no dog).
    int32_t stripes_seen = 0;
    float closest_dog = -1.0f;
    // The dialog that told the lawn's job, answered before the mower could be driven ("": none).
    std::string job_told;
    // The highest level the progress bar showed while nothing of the lawn was mown yet (-1: the
    // mowing was not watched).
    float bar_before_mowing = -1.0f;
};

// Where a picture lies on the screen, in pixels (right and bottom just past it); empty for none.
struct ScreenArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Inside(const ScreenArea& a) const {
        return left >= a.left && top >= a.top && right <= a.right && bottom <= a.bottom;
    }
    bool Meets(const ScreenArea& a) const {
        return left < a.right && a.left < right && top < a.bottom && a.top < bottom;
    }
};

// A choice list the pilot answered: the text of the conversation it belongs to ("" for a list
// of its own), its choices, and for the quit question whether a shade lay over everything else
// on the screen (every other dialog, choice list and picture below it, and it over the screen).
// The money line of the panel at the top right then ("" with no panel).
struct ChoiceOffer {
    std::string text;
    std::vector<std::string> choices;
    bool shaded = false;
    std::string money_line;
    // Whether a panel of the game (the heads-up display's, or the money panel) was drawn.
    bool panels_shown = false;
    // For the quit question, from the window's picture before Esc and with the question up
    // (-1: not measured): the mean brightness of a patch of the background outside the question
    // with it up, as a share of the same patch before; of the bright pixels of what lay under
    // the question's boxes before (a menu's text, say), how many show through them as ghosts
    // (brighter than the boxes' ground, dimmer than the question's own text), and how many
    // there were.
    float background_left = -1.0f;
    int32_t ghost_pixels = -1;
    int32_t bright_pixels_under = -1;
    // For a conversation: its portrait (empty without one), its dialog's background picture and
    // the dialog's text area, as they lay on the screen.
    ScreenArea portrait{}, dialog{}, dialog_text{};
};

// What is wrong with where a conversation's portrait lay ("" when nothing): it stands at (589,
// 22) from the conversation's origin, the dialog at (184, 43) with its text 395 wide.
std::string PortraitFault(const ChoiceOffer& offer);

// What the pilot saw, kept by the test past the game's end.
struct PlayRecord {
    // The choices offered before the first lawn (a saved game's question), if any.
    std::vector<std::string> opening_choices;
    // Every choice list answered, in order, and the text of every dialog answered.
    std::vector<ChoiceOffer> offers;
    std::vector<std::string> dialogs;
    std::vector<LawnRecord> lawns;
    // The choices the pilot made, in order.
    std::vector<std::string> chosen;
    // Each banner drawn on the screen as the pilot answered a dialog or a choice list, with the
    // box's text ("BANNER over: TEXT").
    std::vector<std::string> banners_over_boxes;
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
    // Above every pause level a script sets: no mass kill takes the pilot out.
    static constexpr int32_t kPauseLevel = 1000000;

    // Plan steps that are not choices, done on the next lawn (once it has run a while) before
    // it is mown. Esc: the quit question's answer is the plan's next step (Esc is also pressed
    // over a choice list that waits, when it is the plan's step there). Esc Esc and Esc Enter:
    // the question is answered by Esc again or by Enter as it comes up. S: the engine is stopped
    // and started again with its key. Stopped by a script: no key is pressed until the engine is
    // off, stopped by a script of the game, and the display says so.
    static constexpr const char* kEscape = "Esc";
    static constexpr const char* kEscapeTwice = "Esc Esc";
    static constexpr const char* kEscapeEnter = "Esc Enter";
    static constexpr const char* kEngineKey = "S";
    static constexpr const char* kStoppedByScript = "Stopped by a script";
    // A key pressed while a mod runs, between its lawns or with none ("Press F9" presses F9, a
    // function key or a letter), once the mod's start script has run kPressDelay steps (and
    // again as long after the press before).
    static constexpr const char* kPressPrefix = "Press ";
    static constexpr int32_t kPressDelay = 100;
    // Steps a plan step may wait for the game to show what it should.
    static constexpr int32_t kShowBudget = 3000;
    // Steps the pilot lets a lawn run before it presses Esc.
    static constexpr int32_t kEscapeDelay = 200;

    // Whenever a choice list waits (a saved game's question before the first lawn, the choices
    // after each lawn, the quit question) the pilot picks the plan's next choice, by its text.
    LawnPilot(XTestKeyboard& keys, std::vector<std::string> plan, PlayRecord* record);
    void Think() override;
    // Counts the frames drawn: the game reads its window's messages between two of them.
    void Render() override { ++frames_drawn_; }
    // Where a shot of that name is written: into the directory PELLOVAR_PLAY_SHOTS names, else
    // into a folder of this pilot's own, since other plays on the machine shoot their windows
    // under the same names meanwhile.
    std::string ShotPath(const std::string& name) const;

private:
    enum class Phase { kAwaitingLawn, kMowing, kActing, kClosing, kChoosing, kDone };
    struct Tile {
        int column = 0;
        int row = 0;
    };

    void GiveUp(const std::string& why);
    void Note(const std::string& what);
    LawnRecord& Lawn() { return record_->lawns.back(); }
    // A single press of a key the game reads by its DirectInput code (see KeyTap). True while
    // one is under way.
    bool Tapping();
    void Tap(unsigned long keysym, uint8_t dik);
    // Holds exactly the given driving keys: Up, Left (turn < 0) or Right (turn > 0), V.
    void Drive(bool forward, int turn, bool fast_turn);
    // The key state the game read this step matches the keys held.
    bool GameSeesKeys() const;

    void AwaitLawn();
    // The plan's next step is a key to press while a mod runs; it is pressed when due.
    bool PressNext() const;
    void PressKey();
    // A lawn is played once its mower can be driven: its record begins then.
    void TakeNewLawn();
    void Mow(CEntMower& mower);
    void Act();
    void Escape();
    void EscapeAndGoOn(const std::string& action);
    void ToggleEngine(CEntMower& mower);
    void AwaitScriptStop(const CEntMower& mower);
    // Notes what the display's grass line and the banner show now, when it is new.
    void NoteShownTexts();
    // The plan step done: the next one is taken on the same lawn, or the lawn is mown.
    void ActionDone(const std::string& action);
    bool ActionNext() const;
    // Held mower while a box waits; the display's grass line against the tiles left.
    bool MowerHeld() const;
    void CheckGrassLine(const CEntMower& mower);
    // The progress bar's shown level, kept while nothing of the lawn is mown.
    void NoteBarBeforeMowing();
    // A banner drawn over the box about to be answered.
    void NoteBannerOver(const CTextBox& box, const std::string& box_text);
    void Close();
    void Choose(CTextChoice& choice);
    void FindTiles(const CEntMower& mower);
    // A lawn's own job, played as a player told of it would: the squares mown along the lawn
    // counted, the dog given way to (true while the mower waits for it), and a question of the
    // job answered in the middle of the mowing (true when one waits).
    void NoteStripes(const CEntMower& mower);
    bool GiveWayToDog(const CEntMower& mower);
    // Told of stripes, a lane is entered along the lawn: a target tile off the mower's lane is
    // come at from a point a tile beyond it, on the side away from the rest of its lane, when
    // that point is clear.
    void PlanApproach(const CEntMower& mower);
    bool AskedWhileMowing(const CEntMower& mower);
    bool Mown(const CEntMower& mower, const Tile& tile) const;
    // The unmown tile cheapest to reach from here: its distance plus a price on the turn to it,
    // so that lanes run straight.
    bool NextTarget(const CEntMower& mower);

    // Told of a lawn that wants stripes (the next lawn's job, or this one's): its lanes run up
    // and down. The tiles found mown so far, the dog's thing id and the steps to the next look
    // for it, whether the choice list answered now came up in the middle of the mowing, whether
    // the mower is coming at its target along the target's lane (from the point kept here) and
    // whether it waits for the dog.
    bool stripes_told_ = false;
    bool stripes_ = false;
    int32_t tiles_mown_ = 0;
    int32_t dog_id_ = 0;
    int32_t dog_look_ = 0;
    bool choosing_while_mowing_ = false;
    bool approaching_ = false;
    bool giving_way_ = false;
    float approach_x_ = 0;
    float approach_z_ = 0;

    XTestKeyboard& keys_;
    std::vector<std::string> plan_;
    PlayRecord* record_;
    Phase phase_ = Phase::kAwaitingLawn;
    // The thing ids of the dialog answered last and of the last lawn's mower.
    int32_t answered_box_ = 0;
    // The choice list recorded last among the offers, and the one Esc was pressed over.
    int32_t offered_list_ = 0;
    int32_t escaped_list_ = 0;
    int32_t mower_id_ = 0;
    // Steps the mod has run since it started or since the last key pressed for it.
    int32_t press_wait_ = 0;
    KeyTap tap_;
    unsigned long tap_keysym_ = 0;
    uint8_t tap_dik_ = 0;
    // The key of a tap the game did not see (0: none).
    unsigned long tap_missed_ = 0;
    int32_t frames_drawn_ = 0;
    // The phase a tap was made in, gone back to when the game missed it.
    Phase tap_phase_ = Phase::kAwaitingLawn;
    std::vector<Tile> tiles_;
    Tile target_;
    bool has_target_ = false;
    int32_t target_steps_ = 0;
    int32_t lawn_steps_ = 0;
    // Where the current plan step is, the step a tap was made at (gone back to when the game
    // missed it), the steps it has waited, and the pause level before the quit question.
    int32_t act_step_ = 0;
    int32_t tap_act_step_ = 0;
    int32_t act_wait_ = 0;
    int32_t pause_before_ = 0;
    // With PELLOVAR_PLAY_SHOTS naming a directory, the window is dumped there (xwd) as
    // screenshot-1.xwd (the opening dialog), -2 (the front lawn half mown), -3 (the storm
    // paddock), -4 (Mrs Pim's call), -5 (the orchard slope), -6 (the cricket green) and -7 (the
    // season's tally), a few frames after each moment so that it has been drawn; and the first
    // quit question over the start menu as -8, over a lawn as -9.
    void Shoot(int number);
    // The quit question against what it came over: the window's picture just before Esc, and
    // once the question has been drawn. True once measured (or when it cannot be).
    void ShootBeforeQuit();
    bool MeasureQuitQuestion(CTextChoice& question, ChoiceOffer* offer);
    bool ShootNow(const std::string& name, XwdImage* image);
    std::unique_ptr<XwdImage> before_quit_;
    int32_t measured_list_ = 0;
    int offered_frame_ = 0;
    int quit_shots_taken_ = 0;
    void TakeDueShot();
    // With PELLOVAR_PLAY_SHOTS, every dialog and choice list is dumped too before it is answered,
    // once drawn, as answer-1.xwd, answer-2.xwd and on: every screen of a play to look at. True
    // while the box waits for its shot.
    bool AwaitAnswerShot(int32_t box_id);
    int32_t answer_shot_box_ = 0;
    int answer_shot_frame_ = 0;
    int answer_shots_ = 0;
    void CountFrame();
    std::string shots_dir_;
    TempDir scratch_;
    int shot_due_ = 0;
    int shot_frame_ = 0;
    int frames_ = 0;
    // Steps of the frame under way, and of the last whole frame.
    int steps_in_frame_ = 0;
    int frame_steps_ = 1;
    float last_accumulator_ = 0;
    int shots_taken_ = 0;
    // The squares left at the last step and the display's line they called for (0: a new lawn).
    int32_t last_left_ = 0;
    std::string last_expected_;
    // The lawn's progress bar, by thing id (0: not found yet).
    int32_t meter_id_ = 0;
};
