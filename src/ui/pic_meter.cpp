#include "ui/pic_meter.h"

#include <algorithm>
#include <cstdio>

#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/ui_text.h"

CPicMeter::CPicMeter() {
    i_trigger_kind = kTriggerAtOrAbove;
    i_trigger_target = -1;
}

CPicMeter::~CPicMeter() = default;

void CPicMeter::SetValue(float value) {
    f_target = value;
    f_shown = value;
}

void CPicMeter::ModValue(float delta) { f_target = std::clamp(f_target + delta, 0.0f, 1.0f); }

void CPicMeter::Animate() {
    // A fixed step toward the target that never passes it, then a share of the gap left; both
    // per drawn frame.
    const float step = g_step * 0.01f * f_speed;
    if (f_shown < f_target)
        f_shown = std::min(f_shown + step, f_target);
    else if (f_shown > f_target)
        f_shown = std::max(f_shown - step, f_target);
    f_shown = f_shown - (f_shown - f_target) * (0.01f * f_speed);
}

void CPicMeter::FormatPercent() {
    const char* prefix = f_shown < 1.0f ? " " : "";
    // The product is taken in float, as the value is kept: a meter resting at 0.29 reads 29,
    // where the same product in double (28.999999...) would read 28.
    const float scaled = f_shown * 100.0f;
    const int32_t percent = TruncateToInt(double(scaled));
    snprintf(st_text, sizeof st_text, f_shown < 0.1f ? "%s0%d" : "%s%d", prefix, percent);
}

void CPicMeter::Think() {
    if (i_pause_level < g_app.i_pause_level) return;
    if (i_trigger_target != -1) {
        bool fire = false;
        if (i_trigger_kind == kTriggerAtOrAbove)
            fire = f_shown >= f_trigger_limit;
        else if (i_trigger_kind == kTriggerAtOrBelow)
            fire = f_shown <= f_trigger_limit;
        else
            LogError("%s is using an unknown trigger type (%d)", GetName(), i_trigger_kind);
        if (fire) {
            const int32_t target = i_trigger_target;
            i_trigger_target = -1;
            if (!RunTriggerOn(target)) LogError("CPicMeter (%s), can't run trigger.  ent doesn't exist.", GetName());
        }
    }
    CPic::Think();
}

void CPicMeter::Render() {
    if (b_hidden) return;
    Animate();
    if (i_font != -1) {
        FormatPercent();
        DrawText(st_text);
    }
    ApplyRenderStates();
    DrawSprite(i_kind, f_shown);
    CVisual::Render();
}
