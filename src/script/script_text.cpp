/*
 * UTF-16 helpers for script text: length, equality and search over null-terminated text, names
 * folded into a 32-byte upper-case field, number parsing that clamps instead of failing, and
 * appending numbers or ASCII to a string.
 */
#include "script/script_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

size_t ScriptTextLength(const char16_t* text) {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p) ++p;
    return size_t(p - text);
}

size_t ScriptCutLength(const char16_t* text, size_t length, size_t max) {
    if (length <= max) return length;
    // A cut that would end on a high surrogate drops it too, so no pair is split: length 10, max 5
    // and text[4] = 0xD83D give 4.
    if (max > 0 && text[max - 1] >= 0xD800 && text[max - 1] <= 0xDBFF) return max - 1;
    return max;
}

bool ScriptTextEqual(const char16_t* a, const char16_t* b) {
    // Null is read as empty text, so two nulls compare equal.
    if (!a) a = u"";
    if (!b) b = u"";
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

const char16_t* ScriptTextFind(const char16_t* text, char16_t c) {
    for (; *text; ++text)
        if (*text == c) return text;
    return nullptr;
}

const char16_t* ScriptTextFindText(const char16_t* text, const char16_t* needle) {
    // An empty needle matches at the start of the text.
    if (!*needle) return text;
    for (; *text; ++text) {
        const char16_t* a = text;
        const char16_t* b = needle;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (!*b) return text;
    }
    return nullptr;
}

void ScriptNameFromWide(const char16_t* text, size_t length, char out[32]) {
    // Names are ASCII nearly always, and ASCII narrows to itself: only other text goes
    // through the code page.
    size_t n = 0;
    for (; n < length && n < 31; ++n) {
        const char16_t c = text[n];
        if (c >= 0x80) break;
        out[n] = (c >= u'a' && c <= u'z') ? char(c - u'a' + u'A') : char(c);
    }
    // Stopping at the end or at 31 units with only ASCII seen, the rest is zeroed so the field
    // stays terminated; a non-ASCII unit instead narrows the whole text and folds it again.
    if (n == length || n == 31) {
        std::memset(out + n, 0, 32 - n);
        return;
    }
    std::string narrow;
    ScriptNarrow(text, length, narrow);
    ScriptNameFromNarrow(narrow.c_str(), out);
}

void ScriptNameFromNarrow(const char* text, char out[32]) {
    // Zeroing first leaves at most 31 characters and a terminator; null text gives an all-zero
    // field.
    std::memset(out, 0, 32);
    if (!text) return;
    for (size_t i = 0; i < 31 && text[i]; ++i) {
        char c = text[i];
        out[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
}

int32_t ScriptParseInt(const char16_t* text) { return ScriptParseInt(text, ScriptTextLength(text)); }

int32_t ScriptParseInt(const char16_t* text, size_t length) {
    const char16_t* p = text;
    const char16_t* end = text + length;
    bool negative = false;
    if (p < end && *p == u'-') {
        negative = true;
        ++p;
    }
    int64_t v = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        v = v * 10 + (*p - u'0');
        // Clamping at INT_MAX + 1 keeps long digit runs from overflowing and lets "-2147483648"
        // come out exact, while "99999999999" gives INT_MAX. Digits end at the first other unit,
        // so "12ab" gives 12.
        if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int32_t(v);
}

float ScriptParseFloat(const char16_t* text) { return ScriptParseFloat(text, ScriptTextLength(text)); }

float ScriptParseFloat(const char16_t* text, size_t length) {
    char buf[64];
    size_t n = 0;
    for (const char16_t* p = text; p < text + length && *p && n < sizeof buf - 1; ++p) {
        const char16_t c = *p;
        if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E')
            buf[n++] = char(c);
        else
            break;
    }
    buf[n] = 0;
    double v = 0;
    const char* first = buf;
    // std::from_chars takes no leading '+'; when it fails, v stays 0.
    if (*first == '+') ++first;
    std::from_chars(first, buf + n, v);
    return float(v);
}

int32_t ScriptFloatToInt(float f) {
    // The range test is done in double so that 2147483647.5f-like edges are exact.
    const double d = double(f);
    // NaN and values outside int32 give INT_MIN; the rest truncate toward zero, so -1.7f gives -1.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
    return int32_t(d);
}

void ScriptAppendInt(std::u16string& out, int32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (const char* p = buf; p < r.ptr; ++p) out.push_back(char16_t(*p));
}

void ScriptAppendFixed(std::u16string& out, float f, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, double(f), std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        ScriptAppendAscii(out, "0");
        return;
    }
    for (const char* p = buf; p < r.ptr; ++p) out.push_back(char16_t(*p));
}

void ScriptAppendAscii(std::u16string& out, const char* text) {
    // Bytes widen as unsigned, so 0xE9 becomes U+00E9 rather than a sign-extended unit.
    for (; *text; ++text) out.push_back(char16_t(uint8_t(*text)));
}
