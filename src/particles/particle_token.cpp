/*
 * Cuts a particle script into tokens and classes each one. ScanTokens walks the text once as a
 * small state machine (between words, in a word, in a quoted string, in a // comment) and hands
 * each token's start and length to a sink. TokenizeParticleScript runs it twice, first counting
 * and then storing views. ClassifyParticleToken sorts each view by its first character or by the
 * keyword table, upper-casing words in the text itself.
 */
#include "particles/particle_token.h"


const ParticleBlendMode ParticleBlendModeTable[kParticleBlendModeCount] = {
    {"D3DBLEND_ZERO", 1},         {"D3DBLEND_ONE", 2},          {"D3DBLEND_SRCCOLOR", 3},
    {"D3DBLEND_INVSRCCOLOR", 4},  {"D3DBLEND_SRCALPHA", 5},     {"D3DBLEND_INVSRCALPHA", 6},
    {"D3DBLEND_DESTALPHA", 7},    {"D3DBLEND_INVDESTALPHA", 8}, {"D3DBLEND_DESTCOLOR", 9},
    {"D3DBLEND_INVDESTCOLOR", 10}, {"D3DBLEND_SRCALPHASAT", 11},
};

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsPunctuation(char c) { return c == '(' || c == ')' || c == ',' || c == '{' || c == '}'; }

// Up to four words share one class; an unused slot is null and ends the search of that entry.
struct KeywordClass {
    const char* words[4];
    int32_t type;
    bool whole = false;  // the text must equal the word
};

// Searched in this order; the first match wins.
const KeywordClass kKeywords[] = {
    {{"PARTICLESYSTEM"}, kTokParticleSystem},
    {{"EVENTSEQUENCE"}, kTokEventSequence},
    {{"RANDOM"}, kTokRandom},
    {{"XYZ"}, kTokXyz},
    {{"RGBA"}, kTokRgba},
    {{"FADE"}, kTokFade},
    {{"INITIAL"}, kTokInitial},
    {{"FINAL"}, kTokFinal},
    {{"TEXTURE"}, kTokTexture},
    {{"SO"}, kTokSo, true},
    {{"AT"}, kTokAt, true},
    {{"D3DBLEND_"}, kTokBlendName},
    {{"SOURCEBLENDMODE", "DESTBLENDMODE"}, kTokBlendProperty},
    {{"LIFETIME", "EMITRATE", "NUMPARTICLES", "LOOPS"}, kTokNumericProperty},
    {{"SPAWNDIR", "GRAVITY", "EMITRADIUS"}, kTokVectorProperty},
    {{"POSITION"}, kTokPosition},
    {{"SIZE", "EVENTTIMER"}, kTokScalarEventProperty},
    {{"VELOCITY"}, kTokVelocityEventProperty},
    {{"COLOR", "ALPHA"}, kTokColorEventProperty},
};

enum class State { Between, Word, Quoted, Comment };

}  // namespace

bool TokenContains(std::string_view text, const char* word) { return text.find(word) != std::string_view::npos; }

int32_t ClassifyParticleToken(std::span<char> text) {
    const char first = text.empty() ? '\0' : text[0];
    // A leading '-' makes a number token whatever follows it, and ParticleNumberValue reads "-x"
    // as 0.
    if ((first >= '0' && first <= '9') || first == '-') return kTokNumber;
    switch (first) {
        case '=': return kTokEquals;
        case ',': return kTokComma;
        case '(': return kTokOpenParen;
        case ')': return kTokCloseParen;
        case '{': return kTokOpenBrace;
        case '}': return kTokCloseBrace;
        // A quoted token returns before upper-casing, so quoted text keeps its case.
        case '"': return kTokQuoted;
        default: break;
    }
    // The script text the token views is upper-cased in place; numbers and punctuation returned
    // above are left as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string_view word_text(text.data(), text.size());
    // Order decides overlaps: "D3DBLEND_INVDESTCOLOR" also holds "COLOR", but D3DBLEND_ is met
    // first and makes it a blend name. SO and AT must be the whole word, so "ALSO" or "FORMAT"
    // match neither.
    for (const KeywordClass& keyword : kKeywords) {
        for (const char* word : keyword.words) {
            if (!word) break;
            if (keyword.whole ? word_text == word : TokenContains(word_text, word)) return keyword.type;
        }
    }
    return kTokOther;
}

namespace {

// Calls token(first, length) for every token of the text, in order.
template <class TokenSink>
void ScanTokens(const std::string& text, TokenSink token) {
    State state = State::Between;
    size_t start = 0;
    const size_t n = text.size();
    // Reading past the end gives '\0', so a '/' as the last character is not taken for a comment.
    auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        switch (state) {
            case State::Between:
                if (IsSpace(c)) break;
                // Between words, a lone '/' falls to the last branch and starts a word.
                if (c == '/' && at(i + 1) == '/') {
                    state = State::Comment;
                    ++i;
                } else if (c == '"') {
                    start = i;
                    state = State::Quoted;
                } else if (IsPunctuation(c)) {
                    token(i, 1);
                } else {
                    start = i;
                    state = State::Word;
                }
                break;
            case State::Word:
                if (IsSpace(c)) {
                    token(start, i - start);
                    state = State::Between;
                } else if (c == '/' && at(i + 1) == '/') {
                    token(start, i - start);
                    state = State::Comment;
                    ++i;
                } else if (c == '/') {
                    token(start, i - start);
                    token(i, 1);
                    state = State::Between;
                } else if (c == '"') {
                    token(start, i - start);
                    start = i;
                    state = State::Quoted;
                } else if (IsPunctuation(c)) {
                    token(start, i - start);
                    token(i, 1);
                    state = State::Between;
                }
                break;
            case State::Quoted:
                if (c == '"') {
                    // The quoted token keeps both of its quotes.
                    token(start, i + 1 - start);
                    state = State::Between;
                }
                break;
            case State::Comment:
                // A comment ends at the newline, which is used up with it.
                if (c == '\n') state = State::Between;
                break;
        }
    }
    // A word or an unclosed string at the end of the text is still a token, running to the end.
    if (state == State::Word || state == State::Quoted) token(start, n - start);
}

}  // namespace

void TokenizeParticleScript(std::string& text, ParticleTokenList& tokens) {
    // Counted first, so the list is never reallocated with twice its tokens held at once.
    size_t count = 0;
    ScanTokens(text, [&](size_t, size_t) { ++count; });
    tokens.reserve(tokens.size() + count);
    // This pass upper-cases each word right after it is scanned. Scanning tests only spaces,
    // quotes, '/' and punctuation, which upper-casing leaves as they are, so both passes cut the
    // same tokens.
    ScanTokens(text, [&](size_t first, size_t length) {
        const std::span<char> word(text.data() + first, length);
        tokens.push_back(CParticleToken{std::string_view(word.data(), length), ClassifyParticleToken(word)});
    });
}

std::string StripQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '"') out += c;
    return out;
}
