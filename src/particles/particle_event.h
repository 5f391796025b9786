#pragma once
// The events of a sequence's timeline: at its time of a particle's life an event sets one
// attribute to a random value of its range and may aim that attribute's step at the value of the
// next fading event of the same class, so the attribute fades linearly toward it.
#include <cstdint>
#include <memory>
#include <string_view>

#include "particles/particle.h"
#include "particles/particle_range.h"

namespace platform { class Device; }

class CParticleEvent {
public:
    virtual ~CParticleEvent() = default;
    virtual void CreateDeviceObjects(platform::Device*) {}
    virtual void ReleaseDeviceObjects() {}
    virtual void Apply(CParticle& particle) = 0;
    virtual bool CanFade() const = 0;
    // Reads '=' and the value after the property token at it; throws the message of an error.
    virtual bool Parse(ParticleTokenIt& it, ParticleTokenIt end) = 0;

    // The next later event of the same class that fades (not owned).
    CParticleEvent* p_next_fade = nullptr;
    float f_time_min = 0;
    float f_time_max = 0;
    float f_time = 0;
    uint8_t b_fade = 0;

protected:
    // Seconds from this event to the next fading one: 1 when they fall together.
    float FadeInterval() const;
};

// An event on one float of the particle with a step of its own.
class CParticleEventScalar : public CParticleEvent {
public:
    void Apply(CParticle& particle) override;
    bool CanFade() const override { return true; }
    bool Parse(ParticleTokenIt& it, ParticleTokenIt end) override;

    float f_value_min = 0;
    float f_value_max = 0;

protected:
    virtual const char* Word() const = 0;
    virtual const char* MissingWordMessage() const = 0;
    virtual float& Value(CParticle& particle) const = 0;
    virtual float& Step(CParticle& particle) const = 0;
};

#define PARTICLE_SCALAR_EVENT(Class, word, message, value, step)                         \
    class Class : public CParticleEventScalar {                                          \
    protected:                                                                           \
        const char* Word() const override { return word; }                               \
        const char* MissingWordMessage() const override { return message; }              \
        float& Value(CParticle& p) const override { return p.value; }                    \
        float& Step(CParticle& p) const override { return p.step; }                      \
    };

PARTICLE_SCALAR_EVENT(CParticleEvent_Size, "SIZE", "Expecting Size!", f_size, f_size_step)
PARTICLE_SCALAR_EVENT(CParticleEvent_RedColor, "REDCOLOR", "Expecting RedColor!", col_color.r, col_color_step.r)
PARTICLE_SCALAR_EVENT(CParticleEvent_GreenColor, "GREENCOLOR", "Expecting GreenColor!", col_color.g,
                      col_color_step.g)
PARTICLE_SCALAR_EVENT(CParticleEvent_BlueColor, "BLUECOLOR", "Expecting BlueColor!", col_color.b, col_color_step.b)
PARTICLE_SCALAR_EVENT(CParticleEvent_Alpha, "ALPHA", "Expecting Alpha!", col_color.a, col_color_step.a)
PARTICLE_SCALAR_EVENT(CParticleEvent_VelocityX, "VELOCITYX", "Expecting VelocityX!", vec_velocity.x,
                      vec_velocity_step.x)
PARTICLE_SCALAR_EVENT(CParticleEvent_VelocityY, "VELOCITYY", "Expecting VelocityY!", vec_velocity.y,
                      vec_velocity_step.y)
PARTICLE_SCALAR_EVENT(CParticleEvent_VelocityZ, "VELOCITYZ", "Expecting VelocityZ!", vec_velocity.z,
                      vec_velocity_step.z)
#undef PARTICLE_SCALAR_EVENT

class CParticleEvent_Color : public CParticleEvent {
public:
    void Apply(CParticle& particle) override;
    bool CanFade() const override { return true; }
    bool Parse(ParticleTokenIt& it, ParticleTokenIt end) override;

    platform::ColorValue col_value_min;
    platform::ColorValue col_value_max;
};

class CParticleEvent_Velocity : public CParticleEvent {
public:
    void Apply(CParticle& particle) override;
    bool CanFade() const override { return true; }
    bool Parse(ParticleTokenIt& it, ParticleTokenIt end) override;

    platform::Vector3 vec_value_min;
    platform::Vector3 vec_value_max;
};

// Sets the particle's event timer, which moves the particle's place in the timeline.
class CParticleEvent_EventTimer : public CParticleEvent {
public:
    void Apply(CParticle& particle) override;
    bool CanFade() const override { return false; }
    bool Parse(ParticleTokenIt& it, ParticleTokenIt end) override;

    float f_value_min = 0;
    float f_value_max = 0;
};

// The event class the (upper-cased) property word names, or null.
std::unique_ptr<CParticleEvent> CreateParticleEvent(std::string_view text);
