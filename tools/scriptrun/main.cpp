// scriptrun [--steps N] [--id N] FILE
//
// Loads a UTF-16 script, with the engine's and the game's functions registered, into a
// scripted owner (its own slot, i_my_id, ONCREATE and MAIN on the first step, the wait slot
// polled on every later step, ONKILL at the end), steps a test clock by 10 ms per step for N
// steps (1000 by default) or until nothing waits, and prints every log line as "MSG: text" or
// "ERR: text".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/mow_functions.h"
#include "platform/clock.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "script/script_owner.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/log.h"

namespace {

class StdoutLog : public CLogListener {
public:
    void OnLogLine(LogKind kind, const char* text, const char*) override {
        std::printf("%s: %s\n", kind == LogKind::Error ? "ERR" : "MSG", text);
        std::fflush(stdout);
    }
};

int Usage() {
    std::fprintf(stderr, "usage: scriptrun [--steps N] [--id N] FILE\n");
    return 2;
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
    long steps = 1000;
    long id = 1;
    const char* file = nullptr;
    for (int k = 1; k < argc; ++k) {
        if ((!std::strcmp(argv[k], "--steps") || !std::strcmp(argv[k], "--id")) && k + 1 < argc) {
            long* target = argv[k][2] == 's' ? &steps : &id;
            if (!ReadNumber(argv[++k], target)) return Usage();
        } else if (argv[k][0] == '-' && argv[k][1] == '-') {
            return Usage();
        } else if (!file) {
            file = argv[k];
        } else {
            return Usage();
        }
    }
    if (!file) return Usage();
    // The application context moved the working directory to the executable's before main
    // ran; the tool goes back to where it was started, so a relative path on the command line
    // means that directory and the script's messages name it as it was given.
    const char* start_dir = std::getenv("PWD");
    if (start_dir && start_dir[0]) {
        std::error_code error;
        std::filesystem::current_path(start_dir, error);
        if (error) {
            std::fprintf(stderr, "scriptrun: cannot return to %s: %s\n", start_dir, error.message().c_str());
            return 1;
        }
        // The tool's own log files ("errors.txt") go there too, not beside the game, whose
        // error log stays the game's.
        SetLogDirectory(start_dir);
    }
    const std::string path = file;

    StdoutLog printer;
    g_app.p_log_listener = &printer;
    platform::TestClock clock;
    platform::ScopedClock scoped(&clock);
    CThingList things;
    g_app.p_thing_list = &things;
    int result = 0;
    {
        CScriptEngine engine;
        g_app.p_script_engine = &engine;
        Add3DFunctions();
        AddMowFunctions();
        {
            CScriptOwner owner(&engine, int32_t(id));
            if (!owner.Load(path.c_str())) {
                result = 1;
            } else {
                for (long k = 0; k < steps; ++k) {
                    if (k > 0) clock.AdvanceMs(10);
                    owner.Step();
                    things.ThinkAll();
                    if (!owner.IsWaiting()) break;
                }
            }
        }  // ONKILL runs here
        g_app.p_script_engine = nullptr;
    }
    things.DeleteAll();
    g_app.p_thing_list = nullptr;
    g_app.p_log_listener = nullptr;
    return result;
}
