// The list of the first frame's set-ups in the game's data is the game's: a start's first frame
// draws with those set-ups, making the same changes from one to the next, in the same order.
// When the content changes what the first frame draws, the test says so; run it with
// PELLOVAR_WRITE_FIRST_DRAWS=1 to write the list anew into content/data/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/first_draws.h"
#include "play_session.h"
#include "platform/draw_set_up.h"
#include "platform/events.h"
#include "platform/gl_device.h"
#include "scene/thing.h"

namespace {

// Ends the game once its first frame has been presented (each frame steps the things, then
// draws them, then presents), and the record with that present.
class FirstFrameWatcher : public CThing {
public:
    explicit FirstFrameWatcher(std::optional<uint64_t>* last_present) : last_present_(last_present) {}
    void Render() override {
        if (!*last_present_) *last_present_ = platform::FramesPresented() + 1;
    }
    void Think() override {
        if (*last_present_ && !ended_) platform::EventPump::PostQuit(0);
        ended_ = *last_present_ != std::nullopt;
    }

private:
    std::optional<uint64_t>* last_present_;
    bool ended_ = false;
};

std::vector<std::string> Lines(const std::vector<platform::DrawSetUp>& set_ups) {
    std::vector<std::string> lines;
    for (const platform::DrawSetUp& set_up : set_ups) lines.push_back(platform::FormatDrawSetUp(set_up));
    return lines;
}

// The draws up to the first frame's present; the watcher goes with the scope, whatever the
// test's end.
struct DrawRecord {
    DrawRecord() {
        platform::WatchDrawSetUps([this](const platform::DrawSetUp& set_up) {
            if (last_present && platform::FramesPresented() >= *last_present) return false;
            drawn.push_back(set_up);
            return true;
        });
    }
    ~DrawRecord() { platform::WatchDrawSetUps(nullptr); }
    std::vector<platform::DrawSetUp> drawn;
    // The present that ends the first frame, once its things are drawn.
    std::optional<uint64_t> last_present;
};

TEST(FirstDraws, TheListInTheDataIsWhatTheFirstFrameDraws) {
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    DrawRecord record;
    ASSERT_EQ(session.Run(new FirstFrameWatcher(&record.last_present)), 0);
    ASSERT_TRUE(record.last_present) << "the game ended before its first frame";
    const std::vector<std::string> drawn = Lines(platform::StepsOf(record.drawn));
    ASSERT_FALSE(drawn.empty());
    const std::string source = std::string(PELLOVAR_SOURCE_DIR) + "/content/" + kFirstDrawsFile;
    if (const char* write = std::getenv("PELLOVAR_WRITE_FIRST_DRAWS"); write && *write == '1') {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out << "# The set-ups the first frame draws with, in the order it first changes from one to the\n"
               "# next (the play tests' FirstDraws writes it: PELLOVAR_WRITE_FIRST_DRAWS=1).\n";
        for (const std::string& line : drawn) out << line << "\n";
        ASSERT_TRUE(out.good()) << source;
    }
    EXPECT_EQ(Lines(platform::ReadDrawSetUps(session.GameDir() + kFirstDrawsFile)), drawn)
        << "the first frame no longer draws what " << source << " lists: run this test with PELLOVAR_WRITE_FIRST_DRAWS=1 "
        << "and build the game's data again";
}

}  // namespace
