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

bool TokenContains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

void ClassifyParticleToken(CParticleToken& token) {
    std::string& text = token.st_text;
    const char first = text.empty() ? '\0' : text[0];
    if ((first >= '0' && first <= '9') || first == '-') {
        token.i_type = kTokNumber;
        return;
    }
    switch (first) {
        case '=': token.i_type = kTokEquals; return;
        case ',': token.i_type = kTokComma; return;
        case '(': token.i_type = kTokOpenParen; return;
        case ')': token.i_type = kTokCloseParen; return;
        case '{': token.i_type = kTokOpenBrace; return;
        case '}': token.i_type = kTokCloseBrace; return;
        case '"': token.i_type = kTokQuoted; return;
        default: break;
    }
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const KeywordClass& keyword : kKeywords) {
        for (const char* word : keyword.words) {
            if (!word) break;
            if (keyword.whole ? text == word : TokenContains(text, word)) {
                token.i_type = keyword.type;
                return;
            }
        }
    }
    token.i_type = kTokOther;
}

void AddParticleToken(ParticleTokenList& tokens, CParticleToken token) {
    if (token.st_text.empty()) return;
    ClassifyParticleToken(token);
    tokens.push_back(std::move(token));
}

void TokenizeParticleScript(const char* text, ParticleTokenList& tokens) {
    if (!text) return;
    State state = State::Between;
    std::string current;
    auto flush = [&] {
        AddParticleToken(tokens, CParticleToken{std::move(current), kTokOther});
        current.clear();
    };
    auto single = [&](char c) { AddParticleToken(tokens, CParticleToken{std::string(1, c), kTokOther}); };

    for (const char* p = text; *p; ++p) {
        const char c = *p;
        switch (state) {
            case State::Between:
                if (IsSpace(c)) break;
                if (c == '/' && p[1] == '/') {
                    state = State::Comment;
                    ++p;
                } else if (c == '"') {
                    current.assign(1, '"');
                    state = State::Quoted;
                } else if (IsPunctuation(c)) {
                    single(c);
                } else {
                    current = std::string(1, c);
                    state = State::Word;
                }
                break;
            case State::Word:
                if (IsSpace(c)) {
                    flush();
                    state = State::Between;
                } else if (c == '/' && p[1] == '/') {
                    flush();
                    state = State::Comment;
                    ++p;
                } else if (c == '/') {
                    flush();
                    single(c);
                    state = State::Between;
                } else if (c == '"') {
                    flush();
                    current.assign(1, '"');
                    state = State::Quoted;
                } else if (IsPunctuation(c)) {
                    flush();
                    single(c);
                    state = State::Between;
                } else {
                    current += c;
                }
                break;
            case State::Quoted:
                current += c;
                if (c == '"') {
                    flush();
                    state = State::Between;
                }
                break;
            case State::Comment:
                if (c == '\n') state = State::Between;
                break;
        }
    }
    if (state == State::Word || state == State::Quoted) flush();
}

std::string StripQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '"') out += c;
    return out;
}
