// Writes the seed corpus of fuzz_save: saves made by the game's own writer, with globals of every
// stored kind, a long description, an empty global script and many variables. Built as
// save_corpus beside the fuzz targets; run it with the directory to fill:
//   build-fuzz/fuzz/save_corpus $PWD/fuzz/corpus/save
// (an absolute path: the application context moves the working directory at start-up).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/player_data.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "shell/app_context.h"

namespace {
bool Write(const char* name, const char* description, int32_t money, float reputation) {
    CPlayerData player;
    player.i_money = money;
    player.f_reputation = reputation;
    player.SetDescription(description);
    const bool ok = player.Save(name);
    if (!ok) std::fprintf(stderr, "save_corpus: could not write %s\n", name);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: save_corpus DIR (an existing directory)\n");
        return 2;
    }
    CScriptEngine engine;
    g_app.p_script_engine = &engine;
    CScript* global = engine.FindScript(0);
    bool ok = Write("empty_globals.sav", "Nothing yet", 1, 0.0f);
    global->GetVar(global->AddVar("G_I_LEVEL", VAR_INT))->SetInt(3);
    global->GetVar(global->AddVar("G_F_GRASS", VAR_FLOAT))->SetFloat(0.75f);
    global->GetVar(global->AddVar("G_ST_NAME", VAR_WCHAR))->SetText(u"Hedge row", 9);
    global->GetVar(global->AddVar("G_V_HOME", VAR_VECTOR3))->SetVector(10, 0.5f, -4);
    ok = Write("four_kinds.sav", "Level 3, the hedge row", 1234, 12.5f) && ok;
    ok = Write("long_description.sav", std::string(300, 'd').c_str(), 2000000000, 100.0f) && ok;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "G_I_ZONE_" + std::to_string(i);
        global->GetVar(global->AddVar(name.c_str(), VAR_INT))->SetInt(i * 17);
    }
    ok = Write("many_globals.sav", "Forty zones", 77, 50.0f) && ok;
    g_app.p_script_engine = nullptr;
    return ok ? 0 : 1;
}
