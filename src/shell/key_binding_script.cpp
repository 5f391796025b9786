// Alias bindings run their scripts in the application's script engine.
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/key_binding.h"

namespace {

class EngineAliasScriptHost : public CAliasScriptHost {
public:
    int32_t Load(const char* file) override {
        CScriptEngine* engine = g_app.p_script_engine;
        if (!engine || !file) return -1;
        const int slot = engine->NewScript();
        if (slot < 0) return -1;
        const int index = engine->LoadScript(file, slot);
        if (index == -1) {
            engine->KillScript(slot);
            return -1;
        }
        return index;
    }

    void Kill(int32_t index) override {
        CScriptEngine* engine = g_app.p_script_engine;
        if (engine && index >= 0 && engine->IsScriptActive(index)) engine->KillScript(index);
    }

    void RunMain(int32_t index) override {
        CScriptEngine* engine = g_app.p_script_engine;
        if (engine && index >= 0 && engine->IsScriptActive(index)) engine->RunFunction(index, "MAIN");
    }
};

}  // namespace

CAliasScriptHost& EngineAliasScripts() {
    // Never destroyed: bindings of static objects may still reset through it at exit.
    static EngineAliasScriptHost* host = new EngineAliasScriptHost;
    return *host;
}
