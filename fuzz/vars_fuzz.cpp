// libFuzzer target: any byte string as a script variable file, read into a script that already
// has variables of every kind. A refused file must change nothing; an accepted one must save and
// read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_log_sink.h"
#include "script/script.h"
#include "script/script_engine.h"

namespace {
bool LoadFrom(CScript* script, const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::rewind(f);
    const bool ok = script->LoadVars(f);
    std::fclose(f);
    return ok;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLogSinkTick();
    CScriptEngine engine;
    CScript* script = engine.GetScript(engine.NewScript());
    if (!script) std::abort();
    script->GetVar(script->AddVar("i", VAR_INT))->SetInt(1);
    script->GetVar(script->AddVar("f", VAR_FLOAT))->SetFloat(2.0f);
    script->GetVar(script->AddVar("s", VAR_WCHAR))->SetText(u"three", 5);
    script->AddVar("v", VAR_VECTOR3);
    const size_t vars_before = script->v_vars.size();
    if (!LoadFrom(script, data, size)) {
        if (script->v_vars.size() != vars_before || script->GetVar(0)->GetInt() != 1) std::abort();
        return 0;
    }
    FILE* f = std::tmpfile();
    if (!f) std::abort();
    if (!script->SaveVars(f)) std::abort();
    std::rewind(f);
    CScript* copy = engine.GetScript(engine.NewScript());
    if (!copy->LoadVars(f)) std::abort();
    std::fclose(f);
    if (copy->v_vars.size() != script->v_vars.size()) std::abort();
    return 0;
}
