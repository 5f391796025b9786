// The mod maker's guide's examples of what the engine does, run in the game as a maker runs
// them. An example is a run of "c mod" blocks, each a file of a mod whose first line names its
// path ("// mod\onkill\script\init.c"), followed by the "text" block of what comes of it: the
// lines the game writes to debug.txt and errors.txt, the texts the banner shows, and what the
// player does meanwhile ("you press F9", "you start the mod again"). Each example is installed
// as a mod of its own, named "Guide: FOLDER"; the pilot picks the mods from the start menu one
// after the other in one start of the game, presses the keys, and at the end answers the quit
// question. What each start of a mod brought, up to the start menu that came back after it,
// holds the lines its block shows, in that order, and the banner showed exactly the texts it
// shows; errors.txt holds the error lines of the blocks and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "installed_mods.h"
#include "lawn_pilot.h"
#include "play_session.h"
#include "game/game_info.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "support/guide_commands.h"
#include "support/log_capture.h"
#include "support/utf16_file.h"
#include "ui/message.h"
#include "ui/pic.h"

namespace {

const std::string kGuide = std::string(PELLOVAR_DOCS_DIR) + "/modding.md";
constexpr const char* kMenuLine = "The start menu.";

enum class Kind { kDebug, kError, kBanner };

struct Expected {
    Kind kind;
    std::string text;
};

// One start of an example's mod, and what its block shows of it.
struct ExampleStart {
    std::vector<std::string> presses;
    std::vector<Expected> lines;
};

struct Example {
    GuideModExample mod;
    std::vector<ExampleStart> runs;
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The examples of the guide with what their blocks show, read into starts of the mod; a fault
// of their form is a failure at its line.
std::vector<Example> GuideExamples() {
    std::vector<Example> examples;
    for (const GuideModExample& mod : GuideModExamples(kGuide)) {
        for (const std::string& fault : mod.faults) ADD_FAILURE() << fault;
        Example example{mod, {ExampleStart{}}};
        for (const std::string& line : LinesOf(mod.shown)) {
            const struct {
                const char* label;
                Kind kind;
            } labels[] = {{"debug.txt:", Kind::kDebug}, {"errors.txt:", Kind::kError}, {"banner:", Kind::kBanner}};
            bool known = false;
            for (const auto& label : labels)
                if (line.rfind(label.label, 0) == 0) {
                    example.runs.back().lines.push_back({label.kind, Trimmed(line.substr(std::string(label.label).size()))});
                    known = true;
                }
            if (line.rfind("you press ", 0) == 0) {
                example.runs.back().presses.push_back(line.substr(10));
                known = true;
            }
            if (line == "you start the mod again") {
                example.runs.emplace_back();
                known = true;
            }
            if (!known) ADD_FAILURE() << "the example at line " << mod.line << ": " << line << " is not a line an example shows";
        }
        examples.push_back(example);
    }
    return examples;
}

// The log as it was written, messages and errors in one order.
class OrderedLog : public LogCapture {
public:
    struct Line {
        LogKind kind;
        std::string text;
    };
    void OnLogLine(LogKind kind, const char* text, const char* line) override {
        lines.push_back({kind, text});
        LogCapture::OnLogLine(kind, text, line);
    }
    // The start menus shown so far.
    int Menus() const {
        int count = 0;
        for (const Line& line : lines) count += line.kind == LogKind::Message && line.text == kMenuLine;
        return count;
    }
    std::vector<Line> lines;
};

// Notes the text of the banner each time another one is drawn on the screen, with the number
// of start menus shown before it.
class BannerWatch : public CThing {
public:
    BannerWatch(const OrderedLog& log, std::vector<std::pair<int, std::string>>* seen) : log_(log), seen_(seen) {
        // Named: an example kills the things without a name.
        SetName("BannerWatch");
        i_pause_level = LawnPilot::kPauseLevel;
    }
    void Think() override {
        const std::string text = DrawnText();
        if (text == last_) return;
        last_ = text;
        if (!text.empty()) seen_->emplace_back(log_.Menus(), text);
    }
    void Render() override {}

private:
    std::string DrawnText() const {
        auto* message = p_list ? dynamic_cast<const CMessage*>(p_list->FindByName("CMESSAGE")) : nullptr;
        const CPic* pic = message && !message->b_kill ? message->Banner() : nullptr;
        if (!pic || pic->b_kill || pic->b_hidden || pic->v_texture_texts.empty()) return "";
        if (pic->v_pos.y + float(CMessage::kTextureHeight) <= 0.0f) return "";
        const std::u16string& text = pic->v_texture_texts.back().text;
        return std::string(text.begin(), text.end());
    }
    const OrderedLog& log_;
    std::vector<std::pair<int, std::string>>* seen_;
    std::string last_;
};

std::string Shown(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "  " + line + "\n";
    return out;
}

}  // namespace

TEST(GuideExamples, EachExampleModShowsWhatTheGuideSays) {
    const std::vector<Example> examples = GuideExamples();
    ASSERT_GE(examples.size(), 6u) << kGuide << " shows fewer examples of mods than it should";
    PlaySession session;
    if (!session.HasServer()) GTEST_SKIP() << "needs Xvfb (tools/test installs it)";
    ASSERT_EQ(session.Problem(), "");
    for (const char* name : {"errors.txt", "save1.dat", "defaults.dat"}) session.Remove(name);
    std::vector<std::string> folders;
    for (const Example& example : examples) folders.push_back(example.mod.folder);
    ASSERT_EQ(std::set<std::string>(folders.begin(), folders.end()).size(), folders.size()) << "two examples share a mod";
    InstalledMods mods(session.GameDir(), folders);
    std::vector<std::string> plan;
    for (const Example& example : examples) {
        mods.Write(example.mod.folder + "/mod_info.txt", "mod_name|Guide: " + example.mod.folder + "\r\n");
        for (const auto& [path, text] : example.mod.files) mods.Write(path.substr(4), Utf16File(text));
        for (const ExampleStart& run : example.runs) {
            plan.push_back("Mod: Guide: " + example.mod.folder);
            for (const std::string& key : run.presses) plan.push_back(LawnPilot::kPressPrefix + key);
        }
    }
    plan.push_back(LawnPilot::kEscape);
    plan.push_back("Yes, quit");

    OrderedLog log;
    std::vector<std::pair<int, std::string>> banners;
    ASSERT_NE(g_thing_list.AddThing(new BannerWatch(log, &banners)), -1);
    PlayRecord play;
    const int status = session.Play(plan, &play);
    ASSERT_EQ(play.failure, "") << Joined(play.log);
    EXPECT_EQ(status, 0) << Joined(play.log);
    EXPECT_EQ(play.chosen, plan);

    // The log cut at each start menu: the part after the first is the first mod's start.
    std::vector<std::vector<OrderedLog::Line>> parts(1);
    for (const OrderedLog::Line& line : log.lines) {
        if (line.kind == LogKind::Message && line.text == kMenuLine) parts.emplace_back();
        parts.back().push_back(line);
    }
    std::vector<std::string> errors_shown;
    int part = 0;
    for (const Example& example : examples) {
        for (size_t r = 0; r < example.runs.size(); ++r) {
            ++part;
            SCOPED_TRACE("the example at line " + std::to_string(example.mod.line) + ", start " + std::to_string(r + 1));
            ASSERT_LT(size_t(part), parts.size()) << "the start menu did not come back after it";
            std::vector<std::string> logged, banner_lines, banner_seen;
            for (const OrderedLog::Line& line : parts[size_t(part)])
                logged.push_back((line.kind == LogKind::Error ? "errors.txt: " : "debug.txt: ") + line.text);
            size_t at = 0;
            for (const Expected& expected : example.runs[r].lines) {
                if (expected.kind == Kind::kBanner) {
                    banner_lines.push_back(expected.text);
                    continue;
                }
                if (expected.kind == Kind::kError) errors_shown.push_back(expected.text);
                const std::string wanted = (expected.kind == Kind::kError ? "errors.txt: " : "debug.txt: ") + expected.text;
                while (at < logged.size() && logged[at] != wanted) ++at;
                EXPECT_LT(at, logged.size()) << wanted << "\nis not in what was logged, after the lines before it:\n"
                                             << Shown(logged);
                if (at < logged.size()) ++at;
            }
            for (const auto& [menus, text] : banners)
                if (menus == part) banner_seen.push_back(text);
            std::string all;
            for (const auto& [menus, text] : banners) all += "  after start menu " + std::to_string(menus) + ": " + text + "\n";
            EXPECT_EQ(banner_seen, banner_lines) << "the banners shown, of all:\n" << all;
        }
    }
    // Nothing went wrong that an example does not show.
    std::vector<std::string> errors;
    for (const OrderedLog::Line& line : log.lines)
        if (line.kind == LogKind::Error) errors.push_back(line.text);
    EXPECT_EQ(errors, errors_shown) << Shown(errors);
    session.Remove("defaults.dat");
}
