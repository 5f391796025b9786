#pragma once
// The words of a particle script: the tokenizer, the classifier and the table of blend-mode
// names. Keywords are found by containment in the upper-cased word, so "lifetime" and any longer
// word holding "LIFETIME" name the same property.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Token classes, in the numbering the compiler's checks use.
enum ParticleTokenType : int32_t {
    kTokNumber = 1,
    kTokEquals = 2,
    kTokComma = 3,
    kTokOpenParen = 4,
    kTokCloseParen = 5,
    kTokOpenBrace = 6,
    kTokCloseBrace = 7,
    kTokQuoted = 8,
    kTokParticleSystem = 9,
    kTokEventSequence = 10,
    kTokRandom = 11,
    kTokXyz = 12,
    kTokRgba = 13,
    kTokTexture = 14,
    kTokBlendName = 15,
    kTokPosition = 16,
    kTokBlendProperty = 17,
    kTokFade = 18,
    kTokSo = 19,
    kTokAt = 20,
    kTokInitial = 21,
    kTokFinal = 22,
    kTokScalarEventProperty = 23,
    kTokVelocityEventProperty = 24,
    kTokColorEventProperty = 25,
    kTokNumericProperty = 26,
    kTokVectorProperty = 27,
    kTokOther = 28,
};

// A token is a view of the script text it was cut from, which outlives the list: a script of
// many small words costs a few times its size, not a string per word.
struct CParticleToken {
    std::string_view st_text;
    int32_t i_type = kTokOther;
};

using ParticleTokenList = std::vector<CParticleToken>;
using ParticleTokenIt = ParticleTokenList::const_iterator;

struct ParticleBlendMode {
    char name[28];
    int32_t value;
};
inline constexpr int kParticleBlendModeCount = 11;
extern const ParticleBlendMode ParticleBlendModeTable[kParticleBlendModeCount];

// Splits the text into the tokens, which view it; its words are upper-cased in place. The list
// is made with room for exactly its tokens.
void TokenizeParticleScript(std::string& text, ParticleTokenList& tokens);
// The class of a token's text; a word is upper-cased in place.
int32_t ClassifyParticleToken(std::span<char> text);
// A copy with every double quote removed.
std::string StripQuotes(std::string_view text);
// Whether the (upper-cased) text holds the word.
bool TokenContains(std::string_view text, const char* word);
