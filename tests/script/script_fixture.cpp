/*
 * Gives each script test its own engine and one ordered record of everything logged. The
 * constructor puts an OrderedLog in front of the app's listener and installs a new engine. Load
 * writes a numbered UTF-16 file and loads it into a fresh owner, Step drives frames, and the
 * destructor undoes all of it in reverse. The fixture assumes one live ScriptTest at a time, since
 * g_ordered is a single global that each constructor overwrites.
 */
#include "script_fixture.h"

#include "shell/app_context.h"

namespace {

// Keeps messages and errors in one list, in the order they were written.
class OrderedLog : public CLogListener {
public:
    explicit OrderedLog(CLogListener* next) : next_(next) {}
    // Each line is stored with its "ERR: " or "MSG: " prefix, then passed on so that LogCapture
    // and any later listener still see it.
    void OnLogLine(LogKind kind, const char* text, const char* line) override {
        lines.push_back(std::string(kind == LogKind::Error ? "ERR: " : "MSG: ") + text);
        if (next_) next_->OnLogLine(kind, text, line);
    }
    std::vector<std::string> lines;
    CLogListener* next_;
};

OrderedLog* g_ordered = nullptr;

}  // namespace

ScriptTest::ScriptTest() {
    g_ordered = new OrderedLog(g_app.p_log_listener);
    g_app.p_log_listener = g_ordered;
    engine = std::make_unique<CScriptEngine>();
    g_app.p_script_engine = engine.get();
}

ScriptTest::~ScriptTest() {
    // The owner goes first because it was built holding the engine's pointer; the listener is
    // restored before its OrderedLog is deleted.
    owner.reset();
    engine.reset();
    g_app.p_script_engine = nullptr;
    g_app.p_log_listener = g_ordered->next_;
    delete g_ordered;
    g_ordered = nullptr;
}

std::string ScriptTest::WriteScript(const std::string& name, const std::string& text) {
    log.dir().Write(name, Utf16File(text));
    return log.dir().File(name);
}

CScriptOwner& ScriptTest::Load(const std::string& text, int id) {
    // The counter is incremented before use, so a test's first Load always writes script1.c, the
    // name the tests rebuild their expected paths from.
    const std::string path = WriteScript("script" + std::to_string(++file_counter) + ".c", text);
    owner = std::make_unique<CScriptOwner>(engine.get(), id);
    owner->Load(path.c_str());
    return *owner;
}

void ScriptTest::Step(int n) {
    for (int k = 0; k < n; ++k) {
        // The clock moves 10 ms before each frame, so a Wait of 300 ms ends within about 30 steps.
        clock.AdvanceMs(10);
        engine->BeginFrame();
        engine->BeginStep();
        owner->Step();
    }
}

std::vector<std::string> ScriptTest::Log() const {
    std::vector<std::string> out;
    for (const auto& line : g_ordered->lines) {
        // Most fixtures have neither entry function; the owner's lookup of them is noise here.
        if (!keep_entry_lookups && line.rfind("ERR: Unable to locate function ON", 0) == 0) continue;
        out.push_back(line);
    }
    return out;
}

void ScriptTest::ClearLog() {
    g_ordered->lines.clear();
    log.messages.clear();
    log.errors.clear();
    log.places.clear();
}
