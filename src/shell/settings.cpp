/*
 * Keeps a fixed-size settings block and stores it with the input bindings in a file of the
 * executable's directory. The file holds a 4-byte record size, the record, then the bindings;
 * Encode builds these bytes in memory, SaveTo puts them in place of the file, and LoadFrom reads
 * the record into the block and passes the rest of the file to ReadBindings.
 */
#include "shell/settings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/byte_io.h"
#include "platform/directory_handle.h"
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
    // An offset whose four bytes would not all fall inside the block reads as 0; kBlockSize - 4
    // reads the last four.
    if (offset > kBlockSize - 4) return 0;
    return platform::LoadI32(block + offset);
}

bool CSettings::Save(const char* name) { return SaveTo(InExeDir(name), g_app.p_input); }

bool CSettings::Load(const char* name) { return LoadFrom(InExeDir(name), g_app.p_input); }

bool CSettings::Encode(CInput* input, std::vector<uint8_t>* out) const {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) return false;
    // Each step runs even after an earlier one has failed, so the stream is always closed and its
    // buffer freed; out is filled only when every step succeeded.
    bool ok = FileWriteInt(static_cast<int32_t>(kBlockSize), memory);
    ok = std::fwrite(block, 1, sizeof block, memory) == sizeof block && ok;
    if (input) ok = input->WriteBindings(memory) && ok;
    ok = std::fclose(memory) == 0 && ok;
    if (ok) out->assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
    std::free(buffer);
    return ok;
}

// Written beside the old file and renamed over it, as the saves are: a game killed while it
// writes leaves the old settings or the new ones whole, never an empty file. A link or any
// other kind of file in its place is left alone.
bool CSettings::SaveTo(const std::string& path, CInput* input) {
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::vector<uint8_t> bytes;
    platform::DirectoryHandle dir;
    // A path without a separator is saved in the current directory; one ending in a separator has
    // no name and fails.
    bool ok = !name.empty() && dir.Open(folder, "") && Encode(input, &bytes);
    if (ok) {
        bool exists = false;
        // A regular file, or no file at all, may be replaced; a name that exists but cannot be
        // opened as a regular file stops the save.
        if (FILE* old = dir.OpenRegularFile(name, &exists))
            std::fclose(old);
        else
            ok = !exists;
    }
    ok = ok && dir.ReplaceFile(name, bytes);
    if (!ok) LogError("Error saving CSettings to %s.", path.c_str());
    return ok;
}

bool CSettings::LoadFrom(const std::string& path, CInput* input) {
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) {
        // A missing file is logged once, not again while loads keep failing on the same path.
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
    // A shorter record fills only its own bytes and zeroes the rest of the block; a longer one
    // fills the block and its extra bytes are skipped, so the bindings are read from just after
    // the record.
    const uint32_t to_read = record_size < kBlockSize ? record_size : kBlockSize;
    // Summed in 64 bits so a size near 2^32 cannot wrap past the file-size check; a zero size is
    // refused.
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
