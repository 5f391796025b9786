// The game's start loads SDL2_mixer (with its MIDI synthesiser) only for a sound device, and a
// mixer that cannot be used is said while the game reaches its start menu, silent. The sound
// device opens in the background: its line comes once its opening is over, which the tests wait
// for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/x_server.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GameLibrariesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
        display_ = std::make_unique<ScopedEnv>("DISPLAY", server_.Display().c_str());
        ASSERT_TRUE(game_.Ready()) << game_.Error();
    }
    // Starts the game with `env` and waits for its start menu; its stdout and stderr go to
    // output.txt in its directory.
    void StartToTheMenu(const std::vector<std::string>& env) {
        const int output = open((game_.Dir() + "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(output, 0);
        const bool started = game_.Start({"-WINDOWED", "-DEBUG"}, env, output);
        close(output);
        ASSERT_TRUE(started);
        ASSERT_TRUE(game_.WaitFor("debug.txt", ":The start menu.\r\n", 120)) << game_.Read("debug.txt");
    }
    std::string Maps() const { return ReadAll("/proc/" + std::to_string(game_.Pid()) + "/maps"); }

    PrivateXServer server_;
    std::unique_ptr<ScopedEnv> display_;
    GameCopy game_;
};

TEST_F(GameLibrariesTest, WithoutASoundDeviceTheMixerIsNeverLoaded) {
    ASSERT_NO_FATAL_FAILURE(StartToTheMenu({"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(game_.WaitFor("errors.txt", "Error creating main performance object.", 120));
    const std::string maps = Maps();
    ASSERT_NE(maps.find("libSDL2-2.0.so"), std::string::npos) << "the maps could not be read";
    EXPECT_EQ(maps.find("libSDL2_mixer"), std::string::npos);
    EXPECT_EQ(maps.find("libfluidsynth"), std::string::npos);
}

TEST_F(GameLibrariesTest, AMixerWithoutItsFunctionsIsSaidAndTheGameGoesOnSilent) {
    // The default sound device for these tests is SDL's disk driver: a device to open the mixer for.
    ASSERT_NO_FATAL_FAILURE(StartToTheMenu({std::string("LD_LIBRARY_PATH=") + PELLOVAR_STAND_IN_LIBRARIES}));
    ASSERT_TRUE(game_.WaitFor("errors.txt", "Error creating main performance object.", 120));
    const std::string output = ReadAll(game_.Dir() + "output.txt");
    EXPECT_NE(output.find("Sound is unavailable: SDL2_mixer could not be opened"), std::string::npos) << output;
    EXPECT_NE(output.find("has no Mix_OpenAudioDevice"), std::string::npos) << output;
    // The menu was reached, and the game still runs.
    int status = 0;
    EXPECT_FALSE(game_.WaitForExit(0, &status)) << "the game ended with " << status;
}

}  // namespace
