#pragma once
// One open zip archive ("data\resource.dat"), read only. Member names are matched without case
// for a to z, and the program's '\' separators are turned into '/'.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CZipArchive {
public:
    // Members larger than this are refused: the archive holds scripts and small data files.
    static constexpr uint32_t kMaxMemberSize = 64u * 1024u * 1024u;

    CZipArchive() = default;
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Closes any open archive, then opens path (resolved as the platform resolves data paths).
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return h_zip != nullptr; }

    bool FileExists(const char* name);
    // The uncompressed size the member's header gives; false when there is no such member.
    bool MemberSize(const char* name, uint64_t* size);
    bool IsFileInArchive(const char* name) { return FileExists(name); }
    // The stored member names, in archive order (for tools and tests).
    std::vector<std::string> ListMembers();

    // Reads a member whole. size 0: *buffer becomes a new malloc'd buffer of the uncompressed
    // size + 2 bytes (the two extra bytes are for the caller's terminator and are not written)
    // and *length the uncompressed size; the buffer belongs to the caller (free) even when the
    // result is false. size > 0: *buffer is the caller's buffer of that many bytes.
    bool LoadFile(const char* name, uint8_t** buffer, uint32_t size, uint32_t* length);
    // The member whole, into out; false (out emptied) on any failure.
    bool LoadFile(const char* name, std::vector<uint8_t>& out);

    // Deflate cannot expand data more than about 1032 times; a member claiming more is forged.
    static constexpr uint64_t kMaxDeflateRatio = 1032;
    // The most members an archive may hold: the count a zip directory holds without its 64-bit
    // extension. The names are indexed when the archive opens, and an index of more would cost
    // the opening seconds and tens of megabytes for content that never needs so many files.
    static constexpr uint64_t kMaxMembers = 65535;
    // The archive is read whole when it opens, and its members come from those bytes: one
    // rewritten or replaced while the game runs changes nothing the game reads from it. An
    // archive beyond this is not opened.
    static constexpr size_t kMaxArchiveSize = size_t(256) << 20;

private:
    bool Locate(const char* name);
    // Whether the member's stored sizes are ones the archive's own bytes could deliver.
    bool SizesPlausible(const char* name, uint64_t compressed, uint64_t uncompressed, unsigned long method) const;
    // Reads the central directory once, so that finding a member (or missing one) does not walk
    // it again; false when the archive holds more members than may be indexed.
    bool IndexMembers(const char* path);
    struct MemberPosition {
        uint64_t directory_offset = 0;
        uint64_t file_number = 0;
    };
    void* h_zip = nullptr;  // unzFile
    // The archive's bytes, read when it opened; minizip reads them through cursors of its own.
    std::vector<uint8_t> m_bytes;
    uint64_t i_archive_size = 0;
    // Member names folded as lookups fold them (a to z without case), to where each is stored.
    std::unordered_map<std::string, MemberPosition> m_members;
};
