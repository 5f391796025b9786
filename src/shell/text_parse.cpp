/*
 * Loads a whole text file, from disk by the data-file rule or from a zip archive, into one
 * malloc'd buffer with two zero bytes appended, then hands it out line by line from a cursor into
 * that buffer. Open and OpenFromArchive both check the size bound and pass the buffer to Adopt,
 * which picks the encoding and places the cursor. GetLine or GetLineW then copy each line into
 * p_line, and GetFieldSep cuts the current ANSI line into p_field. The line and field buffers are
 * allocated once and only grow; each returned pointer stays valid until the next call that writes
 * the same buffer.
 */
#include "shell/text_parse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/zip_archive.h"

namespace {

// Starting size in bytes of the line and field buffers; GrowLine doubles from it.
constexpr int32_t kInitialBufferSize = 4048;
// Whatever bound a user sets, the reader's positions are 32-bit.
constexpr uint32_t kMaxTextFileSize = 0x7FFFFF00u;

// Zero-filled so each buffer starts as an empty string; null when malloc fails, and the caller
// then records a size of zero.
char* AllocEmptyText(int32_t size) {
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (buffer) std::memset(buffer, 0, static_cast<size_t>(size));
    return buffer;
}

}  // namespace

// The bound is clamped, so a larger max_bytes still stops at kMaxTextFileSize. If the line buffer
// could not be allocated, GetLine reports that no file was opened; if the field buffer could not,
// GetFieldSep returns an empty string.
CTextParse::CTextParse(uint32_t max_bytes) : u_max_bytes(max_bytes < kMaxTextFileSize ? max_bytes : kMaxTextFileSize) {
    p_line = AllocEmptyText(kInitialBufferSize);
    p_field = AllocEmptyText(kInitialBufferSize);
    if (!p_line || !p_field) LogError("Out of memory in CTextParse");
    i_line_size = p_line ? kInitialBufferSize : 0;
    i_field_size = p_field ? kInitialBufferSize : 0;
}

CTextParse::~CTextParse() {
    std::free(p_line);
    std::free(p_field);
    std::free(p_data);
}

void CTextParse::Adopt(uint8_t* data, uint32_t byte_count) {
    // The buffer holds byte_count + 2 bytes: the two zero units end the text whatever it is.
    data[byte_count] = 0;
    data[byte_count + 1] = 0;
    // The old text is released only here, after the new buffer exists, which is why a failed open
    // keeps it.
    std::free(p_data);
    p_data = data;
    u_bytes = byte_count;
    // A first byte of 0xFF marks UTF-16, and i_pos and i_len then count 16-bit units, the cursor
    // starting at unit 1 past the mark. Example: 10 bytes, the mark plus four characters, give
    // i_len (10 + 2) / 2 = 6, units 1 to 4 being text and unit 5 the terminator.
    b_unicode = byte_count >= 1 && data[0] == 0xFF;
    i_pos = b_unicode ? 1 : 0;
    // i_len includes the terminator bytes, so they are read as the end of the last line; after a
    // final line feed, one more call returns an empty line before the end is reported.
    i_len = byte_count + 2;
    if (b_unicode) i_len /= 2;
}

bool CTextParse::Open(const char* name) {
    if (!name) name = "";
    // st_dir and name are joined with no separator added between them.
    std::string path = std::string(st_dir) + name;
    std::string resolved = ResolveDataFile(path.c_str());
    std::vector<uint8_t> bytes;
    platform::FileIdentity file;
    // ReadFile applies u_max_bytes itself; TooLarge goes through SizeAccepted for its log line,
    // and the result is false either way.
    switch (platform::ReadFile(resolved, u_max_bytes, &bytes, &file)) {
        case platform::ReadResult::Ok: break;
        case platform::ReadResult::TooLarge: SizeAccepted(path.c_str(), file.version.size); return false;
        case platform::ReadResult::Failed: LogError("Couldn't read %s.", path.c_str()); return false;
        default: LogMsg("Couldn't open %s..", path.c_str()); return false;
    }
    // Two bytes beyond the file for Adopt's terminators, from malloc so the destructor's free
    // matches.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(bytes.size() + 2));
    if (!data) {
        LogError("Out of memory in CTextParse");
        return false;
    }
    // Skipped for an empty file, whose vector may hold no storage.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    Adopt(data, static_cast<uint32_t>(bytes.size()));
    return true;
}

bool CTextParse::OpenFromArchive(CZipArchive* archive, const char* name) {
    if (!archive || !name) return false;
    uint64_t size = 0;
    // The member's size is checked before LoadFile, so an oversized member is never loaded.
    if (!archive->MemberSize(name, &size) || !SizeAccepted(name, size)) return false;
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!archive->LoadFile(name, &data, 0, &length)) {
        // Whatever LoadFile left in data is freed; free of null does nothing.
        std::free(data);
        return false;
    }
    Adopt(data, length);
    return true;
}

bool CTextParse::SizeAccepted(const char* name, uint64_t size) const {
    // Compared in 64 bits, so a member over 4 GiB is refused rather than wrapped.
    if (size <= u_max_bytes) return true;
    LogError("%s is %llu bytes, more than the %u bytes such a file may hold; it is not read.", name,
             static_cast<unsigned long long>(size), u_max_bytes);
    return false;
}

bool CTextParse::GrowLine(size_t needed_bytes) {
    LogError("Line too big, let's realocate the buffer");
    // Doubles from the current size until the need fits: 4048 bytes needing 4050 become 8096.
    size_t size = static_cast<size_t>(i_line_size > 0 ? i_line_size : kInitialBufferSize);
    while (size < needed_bytes) size *= 2;
    // Sizes beyond INT32_MAX are refused because i_line_size is 32-bit. A failed realloc keeps the
    // old p_line, so the caller can still write its terminator.
    char* grown = size > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                      ? nullptr
                      : static_cast<char*>(std::realloc(p_line, size));
    if (!grown) {
        LogError("CTextParse:  Error doing realloc.");
        b_error = true;
        return false;
    }
    p_line = grown;
    i_line_size = static_cast<int32_t>(size);
    return true;
}

bool CTextParse::GetLine(const char** line) {
    b_error = false;
    if (p_line && i_line_size > 0) p_line[0] = 0;
    if (line) *line = nullptr;
    if (!p_data || !p_line) {
        LogMsg("Can't get next line, no file was opened.");
        return false;
    }
    // At the end the cursor rewinds to 0, so the next call starts the text again.
    if (i_pos >= i_len) {
        i_pos = 0;
        return false;
    }
    size_t count = 0;
    while (i_pos < i_len) {
        const uint8_t c = p_data[i_pos];
        if (c == 10) {
            ++i_pos;
            // Drops the CR of CR LF, whatever character it is.
            if (count > 0) --count;
            break;
        }
        // Grows when only the terminator's byte is left, asking for room for this byte plus the
        // terminator.
        if (count + 1 >= static_cast<size_t>(i_line_size) && !GrowLine(count + 2)) {
            p_line[0] = 0;
            return false;
        }
        p_line[count++] = static_cast<char>(c);
        ++i_pos;
    }
    p_line[count] = 0;
    if (line) *line = p_line;
    return true;
}

bool CTextParse::GetLineW(const char16_t** line) {
    b_error = false;
    if (p_line && i_line_size >= 2) p_line[0] = p_line[1] = 0;
    if (line) *line = nullptr;
    if (!p_data || !p_line) {
        LogMsg("Can't get next line, no file was opened.");
        return false;
    }
    if (i_pos >= i_len) {
        // Rewinds to unit 1, so the next pass skips the byte-order mark again.
        i_pos = 1;
        return false;
    }
    if (!b_unicode) {
        LogError("File isn't unicode, can't process.");
        return false;
    }
    size_t count = 0;
    while (i_pos < i_len) {
        const size_t at = static_cast<size_t>(i_pos) * 2;
        // Units are assembled byte by byte in little-endian order, independent of the host's byte
        // order and of the buffer's alignment.
        char16_t unit = static_cast<char16_t>(p_data[at] | (p_data[at + 1] << 8));
        if (unit == 10) {
            ++i_pos;
            if (count > 0) --count;
            break;
        }
        if (unit == 9 && b_tabs_to_spaces) unit = 32;
        // Each unit takes two bytes and room stays for the two-byte terminator; memcpy writes into
        // the char buffer without assuming char16_t alignment.
        if ((count + 2) * 2 > static_cast<size_t>(i_line_size) && !GrowLine((count + 2) * 2)) {
            p_line[0] = p_line[1] = 0;
            return false;
        }
        std::memcpy(p_line + count * 2, &unit, 2);
        ++count;
        ++i_pos;
    }
    const char16_t zero = 0;
    std::memcpy(p_line + count * 2, &zero, 2);
    if (line) *line = reinterpret_cast<const char16_t*>(p_line);
    return true;
}

const char* CTextParse::GetFieldSep(int32_t n, char sep) {
    static const char kEmpty[1] = {0};
    // Returned when either buffer is missing, so callers always get a terminated string.
    if (!p_line || !p_field) return kEmpty;
    // A field is never longer than its line: size the field buffer to the line.
    const size_t needed = std::strlen(p_line) + 1;
    // Only grows; a failed realloc keeps the old buffer and returns it empty.
    if (needed > static_cast<size_t>(i_field_size)) {
        char* grown = static_cast<char*>(std::realloc(p_field, needed));
        if (!grown) {
            LogError("CTextParse:  Error doing realloc.");
            p_field[0] = 0;
            return p_field;
        }
        p_field = grown;
        i_field_size = static_cast<int32_t>(needed);
    }
    ::GetField(p_line, n, sep, p_field, static_cast<size_t>(i_field_size));
    return p_field;
}

bool GetField(const char* text, int32_t n, char sep, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = 0;
    if (!text) return false;
    size_t length = 0;
    int32_t counter = 1;
    // counter is the number of the field being read. Example, n = 2 on "a|bc|d": "a" is discarded
    // at the first separator, "bc" is collected, and the second separator returns it with true. n
    // = 3 gives "d" with false, and n = 4 ends with counter 3 and comes back empty.
    for (const char* p = text; *p; ++p) {
        if (*p == sep) {
            ++counter;
            if (counter > n) {
                out[length] = 0;
                return true;
            }
            length = 0;
            continue;
        }
        if (*p == '\n') continue;
        // Characters past out_size - 1 are dropped, but scanning goes on, so later separators
        // still count.
        if (length + 1 < out_size) out[length++] = *p;
    }
    if (counter < n) length = 0;
    out[length] = 0;
    return false;
}

bool GetField(const char* text, int32_t n, char sep, std::string& out) {
    out.clear();
    if (!text) return false;
    // The same counting as the buffer version, with no length limit.
    int32_t counter = 1;
    for (const char* p = text; *p; ++p) {
        if (*p == sep) {
            ++counter;
            if (counter > n) return true;
            out.clear();
            continue;
        }
        if (*p != '\n') out.push_back(*p);
    }
    if (counter < n) out.clear();
    return false;
}

std::string ReplaceAll(const std::string& find, const std::string& replacement, std::string text) {
    // An empty find would match at the same position forever, so the text comes back unchanged.
    if (find.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(find, pos)) != std::string::npos) {
        text.replace(pos, find.size(), replacement);
        // Resuming after the inserted text keeps a replacement that contains find from being
        // matched again: "a" replaced by "aa" in "aa" gives "aaaa".
        pos += replacement.size();
    }
    return text;
}

char* ReplaceAll(const char* find, const char* replacement, char* text, size_t text_size) {
    if (!text || !find || !*find || text_size == 0) return text;
    // A null replacement counts as empty; the work is done on std::string copies, and CopyText
    // writes the result back.
    std::string result = ReplaceAll(std::string(find), std::string(replacement ? replacement : ""),
                                    std::string(text));
    CopyText(text, text_size, result.c_str());
    return text;
}
