#pragma once
// Wide (UTF-16) text and its conversions to and from "ANSI" text, which is Windows-1252 through
// our own tables: every byte has a wide character, and a wide character without a byte becomes
// '?'. CUniString is an owned wide string that can always give a narrow copy of itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Uni {

// Result codes of the conversions, with the values of the system they mimic.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// One Windows-1252 byte as UTF-16, and back ('?' for a unit with no byte).
char16_t WideFromAnsiChar(uint8_t c);
char AnsiFromWideChar(char16_t c);

// Whole texts. A surrogate pair becomes one '?' when narrowed.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view wide);

// Units before the terminator; 0 for null.
size_t WideLength(const char16_t* wide);

// A null text gives a null *wide and S_OK; else *wide is a new[] buffer the caller deletes with
// delete[]; E_OUTOFMEMORY (logged) when it cannot be had.
HRESULT MultiByteToWideChar(const char* text, char16_t** wide);
HRESULT WideCharToMultiByte(const char16_t* wide, char** text);

}  // namespace Uni

class CUniString {
public:
    CUniString() = default;
    explicit CUniString(const char* text);
    explicit CUniString(const char16_t* wide);
    // Room for n wide characters, zero-filled (no room, no text, for n <= 0).
    explicit CUniString(int32_t n);
    ~CUniString();
    // Copies are deep: each string owns its own buffers.
    CUniString(const CUniString& other);
    CUniString& operator=(const CUniString& other);
    CUniString(CUniString&& other) noexcept;
    CUniString& operator=(CUniString&& other) noexcept;

    // Both pointers null, without freeing.
    void Init();
    // Replaces the text by the wide form of text; null leaves no text.
    Uni::HRESULT SetAscii(const char* text);
    // Replaces the text by a copy of wide (null leaves no text) and returns GetAscii.
    const char* SetWide(const char16_t* wide);
    // A fresh narrow copy (the previous one is freed). No text: logs and takes the text "NULL".
    const char* GetAscii();

    bool HasText() const { return US_data != nullptr; }
    const char16_t* Wide() const { return US_data; }

    char16_t* US_data = nullptr;
    char* p_ascii = nullptr;

private:
    void FreeAll();
};

// p advanced past leading blanks (code 32 only; tabs are not skipped).
const char16_t* SkipSpaces(const char16_t* p);
// '-' and the digits start a number.
bool IsNumberStart(char16_t c);
