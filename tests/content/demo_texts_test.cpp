// The demo's texts and its gnome as the player meets them: every dialog text of the scripts
// fits its box in the shipped fonts without paging, every choice list shows all its choices on
// one page, every label of the panel beside the lawn stays on its plate and clear of the rest
// in each of its states, and a gnome the mower rests against costs one point of reputation per
// bump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "platform/dds_reader.h"
#include "platform/recording_device.h"
#include "game/mow_functions.h"
#include "game/player_data.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/texture_font.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "ui/conversation.h"
#include "ui/font_info.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "ui/text_choice.h"
#include "ui/thing_font.h"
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

// A picture of a script as the screen shows it: its place, its sprite's pixels (alpha only,
// row by row; none for a text alone) and the fast font and texts it is given.
struct ScreenPic {
    std::string var;
    float x = 0, y = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
    int font = -1;
    std::vector<std::string> texts;
    bool Opaque(int px, int py) const {
        const int u = px - int(x), v = py - int(y);
        return u >= 0 && v >= 0 && u < width && v < height && alpha[size_t(v) * size_t(width) + size_t(u)] > 0;
    }
};

// The sprite "interface\NAME.dds" of the game's directory, alpha only; false when it is not an
// A8R8G8B8 texture.
bool ReadSpriteAlpha(const std::string& name, ScreenPic* pic) {
    const std::string bytes = demo_files::ReadBytes(kGame / "interface" / (name + ".dds"));
    platform::DdsImage image;
    std::string error;
    if (!platform::ReadDds(bytes.data(), bytes.size(), &image, &error) || image.format != platform::Format::A8R8G8B8) {
        ADD_FAILURE() << name << ": " << error;
        return false;
    }
    const platform::DdsLevel& level = image.levels.front();
    pic->width = int(level.width);
    pic->height = int(level.height);
    pic->alpha.resize(size_t(level.width) * level.height);
    for (uint32_t row = 0; row < level.height; ++row)
        for (uint32_t col = 0; col < level.width; ++col)
            pic->alpha[size_t(row) * level.width + col] = level.data[size_t(row) * level.pitch + col * 4 + 3];
    return true;
}

// The pictures a script makes (CreateEntPic and CreateEntPicMeter into a variable) with their
// places and sprites, by variable.
std::map<std::string, ScreenPic> ScriptPictures(const std::string& text) {
    std::map<std::string, ScreenPic> pics;
    static const std::regex made("(i_[a-z_]+) = CreateEntPic(?:Meter)?\\(");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), made); it != std::sregex_iterator(); ++it)
        pics[(*it)[1]].var = (*it)[1];
    static const std::regex place("EntSetXY\\((i_[a-z_]+), ([0-9.]+), ([0-9.]+)\\);");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), place); it != std::sregex_iterator(); ++it) {
        if (!pics.count((*it)[1])) continue;
        pics[(*it)[1]].x = std::stof((*it)[2]);
        pics[(*it)[1]].y = std::stof((*it)[3]);
    }
    static const std::regex sprite("EntSetSprite\\((i_[a-z_]+), \"interface\\\\\\\\([a-z_]+)\\.dds\"\\);");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), sprite); it != std::sregex_iterator(); ++it)
        if (pics.count((*it)[1])) ReadSpriteAlpha((*it)[2], &pics[(*it)[1]]);
    return pics;
}

// Every literal a script assigns to the variable (as it stands or through StringExpand).
std::vector<std::string> AssignedLiterals(const std::string& text, const std::string& var) {
    const std::regex assigned(var + " = (?:StringExpand\\()?\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), assigned); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The panel's fast fonts as the game makes them, each measuring a text as the font draws it.
class PanelFonts {
public:
    PanelFonts() {
        ScopedValue<CThingFont*> keep_fonts(g_app.p_thing_font, nullptr);
        ScopedValue<CTextDrawer*> keep_drawer(g_app.p_text_drawer, nullptr);
        CThingFont fonts;
        for (const auto& record : fonts.a_fast_fonts) {
            auto font = std::make_unique<CTextureFont>(record->st_face, uint32_t(record->i_height),
                                                       uint32_t(record->i_flags));
            EXPECT_EQ(font->OnDeviceCreated(&device_), platform::Result::Ok) << record->st_face;
            fonts_.push_back(std::move(font));
        }
    }
    bool Has(int index) const { return index >= 0 && size_t(index) < fonts_.size(); }
    // The width and height of the text's box: each character's cell, one after another.
    std::pair<int, int> Box(int index, const std::string& text) const {
        const CTextureFont& font = *fonts_[size_t(index)];
        const float tw = float(font.i_tex_width), th = float(font.i_tex_height);
        float width = 0;
        for (char c : text) {
            if (c < 32 || c >= 127) continue;
            const float* cell = font.tex_coords[c - 32];
            width += (cell[2] - cell[0]) * tw / font.f_text_scale;
        }
        const float height = (font.tex_coords[0][3] - font.tex_coords[0][1]) * th / font.f_text_scale;
        return {int(std::ceil(width)), int(std::ceil(height))};
    }

private:
    platform::RecordingDevice device_;
    std::vector<std::unique_ptr<CTextureFont>> fonts_;
};

// A panel text as the player reads it at its widest: each value at the widest it takes. A
// share or the reputation reads at most 100, the money at most 2000000000 (MoneyMod keeps it
// there), a count of squares at the digits of the largest known lawn, the engine's key as a
// wide letter, and a variable filled from literals (a part of a lawn, "squares") as the widest
// of them.
std::string WidestShown(const std::string& literal, const std::string& script, int count_digits,
                        const PanelFonts& fonts, int font) {
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '$') {
            out += literal[i];
            continue;
        }
        if (i + 1 < literal.size() && literal[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        const size_t end = literal.find('$', i + 1);
        const std::string token = literal.substr(i + 1, end - i - 1);
        i = end;
        if (token == "i_percent" || token == "i_reputation") {
            out += "100";
        } else if (token == "i_money") {
            out += "2000000000";
        } else if (token == "st_key") {
            out += "W";
        } else if (token.rfind("i_", 0) == 0) {
            out += std::string(size_t(count_digits), '8');
        } else {
            std::string widest;
            for (const std::string& value : AssignedLiterals(script, token))
                if (fonts.Box(font, value).first > fonts.Box(font, widest).first) widest = value;
            EXPECT_FALSE(widest.empty()) << "a value of " << token;
            out += widest;
        }
    }
    return out;
}

struct PanelBox {
    std::string where;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Overlaps(const PanelBox& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// The panel beside the lawn (the script hud.c) in every state: each text a label can show, at
// its widest, lies wholly on one of the panel's plates and clear of the progress meter (which
// it places too) and of every other label at its widest, in the fast font the label is drawn in.
TEST(DemoTexts, EveryPanelLabelFitsOnItsPlateInEveryState) {
    const std::string hud = ScriptText(kGame / "script/hud.c");
    std::map<std::string, ScreenPic> pics = ScriptPictures(hud);
    ASSERT_TRUE(pics.count("i_meter"));
    const ScreenPic meter = pics.at("i_meter");
    pics.erase("i_meter");
    ASSERT_GT(meter.width, 0) << "the meter's sprite";
    const PanelFonts fonts;

    // The largest known lawn's squares, from the rows of LearnLawn.
    int most_squares = 0;
    static const std::regex row("if \\(g_i_level == [0-9]+\\)\\s*\\{([^}]*)\\}");
    static const std::regex squares("i_[a-z]+_squares = ([0-9]+);");
    for (auto it = std::sregex_iterator(hud.begin(), hud.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[1];
        int total = 0;
        for (auto s = std::sregex_iterator(body.begin(), body.end(), squares); s != std::sregex_iterator(); ++s)
            total += std::stoi((*s)[1]);
        most_squares = std::max(most_squares, total);
    }
    ASSERT_GT(most_squares, 0) << "no known lawn in LearnLawn";
    const int count_digits = int(std::to_string(most_squares).size());

    // What each label is given: a literal, or a variable and every literal assigned to it.
    static const std::regex given("EntSetFastText\\((i_[a-z_]+), ([0-9]+), (\"((?:[^\"\\\\]|\\\\.)*)\"|[a-z_]+)\\);");
    for (auto it = std::sregex_iterator(hud.begin(), hud.end(), given); it != std::sregex_iterator(); ++it) {
        ASSERT_TRUE(pics.count((*it)[1])) << "a text for " << (*it)[1] << ", which is no picture of the panel";
        ScreenPic& label = pics[(*it)[1]];
        label.font = std::stoi((*it)[2]);
        ASSERT_TRUE(fonts.Has(label.font)) << label.var << ": fast font " << label.font;
        const std::string what = (*it)[3];
        const std::vector<std::string> literals =
            what[0] == '"' ? std::vector<std::string>{(*it)[4]} : AssignedLiterals(hud, what);
        EXPECT_FALSE(literals.empty()) << label.var << " is given " << what << ", which holds no text";
        for (const std::string& literal : literals) {
            const std::string text = WidestShown(literal, hud, count_digits, fonts, label.font);
            if (std::find(label.texts.begin(), label.texts.end(), text) == label.texts.end())
                label.texts.push_back(text);
        }
    }

    std::vector<const ScreenPic*> plates;
    std::vector<std::pair<const ScreenPic*, PanelBox>> widest;
    for (const auto& [var, pic] : pics) {
        if (!pic.alpha.empty()) plates.push_back(&pic);
        if (pic.texts.empty()) continue;
        PanelBox box{var, int(pic.x), int(pic.y), int(pic.x), int(pic.y)};
        for (const std::string& text : pic.texts) {
            const auto [width, height] = fonts.Box(pic.font, text);
            box.right = std::max(box.right, int(pic.x) + width);
            box.bottom = std::max(box.bottom, int(pic.y) + height);
        }
        widest.push_back({&pic, box});
    }
    EXPECT_GE(widest.size(), 5u) << "the grass line, the engine's state and key, the money and the reputation";
    ASSERT_FALSE(plates.empty());

    for (const auto& [pic, box] : widest) {
        for (const std::string& text : pic->texts) {
            const auto [width, height] = fonts.Box(pic->font, text);
            const PanelBox shown{pic->var + " \"" + text + "\"", box.left, box.top, box.left + width, box.top + height};
            const ScreenPic* plate = nullptr;
            for (const ScreenPic* p : plates)
                if (p->Opaque(shown.left, shown.top)) plate = p;
            bool on_plate = plate != nullptr, clear_of_meter = true;
            for (int py = shown.top; py < shown.bottom; ++py)
                for (int px = shown.left; px < shown.right; ++px) {
                    on_plate = on_plate && plate->Opaque(px, py);
                    clear_of_meter = clear_of_meter && !meter.Opaque(px, py);
                }
            const std::string where = shown.where + " at " + std::to_string(shown.left) + ".." +
                                      std::to_string(shown.right) + " x " + std::to_string(shown.top) + ".." +
                                      std::to_string(shown.bottom);
            EXPECT_TRUE(on_plate) << where << " runs off its plate";
            EXPECT_TRUE(clear_of_meter) << where << " runs into the progress meter at " << meter.x << ", " << meter.y;
        }
        for (const auto& [other, other_box] : widest) {
            if (other == pic || other->var > pic->var) continue;
            EXPECT_FALSE(box.Overlaps(other_box)) << box.where << " and " << other_box.where << " at their widest overlap";
        }
    }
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
