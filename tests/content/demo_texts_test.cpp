// The demo's texts and its gnome as the player meets them: every dialog text of the scripts
// fits its box in the shipped fonts without paging, every choice list shows all its choices on
// one page, and a gnome the mower rests against costs one point of reputation per bump.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "game/mow_functions.h"
#include "game/player_data.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "ui/conversation.h"
#include "ui/font_info.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "ui/text_choice.h"
#include "world/ent_fixture.h"
#include "world/ent_item.h"
#include "demo_files.h"

namespace {

namespace fs = std::filesystem;

using demo_files::kGame;

std::string ScriptText(const fs::path& path) { return demo_files::Narrow(demo_files::ReadBytes(path)); }

// The heights of the font slots as the game makes them: slot 0 at 16 (the game module's start),
// slots 1 to 4 at 36, 24, 24 and 24, all "Arial".
constexpr int kSlotHeights[] = {16, 36, 24, 24, 24};

// A script string as the player reads it: escapes resolved and each token at a wide value (a
// number of four digits, the longest save description the demo writes).
std::u16string Shown(const std::string& literal) {
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '\\' && i + 1 < literal.size()) {
            const char next = literal[++i];
            out += next == 'n' ? '\n' : next;
        } else if (c == '$' && i + 1 < literal.size() && literal[i + 1] == '$') {
            out += '$';
            ++i;
        } else if (c == '$') {
            const size_t end = literal.find('$', i + 1);
            const std::string token = literal.substr(i + 1, end - i - 1);
            out += token.rfind("st_", 0) == 0 ? "Pellovar: 9999 lawns mown" : "8888";
            i = end;
        } else {
            out += c;
        }
    }
    return std::u16string(out.begin(), out.end());
}

// One box of a script: its text area, font and the texts shown in it.
struct ShownBox {
    std::string where;
    float width = 0, height = 0;
    int font = 0;
    std::vector<std::u16string> texts;
};

struct FitCase {
    std::string where;
    int lines = 0, per_page = 0;
};

// The lines each text wraps into, against the lines the box's text area shows.
std::vector<FitCase> Measure(const ShownBox& box, bool one_line_each) {
    CFontInfo font;
    font.log_font.height = kSlotHeights[box.font];
    EXPECT_TRUE(font.Create()) << box.where;
    std::vector<FitCase> out;
    const int per_page = font.i_line_height > 0 ? int(box.height / float(font.i_line_height)) : 0;
    int total = 0;
    for (const std::u16string& text : box.texts) {
        const int lines = font.CountLines(text.c_str(), int(box.width));
        if (one_line_each) {
            EXPECT_EQ(lines, 1) << box.where << ": " << std::string(text.begin(), text.end());
        }
        total += lines;
        if (!one_line_each) out.push_back({box.where + ": " + std::string(text.begin(), text.end()), lines, per_page});
    }
    if (one_line_each) out.push_back({box.where + " (all its choices)", total, per_page});
    return out;
}

// Each function of each script, by file and name.
std::map<std::string, std::string> ScriptFunctions() {
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(kGame / "script")) {
        if (e.path().extension() != ".c") continue;
        const std::string text = ScriptText(e.path());
        static const std::regex header("\nvoid ([A-Za-z0-9_]+)\\(");
        std::vector<std::pair<std::string, size_t>> starts;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it)
            starts.push_back({(*it)[1], size_t(it->position())});
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t end = k + 1 < starts.size() ? starts[k + 1].second : text.size();
            out[e.path().filename().string() + " " + starts[k].first] = text.substr(starts[k].second, end - starts[k].second);
        }
    }
    return out;
}

std::vector<std::string> Literals(const std::string& body, const std::string& call) {
    const std::regex pattern(call + "\\([^\"]*\"((?:[^\"\\\\]|\\\\.)*)\"\\)");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pattern); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// Every dialog and choice list the demo's scripts fill, in the look its function gives it (a
// style, or a conversation's dialog or answer list) and the font it sets: every text fits the
// text area without a page arrow, and a list's choices each take one line and all fit together.
TEST(DemoTexts, EveryDialogTextAndChoiceListFitsItsBoxWithoutPaging) {
    LogCapture log;
    CThingList list;
    ScopedValue<CThingList*> use_list(g_app.p_thing_list, &list);
    auto* talk = new CConversation();
    list.AddThing(talk);
    talk->GetDialog();
    talk->GetChoice();
    ASSERT_TRUE(talk->Dialog() && talk->ChoiceList());
    const std::pair<const char*, const TextBoxStyle*> styles[] = {{"DialogSetStyleDefault", &kDialogStyleDefault},
                                                                  {"DialogSetStyleMow", &kDialogStyleMow},
                                                                  {"DialogSetStyleLoad", &kDialogStyleLoad}};
    int dialogs = 0, lists = 0;
    for (const auto& [where, body] : ScriptFunctions()) {
        SCOPED_TRACE(where);
        ShownBox box{where, 0, 0, 0, {}};
        const CTextBox* look = nullptr;
        for (const auto& [call, style] : styles)
            if (body.find(call) != std::string::npos) {
                box.width = style->text_width;
                box.height = style->text_height;
                box.font = style->font;
            }
        const bool conversation = body.find("CreateConversation") != std::string::npos;
        std::smatch font;
        static const std::regex set_font("DialogSetFont\\([^,]+, *([0-9])\\)");
        const int set = std::regex_search(body, font, set_font) ? std::stoi(font[1]) : -1;
        ShownBox choices = box;
        if (conversation) {
            look = talk->Dialog();
            box = {where, look->f_text_width, look->f_text_height, set >= 0 ? set : look->i_font, {}};
            const CTextChoice* answers = talk->ChoiceList();
            choices = {where, answers->f_text_width, answers->f_text_height, answers->i_font, {}};
        } else if (set >= 0) {
            box.font = set;
        }
        for (const std::string& text : Literals(body, "DialogSet")) box.texts.push_back(Shown(text));
        for (const std::string& text : Literals(body, "DialogChoiceAdd")) choices.texts.push_back(Shown(text));
        if (!box.texts.empty()) {
            ASSERT_GT(box.width, 0) << "a dialog without a look this test knows";
            for (const FitCase& fit : Measure(box, false)) EXPECT_LE(fit.lines, fit.per_page) << fit.where;
            dialogs += int(box.texts.size());
        }
        if (!choices.texts.empty()) {
            ASSERT_GT(choices.width, 0) << "a choice list without a look this test knows";
            for (const FitCase& fit : Measure(choices, true)) EXPECT_LE(fit.lines, fit.per_page) << fit.where;
            ++lists;
        }
    }
    // The opening, the closing, the saved game's question and the quit question; the choices
    // after a lawn, the saved game's answers and the quit answers.
    EXPECT_GE(dialogs, 4);
    EXPECT_GE(lists, 3);
    list.DeleteAll();
}

// A gnome of the front lawn, with its script from the game's archive, on a small world.
class DemoGnome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.OpenResourceZip((kGame / "data/resource.dat").string().c_str()));
        Add3DFunctions();
        AddMowFunctions();
        world.StartSound();
        gnome = new CEntItem;
        world.list.AddThing(gnome);
        ASSERT_GE(gnome->LoadScript("script\\gnome.c"), 0);
        world.Steps(1);
    }
    float Reputation() const { return g_game_info.p_player_data->f_reputation; }
    // Steps in which the mower touches the gnome (each step, as a mower resting against it
    // does), or not.
    void Touching(int steps) {
        for (int k = 0; k < steps; ++k) {
            gnome->RunFunction("OnTouch");
            world.Steps(1);
        }
    }

    EntWorld world;
    ScopedWorkingDir cwd{world.files.path()};
    CScriptEngine engine;
    ScopedValue<CScriptEngine*> use_engine{g_app.p_script_engine, &engine};
    CPlayerData saved_player{*g_game_info.p_player_data};
    CEntItem* gnome = nullptr;

    void TearDown() override {
        world.list.DeleteAll();
        *g_game_info.p_player_data = saved_player;
    }
};

TEST_F(DemoGnome, RestingAgainstItCostsOnePointAndOnlyANewBumpCostsAnother) {
    g_game_info.p_player_data->f_reputation = 10.0f;
    // Three seconds against it, and three more touching it on and off as a pushed gnome
    // slides: one point.
    Touching(300);
    EXPECT_FLOAT_EQ(Reputation(), 9.0f);
    for (int k = 0; k < 30; ++k) {
        Touching(5);
        world.Steps(5);
    }
    EXPECT_FLOAT_EQ(Reputation(), 9.0f);
    // The mower backs away and hits it again: one more point.
    world.Steps(50);
    Touching(10);
    EXPECT_FLOAT_EQ(Reputation(), 8.0f);
}

}  // namespace
