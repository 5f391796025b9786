#include "shell/settings.h"

#include <cstring>

#include "platform/byte_io.h"
#include "platform/file_open.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/log.h"

namespace {

std::string InExeDir(const char* name) { return std::string(GetExeDirCached()) + (name ? name : ""); }

}  // namespace

bool FileWriteInt(int32_t value, FILE* file) {
    if (!file) return false;
    uint8_t bytes[4];
    platform::StoreI32(bytes, value);
    return std::fwrite(bytes, 1, 4, file) == 4;
}

CSettings::CSettings() {
    std::memset(block, 0, sizeof block);
    platform::StoreI32(block + 4, 800);
    platform::StoreI32(block + 8, 600);
    platform::StoreI32(block + 12, 32);
}

int32_t CSettings::ReservedInt(uint32_t offset) const {
    if (offset > kBlockSize - 4) return 0;
    return platform::LoadI32(block + offset);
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
        if (path != st_reported_missing) LogMsg("%s not found, using defaults.", path.c_str());
        st_reported_missing = path;
        return false;
    }
    st_reported_missing.clear();
    long file_size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) file_size = std::ftell(file);
    if (file_size < 0 || std::fseek(file, 0, SEEK_SET) != 0) file_size = -1;

    uint8_t size_bytes[4];
    if (file_size < 0 || std::fread(size_bytes, 1, 4, file) != 4) {
        LogError("Couldn't read CSettings size info");
        std::fclose(file);
        return false;
    }
    const uint32_t record_size = platform::LoadU32(size_bytes);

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
