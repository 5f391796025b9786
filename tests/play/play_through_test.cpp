// A whole season of the demo played with the keyboard: the game runs in this process, as its
// executable runs it (this test's executable stands beside the game's data), on an X server of
// the test's own, and a pilot in its thing list presses keys through the server's XTest
// keyboard. The keys go the way a player's do: X server, SDL's keyboard state, the game's poll
// once a step. A first start chooses a new game from the start menu and answers the opening
// dialog (which names every key), mows the front lawn's "Mow" area to 1.0 and is paid for it, as
// the closing dialog and the panel say, goes on to the storm paddock and quits there with Esc,
// over a shade and a question that says the lawn is lost; the save holds the front lawn. A
// second start finds the save, shows its figures and goes on from it: the engine's key stops
// the engine and starts it again as the display says; Esc twice, and Esc then Enter, each leave
// the game going on; the paddock, Mrs Pim's orchard and the cricket green are mown one after
// another, each customer of the later two ringing first; each lawn's own job is told before it
// counts and played (stripes on the front lawn, the storm's question halfway through the paddock,
// Mrs Pim's dog steered round, the green mown before sunset) and its closing dialog says how it
// went and pays for it; and the season's tally with its
// rating leads back to the start menu, which offers the finished save; a new game asks first
// and is turned down, and Esc's question there, worded for a menu, ends the game. Whenever a
// dialog or a choice list waits the mower is held, the heads-up display shows the long grass
// left (and where, once little is left), and "errors.txt" stays empty throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "game/player_data.h"
#include "lawn_pilot.h"
#include "play_session.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "support/scoped_state.h"

namespace {

std::string Describe(const PlayRecord& play) {
    std::string out;
    for (const auto& lawn : play.lawns) {
        char line[200];
        std::snprintf(line, sizeof line, "%s: %d tiles mown in %.1f s of game time, %d of them stripes%s\n",
                      lawn.zone.c_str(), lawn.tiles_to_mow, lawn.mowing_steps * 0.01, lawn.stripes_seen,
                      lawn.closest_dog < 0 ? "" : (", the dog no nearer than " + std::to_string(lawn.closest_dog)).c_str());
        out += line;
    }
    char total[100];
    std::snprintf(total, sizeof total, "The whole play: %.1f s of game time\n", play.steps * 0.01);
    return out + total;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The save's figures and the start script's globals, read as the game reads them.
struct SavedGame {
    bool loaded = false;
    int32_t money = 0;
    float reputation = 0;
    std::string description;
    int32_t lawns_mown = -1;
    int32_t next_level = -1;
};

SavedGame ReadSave(const std::string& game_dir) {
    CScriptEngine engine;
    ScopedValue<CScriptEngine*> use_engine(g_app.p_script_engine, &engine);
    ScopedWorkingDir in_game_dir(game_dir);
    CPlayerData saved;
    SavedGame out;
    out.loaded = saved.Load("save1.dat");
    out.money = saved.i_money;
    out.reputation = saved.f_reputation;
    out.description = saved.st_description;
    if (const CScript* globals = engine.FindScript(0)) {
        auto global = [&](const char* name) {
            const CScriptVar* var = globals->GetVar(globals->FindVar(name));
            return var ? var->GetInt() : -1;
        };
        out.lawns_mown = global("G_I_LAWNS_MOWN");
        out.next_level = global("G_I_NEXT_LEVEL");
    }
    return out;
}

// The save made over as a finished season's with the given bumps: the tally comes next.
bool SaveFinishedSeason(const std::string& game_dir, int32_t bumps) {
    CScriptEngine engine;
    ScopedValue<CScriptEngine*> use_engine(g_app.p_script_engine, &engine);
    ScopedWorkingDir in_game_dir(game_dir);
    CPlayerData saved;
    if (!saved.Load("save1.dat")) return false;
    const CScript* globals = engine.FindScript(0);
    if (!globals) return false;
    for (const auto& [name, value] : {std::pair{"G_I_BUMPS", bumps}, {"G_I_LAWNS_MOWN", 4}, {"G_I_NEXT_LEVEL", 5}}) {
        CScriptVar* var = globals->GetVar(globals->FindVar(name));
        if (!var) return false;
        var->SetInt(value);
    }
    saved.i_money = 341;
    saved.f_reputation = 20.0f;
    saved.SetDescription("Pellovar: the season is over");
    return saved.Save("save1.dat");
}

// The quit question stands alone over a shade: the background outside it is darkened to well
// under half its brightness, and over a menu nothing of the menu's text shows through its
// boxes (over a lawn the scene does, darkened, as through every dialog).
void ExpectShadedAlone(const ChoiceOffer& question, bool over_menu, const std::string& log) {
    EXPECT_TRUE(question.shaded) << question.text;
    std::printf("The quit question: the background keeps %.2f of its brightness; %d of %d bright pixels "
                "under its boxes show through\n",
                double(question.background_left), question.ghost_pixels, question.bright_pixels_under);
    ASSERT_GE(question.background_left, 0.0f) << "the question was not shot: " << question.text << "\n" << log;
    EXPECT_LT(question.background_left, 0.5f) << question.text;
    if (!over_menu) return;
    EXPECT_LT(question.ghost_pixels, 1 + question.bright_pixels_under / 20)
        << question.ghost_pixels << " of " << question.bright_pixels_under << " bright pixels under " << question.text;
}

// Each lawn was mown to the end, and the display showed every count of squares left, rightly,
// while it was left; at the end it says the grass is mown and the engine off. The lawn's name
// was the first banner seen once its mower could be driven.
void ExpectMownAndShown(const LawnRecord& lawn) {
    ASSERT_FALSE(lawn.banners_seen.empty()) << lawn.zone;
    EXPECT_EQ(lawn.banners_seen.front(), lawn.zone) << Joined(lawn.banners_seen);
    EXPECT_EQ(lawn.progress, 1.0f) << lawn.zone;
    // The bar was empty from the lawn's start, not running down from the last lawn's level.
    EXPECT_EQ(lawn.bar_before_mowing, 0.0f) << lawn.zone;
    EXPECT_GT(lawn.tiles_to_mow, 0) << lawn.zone;
    EXPECT_EQ(lawn.squares_left_shown.size() + 1, lawn.squares_left.size()) << lawn.zone;
    EXPECT_EQ(lawn.squares_left.size(), size_t(lawn.tiles_to_mow) + 1) << lawn.zone;
    EXPECT_EQ(lawn.grass_line_at_finish, "All the long grass is mown!") << lawn.zone;
    // The start script stopped the engine at the lawn's end, and the panel shows it.
    EXPECT_EQ(lawn.engine_line_at_finish, "Engine OFF / S: start") << lawn.zone;
}

using Choices = std::vector<std::string>;

std::string Dollars(int32_t amount) { return "$" + std::to_string(amount); }

// Each lawn's own job was told in a dialog of its own before the mower could be driven, and its
// closing dialog says how it went.
void ExpectJobToldAndShown(const LawnRecord& lawn, const std::string& told, const std::string& shown) {
    EXPECT_TRUE(Holds(lawn.job_told, told)) << lawn.zone << ": " << lawn.job_told;
    EXPECT_TRUE(Holds(lawn.finish_text, shown)) << lawn.zone << ": " << lawn.finish_text;
}

// The front lawn's stripes, as the pilot counted the squares it mowed heading up or down the
// garden: a dollar each, and twelve of them a job well done (a point of reputation).
struct Stripes {
    int32_t squares = 0;
    int32_t reputation = 0;
};
Stripes FrontStripes(const LawnRecord& front) {
    EXPECT_TRUE(Holds(front.finish_text, "Stripes: " + std::to_string(front.stripes_seen) + " of 17 squares mown up "
                                             "and down the garden, " + Dollars(front.stripes_seen) + " of the pay."))
        << front.finish_text;
    return {front.stripes_seen, front.stripes_seen >= 12 ? 1 : 0};
}

TEST(PlayThrough, TheSeasonIsPlayedWithTheKeysToItsTallyAndBackToTheStartMenu) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    const std::string& game_dir = session.GameDir();
    // A first play: no earlier errors, save or settings.
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    const Choices first_plan = {"Start a new game", "Go on to the storm paddock", LawnPilot::kEscape, "Yes, quit"};
    PlayRecord play;
    const int status = session.Play(first_plan, &play);

    const std::string log = Joined(play.log);
    ASSERT_EQ(play.failure, "") << log;
    std::printf("%s", Describe(play).c_str());
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(play.chosen, first_plan);
    // A first play has no save to offer; the bundled sample mods are there.
    EXPECT_EQ(play.opening_choices, (Choices{"Start a new game", "Mod: Night Shift", "Mod: The Rectory Lawn"}));
    // The opening dialog names every key a player needs.
    ASSERT_FALSE(play.dialogs.empty()) << log;
    for (const char* key : {"Arrows", "V:", "S:", "Tab:", "L:", "Ctrl+F:", "`:", "F2:", "Esc:", "Enter:"})
        EXPECT_TRUE(Holds(play.dialogs[0], key)) << key << " in " << play.dialogs[0];
    ASSERT_EQ(play.lawns.size(), 2u) << log;
    const LawnRecord& front = play.lawns[0];
    EXPECT_EQ(front.zone, "The Front Lawn");
    EXPECT_EQ(play.lawns[1].zone, "The Storm Paddock");
    ExpectMownAndShown(front);
    // The front lawn's job, stripes, told before the mowing and counted; the pilot, told, mows
    // its lanes up and down the garden, so that most squares are stripes.
    ExpectJobToldAndShown(front, "Stripes up and down the garden", "Stripes: ");
    const Stripes stripes = FrontStripes(front);
    EXPECT_GE(stripes.squares, 12) << Joined(play.log);
    // The front lawn pays 50, 10 more for a lawn mown without a bump and a dollar a stripe, on top
    // of the 1 a new player has, and 3 reputation, 1 more for the clean job and 1 for the
    // stripes; the closing dialog and the panel say so.
    const int32_t front_money = 61 + stripes.squares;
    const int32_t front_reputation = 4 + stripes.reputation;
    EXPECT_EQ(front.money_before, 1);
    EXPECT_EQ(front.money_after, front_money);
    EXPECT_TRUE(Holds(front.finish_text, "You had $1 and were paid " + Dollars(front_money - 1) +
                                             " ($10 for a clean job): you now have " + Dollars(front_money) + "."))
        << front.finish_text;
    EXPECT_TRUE(Holds(front.finish_text, "Reputation: " + std::to_string(front_reputation) + " of 20."))
        << front.finish_text;
    EXPECT_EQ(front.money_line_at_finish, "Money: " + Dollars(front_money));
    EXPECT_EQ(front.reputation_line_at_finish, "Reputation: " + std::to_string(front_reputation) + " of 20");
    EXPECT_EQ(front.choices, (Choices{"Mow this lawn again", "Go on to the storm paddock", "Quit"}));
    // The choices after a lawn come with the question they answer.
    ASSERT_GE(play.offers.size(), 2u) << log;
    EXPECT_EQ(play.offers[1].text, "The Front Lawn is mown. What next?");
    // The paddock's job is told before Esc is pressed on it.
    EXPECT_TRUE(Holds(play.lawns[1].job_told, "The storm is coming in over the ridge")) << play.lawns[1].job_told;
    // Esc on the paddock: a shade over the lawn, and a question that says the lawn is lost.
    ASSERT_EQ(play.offers.size(), 3u) << log;
    const ChoiceOffer& quit_on_lawn = play.offers[2];
    EXPECT_TRUE(Holds(quit_on_lawn.text, "Quit the game?")) << quit_on_lawn.text;
    EXPECT_TRUE(Holds(quit_on_lawn.text, "The lawn you are mowing is not finished")) << quit_on_lawn.text;
    EXPECT_EQ(quit_on_lawn.choices, (Choices{"No, go on mowing", "Yes, quit"}));
    ExpectShadedAlone(quit_on_lawn, false, log);
    EXPECT_EQ(play.lawns[1].money_at_escape, front_money);
    EXPECT_EQ(play.lawns[1].lawns_at_escape, 1);
    EXPECT_EQ(session.Read("errors.txt"), "");

    // The save holds the pay, the reputation and the script's own count of lawns, and goes on
    // with the paddock.
    SavedGame saved = ReadSave(game_dir);
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.money, front_money);
    EXPECT_FLOAT_EQ(saved.reputation, float(front_reputation));
    EXPECT_EQ(saved.description, "Pellovar: 1 lawn mown");
    EXPECT_EQ(saved.lawns_mown, 1);
    EXPECT_EQ(saved.next_level, 2);

    // A second start of the game, with nothing of the first left in memory: the start offers
    // the save with its figures and goes on from it to the end of the season.
    const Choices season_plan = {"Go on from the save",
                                 LawnPilot::kEngineKey,
                                 LawnPilot::kEscapeTwice,
                                 LawnPilot::kEscapeEnter,
                                 "Shelter until it passes",
                                 "Go on to Mrs Pim's orchard",
                                 "On my way, Mrs Pim",
                                 "Go on to the cricket green",
                                 "I'll be there by sunset",
                                 "See how the season went",
                                 "Back to the start menu",
                                 "Start a new game",
                                 "No, back to the menu",
                                 LawnPilot::kEscape,
                                 "No, go on",
                                 "Start a new game",
                                 "Yes, start a new game",
                                 "Quit",
                                 "Yes, quit"};
    PlayRecord season;
    const int season_status = session.Play(season_plan, &season);
    const std::string season_log = Joined(season.log);
    ASSERT_EQ(season.failure, "") << season_log;
    std::printf("%s", Describe(season).c_str());
    EXPECT_EQ(season_status, 0) << season_log;
    EXPECT_EQ(season.chosen, season_plan);
    ASSERT_EQ(season.lawns.size(), 4u) << season_log;
    const LawnRecord& storm = season.lawns[0];
    const LawnRecord& orchard = season.lawns[1];
    const LawnRecord& green = season.lawns[2];
    EXPECT_EQ(storm.zone, "The Storm Paddock");
    EXPECT_EQ(orchard.zone, "The Orchard Slope");
    EXPECT_EQ(green.zone, "The Cricket Green");
    for (const LawnRecord* lawn : {&storm, &orchard, &green}) ExpectMownAndShown(*lawn);

    // The opening question, with the save's figures; the panel is not there yet to show others.
    ASSERT_EQ(season.offers.size(), 16u) << season_log;
    const ChoiceOffer& welcome = season.offers[0];
    EXPECT_TRUE(Holds(welcome.text, "Pellovar: 1 lawn mown, " + Dollars(front_money) + ", reputation " +
                                        std::to_string(front_reputation) + " of 20. Next: The Storm Paddock."))
        << welcome.text;
    EXPECT_EQ(welcome.choices, (Choices{"Go on from the save", "Start a new game", "Mod: Night Shift", "Mod: The Rectory Lawn"}));
    EXPECT_EQ(welcome.money_line, "");

    // On the paddock the engine's key and both ways of leaving the quit question go on.
    EXPECT_EQ(storm.engine_lines, (Choices{"Engine OFF / S: start", "Engine on / S: stop"}));
    EXPECT_EQ(storm.went_on, (Choices{LawnPilot::kEngineKey, LawnPilot::kEscapeTwice, LawnPilot::kEscapeEnter}));
    // "No" comes first, so Enter at once goes on.
    EXPECT_EQ(storm.first_answers, (Choices{"No, go on mowing", "No, go on mowing"}));

    // Halfway through the paddock the storm breaks and asks; sheltering, the rest is mown dry and
    // the farmer gives a point of reputation more, but no money more.
    const ChoiceOffer& storm_breaks = season.offers[1];
    EXPECT_TRUE(Holds(storm_breaks.text, "Thunder right overhead")) << storm_breaks.text;
    EXPECT_EQ(storm_breaks.choices, (Choices{"Mow on through the storm", "Shelter until it passes"}));
    ExpectJobToldAndShown(storm, "mow on through it for $20 more, or shelter", "You sheltered from the storm");
    // Each lawn pays its price, 10 for a clean job and what its job earned, and 5 reputation
    // for a clean lawn whose job went well; the reputation opens the next customer's call.
    EXPECT_EQ(storm.money_before, front_money);
    EXPECT_EQ(storm.money_after, front_money + 90);
    EXPECT_TRUE(Holds(storm.finish_text, "You had " + Dollars(front_money) + " and were paid $90")) << storm.finish_text;
    EXPECT_TRUE(Holds(storm.finish_text, "Reputation: " + std::to_string(front_reputation + 5) + " of 20."))
        << storm.finish_text;
    EXPECT_EQ(storm.choices, (Choices{"Mow this lawn again", "Go on to Mrs Pim's orchard", "Quit"}));
    // The storm passed as the paddock was mown: no rain at its closing dialog.
    EXPECT_FALSE(storm.weather_script_at_finish);
    EXPECT_EQ(season.offers[2].text, "The Storm Paddock is mown. What next?");
    const ChoiceOffer& pim = season.offers[3];
    EXPECT_TRUE(Holds(pim.text, "Mrs Pim rings")) << pim.text;
    // Her call is of her lawn's job, her terrier, and of no rain the storm may have spared.
    EXPECT_TRUE(Holds(pim.text, "Biscuit")) << pim.text;
    for (const char* stale : {"gnome", "pouring rain"}) EXPECT_FALSE(Holds(pim.text, stale)) << pim.text;
    EXPECT_EQ(pim.choices, (Choices{"On my way, Mrs Pim"}));
    EXPECT_EQ(PortraitFault(pim), "");
    // Biscuit runs about the orchard; the pilot gives way to him and never touches him.
    ExpectJobToldAndShown(orchard, "Biscuit is out on the lawn", "Biscuit was never touched: $10 from Mrs Pim.");
    EXPECT_GT(orchard.closest_dog, 0.0f) << "the dog was on the lawn";
    EXPECT_LT(green.closest_dog, 0.0f) << "the dog went with the orchard";
    EXPECT_EQ(orchard.money_after, front_money + 180);
    EXPECT_TRUE(Holds(orchard.finish_text, "Reputation: " + std::to_string(front_reputation + 10) + " of 20."))
        << orchard.finish_text;
    EXPECT_EQ(season.offers[4].choices, (Choices{"Mow this lawn again", "Go on to the cricket green", "Quit"}));
    const ChoiceOffer& ashby = season.offers[5];
    EXPECT_TRUE(Holds(ashby.text, "Mr Ashby of the cricket club")) << ashby.text;
    EXPECT_TRUE(Holds(ashby.text, "A reputation of " + std::to_string(front_reputation + 10))) << ashby.text;
    EXPECT_EQ(PortraitFault(ashby), "");
    // The green, mown before sunset: $20 more, and the reputation at the top of its scale.
    ExpectJobToldAndShown(green, "Mow the outfield before\nit sets, in two minutes", "Mown before sunset, with ");
    const int32_t season_money = front_money + 310;
    const std::string season_reputation = std::to_string(std::min(front_reputation + 15, 20)) + " of 20";
    EXPECT_EQ(green.money_after, season_money);
    EXPECT_EQ(green.money_line_at_finish, "Money: " + Dollars(season_money));
    EXPECT_EQ(green.reputation_line_at_finish, "Reputation: " + season_reputation);
    EXPECT_EQ(season.offers[6].choices, (Choices{"Mow this lawn again", "See how the season went", "Quit"}));

    // The tally, its one answer apart from its text, then the start menu with the finished
    // season's save and its figures, and no panel of the game.
    const std::string& tally = season.offers[7].text;
    EXPECT_TRUE(Holds(tally, "The season is over!")) << tally;
    EXPECT_TRUE(Holds(tally, "Lawns mown: 4")) << tally;
    EXPECT_TRUE(Holds(tally, "Bumps: 0.")) << tally;
    EXPECT_TRUE(Holds(tally, "Money: " + Dollars(season_money))) << tally;
    EXPECT_TRUE(Holds(tally, "Reputation: " + season_reputation)) << tally;
    EXPECT_TRUE(Holds(tally, "Rating: Champion of the lawns")) << tally;
    EXPECT_EQ(season.offers[7].choices, (Choices{"Back to the start menu"}));
    const ChoiceOffer& menu = season.offers[8];
    EXPECT_TRUE(Holds(menu.text, "Pellovar: the season is over, " + Dollars(season_money) + ", reputation " +
                                     season_reputation + "."))
        << menu.text;
    EXPECT_EQ(menu.choices, welcome.choices);
    EXPECT_FALSE(menu.panels_shown);
    // A new game over the save asks first; turned down, the menu comes back.
    const ChoiceOffer& replace = season.offers[9];
    EXPECT_TRUE(Holds(replace.text, "Start a new game?\nYour saved game will be replaced when you finish a lawn."))
        << replace.text;
    EXPECT_EQ(replace.choices, (Choices{"No, back to the menu", "Yes, start a new game"}));
    EXPECT_EQ(season.offers[10].choices, welcome.choices);
    // Esc over the menu: the question stands alone over the shade, and says nothing of a lawn.
    const ChoiceOffer& quit_on_menu = season.offers[11];
    EXPECT_EQ(quit_on_menu.text, "Quit the game?\nEsc: go on.");
    EXPECT_EQ(quit_on_menu.choices, (Choices{"No, go on", "Yes, quit"}));
    ExpectShadedAlone(quit_on_menu, true, season_log);
    EXPECT_FALSE(quit_on_menu.panels_shown);

    // A second season, from a new game after the tally: the front lawn on its own figures (17
    // squares, none of the cricket green's), paid as a new player's first lawn.
    EXPECT_EQ(season.offers[13].choices, (Choices{"No, back to the menu", "Yes, start a new game"}));
    const LawnRecord& front_again = season.lawns[3];
    EXPECT_EQ(front_again.zone, "The Front Lawn");
    ExpectMownAndShown(front_again);
    EXPECT_EQ(front_again.tiles_to_mow, play.lawns[0].tiles_to_mow);
    // Its job is told and paid again, on the new player's figures.
    ExpectJobToldAndShown(front_again, "Stripes up and down the garden", "Stripes: ");
    const Stripes stripes_again = FrontStripes(front_again);
    EXPECT_EQ(front_again.money_before, 1);
    EXPECT_EQ(front_again.money_after, 61 + stripes_again.squares);
    EXPECT_TRUE(Holds(front_again.finish_text, "You had $1 and were paid " + Dollars(60 + stripes_again.squares)))
        << front_again.finish_text;
    EXPECT_TRUE(Holds(front_again.finish_text, "Reputation: " + std::to_string(4 + stripes_again.reputation) + " of 20."))
        << front_again.finish_text;
    // "Quit" there asks the quit question; it ends the game only once answered.
    EXPECT_EQ(front_again.choices, front.choices);
    const ChoiceOffer& quit_asked = season.offers[15];
    EXPECT_EQ(quit_asked.text, "Quit the game?\nEsc: go on.");
    EXPECT_TRUE(quit_asked.shaded);
    // Every text of both plays reads as written, without an escape of the scripts left in it,
    // and no banner lay over a dialog or a choice list the player answered.
    for (const PlayRecord* record : {&play, &season}) {
        EXPECT_EQ(record->banners_over_boxes, std::vector<std::string>{});
        for (const std::string& text : record->dialogs) EXPECT_EQ(text.find('\\'), std::string::npos) << text;
        for (const ChoiceOffer& offer : record->offers)
            EXPECT_EQ(offer.text.find('\\'), std::string::npos) << offer.text;
    }
    EXPECT_EQ(session.Read("errors.txt"), "");

    // The new season's first lawn took the save's place.
    saved = ReadSave(game_dir);
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.money, front_again.money_after);
    EXPECT_EQ(saved.description, "Pellovar: 1 lawn mown");
    EXPECT_EQ(saved.lawns_mown, 1);
    EXPECT_EQ(saved.next_level, 2);

    // A season of the same takings with two bumps is no champion's: its tally says so.
    ASSERT_TRUE(SaveFinishedSeason(game_dir, 2));
    const Choices tally_plan = {"Go on from the save", "Back to the start menu", LawnPilot::kEscape, "Yes, quit"};
    PlayRecord bumpy;
    const int bumpy_status = session.Play(tally_plan, &bumpy);
    ASSERT_EQ(bumpy.failure, "") << Joined(bumpy.log);
    EXPECT_EQ(bumpy_status, 0);
    ASSERT_EQ(bumpy.offers.size(), 4u) << Joined(bumpy.log);
    const std::string& bumpy_tally = bumpy.offers[1].text;
    EXPECT_TRUE(Holds(bumpy_tally, "Bumps: 2.")) << bumpy_tally;
    EXPECT_TRUE(Holds(bumpy_tally, "Money: $341")) << bumpy_tally;
    EXPECT_TRUE(Holds(bumpy_tally, "Reputation: 20 of 20")) << bumpy_tally;
    EXPECT_TRUE(Holds(bumpy_tally, "Rating: A fine season")) << bumpy_tally;
    EXPECT_EQ(session.Read("errors.txt"), "");
    for (const char* name : {"save1.dat", "defaults.dat"}) session.Remove(name);
}

}  // namespace
