#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_info.h"
#include "game/player_data.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "shell/input.h"
#include "shell/log.h"
#include "sound/sound_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

TEST(GameInfo, VersionTextsAndTitle) {
    CGameInfo info;
    EXPECT_STREQ(info.st_version, "V1.05");
    EXPECT_STREQ(info.st_title, "Pellovar");
    EXPECT_EQ(std::string(info.st_version_line).rfind("V1.05 - Compiled ", 0), 0u);
}

TEST(GameInfo, CommandLineWords) {
    struct Case {
        const char* line;
        bool debug, windowed;
    };
    const Case cases[] = {
        {"", false, false},
        {"-debug", true, false},
        {"-Windowed", false, true},
        {"/windowed windowed", false, false},
        {"-DEBUG  -WINDOWED", true, false},  // the empty word ends the scan
        {"a b c d e f g h i j k l m n o p q r s -WINDOWED", false, false},  // 20th word
        {"a b c d e f g h i j k l m n o p q r -WINDOWED", false, true},     // 19th word
    };
    for (const Case& c : cases) {
        LogCapture log;
        CGameInfo info;
        info.ParseCommandLine(c.line);
        SetLogDebugMode(false);
        EXPECT_EQ(info.b_debug != 0, c.debug) << c.line;
        EXPECT_EQ(info.b_windowed != 0, c.windowed) << c.line;
        EXPECT_STREQ(info.st_command_line, c.line);
        EXPECT_EQ(log.HasMessage("Game started in windowed mode. (-windowed parm)"), c.windowed) << c.line;
    }
}

TEST(GameInfo, DebugOptionStartsAFreshDebugLog) {
    LogCapture log;
    log.dir().Write("debug.txt", "old line\r\n");
    CGameInfo info;
    info.ParseCommandLine("-DEBUG");
    LogMsg("after");
    SetLogDebugMode(false);
    const std::string text = log.dir().Read("debug.txt");
    EXPECT_EQ(text.find("old line"), std::string::npos);
    EXPECT_NE(text.find(":Game started in debug mode.\r\n"), std::string::npos);
    EXPECT_LT(text.find("debug mode"), text.find(":after"));
}

TEST(GameInfo, DebugAndWindowedStartTheNewDebugLogInOrder) {
    LogCapture log;
    log.dir().Write("debug.txt", "stale line from the last run\r\n");
    CGameInfo info;
    info.ParseCommandLine("-debug -Windowed");
    SetLogDebugMode(false);
    const std::string text = log.dir().Read("debug.txt");
    // "MM-dd h:mm AM:" before each message.
    const size_t first_end = text.find("\r\n");
    ASSERT_NE(first_end, std::string::npos);
    const std::string first = text.substr(0, first_end);
    EXPECT_EQ(first.substr(first.find("M:") + 2), "Game started in debug mode.");
    const std::string second = text.substr(first_end + 2);
    EXPECT_NE(second.find(":Game started in windowed mode. (-windowed parm)\r\n"), std::string::npos);
    EXPECT_EQ(second.find("\r\n") + 2, second.size());  // nothing else
    EXPECT_TRUE(info.b_debug);
    EXPECT_TRUE(info.b_windowed);
}

TEST(GameInfo, HoldsAFreshPlayerRecord) {
    CGameInfo info;
    ASSERT_NE(info.p_player_data, nullptr);
    EXPECT_EQ(info.p_player_data->i_money, 1);
    EXPECT_STREQ(info.p_player_data->st_description, "No description");
}

TEST(GameInfo, OverlongCommandLineIsCut) {
    LogCapture log;
    CGameInfo info;
    const std::string line(400, 'x');
    info.ParseCommandLine(line.c_str());
    EXPECT_EQ(std::string(info.st_command_line), std::string(258, 'x'));
}

// Says, from its destructor, which of the static objects of the game's source unit are gone
// when the thing list deletes its things at exit. It reads only what is still there: the sound
// manager, made after the list, shuts the audio down when it goes while it is still started, so
// SDL's audio tells whether it is gone; the input object, made before the list, still holds its
// bindings.
class ExitProbe : public CThing {
public:
    ~ExitProbe() override {
        std::fprintf(stderr, "at the thing list's end: sound manager %s, input %s\n",
                     SDL_WasInit(SDL_INIT_AUDIO) ? "alive" : "gone", g_input.bindings.empty() ? "gone" : "alive");
    }
};

TEST(GameInfoDeathTest, TheThingListEndsBetweenTheSoundManagerAndTheInput) {
    TempDir dir;
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", dir.File("audio.raw").c_str(), 1);
            if (!g_sound_manager_dx.Init() || !SDL_WasInit(SDL_INIT_AUDIO)) {
                std::fprintf(stderr, "the sound manager did not start\n");
                std::exit(1);
            }
            g_thing_list.AddThing(new ExitProbe);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "at the thing list's end: sound manager gone, input alive");
}

}  // namespace
