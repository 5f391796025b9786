/*
 * Reads and applies the particle events of each class. Each Parse reads "<WORD> = <range>" through
 * ParseProperty and keeps the range's bounds. Each Apply hands the particle's attribute and its
 * step to ApplyRange, which draws a value in the range and, when the event is linked to a next
 * fading event, aims the step at a value drawn in that event's range. Errors in the text are
 * thrown through ThrowParticleError, so every Parse that returns gives true. CreateParticleEvent
 * picks the class from the property word.
 */
#include "particles/particle_event.h"

#include <array>

#include "shell/helpers.h"

namespace {

// Checks the current token without moving the iterator, so the word is still there for
// ExpectEquals to step from.
void ExpectWord(ParticleTokenIt it, ParticleTokenIt end, const char* word, const char* message) {
    if (!TokenContains(CurrentToken(it, end).st_text, word)) ThrowParticleError(message);
}

// Steps past the property word and the equals sign.
void ExpectEquals(ParticleTokenIt& it, ParticleTokenIt end) {
    // NextToken moves onto the token after the word; the increment then leaves the iterator on the
    // first token of the range.
    if (NextToken(it, end).i_type != kTokEquals) ThrowParticleError("Expecting = after property.");
    ++it;
}

// The overloads let ParseProperty choose the range reader from the range type alone.
void ParseRange(ParticleRange& out, ParticleTokenIt& it, ParticleTokenIt end) {
    ParseRangeNumber(out, it, end);
}
void ParseRange(ParticleColorRange& out, ParticleTokenIt& it, ParticleTokenIt end) {
    ParseRangeColor(out, it, end);
}
void ParseRange(ParticleVectorRange& out, ParticleTokenIt& it, ParticleTokenIt end) {
    ParseRangeVector(out, it, end);
}

// "<word> = <range>": the range after the property word.
template <class Range>
Range ParseProperty(ParticleTokenIt& it, ParticleTokenIt end, const char* word, const char* message) {
    ExpectWord(it, end, word, message);
    ExpectEquals(it, end);
    Range range;
    ParseRange(range, it, end);
    return range;
}

// The channels of each kind of value an event sets, as addresses and as numbers.
std::array<float*, 1> Channels(float& f) { return {&f}; }
// Vectors and colours are split into float channels so ApplyRange can treat every kind one channel
// at a time; Channels and ChannelValues must list the channels in the same order.
std::array<float*, 3> Channels(platform::Vector3& v) { return {&v.x, &v.y, &v.z}; }
std::array<float*, 4> Channels(platform::ColorValue& c) { return {&c.r, &c.g, &c.b, &c.a}; }
std::array<float, 1> ChannelValues(float f) { return {f}; }
std::array<float, 3> ChannelValues(const platform::Vector3& v) { return {v.x, v.y, v.z}; }
std::array<float, 4> ChannelValues(const platform::ColorValue& c) { return {c.r, c.g, c.b, c.a}; }

// The value is set (unless the event fades: the attribute has been moving toward it), then the
// step is aimed at a target drawn in the next fading event's range (next_min and next_max, null
// when there is none), reached at its time.
template <class T>
void ApplyRange(const CParticleEvent& event, float interval, T& value, T& step, const T& min, const T& max,
                const T* next_min, const T* next_max) {
    const auto values = Channels(value);
    const auto steps = Channels(step);
    const auto lo = ChannelValues(min), hi = ChannelValues(max);
    // A fading event leaves the value where the previous step brought it.
    if (!event.b_fade)
        for (size_t i = 0; i < values.size(); ++i) *values[i] = RandomFloatBetween(lo[i], hi[i]);
    // With no later fading event the step is left as it was.
    if (!next_min) return;
    const auto next_lo = ChannelValues(*next_min), next_hi = ChannelValues(*next_max);
    for (size_t i = 0; i < values.size(); ++i) {
        // Example: value 0, next range 10 to 10, interval 2 seconds gives a step of 5, and
        // Update's per-second adds bring the value to 10 at the next event.
        const float target = RandomFloatBetween(next_lo[i], next_hi[i]);
        *steps[i] = (target - *values[i]) / interval;
    }
}

}  // namespace

// Example: this event at 0.5 and the next fading one at 2 give 1.5; with no next fading event d is
// 0, and 1 is used to avoid dividing by zero.
float CParticleEvent::FadeInterval() const {
    const float d = p_next_fade ? p_next_fade->f_time - f_time : 0;
    return d == 0 ? 1.0f : d;
}

void CParticleEventScalar::Apply(CParticle& particle) {
    // LinkFadeEvents only links events of the same dynamic class, so this cast is to the right
    // type.
    const auto* next = static_cast<const CParticleEventScalar*>(p_next_fade);
    ApplyRange(*this, FadeInterval(), Value(particle), Step(particle), f_value_min, f_value_max,
               next ? &next->f_value_min : nullptr, next ? &next->f_value_max : nullptr);
}

bool CParticleEventScalar::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    // The word and the message come from the subclass that the macro in the header defines.
    const auto range = ParseProperty<ParticleRange>(it, end, Word(), MissingWordMessage());
    f_value_min = range.f_min;
    f_value_max = range.f_max;
    return true;
}

void CParticleEvent_Color::Apply(CParticle& particle) {
    const auto* next = static_cast<const CParticleEvent_Color*>(p_next_fade);
    ApplyRange(*this, FadeInterval(), particle.col_color, particle.col_color_step, col_value_min, col_value_max,
               next ? &next->col_value_min : nullptr, next ? &next->col_value_max : nullptr);
}

bool CParticleEvent_Color::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    const auto range = ParseProperty<ParticleColorRange>(it, end, "COLOR", "Expecting Color!");
    col_value_min = range.col_min;
    col_value_max = range.col_max;
    return true;
}

void CParticleEvent_Velocity::Apply(CParticle& particle) {
    const auto* next = static_cast<const CParticleEvent_Velocity*>(p_next_fade);
    ApplyRange(*this, FadeInterval(), particle.vec_velocity, particle.vec_velocity_step, vec_value_min,
               vec_value_max, next ? &next->vec_value_min : nullptr, next ? &next->vec_value_max : nullptr);
}

bool CParticleEvent_Velocity::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    const auto range = ParseProperty<ParticleVectorRange>(it, end, "VELOCITY", "Expecting Velocity!");
    vec_value_min = range.vec_min;
    vec_value_max = range.vec_max;
    return true;
}

void CParticleEvent_EventTimer::Apply(CParticle& particle) {
    // Changing the timer makes RunEvents search the timeline again from its start.
    particle.f_event_timer = RandomFloatBetween(f_value_min, f_value_max);
}

bool CParticleEvent_EventTimer::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    const auto range = ParseProperty<ParticleRange>(it, end, "EVENTTIMER", "Expecting EventTimer!");
    f_value_min = range.f_min;
    f_value_max = range.f_max;
    return true;
}

std::unique_ptr<CParticleEvent> CreateParticleEvent(std::string_view text) {
    // Longer words are tried before words they contain: REDCOLOR and VELOCITYX must come before
    // COLOR and VELOCITY, or they would be taken for those.
    if (TokenContains(text, "SIZE")) return std::make_unique<CParticleEvent_Size>();
    if (TokenContains(text, "EVENTTIMER")) return std::make_unique<CParticleEvent_EventTimer>();
    if (TokenContains(text, "REDCOLOR")) return std::make_unique<CParticleEvent_RedColor>();
    if (TokenContains(text, "GREENCOLOR")) return std::make_unique<CParticleEvent_GreenColor>();
    if (TokenContains(text, "BLUECOLOR")) return std::make_unique<CParticleEvent_BlueColor>();
    if (TokenContains(text, "ALPHA")) return std::make_unique<CParticleEvent_Alpha>();
    if (TokenContains(text, "COLOR")) return std::make_unique<CParticleEvent_Color>();
    if (TokenContains(text, "VELOCITYX")) return std::make_unique<CParticleEvent_VelocityX>();
    if (TokenContains(text, "VELOCITYY")) return std::make_unique<CParticleEvent_VelocityY>();
    if (TokenContains(text, "VELOCITYZ")) return std::make_unique<CParticleEvent_VelocityZ>();
    if (TokenContains(text, "VELOCITY")) return std::make_unique<CParticleEvent_Velocity>();
    return nullptr;
}
