#pragma once
// A bar picture: the shown value moves toward a target once per drawn frame; the sprite is cut
// to the shown fraction and, with a font, the value is drawn as a percentage. A trigger runs a
// function of a scripted item once when the shown value crosses a limit.
#include <cstdint>

#include "ui/pic.h"

class CPicMeter : public CPic {
public:
    static constexpr int32_t kKindPartial = 1;
    static constexpr float kDefaultSpeed = 2.8f;

    CPicMeter();
    ~CPicMeter() override;

    void Think() override;
    void Render() override;

    void SetKind(int32_t kind) { i_kind = kind; }
    // Target and shown value at once, not clamped.
    void SetValue(float value);
    // The target moves by delta and is clamped to 0..1.
    void ModValue(float delta);
    // One drawn frame's move of the shown value toward the target.
    void Animate();
    // The percentage text of the shown value.
    void FormatPercent();

    int32_t i_kind = kKindPartial;
    float f_target = 1.0f;
    float f_shown = 0.0f;
    float f_speed = kDefaultSpeed;
};
