#pragma once
// Reads a whole text file (from disk or from the resource archive) into memory and hands it
// out line by line; lines are cut into fields at a separator ('|' in the data files).
// Two encodings: ANSI bytes, and UTF-16 little-endian marked by a leading 0xFF (the mark FF FE).
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

class CZipArchive;

class CTextParse {
public:
    // The largest file a reader takes unless its user sets its own bound: the program's text
    // files (scripts, the resource list) are a few hundred kilobytes at the very most.
    static constexpr uint32_t kDefaultMaxBytes = 4u << 20;

    // A file larger than max_bytes is refused with a line in errors.txt, before any of it is
    // held in memory.
    explicit CTextParse(uint32_t max_bytes = kDefaultMaxBytes);
    ~CTextParse();
    CTextParse(const CTextParse&) = delete;
    CTextParse& operator=(const CTextParse&) = delete;

    // Loads st_dir + name (the data-file rule: as given, else under the executable's directory).
    // On failure the previously loaded text stays.
    bool Open(const char* name);
    // Loads a member of the archive; false when the archive cannot deliver it.
    bool OpenFromArchive(CZipArchive* archive, const char* name);

    // Next ANSI line; at the end the reader rewinds, *line becomes null and the result is false.
    bool GetLine(const char** line);
    // Next UTF-16 line (tabs become blanks while b_tabs_to_spaces); rewinds past the mark at the end.
    bool GetLineW(const char16_t** line);

    // The n-th field (from 1) of the current ANSI line split at sep; valid until the next call.
    const char* GetFieldSep(int32_t n, char sep);
    const char* GetField(int32_t n) { return GetFieldSep(n, '|'); }

    // Whether any text is loaded.
    bool HasData() const { return p_data != nullptr; }
    // The bytes of the file as read (p_data holds them, before any line is taken).
    uint32_t ByteCount() const { return u_bytes; }
    // Whether the last GetLine or GetLineW stopped because a line could not be held (out of
    // memory) rather than at the end of the text.
    bool HadError() const { return b_error; }

    bool b_unicode = false;
    char st_dir[256] = {};
    char* p_line = nullptr;
    uint8_t* p_data = nullptr;
    uint32_t i_len = 0;
    uint32_t i_pos = 0;
    char* p_field = nullptr;
    bool b_tabs_to_spaces = true;
    int32_t i_line_size = 0;

private:
    uint32_t u_max_bytes;
    uint32_t u_bytes = 0;
    int32_t i_field_size = 0;
    // False (with the line) when a file of size bytes exceeds the bound.
    bool SizeAccepted(const char* name, uint64_t size) const;
    bool b_error = false;
    // Replaces the loaded text by a buffer of byte_count bytes (+ room for terminators).
    void Adopt(uint8_t* data, uint32_t byte_count);
    bool GrowLine(size_t needed_bytes);
};

// Cuts the n-th field (from 1) of text at sep into out (at most out_size - 1 characters, always
// terminated). True only when the field was ended by a separator; the last field comes back
// with false, a field beyond the last is empty. Line feeds are removed from the field.
bool GetField(const char* text, int32_t n, char sep, char* out, size_t out_size);
bool GetField(const char* text, int32_t n, char sep, std::string& out);

// Replaces every occurrence of find in text, left to right, resuming after each inserted
// replacement. An empty find changes nothing. The result is truncated to text_size - 1
// characters; returns text.
char* ReplaceAll(const char* find, const char* replacement, char* text, size_t text_size);
std::string ReplaceAll(const std::string& find, const std::string& replacement, std::string text);
