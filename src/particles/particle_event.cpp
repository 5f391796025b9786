#include "particles/particle_event.h"

#include "shell/helpers.h"

namespace {

// The value is set (unless the event fades: the attribute has been moving toward it), then the
// step is aimed at a target drawn in the next fading event's range, reached at its time.
void ApplyChannels(const CParticleEvent& event, float interval, int count, float* const* value,
                   float* const* step, const float* lo, const float* hi, const float* next_lo,
                   const float* next_hi) {
    if (!event.b_fade)
        for (int i = 0; i < count; ++i) *value[i] = RandomFloatBetween(lo[i], hi[i]);
    if (!event.p_next_fade) return;
    for (int i = 0; i < count; ++i) {
        const float target = RandomFloatBetween(next_lo[i], next_hi[i]);
        *step[i] = (target - *value[i]) / interval;
    }
}

void ExpectWord(ParticleTokenIt it, ParticleTokenIt end, const char* word, const char* message) {
    if (!TokenContains(CurrentToken(it, end).st_text, word)) ThrowParticleError(message);
}

// Steps past the property word and the equals sign.
void ExpectEquals(ParticleTokenIt& it, ParticleTokenIt end) {
    if (NextToken(it, end).i_type != kTokEquals) ThrowParticleError("Expecting = after property.");
    ++it;
}

}  // namespace

float CParticleEvent::FadeInterval() const {
    const float d = p_next_fade ? p_next_fade->f_time - f_time : 0;
    return d == 0 ? 1.0f : d;
}

void CParticleEventScalar::Apply(CParticle& particle) {
    float* value = &Value(particle);
    float* step = &Step(particle);
    const auto* next = static_cast<const CParticleEventScalar*>(p_next_fade);
    ApplyChannels(*this, FadeInterval(), 1, &value, &step, &f_value_min, &f_value_max,
                  next ? &next->f_value_min : nullptr, next ? &next->f_value_max : nullptr);
}

bool CParticleEventScalar::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    ExpectWord(it, end, Word(), MissingWordMessage());
    ExpectEquals(it, end);
    ParticleRange range;
    ParseRangeNumber(range, it, end);
    f_value_min = range.f_min;
    f_value_max = range.f_max;
    return true;
}

void CParticleEvent_Color::Apply(CParticle& particle) {
    platform::ColorValue& c = particle.col_color;
    platform::ColorValue& s = particle.col_color_step;
    float* value[4] = {&c.r, &c.g, &c.b, &c.a};
    float* step[4] = {&s.r, &s.g, &s.b, &s.a};
    const float lo[4] = {col_value_min.r, col_value_min.g, col_value_min.b, col_value_min.a};
    const float hi[4] = {col_value_max.r, col_value_max.g, col_value_max.b, col_value_max.a};
    float next_lo[4] = {}, next_hi[4] = {};
    if (const auto* next = static_cast<const CParticleEvent_Color*>(p_next_fade)) {
        const platform::ColorValue& a = next->col_value_min;
        const platform::ColorValue& b = next->col_value_max;
        const float nl[4] = {a.r, a.g, a.b, a.a}, nh[4] = {b.r, b.g, b.b, b.a};
        for (int i = 0; i < 4; ++i) next_lo[i] = nl[i], next_hi[i] = nh[i];
    }
    ApplyChannels(*this, FadeInterval(), 4, value, step, lo, hi, next_lo, next_hi);
}

bool CParticleEvent_Color::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    ExpectWord(it, end, "COLOR", "Expecting Color!");
    ExpectEquals(it, end);
    ParticleColorRange range;
    ParseRangeColor(range, it, end);
    col_value_min = range.col_min;
    col_value_max = range.col_max;
    return true;
}

void CParticleEvent_Velocity::Apply(CParticle& particle) {
    platform::Vector3& v = particle.vec_velocity;
    platform::Vector3& s = particle.vec_velocity_step;
    float* value[3] = {&v.x, &v.y, &v.z};
    float* step[3] = {&s.x, &s.y, &s.z};
    const float lo[3] = {vec_value_min.x, vec_value_min.y, vec_value_min.z};
    const float hi[3] = {vec_value_max.x, vec_value_max.y, vec_value_max.z};
    float next_lo[3] = {}, next_hi[3] = {};
    if (const auto* next = static_cast<const CParticleEvent_Velocity*>(p_next_fade)) {
        const float nl[3] = {next->vec_value_min.x, next->vec_value_min.y, next->vec_value_min.z};
        const float nh[3] = {next->vec_value_max.x, next->vec_value_max.y, next->vec_value_max.z};
        for (int i = 0; i < 3; ++i) next_lo[i] = nl[i], next_hi[i] = nh[i];
    }
    ApplyChannels(*this, FadeInterval(), 3, value, step, lo, hi, next_lo, next_hi);
}

bool CParticleEvent_Velocity::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    ExpectWord(it, end, "VELOCITY", "Expecting Velocity!");
    ExpectEquals(it, end);
    ParticleVectorRange range;
    ParseRangeVector(range, it, end);
    vec_value_min = range.vec_min;
    vec_value_max = range.vec_max;
    return true;
}

void CParticleEvent_EventTimer::Apply(CParticle& particle) {
    particle.f_event_timer = RandomFloatBetween(f_value_min, f_value_max);
}

bool CParticleEvent_EventTimer::Parse(ParticleTokenIt& it, ParticleTokenIt end) {
    ExpectWord(it, end, "EVENTTIMER", "Expecting EventTimer!");
    ExpectEquals(it, end);
    ParticleRange range;
    ParseRangeNumber(range, it, end);
    f_value_min = range.f_min;
    f_value_max = range.f_max;
    return true;
}

std::unique_ptr<CParticleEvent> CreateParticleEvent(const std::string& text) {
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
