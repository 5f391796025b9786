/*
 * Converts between Windows-1252 bytes and UTF-16 one character at a time through the platform's
 * tables, with '?' for a character that has no byte. CUniString owns a new[]-allocated UTF-16 copy
 * in US_data and a narrow copy in p_ascii that GetAscii rebuilds from it on each call. FreeAll
 * releases both with delete[] and Init clears them, which the move operations use to leave their
 * source empty.
 */
#include "shell/uni_string.h"

#include <cstring>
#include <new>

#include "platform/windows1252.h"
#include "shell/log.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

namespace Uni {

char16_t WideFromAnsiChar(uint8_t c) { return platform::Windows1252ToUnicode(c); }

char AnsiFromWideChar(char16_t c) {
    const int byte = platform::UnicodeToWindows1252(c);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

std::u16string AnsiToWide(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) wide.push_back(WideFromAnsiChar(static_cast<uint8_t>(c)));
    return wide;
}

std::string WideToAnsi(std::u16string_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // A surrogate pair becomes one character, converted from its low half.
        if (IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) ++i;
        text.push_back(AnsiFromWideChar(wide[i]));
    }
    return text;
}

size_t WideLength(const char16_t* wide) {
    if (!wide) return 0;
    size_t n = 0;
    while (wide[n]) ++n;
    return n;
}

HRESULT MultiByteToWideChar(const char* text, char16_t** wide) {
    // A null out pointer does nothing; a null text gives S_OK with *wide null.
    if (!wide) return S_OK;
    *wide = nullptr;
    if (!text) return S_OK;
    const size_t length = std::strlen(text);
    // One unit per byte, so the wide length equals the byte length; the caller frees the result
    // with delete[].
    char16_t* buffer = new (std::nothrow) char16_t[length + 1];
    if (!buffer) {
        LogError("Out of memory in UNI, serious error.");
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < length; ++i) buffer[i] = WideFromAnsiChar(static_cast<uint8_t>(text[i]));
    buffer[length] = 0;
    *wide = buffer;
    return S_OK;
}

HRESULT WideCharToMultiByte(const char16_t* wide, char** text) {
    if (!text) return S_OK;
    *text = nullptr;
    if (!wide) return S_OK;
    const std::string narrow = WideToAnsi(std::u16string_view(wide, WideLength(wide)));
    // The caller frees the result with delete[].
    char* buffer = new (std::nothrow) char[narrow.size() + 1];
    if (!buffer) return E_OUTOFMEMORY;
    std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
    *text = buffer;
    return S_OK;
}

}  // namespace Uni

CUniString::CUniString(const char* text) { SetAscii(text); }

CUniString::CUniString(const char16_t* wide) { SetWide(wide); }

CUniString::CUniString(int32_t n) {
    // n zero units; n of 0 or less leaves the string with no text.
    if (n > 0) US_data = new (std::nothrow) char16_t[static_cast<size_t>(n)]();
}

CUniString::~CUniString() { FreeAll(); }

CUniString::CUniString(const CUniString& other) {
    // The narrow copy is rebuilt by SetWide, not copied.
    if (other.US_data) SetWide(other.US_data);
}

CUniString& CUniString::operator=(const CUniString& other) {
    if (this != &other) {
        if (other.US_data) {
            SetWide(other.US_data);
        } else {
            FreeAll();
        }
    }
    return *this;
}

CUniString::CUniString(CUniString&& other) noexcept
    : US_data(other.US_data), p_ascii(other.p_ascii) {
    // Init leaves the source empty, so its destructor frees nothing.
    other.Init();
}

CUniString& CUniString::operator=(CUniString&& other) noexcept {
    if (this != &other) {
        FreeAll();
        US_data = other.US_data;
        p_ascii = other.p_ascii;
        other.Init();
    }
    return *this;
}

void CUniString::Init() {
    US_data = nullptr;
    p_ascii = nullptr;
}

void CUniString::FreeAll() {
    delete[] US_data;
    delete[] p_ascii;
    Init();
}

Uni::HRESULT CUniString::SetAscii(const char* text) {
    char16_t* wide = nullptr;
    const Uni::HRESULT result = Uni::MultiByteToWideChar(text, &wide);
    delete[] US_data;
    // p_ascii is left as it was, so it matches the new text only after the next GetAscii.
    US_data = wide;
    return result;
}

const char* CUniString::SetWide(const char16_t* wide) {
    char16_t* copy = nullptr;
    if (wide) {
        const size_t length = Uni::WideLength(wide);
        copy = new (std::nothrow) char16_t[length + 1];
        if (copy) {
            std::memcpy(copy, wide, (length + 1) * sizeof(char16_t));
        } else {
            LogError("Out of memory in UNI, serious error.");
        }
    }
    // Copying before freeing keeps SetWide (US_data) of the string's own text safe.
    delete[] US_data;
    US_data = copy;
    // A null input or a failed copy clears both texts and returns null.
    if (!US_data) {
        delete[] p_ascii;
        p_ascii = nullptr;
        return nullptr;
    }
    return GetAscii();
}

const char* CUniString::GetAscii() {
    // Each call frees the previous narrow copy, so a pointer from an earlier GetAscii or SetWide
    // is no longer valid.
    delete[] p_ascii;
    p_ascii = nullptr;
    if (!US_data) {
        LogError("US_data equaled NULL in uni, trying to fix.");
        // A string with no text is given the text NULL, so the conversion always has input.
        US_data = new (std::nothrow) char16_t[5]{u'N', u'U', u'L', u'L', 0};
        if (!US_data) return nullptr;
    }
    if (Uni::WideCharToMultiByte(US_data, &p_ascii) != Uni::S_OK) p_ascii = nullptr;
    return p_ascii;
}

const char16_t* SkipSpaces(const char16_t* p) {
    if (!p) return p;
    while (*p == 32) ++p;
    return p;
}

// A minus sign or a digit; '+' and '.' do not start a number.
bool IsNumberStart(char16_t c) { return c == u'-' || (c >= u'0' && c <= u'9'); }
