#include "shell/key_binding.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/key_names.h"
#include "support/log_capture.h"

namespace {

TEST(KeyNames, ParseKeysTable) {
    const struct {
        const char* keys;
        uint8_t dik;
        bool control, shift, alt;
    } cases[] = {
        {"w", 17, false, false, false},
        {"W", 17, false, false, false},
        {"F5", 63, false, false, false},
        {"f5", 63, false, false, false},
        {"Space bar", 31, false, false, false},  // only the first character of other text counts
        {"space", 57, false, false, false},
        {"control,c", 46, true, false, false},
        {"shift,alt,up", 200, false, true, true},
        {"nokey", 255, false, false, false},
        {"none", 0, false, false, false},
        {"+", 78, false, false, false},
        {"\\", 43, false, false, false},
        {"1", 2, false, false, false},
        {"numpaddec", 83, false, false, false},
        {"x,y", 21, false, false, false},       // a later key replaces an earlier one
        {"c,control,", 46, true, false, false},  // empty tokens are skipped
        {"@", 0, false, false, false},
        {" w", 57, false, false, false},        // blanks are not trimmed: ' ' is the space key
        {"", 0, false, false, false},
    };
    for (const auto& c : cases) {
        CKeyBinding binding;
        EXPECT_TRUE(binding.ParseKeys(c.keys));
        EXPECT_EQ(binding.u_dik, c.dik) << c.keys;
        EXPECT_EQ(binding.b_control, c.control) << c.keys;
        EXPECT_EQ(binding.b_shift, c.shift) << c.keys;
        EXPECT_EQ(binding.b_alt, c.alt) << c.keys;
    }
    CKeyBinding long_token;
    long_token.ParseKeys((std::string(200, 'z') + ",control").c_str());
    EXPECT_EQ(long_token.u_dik, 44);
    EXPECT_TRUE(long_token.b_control);
}

TEST(KeyNames, NamesAndCharacters) {
    const struct {
        uint8_t code;
        const char* name;
    } names[] = {{1, "escape"}, {57, "space"}, {59, "f1"}, {88, "f12"}, {74, "numpadsub"},
                 {200, "up"},   {203, "left"}, {205, "right"}, {208, "down"}, {30, "a"},
                 {41, "`"},     {43, "\\"},    {55, "*"},   {78, "+"},    {83, "numpaddec"}, {52, "."},
                 {86, ""},      {0, ""},       {14, ""},    {157, ""},    {255, ""}};
    for (const auto& n : names) {
        char out[kKeyNameSize] = "junk";
        EXPECT_EQ(KeyNameFromDIK(out, n.code), n.name[0] != 0) << int(n.code);
        EXPECT_STREQ(out, n.name) << int(n.code);
    }
    char tiny[3];
    EXPECT_TRUE(KeyNameFromDIK(tiny, 1, sizeof tiny));
    EXPECT_STREQ(tiny, "es");

    EXPECT_EQ(DIKFromChar('\\'), 43);
    EXPECT_EQ(DIKFromChar('.'), 52);
    EXPECT_EQ(DIKFromChar('7'), 8);
    EXPECT_EQ(DIKFromChar('+'), 78);
    EXPECT_EQ(DIKFromChar('Q'), 0);
    EXPECT_EQ(CharFromDIK(84), 0);
    EXPECT_EQ(CharFromDIK(86), 0);  // in the table, beyond what CharFromDIK gives
    EXPECT_EQ(CharFromDIK(16), 'q');
}

TEST(KeyBinding, DefaultsAndKeyStrings) {
    LogCapture log;
    CInput input;
    char out[kKeyNameSize];
    const std::pair<const char*, const char*> defaults[] = {
        {"FORWARD", "w"},   {"FORWARD2", "up"}, {"BACKWARD", "s"},   {"BACKWARD2", "down"},
        {"STRAFE_LEFT", "a"}, {"STRAFE_RIGHT", "d"}, {"RIGHT", "right"}, {"LEFT", "left"},
        {"JUMP", "space"},  {"ACTION1", "["},   {"ACTION2", "]"},    {"START", "none"}};
    for (const auto& [vk, key] : defaults) {
        input.GetVKKeyString(out, vk);
        EXPECT_STREQ(out, key) << vk;
    }
    EXPECT_EQ(input.bindings.size(), 11u);
    input.GetVKKeyString(out, "SPRINT");
    EXPECT_STREQ(out, "BADVKEY");

    EXPECT_EQ(input.SetVKBinding("jump", "control,j"), 8);
    input.GetVKKeyString(out, "JUMP");
    EXPECT_STREQ(out, "j");  // modifiers are not part of the key string
    log.errors.clear();
    EXPECT_EQ(input.SetVKBinding("SPRINT", "x"), -1);
    EXPECT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(input.BindKeyToVK("x", 12), -1);
    EXPECT_EQ(input.BindKeyToVK("x", -1), -1);
    EXPECT_EQ(input.bindings.size(), 11u);

    input.ClearBindings();
    EXPECT_TRUE(input.bindings.empty());
    input.GetVKKeyString(out, "JUMP");
    EXPECT_STREQ(out, "none");
}

// Starts `input` on a keyboard of the test's own, given back in `source` to hold keys on.
void StartOnTestKeys(CInput& input, platform::TestInputSource** source) {
    auto owned = std::make_unique<platform::TestInputSource>();
    *source = owned.get();
    ASSERT_EQ(input.Init(nullptr, std::move(owned)), platform::Result::Ok);
}

TEST(KeyBinding, ModifiersMustBeHeldAndAreNotSaved) {
    LogCapture log;
    CInput input;
    platform::TestInputSource* source = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnTestKeys(input, &source));
    input.BindKeyToVK("control,c", kVKAction1);

    source->Hold(46);
    input.Poll();
    EXPECT_FALSE(input.VKHeld(kVKAction1));
    source->Hold(157);  // right Ctrl
    input.Poll();
    EXPECT_TRUE(input.VKHeld(kVKAction1));
    EXPECT_TRUE(input.VKPressed(kVKAction1));
    source->Hold(157, false);
    source->Hold(29);  // left Ctrl
    input.Poll();
    EXPECT_TRUE(input.VKHeld(kVKAction1));
    EXPECT_FALSE(input.VKPressed(kVKAction1));

    // A binding of a bare key is held with any modifiers.
    source->Hold(17);
    input.Poll();
    EXPECT_TRUE(input.VKHeld(kVKForward));

    // Bound again without them, the key no longer needs the modifiers of its old binding.
    for (uint8_t key : {29, 17, 46}) source->Hold(key, false);
    input.BindKeyToVK("c", kVKAction1);
    input.Poll();
    EXPECT_FALSE(input.VKHeld(kVKAction1));
    source->Hold(46);
    input.Poll();
    EXPECT_TRUE(input.VKHeld(kVKAction1));
    input.BindKeyToVK("control,c", kVKAction1);

    // Saved and read back, the binding keeps only the key.
    const std::string path = log.dir().File("bindings.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(input.WriteBindings(f));
    std::fclose(f);
    CInput loaded;
    platform::TestInputSource* loaded_source = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnTestKeys(loaded, &loaded_source));
    f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(loaded.ReadBindings(f));
    std::fclose(f);
    loaded_source->Hold(46);
    loaded.Poll();
    EXPECT_TRUE(loaded.VKHeld(kVKAction1));
}

// Alias scripts as the binding sees them: loaded by file, run, killed.
class FakeScripts : public CAliasScriptHost {
public:
    int32_t Load(const char* file) override {
        loaded.emplace_back(file);
        return fail ? -1 : next_index++;
    }
    void Kill(int32_t index) override { killed.push_back(index); }
    void RunMain(int32_t index) override {
        runs.push_back(index);
        if (on_run) on_run();
    }
    std::function<void()> on_run;

    bool fail = false;
    int32_t next_index = 5;
    std::vector<std::string> loaded;
    std::vector<int32_t> killed, runs;
};

// Keys of the test's own, with alias scripts that only count their loads, runs and kills.
class AliasKeys : public ::testing::Test {
protected:
    void SetUp() override {
        input.SetAliasScriptHost(&scripts);
        ASSERT_NO_FATAL_FAILURE(StartOnTestKeys(input, &source));
    }

    LogCapture log;
    FakeScripts scripts;
    CInput input;
    platform::TestInputSource* source = nullptr;
};

TEST_F(AliasKeys, AliasScriptsRunOncePerPress) {
    const int32_t index = input.BindKeyToScript("shift,k", "script\\alias.c", 42);
    ASSERT_EQ(index, 11);
    EXPECT_EQ(scripts.loaded, std::vector<std::string>{"script\\alias.c"});
    EXPECT_EQ(input.bindings[size_t(index)]->i_arg, 42);
    EXPECT_EQ(input.bindings[size_t(index)]->i_vk, -1);

    source->Hold(37);  // k without Shift
    input.Poll();
    EXPECT_TRUE(scripts.runs.empty());
    source->Hold(37, false);
    input.Poll();
    source->Hold(54);
    source->Hold(37);
    for (int i = 0; i < 5; ++i) input.Poll();
    EXPECT_EQ(scripts.runs, std::vector<int32_t>{5});
    source->Hold(37, false);
    input.Poll();
    source->Hold(37);
    input.Poll();
    EXPECT_EQ(scripts.runs, (std::vector<int32_t>{5, 5}));

    // Alias bindings do not go into the settings file.
    TempDir dir;
    FILE* f = std::fopen(dir.File("b.bin").c_str(), "wb");
    ASSERT_TRUE(input.WriteBindings(f));
    std::fclose(f);
    EXPECT_EQ(dir.Read("b.bin").size(), 4u + 11u * 68u);

    scripts.fail = true;
    EXPECT_EQ(input.BindKeyToScript("j", "script\\missing.c", 0), 12);
    EXPECT_TRUE(log.HasMessage("Error binding alias to script script\\missing.c."));
    EXPECT_EQ(input.bindings[12]->i_alias_script, -1);

    input.ClearBindings();
    EXPECT_EQ(scripts.killed, std::vector<int32_t>{5});
}

// An alias script that binds its own key again (to itself or to another script) runs once for
// the press: the binding it makes waits for the next press.
TEST_F(AliasKeys, AnAliasScriptThatBindsItsKeyAgainRunsOncePerPress) {
    input.BindKeyToScript("k", "script\\rebind.c", 0);
    scripts.on_run = [&] {
        if (scripts.runs.size() < 1000) input.BindKeyToScript("k", "script\\rebind.c", 0);
    };
    source->Hold(37);
    input.Poll();
    EXPECT_EQ(scripts.runs.size(), 1u);
    source->Hold(37, false);
    input.Poll();
    source->Hold(37);
    input.Poll();
    // Both bindings of k now run: the first and the one its run made.
    EXPECT_EQ(scripts.runs.size(), 3u);
}

// The alias bindings an owner made end together, their scripts killed; the others' and the
// game's stay, and the virtual-key bindings belong to no owner.
TEST_F(AliasKeys, TheBindingsOfAnOwnerEndTogether) {
    input.BindKeyToScript("escape", "script\\quit_key.c", 0);  // the game's: script 5
    input.SetBindingOwner(1);
    EXPECT_EQ(input.BindingOwner(), 1);
    input.BindKeyToScript("f9", "mod\\a\\script\\toggle.c", 0);     // 6
    input.BindKeyToScript("shift,f9", "mod\\a\\script\\toggle.c", 0);  // 7
    input.SetBindingOwner(2);
    input.BindKeyToScript("f9", "mod\\b\\script\\f9.c", 0);  // 8
    input.SetBindingOwner(1);
    input.BindKeyToScript("escape", "mod\\a\\script\\esc.c", 0);  // 9

    EXPECT_EQ(input.RemoveBindingsOf(1), 3u);
    std::sort(scripts.killed.begin(), scripts.killed.end());
    EXPECT_EQ(scripts.killed, (std::vector<int32_t>{6, 7, 9}));
    ASSERT_EQ(input.bindings.size(), 13u);
    EXPECT_EQ(input.bindings[11]->i_alias_script, 5);
    EXPECT_EQ(input.bindings[12]->i_alias_script, 8);
    source->Hold(67);  // F9: the other owner's binding alone
    input.Poll();
    EXPECT_EQ(scripts.runs, std::vector<int32_t>{8});
    EXPECT_EQ(input.RemoveBindingsOf(1), 0u);
    EXPECT_EQ(input.RemoveBindingsOf(0), 1u);
    EXPECT_EQ(input.bindings.size(), 12u);
}

TEST(KeyBinding, AliasScriptsNeedTheScriptEngine) {
    LogCapture log;
    CInput input;  // the application's engine host; no engine exists here
    EXPECT_EQ(input.BindKeyToScript("k", "script\\alias.c", 0), 11);
    EXPECT_EQ(input.bindings[11]->i_alias_script, -1);
    EXPECT_TRUE(log.HasMessage("Error binding alias to script script\\alias.c."));
}

TEST(KeyBinding, AliasScriptRunsMainInTheScriptEngine) {
    LogCapture log;
    CScriptEngine engine;
    struct EngineInContext {
        explicit EngineInContext(CScriptEngine* e) { g_app.p_script_engine = e; }
        ~EngineInContext() { g_app.p_script_engine = nullptr; }
    } in_context(&engine);
    std::string script = "\xFF\xFE";
    for (char c : std::string("void Main()\r\n{\r\nLogMsg(\"alias ran\");\r\n}\r\n")) {
        script += std::string{c, '\0'};
    }
    log.dir().Write("alias.c", script);
    {
        CInput input;
        platform::TestInputSource* source = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartOnTestKeys(input, &source));
        const int32_t index = input.BindKeyToScript("k", log.dir().File("alias.c").c_str(), 0);
        const int32_t script_index = input.bindings[size_t(index)]->i_alias_script;
        ASSERT_GE(script_index, 0) << (log.errors.empty() ? "" : log.errors[0]);
        EXPECT_TRUE(engine.IsScriptActive(script_index));

        const auto runs = [&] { return std::count(log.messages.begin(), log.messages.end(), "alias ran"); };
        source->Hold(37);
        input.Poll();
        input.Poll();
        EXPECT_EQ(runs(), 1);
        source->Hold(37, false);
        input.Poll();
        source->Hold(37);
        input.Poll();
        EXPECT_EQ(runs(), 2);

        input.ClearBindings();
        EXPECT_FALSE(engine.IsScriptActive(script_index));
    }
}

}  // namespace

// Keys bound to scripts are a row of the scripts' account: a key holds 16 bindings at most and
// all keys together the row's bound, each refused past it with one line; clearing the bindings
// gives them back.
TEST(KeyBinding, BindingsToScriptsAreBoundedPerKeyAndInAll) {
    LogCapture log;
    CScriptEngine engine;
    FakeScripts scripts;
    CInput input;
    input.SetAliasScriptHost(&scripts);
    for (int k = 0; k < 16; ++k) EXPECT_NE(input.BindKeyToScript("f9", "script\\key.c", 0), -1) << k;
    EXPECT_EQ(input.BindKeyToScript("f9", "script\\key.c", 0), -1);
    EXPECT_EQ(input.BindKeyToScript("f9", "script\\key.c", 0), -1);
    EXPECT_EQ(scripts.loaded.size(), 16u);  // a refused binding loads nothing
    EXPECT_NE(input.BindKeyToScript("shift,f9", "script\\key.c", 0), -1);  // another key
    EXPECT_EQ(log.errors, std::vector<std::string>{"Key f9 holds 16 key bindings to scripts, the most a key may hold; "
                                                   "more are refused."});
    EXPECT_EQ(engine.account.Held(ScriptRow::KeyBindings), 17);

    engine.account.MutableTerms(ScriptRow::KeyBindings).bound = 20;
    const char* keys[] = {"a", "b", "c", "d", "e"};
    for (const char* key : keys) input.BindKeyToScript(key, "script\\key.c", 0);
    EXPECT_EQ(engine.account.Held(ScriptRow::KeyBindings), 20);
    EXPECT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors.back(), "The game holds 20 key bindings to scripts, the most it may; new key bindings to "
                                 "scripts are refused until some are gone.");
    input.ClearBindings();
    EXPECT_EQ(engine.account.Held(ScriptRow::KeyBindings), 0);
    EXPECT_NE(input.BindKeyToScript("f9", "script\\key.c", 0), -1);
}
