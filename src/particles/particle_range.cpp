/*
 * Turns script tokens into floats and ranges. A number's text becomes a float through the longest
 * decimal prefix DecimalPrefixLength finds, read by strtof. ParseRangeNumber reads either a plain
 * number or Random(a, b), and the vector, colour, blend and time parsers are built from it and
 * from CurrentToken and NextToken. All of them move one shared iterator, so a caller chains them
 * one after another. A check that fails throws at once, leaving the iterator on the token that
 * failed.
 */
#include "particles/particle_range.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the longest leading decimal number of the text, 0 when there is none.
size_t DecimalPrefixLength(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    // A digit is needed before or after the point, so "-." and "+e3" give 0.
    if (digits == 0) return 0;
    size_t end = i;
    // An exponent counts only when it has a digit: in "1.5e" the number stops before 'e' and is 3
    // characters long, while "2E-3x" gives 4.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '-' || text[j] == '+')) ++j;
        size_t exponent_digits = 0;
        while (j < n && IsDigit(text[j])) ++j, ++exponent_digits;
        if (exponent_digits) end = j;
    }
    return end;
}

void Expect(const CParticleToken& token, int32_t type, const char* message) {
    if (token.i_type != type) ThrowParticleError(message);
}

}  // namespace

void ThrowParticleError(const char* text) { throw ParticleScriptError{text}; }

float ParticleNumberValue(std::string_view text) {
    const size_t length = DecimalPrefixLength(text);
    if (length == 0) return 0;
    // The view does not end in a terminator where the token ends, so the prefix is copied before
    // strtof reads it.
    const std::string number(text.substr(0, length));
    return std::strtof(number.c_str(), nullptr);
}

int64_t TruncateToInt64(float value) {
    // The bounds near ±9.2e18 keep the cast inside int64's range, where converting a larger float
    // would be undefined; 1e19 gives the int64 maximum.
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18f) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18f) return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

int32_t TruncateToInt(float value) {
    // Going through int64 lets a float beyond int32 saturate instead of wrapping: 3e9 gives
    // 2147483647, and -2.7 gives -2.
    const int64_t v = TruncateToInt64(value);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

const CParticleToken& CurrentToken(ParticleTokenIt it, ParticleTokenIt end) {
    if (it == end) ThrowParticleError("Unexpected end-of-file.");
    return *it;
}

const CParticleToken& NextToken(ParticleTokenIt& it, ParticleTokenIt end) {
    // When it is already at the end, it stays there and CurrentToken throws the end-of-file error.
    if (it != end) ++it;
    return CurrentToken(it, end);
}

void ParseRangeNumber(ParticleRange& out, ParticleTokenIt& it, ParticleTokenIt end) {
    const CParticleToken& token = CurrentToken(it, end);
    // A plain number is a range of one value: "5" gives min 5 and max 5.
    if (token.i_type == kTokNumber) {
        out.f_min = out.f_max = ParticleNumberValue(token.st_text);
        ++it;
        return;
    }
    if (token.i_type != kTokRandom) ThrowParticleError("Expecting either Random(...) or a number value.");
    // Each step of Random ( a , b ) checks one token; first and second stay valid because the list
    // is not changed while parsing.
    Expect(NextToken(it, end), kTokOpenParen, "Expecting opening paren after Random keyword.");
    const CParticleToken& first = NextToken(it, end);
    Expect(first, kTokNumber, "Expecting first number within Random(...).");
    Expect(NextToken(it, end), kTokComma, "Expecting comma within Random(...).");
    const CParticleToken& second = NextToken(it, end);
    Expect(second, kTokNumber, "Expecting second number within Random(...).");
    Expect(NextToken(it, end), kTokCloseParen, "Missing close paren on Random(...).");
    // NextToken left it on the close paren, and this steps past it. The ends are kept in the order
    // written, so Random(5, 1) gives min 5 and max 1.
    ++it;
    out.f_min = ParticleNumberValue(first.st_text);
    out.f_max = ParticleNumberValue(second.st_text);
}

namespace {

// "<keyword> ( range , range ... )" with count ranges.
void ParseRangeList(ParticleRange* ranges, int count, int32_t keyword, const char* keyword_message,
                    const char* paren_message, const char* comma_message, ParticleTokenIt& it,
                    ParticleTokenIt end) {
    // The keyword is followed by count ranges separated by commas. Each is read by
    // ParseRangeNumber, so any component may itself be Random(...).
    Expect(CurrentToken(it, end), keyword, keyword_message);
    Expect(NextToken(it, end), kTokOpenParen, paren_message);
    ++it;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            Expect(CurrentToken(it, end), kTokComma, comma_message);
            ++it;
        }
        ParseRangeNumber(ranges[k], it, end);
    }
    // A value beyond count fails here, on its comma: XYZ(1, 2, 3, 4) stops at the third comma.
    Expect(CurrentToken(it, end), kTokCloseParen, "Expecting ) to close vector.");
    ++it;
}

}  // namespace

void ParseRangeVector(ParticleVectorRange& out, ParticleTokenIt& it, ParticleTokenIt end) {
    ParticleRange r[3];
    ParseRangeList(r, 3, kTokXyz, "Expecting XYZ(...)!", "Expecting ( after XYZ!",
                   "Vector components must be seperated by a comma.", it, end);
    // Mins and maxes are gathered per component: XYZ(Random(0, 2), 1, 3) gives min (0, 1, 3) and
    // max (2, 1, 3).
    out.vec_min = platform::Vector3(r[0].f_min, r[1].f_min, r[2].f_min);
    out.vec_max = platform::Vector3(r[0].f_max, r[1].f_max, r[2].f_max);
}

void ParseRangeColor(ParticleColorRange& out, ParticleTokenIt& it, ParticleTokenIt end) {
    ParticleRange r[4];
    ParseRangeList(r, 4, kTokRgba, "Expecting RGBA(...)!", "Expecting ( after RGBA!",
                   "Color components must be seperated by a comma.", it, end);
    out.col_min = {r[0].f_min, r[1].f_min, r[2].f_min, r[3].f_min};
    out.col_max = {r[0].f_max, r[1].f_max, r[2].f_max, r[3].f_max};
}

void ParseBlendMode(int32_t& out, ParticleTokenIt& it, ParticleTokenIt end) {
    const CParticleToken& token = CurrentToken(it, end);
    // Two checks apply. First the token must hold D3DBLEND_ to have been classed a blend name,
    // then it must match a table name whole; "D3DBLEND_FOO" passes the first and fails the second.
    // The text was upper-cased, so lower-case names in the script match.
    Expect(token, kTokBlendName, "Expecting alpha blend mode (D3DBLEND_ZERO, D3DBLEND_ONE, etc.).");
    for (const ParticleBlendMode& mode : ParticleBlendModeTable) {
        if (token.st_text == mode.name) {
            out = mode.value;
            ++it;
            return;
        }
    }
    ThrowParticleError("Invalid alpha blending mode!");
}

void ParseTimeSpec(ParticleRange& time, bool& fade, float initial_time, float final_time, ParticleTokenIt& it,
                   ParticleTokenIt end) {
    fade = false;
    // "fade so" is a prefix, and after it only "at" or "final" may follow.
    if (CurrentToken(it, end).i_type == kTokFade) {
        Expect(NextToken(it, end), kTokSo, "Expecting \"so\" after \"fade\".");
        fade = true;
        ++it;
    }
    switch (CurrentToken(it, end).i_type) {
        case kTokAt:
            ++it;
            ParseRangeNumber(time, it, end);
            return;
        // "initial" and "final" take the caller's times as a range of one value; the script gives
        // no number for them.
        case kTokInitial:
            if (fade) ThrowParticleError("Cannot use \"fade so\" modifier on \"initial\" times.");
            time.f_min = time.f_max = initial_time;
            ++it;
            return;
        case kTokFinal:
            time.f_min = time.f_max = final_time;
            ++it;
            return;
        default:
            ThrowParticleError("Expected time specifier: \"[fade so] at\", \"initial\", or \"[fade so] final\"");
    }
}
