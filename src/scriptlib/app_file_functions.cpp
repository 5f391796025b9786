#include "scriptlib/app_file_functions.h"

#include <cstring>
#include <string>

#include "platform/events.h"
#include "platform/paths.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

namespace {

bool IsAbsoluteName(const char* name) {
    const bool rooted = name[0] == '/' || name[0] == '\\';
    const bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':';
    return rooted || drive;
}

// A file, not a directory: opening a directory for reading succeeds on this platform.
bool IsFileOnDisk(const std::string& path) { return FileExistsOnDisk(path.c_str()) && !platform::IsDirectory(path); }

bool InArchive(CZipArchive& archive, const char* name) {
    if (!archive.IsOpen()) return false;
    ScriptChargeWork(kScriptOpsPerArchiveLookup);
    return archive.FileExists(name);
}

// The active mod's copy of a data file: the name under the mod's directory.
bool InModDir(const char* mod_dir, const char* name) {
    if (!mod_dir[0]) return false;
    std::string path = mod_dir;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return IsFileOnDisk(path + name);
}

// Whether a script may ask about the file: names that climb out of the data tree ("..") or
// leave it altogether (absolute paths, drive letters) are refused, after a log line.
bool IsDataRelativeName(const char* name) {
    if (std::strstr(name, "..")) {
        LogError("FileExist command refused, can't have .. in it.");
        return false;
    }
    if (IsAbsoluteName(name)) {
        LogError("FileExist command refused, can't be an absolute path.");
        return false;
    }
    return true;
}

}  // namespace

void func_ResetFrameTimer(CScriptPassVars*) {
    g_app.b_reset_frame_timer = true;
    g_app.f_step_accumulator = g_step + 1.0f;
}

void func_FileExists(CScriptPassVars* pv) {
    const std::string name = NarrowParm(pv->var[0]);
    int32_t found = 0;
    if (IsDataRelativeName(name.c_str())) {
        CScriptEngine* engine = g_app.p_script_engine;
        if (IsFileOnDisk(name))
            found = 1;
        else if (engine && InArchive(engine->zip_resource, name.c_str()))
            found = 1;
        else if (InModDir(g_app.mod_info.st_mod_dir, name.c_str()))
            found = 1;
        else if (engine && InArchive(engine->zip_main, name.c_str()))
            found = 1;
    }
    SetIntResult(pv, found);
}

void func_PostQuitMessage(CScriptPassVars*) {
    // Queued: the script goes on, and the message loop closes the window afterwards.
    if (g_app.p_application) platform::EventPump::Post({platform::kWmClose, 0, 0});
}

void func_GetHost(CScriptPassVars* pv) { SetIntResult(pv, g_app.i_host_id); }
