// A whole play of the demo with the keyboard: the game runs in this process, as its executable
// runs it (this test's executable stands beside the game's data), on an X server of the test's
// own, and a pilot in its thing list presses keys through the server's XTest keyboard. The keys
// go the way a player's do: X server, SDL's keyboard state, the game's poll once a step. A new
// game is chosen from the start menu and the opening dialog is answered, the front lawn's "Mow"
// area is mown to 1.0, the pay shows in the money and in the closing dialog, the pilot goes on
// to the storm paddock and mows it too, the save file is written and loads, the script's own
// "Quit" ends the game with 0, and "errors.txt" stays empty throughout. Whenever a dialog or a
// choice list waits the mower is held, and the heads-up display shows the long grass left (and
// where, once little is left), the money and the reputation as they are. A second start then
// finds the save, goes on from it with the money and the count of lawns it held; the engine's
// key stops the engine and starts it again as the display says; Esc twice, and Esc then Enter,
// each leave the game going on; and Esc's question ends the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
        std::snprintf(line, sizeof line, "%s: %d tiles mown in %.1f s of game time\n", lawn.zone.c_str(),
                      lawn.tiles_to_mow, lawn.mowing_steps * 0.01);
        out += line;
    }
    char total[100];
    std::snprintf(total, sizeof total, "The whole play: %.1f s of game time\n", play.steps * 0.01);
    return out + total;
}

TEST(PlayThrough, BothLawnsAreMownWithTheKeysPaidSavedAndTheScriptQuits) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    const std::string& game_dir = session.GameDir();
    // A first play: no earlier errors, save or settings.
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);

    PlayRecord play;
    const int status = session.Play({"Start a new game", "Go on to the storm paddock", "Quit"}, &play);

    const std::string log = Joined(play.log);
    ASSERT_EQ(play.failure, "") << log;
    std::printf("%s", Describe(play).c_str());
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(play.chosen, (std::vector<std::string>{"Start a new game", "Go on to the storm paddock", "Quit"}));
    ASSERT_EQ(play.lawns.size(), 2u) << log;
    const LawnRecord& front = play.lawns[0];
    const LawnRecord& storm = play.lawns[1];
    EXPECT_EQ(front.zone, "The Front Lawn");
    EXPECT_EQ(storm.zone, "The Storm Paddock");
    for (const LawnRecord* lawn : {&front, &storm}) {
        EXPECT_EQ(lawn->progress, 1.0f) << lawn->zone;
        EXPECT_GT(lawn->tiles_to_mow, 0) << lawn->zone;
    }
    // The front lawn pays 50 on top of the 1 a new player has, the paddock 80; the closing
    // dialog says so.
    EXPECT_EQ(front.money_before, 1);
    EXPECT_EQ(front.money_after, 51);
    EXPECT_NE(front.finish_text.find("You had $1 and were paid $50: you now have $51 in the bank."), std::string::npos)
        << front.finish_text;
    EXPECT_NE(front.finish_text.find("Reputation: 5 of 100."), std::string::npos) << front.finish_text;
    EXPECT_EQ(storm.money_before, 51);
    EXPECT_EQ(storm.money_after, 131);
    EXPECT_NE(storm.finish_text.find("You had $51 and were paid $80: you now have $131 in the bank."), std::string::npos)
        << storm.finish_text;
    EXPECT_NE(storm.finish_text.find("Lawns mown: 2."), std::string::npos) << storm.finish_text;
    // A first play has no save to offer; the bundled sample mod is there.
    EXPECT_EQ(play.opening_choices, (std::vector<std::string>{"Start a new game", "Mod: Night Shift"}));
    EXPECT_EQ(front.choices, (std::vector<std::string>{"Mow this lawn again", "Go on to the storm paddock", "Quit"}));
    EXPECT_EQ(storm.choices, (std::vector<std::string>{"Mow this lawn again", "Back to the front lawn", "Quit"}));
    // The display showed every count of squares left, rightly, while it was left; at the end
    // it says the grass is mown and the engine off (the start script stopped it), and it shows
    // the pay and the reputation.
    for (const LawnRecord* lawn : {&front, &storm}) {
        EXPECT_EQ(lawn->squares_left_shown.size() + 1, lawn->squares_left.size()) << lawn->zone;
        EXPECT_EQ(lawn->squares_left.size(), size_t(lawn->tiles_to_mow) + 1) << lawn->zone;
        EXPECT_EQ(lawn->grass_line_at_finish, "All the long grass is mown!") << lawn->zone;
        EXPECT_EQ(lawn->engine_line_at_finish, "Engine OFF / S: start") << lawn->zone;
    }
    EXPECT_EQ(front.money_line_at_finish, "Money: $51");
    EXPECT_EQ(front.reputation_line_at_finish, "Reputation: 5 of 100");
    EXPECT_EQ(storm.money_line_at_finish, "Money: $131");
    EXPECT_EQ(storm.reputation_line_at_finish, "Reputation: 10 of 100");
    EXPECT_EQ(session.Read("errors.txt"), "");

    // The save holds the pay, the reputation and the script's own count of lawns.
    {
        CScriptEngine engine;
        ScopedValue<CScriptEngine*> use_engine(g_app.p_script_engine, &engine);
        ScopedWorkingDir in_game_dir(game_dir);
        CPlayerData saved;
        ASSERT_TRUE(saved.Load("save1.dat"));
        EXPECT_EQ(saved.i_money, 131);
        EXPECT_FLOAT_EQ(saved.f_reputation, 10.0f);
        EXPECT_STREQ(saved.st_description, "Pellovar: 2 lawns mown");
        const CScript* globals = engine.FindScript(0);
        ASSERT_NE(globals, nullptr);
        const CScriptVar* lawns = globals->GetVar(globals->FindVar("G_I_LAWNS_MOWN"));
        ASSERT_NE(lawns, nullptr);
        EXPECT_EQ(lawns->GetInt(), 2);
    }

    // A second start of the game, with nothing of the first left in memory: the start offers
    // the save, goes on from it, and Esc asks whether to quit.
    PlayRecord again;
    const int again_status = session.Play({"Go on from the save", LawnPilot::kEngineKey, LawnPilot::kEscapeTwice,
                                           LawnPilot::kEscapeEnter, LawnPilot::kEscape, "Yes, quit"},
                                          &again);
    const std::string again_log = Joined(again.log);
    ASSERT_EQ(again.failure, "") << again_log;
    EXPECT_EQ(again_status, 0) << again_log;
    EXPECT_EQ(again.opening_choices,
              (std::vector<std::string>{"Go on from the save", "Start a new game", "Mod: Night Shift"}));
    ASSERT_EQ(again.lawns.size(), 1u) << again_log;
    // The first play ended on the storm paddock: the save goes on with the front lawn.
    EXPECT_EQ(again.lawns[0].zone, "The Front Lawn");
    EXPECT_EQ(again.lawns[0].money_at_escape, 131);
    EXPECT_EQ(again.lawns[0].lawns_at_escape, 2);
    EXPECT_EQ(again.lawns[0].engine_lines, (std::vector<std::string>{"Engine OFF / S: start", "Engine on / S: stop"}));
    EXPECT_EQ(again.lawns[0].went_on,
              (std::vector<std::string>{LawnPilot::kEngineKey, LawnPilot::kEscapeTwice, LawnPilot::kEscapeEnter}));
    // "No" comes first, so Enter at once goes on.
    EXPECT_EQ(again.lawns[0].first_answers, (std::vector<std::string>{"No, go on mowing", "No, go on mowing"}));
    EXPECT_EQ(again.lawns[0].choices, (std::vector<std::string>{"No, go on mowing", "Yes, quit"}));
    EXPECT_EQ(session.Read("errors.txt"), "");
    for (const char* name : {"save1.dat", "defaults.dat"}) session.Remove(name);
}

}  // namespace
