// libFuzzer target: any byte string as a save file, read the two ways the game reads one: its
// description for the load menu, then the whole save into the player record and the global
// script's variables. A refused save must change neither; an accepted one must show the same
// description, save again and read back to the same record. Then a save over it: it goes in
// exactly when the file was taken as a save, and any other file stays byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_log_sink.h"
#include "game/player_data.h"
#include "platform/byte_io.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "fuzz_worst_input.h"
#include "platform/file_reader.h"

namespace {
// The global script as a game in progress has it: one variable of each stored kind.
void AddGlobals(CScript* global) {
    global->GetVar(global->AddVar("G_I_LEVEL", VAR_INT))->SetInt(7);
    global->GetVar(global->AddVar("G_F_GRASS", VAR_FLOAT))->SetFloat(0.5f);
    global->GetVar(global->AddVar("G_ST_NAME", VAR_WCHAR))->SetText(u"Hedge", 5);
    global->GetVar(global->AddVar("G_V_HOME", VAR_VECTOR3))->SetVector(1, 2, 3);
}

class EngineInContext {
public:
    EngineInContext() { g_app.p_script_engine = &engine; }
    ~EngineInContext() { g_app.p_script_engine = nullptr; }
    CScriptEngine engine;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    // The game names its saves relative to its own directory.
    if (FuzzScratchDir().empty() || chdir(FuzzScratchDir().c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    FuzzWriteScratchFile("slot.sav", data, size);
    EngineInContext context;
    CScript* global = context.engine.FindScript(0);
    if (!global) std::abort();
    AddGlobals(global);
    const size_t globals_before = global->v_vars.size();

    char description[CPlayerData::kDescriptionSize];
    std::memset(description, 'x', sizeof description);
    const bool described = CPlayerData::ReadSaveDescription(description, "slot.sav");
    if (strnlen(description, sizeof description) == sizeof description) std::abort();

    CPlayerData player;
    player.i_money = 55;
    player.SetDescription("Kept");
    if (!player.Load("slot.sav")) {
        if (player.i_money != 55 || std::strcmp(player.st_description, "Kept") != 0) std::abort();
        if (global->v_vars.size() != globals_before || global->GetVar(0)->GetInt() != 7) std::abort();
        if (player.Save("slot.sav")) std::abort();
        std::vector<uint8_t> kept;
        if (!platform::ReadWholeFile("slot.sav", size + 1, &kept)) std::abort();
        if (kept.size() != size || (size && std::memcmp(kept.data(), data, size) != 0)) std::abort();
        return 0;
    }
    if (!player.Save("slot.sav")) std::abort();
    if (!described || std::strcmp(description, player.st_description) != 0) std::abort();

    if (!player.Save("again.sav")) std::abort();
    CPlayerData reread;
    if (!reread.Load("again.sav")) std::abort();
    uint8_t first[CPlayerData::kRecordSize], second[CPlayerData::kRecordSize];
    player.Encode(first);
    reread.Encode(second);
    if (std::memcmp(first, second, sizeof first) != 0) std::abort();
    return 0;
}
