// scriptrun [--steps N] FILE
// scriptrun --check FILE...
//
// Loads a UTF-16 script, with the engine's and the game's functions registered, into a scripted
// item of its own, a thing of the thing list as CreateEntScript makes one (so i_my_id is its
// id, and the things the script makes get ids of their own), steps a test clock by 10 ms per
// step for N steps (1000 by default) or until nothing waits or the script killed its item, runs
// ONKILL at the end, and prints every log line once, as "MSG: text" or "ERR: text". The paths it
// is given are taken from the directory it is run in, and its errors.txt is written there. Its
// status is 1 when the script could not be read or logged an error. The item categories are
// the game's, as the game reads them when it starts (data\*.ent of this build's game
// directory), so CreateEntityFromTemplate makes its items; the folder it is run in adds the
// categories of its own data\ when it has one (a game directory of its own); the scripts of
// their classes come from the game's script archive (data\resource.dat) as in the game.
//
// With --check it runs nothing: it reads the files in order with the engine's own reader (so
// the globals an earlier file declares are known to the later ones, as the game's start script
// declares them before any item script is read), prints the reader's errors, and says of each
// line the language ignores or reads otherwise than it looks, and of each fault its parsed code
// shows (a wait where it is lost, a loop without a wait, a value of the wrong type, a $name$
// that names no variable), as "FILE:LINE: warning: text". Its status is 1 when there was
// anything to say.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/mow_functions.h"
#include "platform/clock.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "script_check.h"
#include "script_code_check.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/text_parse.h"
#include "start_dir.h"
#include "world/ent_item.h"
#include "world/item_manager.h"

namespace {

class StdoutLog : public CLogListener {
public:
    void OnLogLine(LogKind kind, const char* text, const char*) override {
        if (kind == LogKind::Error) ++errors;
        std::printf("%s: %s\n", kind == LogKind::Error ? "ERR" : "MSG", text);
        std::fflush(stdout);
    }
    int errors = 0;
};

bool IsWaiting(const CEntItem& item) {
    CScript* script = item.i_script == -1 ? nullptr : g_app.p_script_engine->FindScript(item.i_script);
    return script && script->b_waiting;
}

// The game's categories, then those of the folder it is run in (the first file keeps an id).
void LoadCategories(CItemManager* store) {
    namespace fs = std::filesystem;
    std::error_code failed;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(PELLOVAR_GAME_DIR) / "data", failed))
        if (entry.path().extension() == ".ent") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) store->LoadCategoryFile(file.c_str());
    if (fs::is_directory("data", failed)) store->LoadAll("*.ent");
}

// The archive of the game's item scripts (a gnome's, a sign's) that the game opens when it
// starts: the folder's own when it is a game directory, else this build's game's.
void OpenScriptArchive(CScriptEngine* engine) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const std::string own = "data/resource.dat";
    const std::string game = (fs::path(PELLOVAR_GAME_DIR) / own).string();
    if (fs::is_regular_file(own, failed))
        engine->OpenResourceZip(own.c_str());
    else if (fs::is_regular_file(game, failed))
        engine->OpenResourceZip(game.c_str());
}

int Usage() {
    std::fprintf(stderr, "usage: scriptrun [--steps N] FILE\n       scriptrun --check FILE...\n");
    return 2;
}

// The file's lines as the engine's reader gives them; false (with the reader's error logged)
// when it cannot be read.
bool ReadScriptLines(const char* path, std::vector<std::u16string>* out) {
    CTextParse reader(CScriptEngine::kMaxScriptFileBytes);
    if (!reader.Open(path) || !reader.b_unicode) {
        LogError("Error in %s. File not found or file is not unicode.", path);
        return false;
    }
    const char16_t* line = nullptr;
    while (reader.GetLineW(&line) && line) out->push_back(line);
    return true;
}

// Every file read into a script of one engine, in order; the number of warnings printed.
int CheckScripts(const std::vector<const char*>& files) {
    CScriptEngine engine;
    g_app.p_script_engine = &engine;
    Add3DFunctions();
    AddMowFunctions();
    int warnings = 0;
    for (const char* file : files) {
        std::vector<std::u16string> lines;
        if (!ReadScriptLines(file, &lines)) continue;
        // As every scripted thing's script has it before it is read.
        const int slot = engine.NewScript();
        engine.GetScript(slot)->AddVar("i_my_id", VAR_INT);
        engine.ParseLines(lines, file, slot);
        std::vector<ScriptWarning> found = CheckScriptLines(lines);
        for (const ScriptWarning& w : CheckScriptCode(*engine.GetScript(slot), *engine.GetScript(0))) found.push_back(w);
        std::stable_sort(found.begin(), found.end(),
                         [](const ScriptWarning& a, const ScriptWarning& b) { return a.line < b.line; });
        for (const ScriptWarning& w : found) {
            std::printf("%s:%d: warning: %s\n", file, w.line, w.text.c_str());
            ++warnings;
        }
    }
    std::fflush(stdout);
    g_app.p_script_engine = nullptr;
    return warnings;
}

bool ReadNumber(const char* text, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Each line is printed once, below, as the tool's own output.
    SetLogDebuggerOutput(false);
    long steps = 1000;
    const char* file = nullptr;
    if (argc > 1 && !std::strcmp(argv[1], "--check")) {
        if (argc < 3) return Usage();
        if (!ReturnToStartDirectory("scriptrun")) return 1;
        SetLogDirectory(StartDirectory());
        StdoutLog printer;
        g_app.p_log_listener = &printer;
        const int warnings = CheckScripts(std::vector<const char*>(argv + 2, argv + argc));
        g_app.p_log_listener = nullptr;
        return warnings || printer.errors ? 1 : 0;
    }
    for (int k = 1; k < argc; ++k) {
        if (!std::strcmp(argv[k], "--steps") && k + 1 < argc) {
            if (!ReadNumber(argv[++k], &steps)) return Usage();
        } else if (argv[k][0] == '-' && argv[k][1] == '-') {
            return Usage();
        } else if (!file) {
            file = argv[k];
        } else {
            return Usage();
        }
    }
    if (!file) return Usage();
    if (!ReturnToStartDirectory("scriptrun")) return 1;
    // The tool's own log files ("errors.txt") go there too, not beside the game, whose error log
    // stays the game's.
    SetLogDirectory(StartDirectory());

    StdoutLog printer;
    g_app.p_log_listener = &printer;
    platform::TestClock clock;
    platform::ScopedClock scoped(&clock);
    CThingList things;
    g_app.p_thing_list = &things;
    CItemManager categories;
    g_app.p_item_manager = &categories;
    LoadCategories(&categories);
    int result = 0;
    {
        CScriptEngine engine;
        g_app.p_script_engine = &engine;
        OpenScriptArchive(&engine);
        Add3DFunctions();
        AddMowFunctions();
        // Listed before its script loads, so the script's i_my_id is the item's id.
        CEntItem* item = new CEntItem();
        things.AddThing(item);
        item->SetName("ScriptRun");
        if (item->LoadScript(file) == -1) {
            result = 1;
        } else {
            for (long k = 0; k < steps; ++k) {
                if (k > 0) clock.AdvanceMs(10);
                things.ThinkAll();
                if (item->b_kill || !IsWaiting(*item)) break;
            }
        }
        // ONKILL runs here, as when the game purges a killed item: the other things are still
        // there to be found.
        item->b_kill = 1;
        things.PurgeKilled();
        things.DeleteAll();
        g_app.p_script_engine = nullptr;
    }
    g_app.p_thing_list = nullptr;
    g_app.p_item_manager = nullptr;
    g_app.p_log_listener = nullptr;
    return printer.errors ? 1 : result;
}
