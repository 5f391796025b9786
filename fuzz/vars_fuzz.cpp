// libFuzzer target: any byte string as a script variable file, read into a script that already
// has variables of every kind. A refused file must change nothing; an accepted one must save and
// read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_log_sink.h"
#include "script/script.h"
#include "script/script_engine.h"
#include "fuzz_worst_input.h"

namespace {
// The streams live in memory: a temporary file on disk costs more than the reading itself.
bool LoadFrom(CScript* script, const uint8_t* data, size_t size) {
    static uint8_t empty = 0;
    FILE* f = fmemopen(size ? const_cast<uint8_t*>(data) : &empty, size ? size : 1, "rb");
    if (!f) std::abort();
    if (!size) std::fgetc(f);  // an empty stream: fmemopen wants a buffer of at least a byte
    const bool ok = script->LoadVars(f);
    std::fclose(f);
    return ok;
}

std::string Saved(CScript* script) {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&buffer, &length);
    if (!f) std::abort();
    if (!script->SaveVars(f)) std::abort();
    std::fclose(f);
    std::string bytes(buffer, length);
    std::free(buffer);
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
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
    const std::string saved = Saved(script);
    CScript* copy = engine.GetScript(engine.NewScript());
    if (!LoadFrom(copy, reinterpret_cast<const uint8_t*>(saved.data()), saved.size())) std::abort();
    if (copy->v_vars.size() != script->v_vars.size()) std::abort();
    return 0;
}
