#include "lawn_pilot.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>
#include <utility>

#include "game/ent_mower.h"
#include "game/game_info.h"
#include "game/player_data.h"
#include "platform/events.h"
#include "scene/thing_list.h"
#include "scene/visual.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "support/x11_window.h"
#include "support/x_keyboard.h"
#include "scene/resource_sprite.h"
#include "scene/resource_tex.h"
#include "ui/conversation.h"
#include "ui/message.h"
#include "ui/mouse.h"
#include "ui/pic.h"
#include "ui/pic_meter.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"
#include "world/map.h"

namespace {

// DirectInput codes of the keys the pilot uses, as the game reads them.
constexpr uint8_t kDikEscape = 1;
constexpr uint8_t kDikReturn = 28;
constexpr uint8_t kDikS = 31;
constexpr uint8_t kDikV = 47;
constexpr uint8_t kDikUp = 200;
constexpr uint8_t kDikLeft = 203;
constexpr uint8_t kDikRight = 205;
constexpr uint8_t kDikDown = 208;

// Off by more than this the mower turns where it stands; by less it drives and steers.
constexpr float kTurnInPlace = 0.6f;
// Nearer the goal than this, a turn is made where the mower stands.
constexpr float kNearGoal = 6.0f;
// Closer than this the heading is left alone.
constexpr float kHeadingSlack = 0.1f;
// A turn is worth this much distance when the next tile is chosen: straight lanes win.
constexpr float kTurnCost = 4.0f;
// The mower's full turn without V, radians a second.
constexpr float kTurnRate = CEntMower::kTurnRate;
// Told of stripes, a step across the lawn costs this many steps along it when the next tile is
// chosen: the lanes run up and down.
constexpr float kAcrossCost = 3.0f;
// Nearer than this, and ahead within this angle, the dog is waited for.
constexpr float kGiveWayDistance = 7.0f;
constexpr float kGiveWayBearing = 1.2f;
// A square mown heading within this of straight along the lawn is a stripe.
constexpr float kStripeSlack = 0.5236f;
// A point to come at a lane from is reached this near, and must be clear of blocked cells this
// far along the lane both ways.
constexpr float kApproachReach = 1.5f;
constexpr float kApproachClearance = 2.5f;
// Steps between looks for the dog until it is found.
constexpr int32_t kDogLookSteps = 50;
// Steps a frame may run while the pilot steers. The keys it sends reach the game between two
// frames, and a loaded machine's long frame would run the mower on past its tile meanwhile.
constexpr int32_t kStepsPerFrameWhileSteering = 8;

constexpr float kPi = 3.14159265f;

float WrapAngle(float angle) { return std::remainder(angle, 2.0f * kPi); }

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 128 ? char(*text) : '?';
    return out;
}

int32_t Money() { return g_game_info.p_player_data ? g_game_info.p_player_data->i_money : -1; }

// The start script's count of lawns mown, a global of the script engine; -1 without one.
int32_t LawnsMown() {
    const CScript* globals = g_app.p_script_engine ? g_app.p_script_engine->FindScript(0) : nullptr;
    const CScriptVar* lawns = globals ? globals->GetVar(globals->FindVar("G_I_LAWNS_MOWN")) : nullptr;
    return lawns ? lawns->GetInt() : -1;
}

// The dialog, or the choice list, a script is waiting on; null when there is none. Of two (a
// question over a menu) the one on top: at the higher pause level, else the later made.
template <class Box>
Box* WaitingBox() {
    if (!g_app.p_thing_list) return nullptr;
    Box* top = nullptr;
    for (ThingNode* node = g_app.p_thing_list->p_first; node; node = node->p_next) {
        auto* box = dynamic_cast<Box*>(node->p_thing);
        if (!box || box->b_kill || !box->script_wait.IsSet()) continue;
        // A choice list is a text box too; a plain dialog is wanted as a plain one.
        if constexpr (std::is_same_v<Box, CTextBox>) {
            if (dynamic_cast<CTextChoice*>(box)) continue;
        }
        if (!top || box->i_pause_level > top->i_pause_level ||
            (box->i_pause_level == top->i_pause_level && box->i_id > top->i_id))
            top = box;
    }
    return top;
}

// The text of the conversation a choice list belongs to; "" for a list of its own.
const CConversation* ConversationOf(const CTextChoice& choice);
std::string ConversationText(const CTextChoice& choice) {
    const CConversation* talk = ConversationOf(choice);
    const CTextBox* dialog = talk ? talk->Dialog() : nullptr;
    return dialog ? Narrow(dialog->Text()) : "";
}

// Whether the quit question's shade lies over the whole screen and over everything but the
// question (and the pointer): every other dialog, choice list and picture is drawn below it.
bool ShadedUnder(const CTextChoice& question) {
    CPic* shade = nullptr;
    for (ThingNode* node = g_app.p_thing_list->p_first; node; node = node->p_next) {
        auto* pic = dynamic_cast<CPic*>(node->p_thing);
        if (pic && !pic->b_kill && std::string(pic->st_name) == "QuitShade") shade = pic;
    }
    if (!shade || shade->b_hidden) return false;
    auto* sprite = dynamic_cast<CResourceSprite*>(shade->GetResourcePtr());
    const float width = float(g_app.GetScreenWidth()), height = float(g_app.GetScreenHeight());
    for (const float x : {1.0f, width - 1.0f})
        for (const float y : {1.0f, height - 1.0f})
            if (!sprite || !sprite->HitTest(shade->mat_world, shade->i_center_mode, x, y)) return false;
    const int32_t question_level = kPicLayerBase + question.i_layer;
    if (question_level <= shade->i_sort_level) return false;
    for (ThingNode* node = g_app.p_thing_list->p_first; node; node = node->p_next) {
        const auto* pic = dynamic_cast<const CPic*>(node->p_thing);
        if (!pic || pic == shade || pic->b_kill || pic->b_hidden || dynamic_cast<const CMouse*>(pic)) continue;
        if (pic->i_sort_level >= shade->i_sort_level && pic->i_sort_level < question_level) return false;
    }
    return true;
}

// The text a picture of the heads-up display shows, by the picture's name; "" without one.
// The pictures live as long as the game: each is looked for once and then found by its id.
std::string HudText(const char* name) {
    static std::vector<std::pair<std::string, int32_t>> known;
    CThingList* list = g_app.p_thing_list;
    if (!list) return "";
    for (const auto& [known_name, id] : known)
        if (known_name == name) {
            const auto* pic = dynamic_cast<const CPic*>(list->FindById(id));
            if (pic && !pic->b_kill && known_name == pic->st_name) return pic->st_text;
        }
    for (ThingNode* node = list->p_first; node; node = node->p_next) {
        const auto* pic = dynamic_cast<const CPic*>(node->p_thing);
        if (pic && !pic->b_kill && std::string(pic->st_name) == name) {
            known.push_back({name, pic->i_id});
            return pic->st_text;
        }
    }
    return "";
}

// The text the banner was given last; "" without a banner thing. It lives as long as the game:
// it is looked for once and then found by its id.
std::string BannerText() {
    static int32_t known = 0;
    CThingList* list = g_app.p_thing_list;
    if (!list) return "";
    auto* banner = dynamic_cast<const CMessage*>(list->FindById(known));
    if (!banner || banner->b_kill) banner = dynamic_cast<const CMessage*>(list->FindByName("CMESSAGE"));
    if (!banner || banner->b_kill) return "";
    known = banner->i_id;
    return Narrow(banner->st_text);
}

// The banner's text while it is out on the screen; "" while it is up out of sight.
std::string SeenBannerText() {
    CThingList* list = g_app.p_thing_list;
    auto* banner = list ? dynamic_cast<const CMessage*>(list->FindByName("CMESSAGE")) : nullptr;
    if (!banner || banner->b_kill || banner->i_state == CMessage::kHidden) return "";
    return Narrow(banner->st_text);
}

// The banner's text while its picture is drawn on the screen over a box of this layer ("" when
// none is: a box of a higher layer is drawn over it).
std::string DrawnBannerText(int32_t box_layer) {
    CThingList* list = g_app.p_thing_list;
    auto* message = list ? dynamic_cast<const CMessage*>(list->FindByName("CMESSAGE")) : nullptr;
    const CPic* banner = message && !message->b_kill ? message->Banner() : nullptr;
    if (!banner || banner->b_kill || banner->b_hidden) return "";
    if (banner->i_sort_level < kPicLayerBase + box_layer) return "";
    if (banner->v_pos.y + float(CMessage::kTextureHeight) <= 0.0f) return "";
    return Narrow(message->st_text);
}

// Whether a panel of the game's display is drawn: the one at the bottom or the money panel.
bool PanelsShown() {
    for (ThingNode* node = g_app.p_thing_list->p_first; node; node = node->p_next) {
        const auto* pic = dynamic_cast<const CPic*>(node->p_thing);
        if (!pic || pic->b_kill || pic->b_hidden) continue;
        const std::string name = pic->st_name;
        if (name == "HudPanel" || name == "PursePanel") return true;
    }
    return false;
}

// How the display names the two parts of each lawn's long grass: west and east of an x; and
// the screenshot taken of the lawn half mown.
struct LawnParts {
    const char* zone;
    float split;
    const char* west;
    const char* east;
    int shot;
};
constexpr LawnParts kParts[] = {{"The Front Lawn", 27.5f, "by the hedge", "on the hill", 2},
                                {"The Storm Paddock", 25.0f, "on the flat", "on the ridge", 3},
                                {"The Orchard Slope", 20.0f, "by the worn patch", "by the shed", 5},
                                {"The Cricket Green", 30.0f, "by the pavilion", "by the rise", 6}};
// The screenshots of Mrs Pim's call, answered with this choice, and of the season's tally.
constexpr const char* kCallShotChoice = "On my way, Mrs Pim";
constexpr int kCallShot = 4;
constexpr const char* kTallyStart = "The season is over!";
constexpr int kTallyShot = 7;
// The quit question, and its screenshots over the start menu and over a lawn.
constexpr const char* kQuitStart = "Quit the game?";
constexpr const char* kQuitOnLawn = "The lawn you are mowing";
constexpr int kQuitOverMenuShot = 8;
constexpr int kQuitOverLawnShot = 9;

// A pixel's brightness, 0 to 255.
int Luma(uint32_t rgb) { return (int((rgb >> 16) & 0xFF) * 3 + int((rgb >> 8) & 0xFF) * 6 + int(rgb & 0xFF)) / 10; }

// The brightness of a picture's pixels, with the mean and the most of a square around one.
class LumaMap {
public:
    explicit LumaMap(const XwdImage& image) : width_(int(image.width)), height_(int(image.height)) {
        luma_.resize(size_t(width_) * size_t(height_));
        sums_.assign(size_t(width_ + 1) * size_t(height_ + 1), 0);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int value = Luma(image.At(uint32_t(x), uint32_t(y)));
                luma_[Index(x, y)] = value;
                sums_[SumIndex(x + 1, y + 1)] =
                    value + sums_[SumIndex(x, y + 1)] + sums_[SumIndex(x + 1, y)] - sums_[SumIndex(x, y)];
            }
    }
    int At(int x, int y) const { return luma_[Index(x, y)]; }
    // Over the square of side 2 * reach + 1 around the pixel, which lies inside the picture.
    int Mean(int x, int y, int reach) const {
        const int64_t sum = sums_[SumIndex(x + reach + 1, y + reach + 1)] - sums_[SumIndex(x - reach, y + reach + 1)] -
                            sums_[SumIndex(x + reach + 1, y - reach)] + sums_[SumIndex(x - reach, y - reach)];
        return int(sum / ((2 * reach + 1) * (2 * reach + 1)));
    }
    int Max(int x, int y, int reach) const {
        int most = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) most = std::max(most, At(x + dx, y + dy));
        return most;
    }

private:
    size_t Index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
    size_t SumIndex(int x, int y) const { return size_t(y) * size_t(width_ + 1) + size_t(x); }
    int width_, height_;
    std::vector<int> luma_;
    std::vector<int64_t> sums_;
};

// Where a picture's sprite lies on the screen, at its pixel size.
ScreenArea PicArea(const CPic* pic) {
    const CResourceTex* texture = pic && !pic->b_kill ? const_cast<CPic*>(pic)->GetSpriteTexture() : nullptr;
    if (!texture) return {};
    const int left = int(pic->v_pos.x), top = int(pic->v_pos.y);
    return {left, top, left + int(texture->image_info.width), top + int(texture->image_info.height)};
}

// Where a box's background picture lies on the screen; empty without one.
ScreenArea BoxRect(const CTextBox* box) { return PicArea(box ? box->Background() : nullptr); }

// The conversation a choice list belongs to; null for a list of its own.
const CConversation* ConversationOf(const CTextChoice& choice) {
    for (ThingNode* node = g_app.p_thing_list->p_first; node; node = node->p_next) {
        const auto* talk = dynamic_cast<const CConversation*>(node->p_thing);
        if (talk && !talk->b_kill && talk->ChoiceList() == &choice) return talk;
    }
    return nullptr;
}

void AddOnce(std::vector<int32_t>* values, int32_t value) {
    for (int32_t v : *values)
        if (v == value) return;
    values->push_back(value);
}

}  // namespace

std::string PortraitFault(const ChoiceOffer& offer) {
    auto text = [](const ScreenArea& a) {
        return std::to_string(a.left) + "," + std::to_string(a.top) + " to " + std::to_string(a.right) + "," +
               std::to_string(a.bottom);
    };
    if (offer.portrait.Empty()) return "no portrait";
    // The conversation's parts from its origin: the dialog at (184, 43), the portrait at (589, 22).
    const ScreenArea& d = offer.dialog;
    const int origin_x = d.left - 184, origin_y = d.top - 43;
    if (offer.portrait.left != origin_x + 589 || offer.portrait.top != origin_y + 22)
        return "the portrait at " + text(offer.portrait) + " is not at 589, 22 from the conversation's origin at " +
               std::to_string(origin_x) + "," + std::to_string(origin_y);
    if (offer.dialog_text.right - offer.dialog_text.left != 395)
        return "the dialog's text at " + text(offer.dialog_text) + " is not 395 wide";
    return "";
}

LawnPilot::LawnPilot(XTestKeyboard& keys, std::vector<std::string> plan, PlayRecord* record)
    : keys_(keys), plan_(std::move(plan)), record_(record) {
    i_pause_level = kPauseLevel;
    SetName("LawnPilot");
    if (const char* dir = std::getenv("PELLOVAR_PLAY_SHOTS")) shots_dir_ = dir;
    // A later start of the game in the same play numbers its screens on from the last one's.
    std::error_code error;
    if (!shots_dir_.empty())
        for (const auto& entry : std::filesystem::directory_iterator(shots_dir_, error))
            if (entry.path().filename().string().rfind("answer-", 0) == 0) ++answer_shots_;
}

void LawnPilot::Shoot(int number) {
    if (shots_dir_.empty() || shots_taken_ >= number || shot_due_) return;
    shot_due_ = number;
    shot_frame_ = frames_ + 3;
}

std::string LawnPilot::ShotPath(const std::string& name) const {
    return shots_dir_.empty() ? scratch_.File(name) : shots_dir_ + "/" + name;
}

bool LawnPilot::ShootNow(const std::string& name, XwdImage* image) {
    // Looked for each time: each start of the game has a window of its own.
    const unsigned long window = FindXWindow("Pellovar", true);
    const std::string path = ShotPath(name);
    const bool ok = window && ShootWindow(window, path, image);
    if (!ok) Note("the window could not be shot into " + path);
    return ok;
}

void LawnPilot::ShootBeforeQuit() {
    before_quit_ = std::make_unique<XwdImage>();
    if (!ShootNow("before-quit.xwd", before_quit_.get())) before_quit_.reset();
}

bool LawnPilot::MeasureQuitQuestion(CTextChoice& question, ChoiceOffer* offer) {
    if (measured_list_ == question.i_id) return true;
    if (!before_quit_) {
        Note("the quit question came with no shot of the screen before it");
        measured_list_ = question.i_id;
        return true;
    }
    // The question drawn: a few frames after it came.
    if (frames_ < offered_frame_ + 3) return false;
    measured_list_ = question.i_id;
    const bool on_lawn = offer->text.find(kQuitOnLawn) != std::string::npos;
    const int number = on_lawn ? kQuitOverLawnShot : kQuitOverMenuShot;
    const bool keep = !shots_dir_.empty() && !(quit_shots_taken_ & (1 << number));
    quit_shots_taken_ |= 1 << number;
    XwdImage after;
    const std::string name = keep ? "screenshot-" + std::to_string(number) + ".xwd" : "quit.xwd";
    if (!ShootNow(name, &after)) return true;
    if (after.width != before_quit_->width || after.height != before_quit_->height) {
        Note("the window changed size under the quit question");
        return true;
    }
    const XwdImage& before = *before_quit_;
    const CConversation* talk = ConversationOf(question);
    const ScreenArea boxes[] = {BoxRect(talk ? talk->Dialog() : nullptr), BoxRect(&question)};
    auto in_boxes = [&](int x, int y) { return boxes[0].Holds(x, y) || boxes[1].Holds(x, y); };
    // The patch: the top left corner, the sky over a lawn or a menu, outside the question.
    double sum_before = 0, sum_after = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 110; ++x) {
            if (in_boxes(x, y)) {
                Note("the quit question covers the patch its shade is measured on");
                return true;
            }
            sum_before += Luma(before.At(uint32_t(x), uint32_t(y)));
            sum_after += Luma(after.At(uint32_t(x), uint32_t(y)));
        }
    offer->background_left = sum_before > 0 ? float(sum_after / sum_before) : 1.0f;
    // A text under the boxes: pixels much brighter than the mean of the 7 x 7 around them
    // before; a ghost of it with the question up stands out from its surroundings there still,
    // though dimmer than the question's own letters (and away from their anti-aliased edges).
    const LumaMap shown_before(before), shown_after(after);
    offer->ghost_pixels = 0;
    offer->bright_pixels_under = 0;
    for (int y = 3; y + 3 < int(after.height); ++y)
        for (int x = 3; x + 3 < int(after.width); ++x) {
            if (!in_boxes(x, y) || shown_before.At(x, y) - shown_before.Mean(x, y, 3) < 60) continue;
            ++offer->bright_pixels_under;
            if (shown_after.At(x, y) - shown_after.Mean(x, y, 3) > 20 && shown_after.Max(x, y, 2) < 200)
                ++offer->ghost_pixels;
        }
    before_quit_.reset();
    return true;
}

bool LawnPilot::AwaitAnswerShot(int32_t box_id) {
    if (shots_dir_.empty() || (answer_shot_box_ == box_id && answer_shot_frame_ < 0)) return false;
    if (answer_shot_box_ != box_id) {
        answer_shot_box_ = box_id;
        answer_shot_frame_ = frames_ + 3;
    }
    if (frames_ < answer_shot_frame_) return true;
    // In the background, as the numbered shots are taken.
    const std::string command = "xwd -silent -name Pellovar > '" + shots_dir_ + "/answer-" +
                                std::to_string(++answer_shots_) + ".xwd' &";
    if (std::system(command.c_str()) != 0) Note("the screenshot could not be taken: " + command);
    answer_shot_frame_ = -1;
    return false;
}

void LawnPilot::CountFrame() {
    // A frame runs its steps one after another, each taking its time off the frame's share; a
    // share larger than the step before's is a new frame.
    ++steps_in_frame_;
    if (g_app.f_step_accumulator > last_accumulator_) {
        ++frames_;
        frame_steps_ = steps_in_frame_;
        steps_in_frame_ = 0;
    }
    last_accumulator_ = g_app.f_step_accumulator;
}

void LawnPilot::TakeDueShot() {
    // The shot waits until the moment has been drawn: the first frame of a lawn runs many steps
    // before it draws.
    if (!shot_due_ || frames_ < shot_frame_) return;
    // In the background: a game thread held up for the dump would make up the time in long runs
    // of steps with the keys of before, and the mower would leave its lanes.
    const std::string command = "xwd -silent -name Pellovar > '" + shots_dir_ + "/screenshot-" +
                                std::to_string(shot_due_) + ".xwd' &";
    if (std::system(command.c_str()) != 0) Note("the screenshot could not be taken: " + command);
    shots_taken_ = shot_due_;
    shot_due_ = 0;
}

void LawnPilot::Note(const std::string& what) {
    char at[32];
    std::snprintf(at, sizeof at, "step %d: ", record_->steps);
    record_->log.push_back(at + what);
}

void LawnPilot::GiveUp(const std::string& why) {
    if (!record_->failure.empty()) return;
    record_->failure = why;
    Note("gives up: " + why);
    keys_.ReleaseAll();
    platform::EventPump::PostQuit(kGaveUpExit);
}

bool LawnPilot::GameSeesKeys() const {
    const CInput* input = g_app.p_input;
    if (!input) return false;
    const struct {
        unsigned long keysym;
        uint8_t dik;
    } keys[] = {{XK_Up, kDikUp}, {XK_Down, kDikDown}, {XK_Left, kDikLeft}, {XK_Right, kDikRight},
                {XK_Return, kDikReturn}, {XK_v, kDikV}};
    for (const auto& key : keys)
        if (keys_.Holding(key.keysym) != input->KeyHeld(key.dik)) return false;
    return true;
}

bool LawnPilot::Tapping() {
    if (!tap_.Active()) return false;
    const bool down = g_app.p_input && g_app.p_input->KeyHeld(tap_dik_);
    switch (tap_.Step(down, frames_drawn_)) {
    case KeyTap::Action::kSync:
        Note("the game has not seen the key yet; the X server is made to pass it on");
        keys_.Sync();
        break;
    case KeyTap::Action::kRelease:
        keys_.Hold(tap_keysym_, false);
        tap_missed_ = tap_.Missed() ? tap_keysym_ : 0;
        break;
    case KeyTap::Action::kNone: break;
    }
    return tap_.Active();
}

void LawnPilot::Tap(unsigned long keysym, uint8_t dik) {
    if (!keys_.Hold(keysym, true)) {
        GiveUp("the key could not be sent");
        return;
    }
    tap_.Start();
    tap_keysym_ = keysym;
    tap_dik_ = dik;
    tap_missed_ = 0;
    tap_phase_ = phase_;
    tap_act_step_ = act_step_;
}

bool LawnPilot::MowerHeld() const {
    const CEntMower* mower = g_app.p_player_mower;
    if (!mower || (!WaitingBox<CTextBox>() && !WaitingBox<CTextChoice>())) return true;
    return g_app.i_pause_level > mower->i_pause_level;
}

void LawnPilot::CheckGrassLine(const CEntMower& mower) {
    const LawnParts* parts = nullptr;
    for (const LawnParts& p : kParts)
        if (Lawn().zone == p.zone) parts = &p;
    // A lawn the display knows nothing of: NoteShownTexts keeps what it showed.
    if (!parts) return;
    const float size = g_app.p_map->TileSize();
    int32_t west = 0, east = 0;
    for (const Tile& tile : tiles_)
        if (!Mown(mower, tile)) ((float(tile.column) + 0.5f) * size < parts->split ? west : east) += 1;
    const int32_t left = west + east;
    if (left * 2 <= Lawn().tiles_to_mow) Shoot(parts->shot);
    AddOnce(&Lawn().squares_left, left);
    char expected[160];
    if (left >= 4) {
        float percent = mower.f_progress;
        percent *= 100.0f;
        std::snprintf(expected, sizeof expected, "%d%% mown - %d of %d squares of long grass left", int(percent), left,
                      Lawn().tiles_to_mow);
    } else if (west > 0 && east > 0) {
        std::snprintf(expected, sizeof expected, "Left to mow: %d %s, %d %s", west, parts->west, east, parts->east);
    } else if (west > 0) {
        std::snprintf(expected, sizeof expected, "Left to mow: %d %s", west, parts->west);
    } else {
        std::snprintf(expected, sizeof expected, "Left to mow: %d %s", east, parts->east);
    }
    // The display looks once a step, before or after the mower: its line may be a step behind.
    const std::string line = HudText("GrassLeft");
    if (left > 0 && line == expected) AddOnce(&Lawn().squares_left_shown, left);
    if (last_left_ > 0 && line == last_expected_) AddOnce(&Lawn().squares_left_shown, last_left_);
    last_left_ = left;
    last_expected_ = expected;
}

void LawnPilot::Drive(bool forward, int turn, bool fast_turn) {
    keys_.Hold(XK_Up, forward);
    keys_.Hold(XK_Left, turn < 0);
    keys_.Hold(XK_Right, turn > 0);
    keys_.Hold(XK_v, fast_turn);
}

void LawnPilot::Think() {
    if (!record_->failure.empty()) return;
    ++record_->steps;
    CountFrame();
    TakeDueShot();
    if (record_->steps > kStepBudget) {
        GiveUp("the play took too long");
        return;
    }
    // The lawn comes while the key that answered its opening dialog may still be on its way up:
    // what the game shows meanwhile is of the lawn.
    if (phase_ == Phase::kAwaitingLawn) TakeNewLawn();
    NoteShownTexts();
    if (Tapping()) return;
    if (tap_missed_) {
        // Pressed while the window was not taking keys: the same answer again.
        const bool escaped = tap_missed_ == XK_Escape && !record_->chosen.empty() && record_->chosen.back() == kEscape;
        const bool pressed = tap_phase_ == Phase::kAwaitingLawn && !record_->chosen.empty() &&
                             record_->chosen.back().rfind(kPressPrefix, 0) == 0;
        if (pressed || (tap_phase_ == Phase::kChoosing && tap_missed_ == XK_Return) ||
            ((tap_phase_ == Phase::kActing || tap_phase_ == Phase::kChoosing) && escaped))
            record_->chosen.pop_back();
        if (escaped) escaped_list_ = 0;
        tap_missed_ = 0;
        answered_box_ = 0;
        phase_ = tap_phase_;
        act_step_ = tap_act_step_;
        Note("the game did not see the key; it is pressed again");
    }
    // A dialog comes up only between the lawns or for a plan step (looking costs a walk over
    // the thing list, too slow for every step of the mowing).
    if (phase_ != Phase::kMowing && !MowerHeld()) {
        GiveUp("a dialog or a choice list waits while the mower can be driven");
        return;
    }
    switch (phase_) {
    case Phase::kAwaitingLawn: AwaitLawn(); break;
    case Phase::kMowing:
        if (CEntMower* mower = g_app.p_player_mower)
            Mow(*mower);
        else
            GiveUp("the mower went while the lawn was mown");
        break;
    case Phase::kActing: Act(); break;
    case Phase::kClosing: Close(); break;
    case Phase::kChoosing:
        if (CTextChoice* choice = WaitingBox<CTextChoice>()) Choose(*choice);
        break;
    case Phase::kDone: break;
    }
}

void LawnPilot::AwaitLawn() {
    if (CTextBox* box = WaitingBox<CTextBox>(); box && box->i_id != answered_box_) {
        // The opening dialog over the first lawn, shot before it is answered.
        // (a new game: no save gone on from)
        const auto& chosen = record_->chosen;
        if (record_->lawns.empty() && std::find(chosen.begin(), chosen.end(), "Go on from the save") == chosen.end())
            Shoot(1);
        const std::string text = Narrow(box->Text());
        if (shot_due_ || AwaitAnswerShot(box->i_id)) return;
        NoteBannerOver(*box, text);
        Note("answers a dialog: " + text);
        record_->dialogs.push_back(text);
        if (text.find("Stripes up and down") != std::string::npos) stripes_told_ = true;
        answered_box_ = box->i_id;
        Tap(XK_Return, kDikReturn);
        return;
    }
    // A question before the lawn is played (the lawn stands behind it, its mower waiting).
    if (WaitingBox<CTextChoice>()) {
        phase_ = Phase::kChoosing;
        return;
    }
    if (PressNext()) PressKey();
}

bool LawnPilot::PressNext() const {
    return record_->chosen.size() < plan_.size() && plan_[record_->chosen.size()].rfind(kPressPrefix, 0) == 0;
}

void LawnPilot::PressKey() {
    CThing* mod = g_app.p_thing_list ? g_app.p_thing_list->FindByName("ModStart") : nullptr;
    if (!mod || mod->b_kill) {
        press_wait_ = 0;
        return;
    }
    if (++press_wait_ < kPressDelay) return;
    const std::string step = plan_[record_->chosen.size()];
    const std::string key = step.substr(std::strlen(kPressPrefix));
    // The key's code as the game names keys, and the X key of the same name.
    CKeyBinding binding;
    binding.ParseKeys(key.c_str());
    unsigned long keysym = 0;
    if (key.size() >= 2 && (key[0] == 'F' || key[0] == 'f') && std::atoi(key.c_str() + 1) >= 1 && std::atoi(key.c_str() + 1) <= 12)
        keysym = XK_F1 + (unsigned long)(std::atoi(key.c_str() + 1) - 1);
    else if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
        keysym = XK_a + (unsigned long)(key[0] - 'a');
    if (!keysym || binding.u_dik == 0) {
        GiveUp("the plan's key " + key + " is not one the pilot presses");
        return;
    }
    Note("presses " + key + " for the mod");
    record_->chosen.push_back(step);
    press_wait_ = 0;
    Tap(keysym, binding.u_dik);
}

void LawnPilot::TakeNewLawn() {
    // The last lawn's mower goes only when the next lawn is set up.
    CEntMower* mower = g_app.p_player_mower;
    // A mower killed with its lawn is not the next lawn's, though it stands until the next step;
    // a lawn is played once its mower can be driven (one behind a menu waits).
    if (!mower || mower->b_kill || mower->i_id == mower_id_ || g_app.i_pause_level > mower->i_pause_level) return;
    mower_id_ = mower->i_id;
    FindTiles(*mower);
    if (tiles_.empty()) {
        GiveUp("the lawn has no tile to mow");
        return;
    }
    record_->lawns.emplace_back();
    Lawn().zone = g_app.p_map ? g_app.p_map->header.name : "";
    if (!record_->dialogs.empty() && record_->dialogs.back().rfind("Today's job on " + Lawn().zone, 0) == 0)
        Lawn().job_told = record_->dialogs.back();
    Lawn().tiles_to_mow = int32_t(tiles_.size());
    Lawn().money_before = Money();
    has_target_ = false;
    last_left_ = 0;
    stripes_ = stripes_told_;
    stripes_told_ = false;
    tiles_mown_ = 0;
    dog_id_ = 0;
    dog_look_ = 0;
    Note("the mower is on " + Lawn().zone + "; tiles to mow: " + std::to_string(tiles_.size()));
    lawn_steps_ = 0;
    act_step_ = 0;
    act_wait_ = 0;
    phase_ = ActionNext() ? Phase::kActing : Phase::kMowing;
}

bool LawnPilot::ActionNext() const {
    if (record_->chosen.size() >= plan_.size()) return false;
    const std::string& step = plan_[record_->chosen.size()];
    return step == kEscape || step == kEscapeTwice || step == kEscapeEnter || step == kEngineKey ||
           step == kStoppedByScript;
}

void LawnPilot::Act() {
    if (record_->chosen.size() >= plan_.size()) {
        GiveUp("the plan has no step left");
        return;
    }
    const std::string action = plan_[record_->chosen.size()];
    if (act_step_ > 0 && ++act_wait_ > kShowBudget) {
        const CEntMower* mower = g_app.p_player_mower;
        GiveUp(action + ": the game did not show what it should at step " + std::to_string(act_step_) +
               " (the engine's state " + std::to_string(mower ? mower->i_engine_state : -1) + ", the panel " +
               HudText("EngineState") + " / " + HudText("EngineKey") + ")");
        return;
    }
    if (action == kEscapeTwice || action == kEscapeEnter) {
        EscapeAndGoOn(action);
    } else if (action == kEngineKey) {
        if (CEntMower* mower = g_app.p_player_mower) ToggleEngine(*mower);
    } else if (action == kStoppedByScript) {
        if (const CEntMower* mower = g_app.p_player_mower) AwaitScriptStop(*mower);
    } else if (action == kEscape) {
        Escape();
    } else {
        GiveUp("the plan's step " + action + " is not one to do on a lawn");
    }
}

void LawnPilot::ActionDone(const std::string& action) {
    Note(action + ": the game goes on");
    Lawn().went_on.push_back(action);
    record_->chosen.push_back(action);
    lawn_steps_ = 0;
    act_step_ = 0;
    act_wait_ = 0;
    if (record_->chosen.size() >= plan_.size()) {
        phase_ = Phase::kDone;
    } else if (!ActionNext()) {
        has_target_ = false;
        phase_ = Phase::kMowing;
    }
}

void LawnPilot::EscapeAndGoOn(const std::string& action) {
    if (act_step_ == 0) {
        if (++lawn_steps_ < kEscapeDelay) return;
        pause_before_ = g_app.i_pause_level;
        Note("presses Esc for " + action);
        act_step_ = 1;
        Tap(XK_Escape, kDikEscape);
    } else if (act_step_ == 1) {
        CTextChoice* choice = WaitingBox<CTextChoice>();
        if (!choice || choice->i_current < 0 || choice->i_current >= choice->ChoiceCount()) return;
        Lawn().first_answers.push_back(Narrow(choice->Choice(choice->i_current)->st_text.c_str()));
        act_step_ = 2;
        if (action == kEscapeTwice) {
            Tap(XK_Escape, kDikEscape);
        } else {
            Tap(XK_Return, kDikReturn);
        }
    } else if (!WaitingBox<CTextChoice>() && g_app.i_pause_level == pause_before_) {
        ActionDone(action);
    }
}

void LawnPilot::AwaitScriptStop(const CEntMower& mower) {
    if (act_step_ == 0) {
        Note("waits for a script to stop the engine");
        act_step_ = 1;
    }
    const std::string shown = HudText("EngineState") + " / " + HudText("EngineKey");
    if (mower.i_engine_state != kEngineOff || shown != "Engine OFF / S: start") return;
    Lawn().engine_lines.push_back(shown);
    ActionDone(kStoppedByScript);
}

void LawnPilot::NoteShownTexts() {
    if (record_->lawns.empty() || phase_ == Phase::kAwaitingLawn) return;
    // Once the lawn's closing dialog is answered, what the display shows is of what comes next
    // (a menu over the game's own lawn, say), not of this lawn.
    if (!Lawn().finish_text.empty()) return;
    const std::string line = HudText("GrassLeft");
    if (Lawn().grass_lines.empty() || Lawn().grass_lines.back() != line) Lawn().grass_lines.push_back(line);
    const std::string banner = BannerText();
    if (!banner.empty() && (Lawn().banners.empty() || Lawn().banners.back() != banner))
        Lawn().banners.push_back(banner);
    const std::string seen = SeenBannerText();
    if (!seen.empty() && (Lawn().banners_seen.empty() || Lawn().banners_seen.back() != seen))
        Lawn().banners_seen.push_back(seen);
}

void LawnPilot::ToggleEngine(CEntMower& mower) {
    const std::string shown = HudText("EngineState") + " / " + HudText("EngineKey");
    if (act_step_ == 0) {
        if (++lawn_steps_ < kEscapeDelay || mower.i_engine_state != kEngineRunning) return;
        Note("presses S to stop the engine");
        act_step_ = 1;
        Tap(XK_s, kDikS);
    } else if (act_step_ == 1) {
        if (mower.i_engine_state != kEngineOff || shown != "Engine OFF / S: start") return;
        Lawn().engine_lines.push_back(shown);
        Note("presses S to start the engine");
        act_step_ = 2;
        Tap(XK_s, kDikS);
    } else if (mower.i_engine_state == kEngineRunning && shown == "Engine on / S: stop") {
        Lawn().engine_lines.push_back(shown);
        ActionDone(kEngineKey);
    }
}

void LawnPilot::Escape() {
    if (++lawn_steps_ < kEscapeDelay) return;
    Lawn().money_at_escape = Money();
    Lawn().lawns_at_escape = LawnsMown();
    Note("presses Esc with " + std::to_string(Lawn().money_at_escape) + " in the bank");
    ShootBeforeQuit();
    record_->chosen.push_back(kEscape);
    Tap(XK_Escape, kDikEscape);
    phase_ = Phase::kChoosing;
}

void LawnPilot::FindTiles(const CEntMower& mower) {
    tiles_.clear();
    CMap* map = g_app.p_map;
    if (!map || mower.i_mow_zone < 0) return;
    const float size = map->TileSize();
    for (int row = 0; row < map->TilesDown(); ++row) {
        for (int column = 0; column < map->TilesAcross(); ++column) {
            const int cell_column = map->WorldToCell((float(column) + 0.5f) * size);
            const int cell_row = map->WorldToCell((float(row) + 0.5f) * size);
            if (map->InBounds(cell_column, cell_row) && map->GetCell(cell_column, cell_row)->sub_zone == mower.i_mow_zone)
                tiles_.push_back({column, row});
        }
    }
}

bool LawnPilot::Mown(const CEntMower& mower, const Tile& tile) const {
    const CMap* map = g_app.p_map;
    const size_t index = size_t(tile.column) + size_t(tile.row) * size_t(map->TilesAcross());
    return index < map->tiles.size() && map->tiles[index].base_texture == uint16_t(mower.i_mowed_tile);
}

bool LawnPilot::NextTarget(const CEntMower& mower) {
    const float size = g_app.p_map->TileSize();
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (const Tile& tile : tiles_) {
        if (Mown(mower, tile)) continue;
        const float dx = (float(tile.column) + 0.5f) * size - mower.v_pos.x;
        const float dz = (float(tile.row) + 0.5f) * size - mower.v_pos.z;
        const float turn = std::fabs(WrapAngle(std::atan2(dx, dz) - mower.f_target_dir));
        const float distance = stripes_ ? std::fabs(dz) + kAcrossCost * std::fabs(dx) : std::sqrt(dx * dx + dz * dz);
        const float cost = distance + kTurnCost * turn;
        if (cost < best) {
            best = cost;
            target_ = tile;
            found = true;
        }
    }
    return found;
}

void LawnPilot::Mow(CEntMower& mower) {
    Lawn().progress = mower.f_progress;
    if (mower.f_progress == 0.0f) NoteBarBeforeMowing();
    CheckGrassLine(mower);
    NoteStripes(mower);
    if (mower.f_progress >= 1.0f) {
        Drive(false, 0, false);
        Note("the lawn is mown");
        phase_ = Phase::kClosing;
        return;
    }
    if (AskedWhileMowing(mower)) return;
    // The engine must be running for the blades to cut.
    if (mower.i_engine_state != kEngineRunning) return;
    ++Lawn().mowing_steps;
    if (!has_target_ || Mown(mower, target_)) {
        has_target_ = NextTarget(mower);
        target_steps_ = 0;
        if (!has_target_) {
            GiveUp("every tile is mown but the progress is " + std::to_string(mower.f_progress));
            return;
        }
        PlanApproach(mower);
        char text[120];
        std::snprintf(text, sizeof text, "heads for tile %d,%d from %.1f,%.1f (progress %.3f)%s", target_.column,
                      target_.row, double(mower.v_pos.x), double(mower.v_pos.z), double(mower.f_progress),
                      approaching_ ? " along its lane" : "");
        Note(text);
    }
    if (++target_steps_ > kTargetBudget) {
        char text[120];
        std::snprintf(text, sizeof text, "the mower is stuck at %.1f,%.1f short of tile %d,%d (heading %.2f%s%s)",
                      double(mower.v_pos.x), double(mower.v_pos.z), target_.column, target_.row, double(mower.f_dir),
                      approaching_ ? ", coming at it along its lane" : "", giving_way_ ? ", giving way to the dog" : "");
        GiveUp(text);
        return;
    }
    // The frame's other steps wait for the next frame, so the next decision comes soon enough.
    const float most = float(kStepsPerFrameWhileSteering) * g_step;
    if (g_app.f_step_accumulator > most) g_app.f_step_accumulator = most;
    // One decision a message pump: the keys last sent must have reached the game first.
    if (!GameSeesKeys()) return;
    if (GiveWayToDog(mower)) return;
    const float size = g_app.p_map->TileSize();
    float dx = (float(target_.column) + 0.5f) * size - mower.v_pos.x;
    float dz = (float(target_.row) + 0.5f) * size - mower.v_pos.z;
    if (approaching_) {
        const float ax = approach_x_ - mower.v_pos.x, az = approach_z_ - mower.v_pos.z;
        if (ax * ax + az * az < kApproachReach * kApproachReach) {
            approaching_ = false;
        } else {
            dx = ax;
            dz = az;
        }
    }
    const float error = WrapAngle(std::atan2(dx, dz) - mower.f_target_dir);
    // The keys hold for a whole frame: on a slow machine a frame runs many steps, and a turn
    // smaller than half a frame's worth would only swing past the heading.
    const float frame_turn = float(std::max(frame_steps_, 1)) * 0.01f * kTurnRate;
    const float slack = std::max(kHeadingSlack, 0.5f * frame_turn);
    const int turn = error > slack ? 1 : error < -slack ? -1 : 0;
    // V speeds up the turn where the mower stands: less time in the lanes' ends, unless a frame
    // of it would swing further past the heading than the turn is short of it. Near the goal a
    // turn begun on the move (slow at first, as a tap is) would circle round it: the mower turns
    // where it stands instead.
    const bool near = dx * dx + dz * dz < kNearGoal * kNearGoal;
    const bool in_place = std::fabs(error) >= std::max(near ? slack : kTurnInPlace, slack);
    Drive(!in_place, turn, in_place && std::fabs(error) >= 2.0f * frame_turn);
}

void LawnPilot::Close() {
    CTextBox* box = WaitingBox<CTextBox>();
    if (box && box->i_id != answered_box_) {
        if (AwaitAnswerShot(box->i_id)) return;
        Lawn().finish_text = Narrow(box->Text());
        record_->dialogs.push_back(Lawn().finish_text);
        Lawn().money_after = Money();
        Lawn().grass_line_at_finish = HudText("GrassLeft");
        Lawn().engine_line_at_finish = HudText("EngineState") + " / " + HudText("EngineKey");
        Lawn().money_line_at_finish = HudText("Money");
        Lawn().reputation_line_at_finish = HudText("Reputation");
        const CThing* weather_script = g_app.p_thing_list->FindByName("WeatherScript");
        Lawn().weather_script_at_finish = weather_script && !weather_script->b_kill;
        NoteBannerOver(*box, Lawn().finish_text);
        Note("answers the closing dialog: " + Lawn().finish_text);
        answered_box_ = box->i_id;
        Tap(XK_Return, kDikReturn);
        return;
    }
    if (WaitingBox<CTextChoice>()) phase_ = Phase::kChoosing;
}

void LawnPilot::Choose(CTextChoice& choice) {
    // Esc was pressed over this list: the question comes up over it.
    if (choice.i_id == escaped_list_) return;
    escaped_list_ = 0;
    std::vector<std::string> choices;
    for (int32_t i = 0; i < choice.ChoiceCount(); ++i) choices.push_back(Narrow(choice.Choice(i)->st_text.c_str()));
    std::vector<std::string>& offered = record_->lawns.empty() ? record_->opening_choices : Lawn().choices;
    if (offered.empty() && !choosing_while_mowing_) offered = choices;
    if (choice.i_id != offered_list_) {
        offered_list_ = choice.i_id;
        offered_frame_ = frames_;
        const std::string text = ConversationText(choice);
        record_->offers.push_back({text, choices, ShadedUnder(choice), HudText("Money"), PanelsShown()});
        if (const CConversation* talk = ConversationOf(choice); talk && talk->Dialog()) {
            ChoiceOffer& offer = record_->offers.back();
            const CTextBox* dialog = talk->Dialog();
            offer.portrait = PicArea(talk->Portrait());
            offer.dialog = PicArea(dialog->Background());
            if (const CPic* text_pic = dialog->TextPic())
                offer.dialog_text = {int(text_pic->v_pos.x), int(text_pic->v_pos.y),
                                     int(text_pic->v_pos.x + dialog->f_text_width),
                                     int(text_pic->v_pos.y + dialog->f_text_height)};
        }
        Note("is offered: " + text);
    }
    const std::string& text = record_->offers.back().text;
    if (text.rfind(kQuitStart, 0) == 0 && !MeasureQuitQuestion(choice, &record_->offers.back())) return;
    if (AwaitAnswerShot(choice.i_id)) return;
    if (text.rfind(kTallyStart, 0) == 0 && !record_->lawns.empty()) Shoot(kTallyShot);
    if (record_->chosen.size() >= plan_.size()) {
        GiveUp("the plan has no choice left");
        return;
    }
    const std::string& wanted = plan_[record_->chosen.size()];
    if (wanted == kEscape) {
        // What the question will come over, drawn.
        if (frames_ < offered_frame_ + 3) return;
        ShootBeforeQuit();
        Note("presses Esc over a choice list");
        record_->chosen.push_back(kEscape);
        escaped_list_ = choice.i_id;
        Tap(XK_Escape, kDikEscape);
        return;
    }
    if (wanted == kCallShotChoice) Shoot(kCallShot);
    if (shot_due_) return;
    int32_t index = -1;
    for (int32_t i = 0; i < choice.ChoiceCount(); ++i)
        if (choices[size_t(i)] == wanted) index = i;
    if (index < 0) {
        GiveUp("no choice says " + wanted);
        return;
    }
    if (choice.i_current < index) {
        Tap(XK_Down, kDikDown);
    } else if (choice.i_current > index) {
        Tap(XK_Up, kDikUp);
    } else {
        NoteBannerOver(choice, text);
        Note("chooses " + wanted);
        record_->chosen.push_back(wanted);
        Tap(XK_Return, kDikReturn);
        phase_ = record_->chosen.size() == plan_.size() ? Phase::kDone
                 : choosing_while_mowing_             ? Phase::kMowing
                                                      : Phase::kAwaitingLawn;
        choosing_while_mowing_ = false;
    }
}

void LawnPilot::NoteBannerOver(const CTextBox& box, const std::string& box_text) {
    const std::string banner = DrawnBannerText(box.i_layer);
    if (!banner.empty()) record_->banners_over_boxes.push_back(banner + " over: " + box_text);
}

void LawnPilot::NoteBarBeforeMowing() {
    CThingList* list = g_app.p_thing_list;
    auto* meter = meter_id_ ? dynamic_cast<const CPicMeter*>(list->FindById(meter_id_)) : nullptr;
    // A lawn's bar that has gone (a new lawn gets a fresh one) stays in the list until the next step.
    if (!meter || meter->b_kill) meter = dynamic_cast<const CPicMeter*>(list->FindByName("PROGRESS"));
    if (!meter || meter->b_kill) return;
    meter_id_ = meter->i_id;
    Lawn().bar_before_mowing = std::max(Lawn().bar_before_mowing, meter->f_shown);
}

void LawnPilot::PlanApproach(const CEntMower& mower) {
    approaching_ = false;
    if (!stripes_) return;
    const CMap* map = g_app.p_map;
    const float size = map->TileSize();
    const float x = (float(target_.column) + 0.5f) * size, z = (float(target_.row) + 0.5f) * size;
    if (std::fabs(mower.v_pos.x - x) < 0.3f * size) return;
    bool rest_beyond = false;
    for (const Tile& tile : tiles_)
        if (tile.column == target_.column && tile.row > target_.row && !Mown(mower, tile)) rest_beyond = true;
    const float from = rest_beyond ? z - size : z + size;
    for (const float along : {from - kApproachClearance, from, from + kApproachClearance})
        if (map->IsBlocked(x, along)) return;
    approach_x_ = x;
    approach_z_ = from;
    approaching_ = true;
}

void LawnPilot::NoteStripes(const CEntMower& mower) {
    int32_t mown = 0;
    for (const Tile& tile : tiles_) mown += Mown(mower, tile) ? 1 : 0;
    const float along = std::fabs(WrapAngle(mower.f_dir));
    const bool stripe = along < kStripeSlack || along > kPi - kStripeSlack;
    for (; tiles_mown_ < mown; ++tiles_mown_) Lawn().stripes_seen += stripe ? 1 : 0;
}

bool LawnPilot::GiveWayToDog(const CEntMower& mower) {
    CThingList* list = g_app.p_thing_list;
    const auto* dog = dog_id_ ? dynamic_cast<const CVisual*>(list->FindById(dog_id_)) : nullptr;
    if (!dog || dog->b_kill) {
        dog = nullptr;
        if (++dog_look_ >= kDogLookSteps) {
            dog_look_ = 0;
            dog = dynamic_cast<const CVisual*>(list->FindByName("Dog"));
            if (dog && !dog->b_kill) {
                dog_id_ = dog->i_id;
                char text[160];
                std::snprintf(text, sizeof text, "finds the dog (thing %d, type %d, pause level %d) at %.1f,%.1f",
                              dog->i_id, dog->i_type, dog->i_pause_level, double(dog->v_pos.x), double(dog->v_pos.z));
                Note(text);
            }
        }
    }
    if (!dog || dog->b_kill) return giving_way_ = false;
    const float dx = dog->v_pos.x - mower.v_pos.x, dz = dog->v_pos.z - mower.v_pos.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (Lawn().closest_dog < 0 || distance < Lawn().closest_dog) Lawn().closest_dog = distance;
    const bool give_way =
        distance < kGiveWayDistance && std::fabs(WrapAngle(std::atan2(dx, dz) - mower.f_dir)) < kGiveWayBearing;
    if (give_way != giving_way_) Note(give_way ? "gives way to the dog" : "goes on past the dog");
    giving_way_ = give_way;
    if (give_way) Drive(false, 0, false);
    return give_way;
}

bool LawnPilot::AskedWhileMowing(const CEntMower& mower) {
    if (g_app.i_pause_level <= mower.i_pause_level) return false;
    Drive(false, 0, false);
    if (WaitingBox<CTextChoice>()) {
        Note("is asked while mowing");
        choosing_while_mowing_ = true;
        phase_ = Phase::kChoosing;
    }
    return true;
}
