#include "shell/settings.h"

#include <cstring>

#include "platform/paths.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/log.h"

namespace {

void PutInt(uint8_t* at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

std::string InExeDir(const char* name) { return std::string(GetExeDirCached()) + (name ? name : ""); }

}  // namespace

bool FileWriteInt(int32_t value, FILE* file) {
    if (!file) return false;
    uint8_t bytes[4];
    PutInt(bytes, value);
    return std::fwrite(bytes, 1, 4, file) == 4;
}

CSettings::CSettings() {
    std::memset(block, 0, sizeof block);
    PutInt(block + 4, 800);
    PutInt(block + 8, 600);
    PutInt(block + 12, 32);
}

int32_t CSettings::ReservedInt(uint32_t offset) const {
    if (offset > kBlockSize - 4) return 0;
    const uint8_t* at = block + offset;
    return static_cast<int32_t>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                                uint32_t(at[3]) << 24);
}

bool CSettings::Save(const char* name) { return SaveTo(InExeDir(name), g_app.p_input); }

bool CSettings::Load(const char* name) { return LoadFrom(InExeDir(name), g_app.p_input); }

bool CSettings::SaveTo(const std::string& path, CInput* input) {
    FILE* file = platform::OpenFile(path, "wb");
    if (!file) {
        LogError("Error saving CSettings to %s.", path.c_str());
        return false;
    }
    bool ok = FileWriteInt(static_cast<int32_t>(kBlockSize), file);
    ok = std::fwrite(block, 1, sizeof block, file) == sizeof block && ok;
    if (input) ok = input->WriteBindings(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        LogError("Error saving CSettings to %s.", path.c_str());
        return false;
    }
    return true;
}

bool CSettings::LoadFrom(const std::string& path, CInput* input) {
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) {
        LogMsg("%s not found, using defaults.", path.c_str());
        return false;
    }
    long file_size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) file_size = std::ftell(file);
    if (file_size < 0 || std::fseek(file, 0, SEEK_SET) != 0) file_size = -1;

    uint8_t size_bytes[4];
    if (file_size < 0 || std::fread(size_bytes, 1, 4, file) != 4) {
        LogError("Couldn't read CSettings size info");
        std::fclose(file);
        return false;
    }
    const uint32_t record_size = uint32_t(size_bytes[0]) | uint32_t(size_bytes[1]) << 8 |
                                 uint32_t(size_bytes[2]) << 16 | uint32_t(size_bytes[3]) << 24;

    // Read into a copy: a refused file leaves the block as it was.
    uint8_t loaded[kBlockSize] = {};
    const uint32_t to_read = record_size < kBlockSize ? record_size : kBlockSize;
    const bool record_fits = record_size > 0 && uint64_t(record_size) + 4 <= uint64_t(file_size);
    if (!record_fits || std::fread(loaded, 1, to_read, file) != to_read ||
        (record_size > kBlockSize &&
         std::fseek(file, static_cast<long>(record_size - kBlockSize), SEEK_CUR) != 0)) {
        LogError("Couldn't read CSetting info");
        std::fclose(file);
        return false;
    }
    std::memcpy(block, loaded, sizeof block);

    if (input) input->ReadBindings(file);
    std::fclose(file);
    return true;
}
