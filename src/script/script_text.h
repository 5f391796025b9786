#pragma once
// UTF-16 text helpers of the script language: lengths, comparisons, narrowing of names and
// texts, and locale-independent number text (scripts must read and print the same whatever
// locale the process runs in).
#include <cstddef>
#include <cstdint>
#include <string>

size_t ScriptTextLength(const char16_t* text);
bool ScriptTextEqual(const char16_t* a, const char16_t* b);
// The first unit of text that is c, or null.
const char16_t* ScriptTextFind(const char16_t* text, char16_t c);
// The first occurrence of needle in text, or null.
const char16_t* ScriptTextFindText(const char16_t* text, const char16_t* needle);
// The length text is cut to so that it holds at most max units: max, one less when that would
// part a surrogate pair; length itself when it fits.
size_t ScriptCutLength(const char16_t* text, size_t length, size_t max);
// Whether text begins with the ASCII word, compared without case. Inline: the parser tries
// its keywords on every line, and most fail at the first unit.
inline bool ScriptTextStartsNoCase(const char16_t* text, const char* word) {
    for (; *word; ++word, ++text) {
        char16_t c = *text;
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        char w = *word;
        if (w >= 'A' && w <= 'Z') w = char(w - 'A' + 'a');
        if (c != char16_t(uint8_t(w))) return false;
    }
    return true;
}
inline const char16_t* ScriptSkipBlanks(const char16_t* text) {
    while (*text == u' ') ++text;
    return text;
}
inline bool ScriptIsNumberStart(char16_t c) { return c == u'-' || (c >= u'0' && c <= u'9'); }

// Narrow text through the ANSI code page.
void ScriptNarrow(const char16_t* text, size_t length, std::string& out);
inline void ScriptNarrow(const char16_t* text, std::string& out) {
    ScriptNarrow(text, ScriptTextLength(text), out);
}
void ScriptWiden(const char* text, std::u16string& out);

// Names: narrowed, upper-cased for 'a' to 'z' only, cut to 31 characters, into a 32-byte field.
void ScriptNameFromWide(const char16_t* text, size_t length, char out[32]);
void ScriptNameFromNarrow(const char* text, char out[32]);

// The leading sign and digits as a decimal int ("-" alone and no digits give 0); a value that
// does not fit saturates.
int32_t ScriptParseInt(const char16_t* text);
int32_t ScriptParseInt(const char16_t* text, size_t length);
// A decimal floating-point number ("-.5", "1.25e3"); 0 when there is none.
float ScriptParseFloat(const char16_t* text);
float ScriptParseFloat(const char16_t* text, size_t length);

// Float to int truncated toward zero; values that do not fit an int (and NaN) give INT_MIN.
int32_t ScriptFloatToInt(float f);

// "%d", "%f" and "%.Nf" forms appended to out, independent of the locale.
void ScriptAppendInt(std::u16string& out, int32_t v);
void ScriptAppendFixed(std::u16string& out, float f, int decimals);
void ScriptAppendAscii(std::u16string& out, const char* text);
