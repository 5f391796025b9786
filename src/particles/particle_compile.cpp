// The compiler of particle scripts: a recursive descent over the token list that fills the
// emitter's sequences. Every syntax error is thrown as its message and ends the compile with an
// empty emitter.

#include <algorithm>
#include <cstring>

#include "particles/particle_emitter.h"
#include "particles/particle_range.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

// Bound on an unexpected-token message, in characters without the terminator.
constexpr size_t kMaxMessage = 255;

// The message with the token's text cut so the whole fits kMaxMessage characters.
std::string UnexpectedTokenMessage(std::string_view token, const char* block) {
    const std::string before = "Unexpected \"";
    const std::string after = std::string("\" in ") + block + " Block!";
    // The 12 characters of the opening part and the 20 of the Sequence tail leave 223 characters
    // for the token; the 27-character Particle System tail leaves 216.
    const size_t room = kMaxMessage - before.size() - after.size();
    return before + std::string(token.substr(0, room)) + after;
}

// The line of the text the parse stopped on: that of the token at `it`, the last one at the end.
int32_t LineOfToken(const std::string& text, const ParticleTokenList& tokens, ParticleTokenIt it) {
    const size_t offset = it == tokens.end() ? text.size() : size_t(it->st_text.data() - text.data());
    return 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

void ExpectEqualsAfterProperty(ParticleTokenIt& it, ParticleTokenIt end) {
    // NextToken moves onto the token after the property word, which must be '='; the increment
    // then leaves `it` on the first token of the value.
    if (NextToken(it, end).i_type != kTokEquals) ThrowParticleError("Expected equals sign!");
    ++it;
}

// GL cannot take "source alpha saturated" as a destination factor; plain source alpha is the
// nearest it can.
int32_t UsableDestBlend(int32_t blend) {
    if (blend != int32_t(platform::BlendFactor::SrcAlphaSat)) return blend;
    LogMsg("D3DBLEND_SRCALPHASAT cannot be a destination blend mode; D3DBLEND_SRCALPHA is used.");
    return int32_t(platform::BlendFactor::SrcAlpha);
}

int32_t ParticleCount(float upper) {
    // Only the range's upper end counts, and a count that truncates below zero becomes 0, so
    // NUMPARTICLES never asks the budget for a negative count.
    const int32_t n = TruncateToInt(upper);
    return n < 0 ? 0 : n;
}

// The pools of one emitter hold kMaxParticles particles in all: each sequence gets what the
// sequences before it have left, and the first one that gets less says so.
class ParticleBudget {
public:
    // Called once a sequence is parsed and its count known. With a limit L, a first sequence of
    // L-100 keeps it, a second wanting 300 gets 100, and every later one gets 0; only the second
    // logs, with its 1-based index.
    void Take(CParticleEventSequence& sequence, size_t index) {
        const int32_t wanted = sequence.i_num_particles;
        if (wanted > left_) {
            if (!cut_)
                LogMsg("The sequences of one particle system hold at most %d particles: sequence %zu gets %d of its "
                       "%d, and those after it what is left.",
                       CParticleEmitter::kMaxParticles, index + 1, left_, wanted);
            cut_ = true;
            sequence.i_num_particles = left_;
        }
        left_ -= sequence.i_num_particles;
    }

private:
    int32_t left_ = CParticleEmitter::kMaxParticles;
    bool cut_ = false;
};

}  // namespace

// One text for a script Compile refuses and for a file LoadScript refuses before reading it.
std::string CParticleEmitter::TooLargeMessage() {
    return "This script is larger than the " + std::to_string(kMaxScriptBytes) + " bytes a particle script may hold.";
}

void CParticleEmitter::ReportCompileError(const std::string& message, int32_t line) {
    // The message is kept for the caller and Reset drops every sequence, so a failed compile
    // leaves an emitter with nothing to emit.
    st_last_error = message;
    Reset();
    LogError("%s", st_last_error.c_str());
    // The compiler's messages say what is wrong; this line says where.
    if (!st_script_path[0]) return;
    if (line > 0)
        LogError("In particle script %s at line %d.", st_script_path, line);
    else
        LogError("In particle script %s.", st_script_path);
}

bool CParticleEmitter::Compile(const char* script) {
    st_last_error = "0 error(s), you're good to go!";
    // Pools and shared buffers are released while the old sequences still exist; Reset then clears
    // them, and other emitters lack the shared buffers until CreateDeviceObjects below remakes
    // them.
    ReleaseDeviceObjects();
    Reset();
    // Declared outside the try because the catch needs the text and the position in the token list
    // to find the failing line; a null script compiles as empty text.
    std::string text;
    ParticleTokenList tokens;
    ParticleTokenIt it;
    bool tokenized = false;
    try {
        // Compiling costs a few times the script's size; real scripts are a few kilobytes.
        if (script && strnlen(script, kMaxScriptBytes + 1) > kMaxScriptBytes) ThrowParticleError(TooLargeMessage().c_str());
        text = script ? script : "";
        TokenizeParticleScript(text, tokens);
        it = tokens.begin();
        tokenized = true;
        const ParticleTokenIt end = tokens.end();
        // The header is the ParticleSystem word, a quoted name, a version number and an opening
        // brace, each checked as `it` moves forward.
        if (tokens.size() < 2) ThrowParticleError("This script is too small to be valid.");
        if (it->i_type != kTokParticleSystem) ThrowParticleError("First word must be ParticleSystem");
        if (NextToken(it, end).i_type != kTokQuoted) ThrowParticleError("Must name particle system");
        if (NextToken(it, end).i_type != kTokNumber) ThrowParticleError("Must have version number");
        if (NextToken(it, end).i_type != kTokOpenBrace)
            ThrowParticleError("Missing opening brace for ParticleSystem block");
        ParseSystemBlock(it, end);
        // Drawn once per compile, each axis between its POSITION bounds; with no POSITION property
        // both bounds stay at the zero Reset set.
        const float x = RandomFloatBetween(vec_origin_min.x, vec_origin_max.x);
        const float y = RandomFloatBetween(vec_origin_min.y, vec_origin_max.y);
        const float z = RandomFloatBetween(vec_origin_min.z, vec_origin_max.z);
        vec_origin = Vector3(x, y, z);
        // Pools for the new sequences use the device this emitter already holds; with no device
        // nothing is made.
        CreateDeviceObjects(p_device);
        return true;
    } catch (const ParticleScriptError& error) {
        ReportCompileError(error.text, tokenized ? LineOfToken(text, tokens, it) : 0);
        return false;
    } catch (...) {
        st_last_error = "Unhandled exception in CParticleEmitter::Compile.";
        LogMsg("%s", st_last_error.c_str());
        DebugPrintf("%s", st_last_error.c_str());
        Reset();
        return false;
    }
}

// Entered with `it` on the opening brace and left past the closing one; every POSITION property
// must come before the first sequence.
void CParticleEmitter::ParseSystemBlock(ParticleTokenIt& it, ParticleTokenIt end) {
    bool seen_sequence = false;
    ParticleBudget budget;
    ++it;
    while (CurrentToken(it, end).i_type != kTokCloseBrace) {
        const CParticleToken& token = *it;
        if (token.i_type == kTokEventSequence) {
            // Each sequence is reset, parsed, then charged to the emitter's budget, which may
            // lower its particle count.
            v_sequences.push_back(std::make_unique<CParticleEventSequence>());
            v_sequences.back()->Reset();
            ParseSequenceBlock(*v_sequences.back(), it, end);
            budget.Take(*v_sequences.back(), v_sequences.size() - 1);
            seen_sequence = true;
        } else if (token.i_type == kTokPosition) {
            if (seen_sequence)
                ThrowParticleError("Cannot specify any particle system properties after specifying sequences.");
            ExpectEqualsAfterProperty(it, end);
            ParticleVectorRange range;
            // The value is parsed before the word is checked, so a malformed value is reported
            // ahead of an unknown word.
            ParseRangeVector(range, it, end);
            if (!TokenContains(token.st_text, "POSITION")) {
                LogMsg("Unknown particle system property!");
                ThrowParticleError("Unknown particle system property!");
            }
            vec_origin_min = range.vec_min;
            vec_origin_max = range.vec_max;
        } else {
            const std::string message = UnexpectedTokenMessage(token.st_text, "Particle System");
            LogMsg("%s", message.c_str());
            ThrowParticleError(message.c_str());
        }
    }
    ++it;
}

void CParticleEmitter::ParseSequenceBlock(CParticleEventSequence& sequence, ParticleTokenIt& it,
                                          ParticleTokenIt end) {
    if (NextToken(it, end).i_type != kTokQuoted) ThrowParticleError("Must name particle sequence block!");
    if (NextToken(it, end).i_type != kTokOpenBrace)
        ThrowParticleError("Expected opening brace for particle sequence block!");
    ++it;
    bool seen_event = false;
    while (CurrentToken(it, end).i_type != kTokCloseBrace) {
        switch (it->i_type) {
            case kTokTexture:
            case kTokBlendProperty:
            case kTokNumericProperty:
            case kTokVectorProperty:
                // Properties must all come before events; this is what lets ParseEvent bound event
                // times by a final LIFETIME.
                if (seen_event) ThrowParticleError("Cannot specify any sequence properties after specifying events.");
                ParseSequenceProperty(sequence, it, end);
                break;
            case kTokFade:
            case kTokAt:
            case kTokInitial:
            case kTokFinal:
                ParseEvent(sequence, it, end);
                seen_event = true;
                break;
            default:
                ThrowParticleError(UnexpectedTokenMessage(it->st_text, "Sequence").c_str());
        }
    }
    // Times are fixed before sorting so the sort uses final times; fade links are then made over
    // the sorted list that particles walk with it_next_event.
    sequence.FixEventTimes();
    sequence.SortEventsByTime();
    sequence.LinkFadeEvents();
    ++it;
}

void CParticleEmitter::ParseSequenceProperty(CParticleEventSequence& sequence, ParticleTokenIt& it,
                                             ParticleTokenIt end) {
    // Taken before ExpectEqualsAfterProperty moves `it` on; nothing here changes the token list,
    // so the reference holds.
    const CParticleToken& property = *it;
    const std::string_view word = property.st_text;
    ExpectEqualsAfterProperty(it, end);
    switch (property.i_type) {
        case kTokTexture: {
            const CParticleToken& file = CurrentToken(it, end);
            if (file.i_type != kTokQuoted) ThrowParticleError("Expected filename after texture sequence property.");
            sequence.SetTexture(StripQuotes(file.st_text).c_str());
            ++it;
            return;
        }
        case kTokBlendProperty: {
            int32_t blend = 0;
            // Source and destination share one token type; the word decides which is set, and only
            // the destination is checked for a factor GL cannot use.
            ParseBlendMode(blend, it, end);
            if (TokenContains(word, "SOURCEBLENDMODE"))
                sequence.i_src_blend = blend;
            else if (TokenContains(word, "DESTBLENDMODE"))
                sequence.i_dest_blend = UsableDestBlend(blend);
            else
                ThrowParticleError("Unknown sequence alpha blending mode property!");
            return;
        }
        case kTokNumericProperty: {
            ParticleRange range;
            ParseRangeNumber(range, it, end);
            if (TokenContains(word, "EMITRATE")) {
                sequence.f_emit_rate_min = range.f_min;
                sequence.f_emit_rate_max = range.f_max;
            } else if (TokenContains(word, "LIFETIME")) {
                sequence.f_lifetime_min = range.f_min;
                sequence.f_lifetime_max = range.f_max;
            } else if (TokenContains(word, "NUMPARTICLES")) {
                // Particle and loop counts use only the upper end; emit rate and lifetime keep
                // both ends.
                sequence.i_num_particles = ParticleCount(range.f_max);
            } else if (TokenContains(word, "LOOPS")) {
                sequence.i_loops = TruncateToInt(range.f_max);
            } else {
                ThrowParticleError("Unknown sequence numeric property!");
            }
            return;
        }
        default: {
            ParticleVectorRange range;
            ParseRangeVector(range, it, end);
            // SPAWNDIR is still parsed so its tokens are consumed, then dropped.
            if (TokenContains(word, "SPAWNDIR")) {
                // Accepted for old scripts; the direction of emission comes from the events.
            } else if (TokenContains(word, "EMITRADIUS")) {
                sequence.vec_emit_radius_min = range.vec_min;
                sequence.vec_emit_radius_max = range.vec_max;
            } else if (TokenContains(word, "GRAVITY")) {
                sequence.vec_gravity_min = range.vec_min;
                sequence.vec_gravity_max = range.vec_max;
            } else {
                ThrowParticleError("Unknown sequence vector property!");
            }
            return;
        }
    }
}

void CParticleEmitter::ParseEvent(CParticleEventSequence& sequence, ParticleTokenIt& it, ParticleTokenIt end) {
    ParticleRange time;
    bool fade = false;
    // Event times are bounded by 0 and the sequence's largest lifetime, already final because
    // properties precede events.
    ParseTimeSpec(time, fade, 0.0f, sequence.f_lifetime_max, it, end);
    const CParticleToken& property = CurrentToken(it, end);
    if (property.i_type != kTokScalarEventProperty && property.i_type != kTokVelocityEventProperty &&
        property.i_type != kTokColorEventProperty)
        ThrowParticleError("Expecting particle property after time specifier!");
    // The event kind comes from the word's text; the token type only checked that it is an event
    // property.
    std::unique_ptr<CParticleEvent> event = CreateParticleEvent(property.st_text);
    if (!event) ThrowParticleError("Unknown event type, or there was an error creating this event.");
    try {
        if (fade && !event->CanFade()) ThrowParticleError("Fading is not supported on this event.");
        event->Parse(it, end);
    } catch (const ParticleScriptError&) {
        throw;
    } catch (...) {
        ThrowParticleError("Unhandled exception creating event!");
    }
    // Set only after parsing succeeds; if parsing throws, the unique_ptr frees the event before
    // the sequence holds it.
    event->f_time_min = time.f_min;
    event->f_time_max = time.f_max;
    event->b_fade = fade ? 1 : 0;
    sequence.v_events.push_back(std::move(event));
}
