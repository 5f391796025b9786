// Files a hostile mod could ship, read by the real game: pictures of 16384 and 8192 pixels a
// side in small PNGs, a compressed model that inflates to megabytes of separators and a zone of
// 2048 x 2048 tiles. Each is refused from its header with one line, so the script that asked
// goes on at once and the game never holds the gigabyte decoding them took.
// And the game on a disk that fills while it runs: its log keeps whole lines, counts the lines
// it lost once it can write again, and its saves go on working.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/xfile_writer.h"
#include "support/game_copy.h"
#include "support/game_process.h"
#include "support/png_file.h"
#include "support/scoped_state.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "world/zone_format.h"

namespace {

std::string Script(const std::string& main_body) {
    return "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\n" + main_body + "}\n";
}

template <class Bytes>
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The sanitizer keeps freed blocks resident for a while: what is measured is what the game holds.
std::string AsanWithoutQuarantine() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=0";
}

// The game's peak resident memory so far stays under the bound, and the game ends at SIGTERM
// with status 0.
void ExpectPeakUnderAndACleanEnd(GameCopy& game, long bound_mb) {
    const long peak_kb = PeakResidentKb(game.Pid());
    std::printf("peak resident memory %ld MB\n", peak_kb / 1024);
    EXPECT_LT(peak_kb, bound_mb * 1024);
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(game.WaitForExit(30, &status));
    EXPECT_EQ(status, 0);
}

TEST(HostileReaders, HugeImagesABombModelAndAHugeZoneAreRefusedFromTheirHeaders) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    WriteFile(game.Dir() + "texture/huge.png", MakeGreyPng(16384, 16384));
    WriteFile(game.Dir() + "texture/big.png", MakeGreyPng(8192, 8192));
    WriteFile(game.Dir() + "model/bomb.x", platform::WriteCompressedXText(std::string(8u << 20, ';')));
    std::vector<uint8_t> zone = WriteZoneFile(MakeZoneData(1, 1, 5.0f, 3));
    for (size_t at : {8, 12}) {
        const int32_t side = 2048;
        for (int i = 0; i < 4; ++i) zone[at + i] = uint8_t(side >> (8 * i));
    }
    WriteFile(game.Dir() + "data/zones/huge.zon", zone);
    game.WriteScript("script/init.c",
                     Script("int i_huge = CreateEntPic(\"Huge\");\nEntSetSprite(i_huge, \"texture\\\\huge.png\");\n"
                            "int i_big = CreateEntPic(\"Big\");\nEntSetSprite(i_big, \"texture\\\\big.png\");\n"
                            "int i_rock = CreateEntityFromTemplate(\"Garden\", \"Rock\");\n"
                            "EntSetModel(i_rock, \"model\\\\bomb.x\");\n"
                            "ZoneLoad(\"data\\\\zones\\\\huge.zon\");\nLogMsg(\"all asked\");\n"
                            "Wait(10);\nLogMsg(\"a step later\");\n"));
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {AsanWithoutQuarantine()}));
    ASSERT_TRUE(game.WaitFor("debug.txt", ":a step later\r\n", 180)) << game.Read("errors.txt");
    for (const char* side : {"16384x16384", "8192x8192"}) {
        const std::string refusal = std::string("the image is ") + side + " pixels, more than the 2048 a side a texture may have";
        ASSERT_TRUE(game.WaitFor("errors.txt", refusal, 60)) << game.Read("errors.txt");
        EXPECT_EQ(game.Count("errors.txt", refusal), 1u);
    }
    EXPECT_EQ(game.Count("debug.txt", "the compressed file claims more bytes than a model of its size may inflate to"), 1u)
        << game.Read("debug.txt");
    EXPECT_EQ(game.Count("errors.txt", "(the zone is 2048 x 2048 tiles, more than the 256 a side a zone may have)"), 1u)
        << game.Read("errors.txt");
    // Decoding either picture alone took a gigabyte.
    ExpectPeakUnderAndACleanEnd(game, 900);
}

// One small PNG of 2048 x 2048 preloaded under sixty spellings of its name is one texture: each
// spelling made a texture of its own (some 20 MB each) until the game held gigabytes.
TEST(HostileReaders, OnePictureUnderManySpellingsIsOneTexture) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    WriteFile(game.Dir() + "texture/big.png", MakeGreyPng(2048, 2048, 90));
    std::string body;
    for (int n = 1; n <= 20; ++n) {
        std::string dots;
        for (int k = 0; k < n; ++k) dots += ".\\\\";
        body += "PreloadGraphic(\"texture\\\\" + dots + "big.png\");\n";
        body += "PreloadGraphic(\"TEXTURE/" + std::string(size_t(n), '/') + "Big.PNG\");\n";
        body += "PreloadGraphic(\"texture\\\\..\\\\" + dots + "texture\\\\big.png\");\n";
    }
    game.WriteScript("script/init.c", Script(body + "LogMsg(\"all preloaded\");\nWait(10);\nLogMsg(\"a step later\");\n"));
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {AsanWithoutQuarantine()}));
    ASSERT_TRUE(game.WaitFor("debug.txt", ":a step later\r\n", 180)) << game.Read("errors.txt");
    EXPECT_EQ(game.Count("errors.txt", "big.png"), 0u) << game.Read("errors.txt");
    ExpectPeakUnderAndACleanEnd(game, 700);
}

// Waits for the text in a file outside the game's directory (the game's stderr, which gets
// every log line), while the game runs.
bool WaitForOutput(const std::string& path, const std::string& text, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (ReadFile(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(HostileReaders, OnAFullDiskTheLogKeepsWholeLinesAndSaysHowManyItLost) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    // Room for the game's copy and a few megabytes more.
    SmallDisk disk(96u << 20);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
    TempDir outside;
    std::unique_ptr<GameCopy> game;
    {
        ScopedEnv on_disk("TMPDIR", disk.Path().c_str());
        game = std::make_unique<GameCopy>();
    }
    ASSERT_TRUE(game->Ready()) << game->Error();
    // Every step a line and every tenth a save, until the test ends the game.
    game->WriteScript("script/init.c",
                      Script("int n = 0;\ntop:\nn += 1;\nLogError(\"tick $n$ of the full disk test\");\n"
                             "SaveGame(\"Full\", \"full.sav\");\nLogError(\"saved $n$\");\nWait(100);\ngoto top;\n"));
    const std::string output_path = outside.File("output.txt");
    const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(output, 0);
    // The sound goes to a file off the small disk, which it would fill on its own.
    ASSERT_TRUE(game->Start({"-WINDOWED"}, {"SDL_DISKAUDIOFILE=" + outside.File("audio.raw")}, output));
    ::close(output);
    ASSERT_TRUE(game->WaitFor("errors.txt", "saved 2\r\n", 180)) << ReadFile(output_path);

    disk.Fill();
    // The file's last block still takes a few lines; then a tick is made (stderr has every line)
    // that the disk has no room for.
    int lost_tick = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (lost_tick == 0 && std::chrono::steady_clock::now() < end) {
        const std::string output_text = ReadFile(output_path), errors = game->Read("errors.txt");
        for (int n = 3; lost_tick == 0 && output_text.find("tick " + std::to_string(n) + " of") != std::string::npos; ++n) {
            if (errors.find("tick " + std::to_string(n) + " of") == std::string::npos) lost_tick = n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(lost_tick, 0) << "no line was lost on the full disk";
    ASSERT_TRUE(WaitForOutput(output_path, "tick " + std::to_string(lost_tick + 3) + " of", 120));

    disk.Free();
    ASSERT_TRUE(game->WaitFor("errors.txt", " lines that could not be written.\r\n", 120)) << ReadFile(output_path);
    const std::string after = "saved " + std::to_string(lost_tick + 8) + "\r\n";
    ASSERT_TRUE(game->WaitFor("errors.txt", after, 120));
    const std::string errors = game->Read("errors.txt");
    EXPECT_TRUE(std::regex_match(errors, std::regex(R"((\d\d-\d\d ([1-9]|1[0-2]):\d\d (AM|PM):[^\r\n]*\r\n)*)")))
        << errors;
    EXPECT_EQ(game->Count("errors.txt", " lines that could not be written."), 1u);
    EXPECT_EQ(game->Count("errors.txt", "tick " + std::to_string(lost_tick) + " of"), 0u);
    // The save made after the disk was freed is whole: the game loads it.
    EXPECT_GT(game->Read("full.sav").size(), 16u);

    ASSERT_EQ(kill(game->Pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(game->WaitForExit(30, &status));
    EXPECT_EQ(status, 0);
    game.reset();
}

}  // namespace
