#include "game/player_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/file_open.h"
#include "platform/paths.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

// A save holds a few hundred variables at most; anything far beyond is not a save.
constexpr size_t kMaxSaveFileSize = size_t(64) << 20;

// The record of an open save file into `record` (zeroed first, so a shorter record from an
// older version keeps its missing fields zero); on success the file stands at the variable
// block, 4 + N bytes in, wherever the stored record ends.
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
    if (!ok) {
        LogError("Couldn't read player size info");
        return false;
    }
    record->Decode(bytes);
    return true;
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

// Writes the bytes beside the file, makes sure they reached the disk and read back the same,
// then renames them over it: the old file stays whole until the new one is.
bool ReplaceFileWith(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string target = platform::ResolvePath(path);
    const std::string temporary = target + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    std::vector<uint8_t> written;
    ok = ok && platform::ReadWholeFile(temporary, bytes.size() + 1, &written) && written == bytes;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with its directory.
    const std::string dir = GetDirPart(target.c_str());
    const int dir_fd = ::open(dir.empty() || dir == target ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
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
    const int64_t sum = int64_t(i_money) + int64_t(delta);
    i_money = int32_t(sum < 0 ? 0 : sum > kMaxMoney ? kMaxMoney : sum);
}

void CPlayerData::ModReputation(float delta) {
    f_reputation += delta;
    ClampFloat(&f_reputation, 0.0f, 100.0f);
}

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
    i_money = platform::LoadI32(in + 8);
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
    std::vector<uint8_t> vars;
    bool ok = GlobalVarBytes(&vars);
    if (ok) {
        image.Write(vars.data(), vars.size());
        ok = ReplaceFileWith(path, image.bytes);
    }
    if (!ok) LogError("Error saving player data file %s.", path);
    return ok;
}

bool CPlayerData::Load(const char* path) {
    if (!CheckGamePath(path, "LoadGame")) return false;
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) {
        LogError("Error finding player data file %s.", path);
        return false;
    }
    CPlayerData loaded;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::rewind(file);
    bool ok = size >= 0 && size_t(size) <= kMaxSaveFileSize;
    if (!ok) LogError("Error loading player data file %s: it is no save file.", path);
    ok = ok && ReadStoredRecord(file, &loaded);
    CScriptEngine* engine = g_app.p_script_engine;
    if (ok && !(engine && engine->FindScript(0))) {
        LogError("Scripting engine not initted, can't load the global variables.");
        ok = false;
    }
    // The variable reader checks its whole block before it changes a variable; the record
    // follows only when it took them.
    ok = ok && engine->LoadScriptVars(0, file);
    std::fclose(file);
    if (ok) *this = loaded;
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
    std::fclose(file);
    CopyText(out, kDescriptionSize, ok ? stored.st_description : "");
    return ok;
}
