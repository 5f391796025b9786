#include "game/player_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/directory_handle.h"
#include "platform/file_open.h"
#include "script/script_engine.h"
#include "script/script_vars_file.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

// The record of an open save file into `record` (zeroed first, so a shorter record from an
// older version keeps its missing fields zero); on success the file stands at the variable
// block, 4 + N bytes in, wherever the stored record ends. Callers say why a file is refused.
bool ReadStoredRecord(FILE* file, CPlayerData* record) {
    uint8_t bytes[CPlayerData::kRecordSize] = {};
    uint8_t size_bytes[4];
    bool ok = std::fread(size_bytes, 1, 4, file) == 4;
    const int32_t stored = ok ? platform::LoadI32(size_bytes) : 0;
    long file_size = -1;
    if (ok && std::fseek(file, 0, SEEK_END) == 0) file_size = std::ftell(file);
    // A negative size, or one reaching past the end of the file, is no record.
    ok = ok && stored >= 0 && file_size >= 4 && int64_t(stored) <= int64_t(file_size) - 4;
    const size_t take = ok ? std::min<size_t>(size_t(stored), sizeof bytes) : 0;
    ok = ok && std::fseek(file, 4, SEEK_SET) == 0 && std::fread(bytes, 1, take, file) == take;
    ok = ok && std::fseek(file, 4 + long(stored), SEEK_SET) == 0;
    if (ok) record->Decode(bytes);
    return ok;
}

// No file larger than the game writes is a save.
bool SizeFitsASave(FILE* file) {
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::rewind(file);
    // Reading it is work done for the script that asked (if any).
    if (size > 0) ScriptChargeBytes(size_t(size));
    return size >= 0 && size_t(size) <= CPlayerData::kMaxFileSize;
}

// Whether a save of script 0's variables after record_bytes of record stays within the bound.
// Measured before anything is written: a save too large to load again must not replace the
// one that can be.
bool SaveFitsTheBound(const char* path, size_t record_bytes, size_t* size_out) {
    CScriptEngine* engine = g_app.p_script_engine;
    const CScript* global = engine ? engine->FindScript(0) : nullptr;
    const size_t size = record_bytes + (global ? global->SavedVarsSize() : 0);
    *size_out = size;
    if (size <= CPlayerData::kMaxFileSize) return true;
    LogError("SaveGame> the save would take %zu bytes, more than the %zu a save file may hold; %s stays as it was.",
             size, CPlayerData::kMaxFileSize, path);
    return false;
}

// Script 0's variable file as SaveVars writes it.
bool GlobalVarBytes(std::vector<uint8_t>* out) {
    CScriptEngine* engine = g_app.p_script_engine;
    if (!engine || !engine->FindScript(0)) {
        LogError("Scripting engine not initted, can't save the global variables.");
        return false;
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) return false;
    const bool ok = engine->SaveScriptVars(0, memory);
    std::fclose(memory);
    if (ok) out->assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
    std::free(buffer);
    return ok;
}

// What a save finds where it goes: nothing yet, an earlier save it may replace, or a file of
// another kind (the game's own files, a link, a folder, a device) that it must leave alone.
enum class SaveSlot { Free, HoldsASave, HoldsSomethingElse };

SaveSlot InspectSlot(const platform::DirectoryHandle& folder, const std::string& name) {
    bool exists = false;
    FILE* file = folder.OpenRegularFile(name, &exists);
    if (!file) return exists ? SaveSlot::HoldsSomethingElse : SaveSlot::Free;
    CPlayerData record;
    const bool save = SizeFitsASave(file) && ReadStoredRecord(file, &record) && HoldsVariableFile(file);
    std::fclose(file);
    return save ? SaveSlot::HoldsASave : SaveSlot::HoldsSomethingElse;
}

// The save's bytes in place of the file the path names, inside the game's directory: its
// folders are reached without following a link, and the file is replaced whole, never written
// through, and only when it is free or an earlier save.
bool PutSaveInPlace(const char* path, const std::vector<uint8_t>& bytes,
                    const std::function<bool(bool new_file)>& may_write) {
    const std::string_view whole = path;
    const size_t cut = whole.find_last_of("/\\");
    const std::string folder_part(cut == std::string_view::npos ? std::string_view() : whole.substr(0, cut));
    const std::string name(cut == std::string_view::npos ? whole : whole.substr(cut + 1));
    platform::DirectoryHandle folder;
    if (name.empty() || !folder.Open(".", folder_part)) {
        LogError("SaveGame> the folder of %s is missing or reached through a link; nothing is saved.", path);
        return false;
    }
    const SaveSlot slot = InspectSlot(folder, name);
    if (slot == SaveSlot::HoldsSomethingElse) {
        LogError("SaveGame> %s is no save file; it is not replaced.", path);
        return false;
    }
    return may_write(slot == SaveSlot::Free) && folder.ReplaceFile(name, bytes);
}

}  // namespace

bool CheckGamePath(const char* path, const char* who) {
    bool ok = path && path[0] && path[0] != '/' && path[0] != '\\' && !(path[1] == ':');
    for (const char* part = path; ok && part && *part;) {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.') ok = false;
        part = *end ? end + 1 : end;
    }
    if (!ok) LogError("%s> the file name %s is refused: it must stay inside the game's directory.", who, path ? path : "");
    return ok;
}

CPlayerData::CPlayerData() { SetDescription("No description"); }

void CPlayerData::ModMoney(int32_t delta) {
    // In 64 bits: two large amounts must not wrap before the clamp.
    KeepMoneyBounds(int64_t(i_money) + int64_t(delta));
}

void CPlayerData::ModReputation(float delta) {
    f_reputation += delta;
    ClampFloat(&f_reputation, 0.0f, 100.0f);
}

void CPlayerData::KeepMoneyBounds(int64_t money) { i_money = int32_t(money < 0 ? 0 : money > kMaxMoney ? kMaxMoney : money); }

void CPlayerData::SetDescription(const char* text) {
    std::memset(st_description, 0, sizeof st_description);
    CopyText(st_description, sizeof st_description, text);
}

void CPlayerData::Encode(uint8_t* out) const {
    platform::StoreF32(out, f_one);
    platform::StoreF32(out + 4, f_reputation);
    platform::StoreI32(out + 8, i_money);
    // Nothing after the terminator: the field is written cut and zero-filled.
    std::memset(out + 12, 0, kDescriptionSize);
    std::memcpy(out + 12, st_description, strnlen(st_description, kDescriptionSize - 1));
}

void CPlayerData::Decode(const uint8_t* in) {
    f_one = platform::LoadF32(in);
    f_reputation = platform::LoadF32(in + 4);
    // A hand-edited save holds what it likes; the game's standing keeps the bounds its changes keep.
    KeepMoneyBounds(platform::LoadI32(in + 8));
    ModReputation(0.0f);
    std::memset(st_description, 0, sizeof st_description);
    std::memcpy(st_description, in + 12, strnlen(reinterpret_cast<const char*>(in + 12), kDescriptionSize - 1));
}

bool CPlayerData::Save(const char* path) {
    if (!CheckGamePath(path, "SaveGame")) return false;
    platform::ByteWriter image;
    image.I32(kRecordSize);
    uint8_t record[kRecordSize];
    Encode(record);
    image.Write(record, sizeof record);
    size_t size = 0;
    if (!SaveFitsTheBound(path, image.bytes.size(), &size)) return false;
    // Measured before the bytes are made: a refused save costs nothing more.
    if (!FitsTheRunsBounds(path, size, false)) return false;
    std::vector<uint8_t> vars;
    bool ok = GlobalVarBytes(&vars);
    if (ok) {
        image.Write(vars.data(), vars.size());
        bool over_bound = false;
        ok = PutSaveInPlace(path, image.bytes, [&](bool new_file) {
            over_bound = new_file && !FitsTheRunsBounds(path, 0, true);
            if (over_bound) return false;
            // Counted before the file is written: a write that fails half way has still used the disk.
            u_save_bytes_written += image.bytes.size();
            if (new_file) ++i_save_files_made;
            return true;
        });
        if (over_bound) return false;  // said why already; the earlier save stays
    }
    if (!ok) LogError("Error saving player data file %s.", path);
    return ok;
}

bool CPlayerData::FitsTheRunsBounds(const char* path, size_t bytes, bool new_file) {
    const bool fits = u_save_bytes_written + bytes <= kMaxSaveBytesPerRun &&
                      (!new_file || i_save_files_made < kMaxNewSaveFilesPerRun);
    if (!fits) {
        if (!b_save_bound_logged)
            LogError("SaveGame> this run has written %llu bytes of saves in %d new files, near the most a run may "
                     "(%llu bytes, %d files); %s and the saves after it are not written.",
                     static_cast<unsigned long long>(u_save_bytes_written), i_save_files_made,
                     static_cast<unsigned long long>(kMaxSaveBytesPerRun), kMaxNewSaveFilesPerRun, path);
        b_save_bound_logged = true;
        return false;
    }
    return true;
}

bool CPlayerData::Load(const char* path) {
    if (!CheckGamePath(path, "LoadGame")) return false;
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) {
        LogError("Error finding player data file %s.", path);
        return false;
    }
    CPlayerData loaded;
    bool ok = SizeFitsASave(file);
    if (!ok) LogError("Error loading player data file %s: it is no save file.", path);
    if (ok && !ReadStoredRecord(file, &loaded)) {
        LogError("Couldn't read player size info");
        ok = false;
    }
    CScriptEngine* engine = g_app.p_script_engine;
    if (ok && !(engine && engine->FindScript(0))) {
        LogError("Scripting engine not initted, can't load the global variables.");
        ok = false;
    }
    // The variable reader checks its whole block before it changes a variable; the record
    // follows only when it took them.
    ok = ok && engine->LoadScriptVars(0, file);
    std::fclose(file);
    if (ok) {
        // The stored record only: what this run has saved stays counted.
        f_one = loaded.f_one;
        f_reputation = loaded.f_reputation;
        i_money = loaded.i_money;
        std::memcpy(st_description, loaded.st_description, sizeof st_description);
    }
    return ok;
}

bool CPlayerData::ReadSaveDescription(char* out, const char* path) {
    if (!CheckGamePath(path, "GetSaveDescription")) {
        out[0] = 0;
        return false;
    }
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) {
        CopyText(out, kDescriptionSize, "Empty");
        return false;
    }
    CPlayerData stored;
    const bool ok = ReadStoredRecord(file, &stored);
    if (!ok) LogError("Couldn't read player size info");
    std::fclose(file);
    CopyText(out, kDescriptionSize, ok ? stored.st_description : "");
    return ok;
}
