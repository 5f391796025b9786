#include "shell/zip_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unzip.h>

#include "platform/file_reader.h"
#include "shell/log.h"

namespace {

// minizip reads the archive's bytes held in memory, each stream through a cursor of its own.
struct ArchiveCursor {
    const std::vector<uint8_t>* bytes = nullptr;
    uint64_t at = 0;
};

voidpf OpenArchiveBytes(voidpf opaque, const void*, int mode) {
    const int access = mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER;
    if (!opaque || access != ZLIB_FILEFUNC_MODE_READ) return nullptr;  // the archive is only read
    return new ArchiveCursor{static_cast<const std::vector<uint8_t>*>(opaque), 0};
}

uLong ReadArchiveBytes(voidpf, voidpf stream, void* buf, uLong size) {
    auto* cursor = static_cast<ArchiveCursor*>(stream);
    const uint64_t total = cursor->bytes->size();
    const uint64_t left = cursor->at < total ? total - cursor->at : 0;
    const uLong n = static_cast<uLong>(std::min<uint64_t>(size, left));
    if (n > 0) std::memcpy(buf, cursor->bytes->data() + cursor->at, n);
    cursor->at += n;
    return n;
}

uLong WriteArchiveBytes(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellArchiveBytes(voidpf, voidpf stream) { return static_cast<ArchiveCursor*>(stream)->at; }

long SeekArchiveBytes(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* cursor = static_cast<ArchiveCursor*>(stream);
    const uint64_t total = cursor->bytes->size();
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_CUR: base = cursor->at; break;
        case ZLIB_FILEFUNC_SEEK_END: base = total; break;
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        default: return -1;
    }
    // A position past the end is refused, as a seek on a file of that size would fail the read.
    if (offset > total || base > total - offset) return -1;
    cursor->at = base + offset;
    return 0;
}

int CloseArchiveBytes(voidpf, voidpf stream) {
    delete static_cast<ArchiveCursor*>(stream);
    return 0;
}

int ErrorArchiveBytes(voidpf, voidpf) { return 0; }

zlib_filefunc64_def MemoryFileFunctions(const std::vector<uint8_t>* bytes) {
    zlib_filefunc64_def table{};
    table.zopen64_file = OpenArchiveBytes;
    table.zread_file = ReadArchiveBytes;
    table.zwrite_file = WriteArchiveBytes;
    table.ztell64_file = TellArchiveBytes;
    table.zseek64_file = SeekArchiveBytes;
    table.zclose_file = CloseArchiveBytes;
    table.zerror_file = ErrorArchiveBytes;
    table.opaque = const_cast<std::vector<uint8_t>*>(bytes);
    return table;
}

// Member names match without case for a to z only (as minizip's own comparison does), so
// letters outside ASCII stay as they are.
std::string FoldedName(const char* name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The longest member name a lookup may ask for.
constexpr size_t kMaxNameLength = 255;

}  // namespace

CZipArchive::~CZipArchive() { Close(); }

bool CZipArchive::Open(const char* path) {
    Close();
    if (!path || !*path) return false;
    // Resolved as the platform resolves data paths, so a path written with '\' and any letter
    // case finds the file.
    platform::FileIdentity file;
    const platform::ReadResult read = platform::ReadFile(path, kMaxArchiveSize, &m_bytes, &file);
    if (read == platform::ReadResult::TooLarge)
        LogError("The archive %s is %llu bytes, more than the %llu an archive may hold; it is not opened.", path,
                 static_cast<unsigned long long>(file.version.size), static_cast<unsigned long long>(kMaxArchiveSize));
    if (read != platform::ReadResult::Ok) return false;
    i_archive_size = m_bytes.size();
    zlib_filefunc64_def table = MemoryFileFunctions(&m_bytes);
    h_zip = unzOpen2_64(path, &table);
    if (!h_zip || !IndexMembers(path)) {
        Close();
        return false;
    }
    return true;
}

bool CZipArchive::IndexMembers(const char* path) {
    unzFile zip = static_cast<unzFile>(h_zip);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return false;
    auto refuse = [&] {
        LogError("The archive %s holds more than the %llu files it may hold; it is not opened.", path,
                 static_cast<unsigned long long>(kMaxMembers));
        return false;
    };
    if (global.number_entry > kMaxMembers) return refuse();
    m_members.reserve(static_cast<size_t>(global.number_entry));
    uint64_t walked = 0;
    for (int code = unzGoToFirstFile(zip); code == UNZ_OK; code = unzGoToNextFile(zip)) {
        // The count the directory's end states is not what is trusted: the walk is bounded.
        if (++walked > kMaxMembers) return refuse();
        char name[kMaxNameLength + 2];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        name[sizeof name - 1] = 0;
        // A longer stored name can never be asked for.
        if (info.size_filename > kMaxNameLength) continue;
        unz64_file_pos position{};
        if (unzGetFilePos64(zip, &position) != UNZ_OK) break;
        // The first of two members with one name is the one found, as a walk would find it.
        m_members.emplace(FoldedName(name), MemberPosition{position.pos_in_zip_directory, position.num_of_file});
    }
    return true;
}

bool CZipArchive::SizesPlausible(const char* name, uint64_t compressed, uint64_t uncompressed,
                                 unsigned long method) const {
    // A member's buffer is sized from its header before any data is read, so a forged size
    // would make a few bytes of archive claim megabytes of memory.
    const bool fits = compressed <= i_archive_size;
    const bool ratio = method == Z_DEFLATED ? uncompressed <= compressed * kMaxDeflateRatio + 64
                                            : uncompressed <= compressed;
    if (fits && ratio) return true;
    LogError("Zip member %s claims %llu bytes from %llu stored bytes; it is not loaded.", name,
             static_cast<unsigned long long>(uncompressed), static_cast<unsigned long long>(compressed));
    return false;
}

void CZipArchive::Close() {
    if (h_zip) {
        unzClose(static_cast<unzFile>(h_zip));
        h_zip = nullptr;
    }
    m_members.clear();
    std::vector<uint8_t>().swap(m_bytes);
    i_archive_size = 0;
}

bool CZipArchive::Locate(const char* name) {
    if (!h_zip || !name) return false;
    const size_t length = std::strlen(name);
    // A longer name cannot be a member the program asks for; refusing it beats matching a
    // truncated prefix that names another member.
    if (length == 0 || length > kMaxNameLength) return false;
    std::string member = FoldedName(name);
    for (char& c : member) {
        if (c == '\\') c = '/';
    }
    const auto found = m_members.find(member);
    if (found == m_members.end()) return false;
    const unz64_file_pos position{found->second.directory_offset, found->second.file_number};
    return unzGoToFilePos64(static_cast<unzFile>(h_zip), &position) == UNZ_OK;
}

bool CZipArchive::FileExists(const char* name) { return Locate(name); }

bool CZipArchive::MemberSize(const char* name, uint64_t* size) {
    if (!size || !Locate(name)) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(h_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    *size = info.uncompressed_size;
    return true;
}

bool CZipArchive::LoadFile(const char* name, uint8_t** buffer, uint32_t size, uint32_t* length) {
    if (!h_zip || !buffer || !length) return false;
    if (!Locate(name)) return false;
    unzFile zip = static_cast<unzFile>(h_zip);

    unz_file_info64 info{};
    int code = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (code != UNZ_OK) {
        LogError("error %d with zipfile in unzGetCurrentFileInfo", code);
        return false;
    }
    if (info.uncompressed_size > kMaxMemberSize) {
        LogError("Zip member %s is too large to load (%llu bytes).", name,
                 static_cast<unsigned long long>(info.uncompressed_size));
        return false;
    }
    if (!SizesPlausible(name, info.compressed_size, info.uncompressed_size, info.compression_method))
        return false;
    const uint32_t member_size = static_cast<uint32_t>(info.uncompressed_size);

    uint8_t* target = nullptr;
    if (size == 0) {
        target = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(member_size) + 2));
        *buffer = target;
        if (!target) {
            LogError("Couldn't allocate the required %d bytes to unzip into.",
                     static_cast<int>(member_size + 2));
            return false;
        }
        *length = member_size;
    } else {
        target = *buffer;
        if (!target) return false;
        if (size < member_size) {
            LogError("%d bytes isn't enough space to decompress %s into.", static_cast<int>(size),
                     name);
            return false;
        }
    }

    code = unzOpenCurrentFile(zip);
    if (code != UNZ_OK) {
        LogError("error %d with zipfile in unzOpenCurrentFile", code);
        return false;
    }
    bool ok = true;
    uint32_t total = 0;
    while (total < member_size) {
        const int got = unzReadCurrentFile(zip, target + total, member_size - total);
        if (got < 0) {
            LogError("error %d with zipfile in unzReadCurrentFile", got);
            ok = false;
            break;
        }
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
    }
    if (ok && total != member_size) {
        // The member's data ended before its stored size: a damaged or forged entry.
        LogError("error %d with zipfile in unzReadCurrentFile", UNZ_ERRNO);
        LogError("Only %u of %u bytes of %s could be unzipped.", total, member_size, name);
        ok = false;
    }
    code = unzCloseCurrentFile(zip);
    if (ok && code != UNZ_OK) {
        LogError("error %d with zipfile in unzCloseCurrentFile", code);
        ok = false;
    }
    if (ok && size != 0) *length = member_size;
    return ok;
}

std::vector<std::string> CZipArchive::ListMembers() {
    std::vector<std::string> names;
    if (!h_zip) return names;
    unzFile zip = static_cast<unzFile>(h_zip);
    for (int code = unzGoToFirstFile(zip); code == UNZ_OK; code = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // minizip terminates the name only when it fits.
        name[sizeof name - 1] = 0;
        names.emplace_back(name);
    }
    return names;
}

bool CZipArchive::LoadFile(const char* name, std::vector<uint8_t>& out) {
    out.clear();
    uint8_t* data = nullptr;
    uint32_t length = 0;
    const bool ok = LoadFile(name, &data, 0, &length);
    if (ok) out.assign(data, data + length);
    std::free(data);
    return ok;
}
