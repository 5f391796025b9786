/*
 * Implements the picture. Think runs a loaded script's ONCREATE and MAIN once, advances the number
 * or clock timer and runs the button's click cycle, and Render draws the text and then the sprite.
 * A click arrives as a pick-query message that HitTest turns into b_clicked. ThinkButton then
 * shows the pressed look, and after i_click_time shows the normal look again and runs ONCLICK.
 * Timer ticks can wake a script wait and fire a one-shot trigger that calls a function on a
 * scripted item. Texts drawn into the sprite texture are kept, so a device reset can draw them
 * again.
 */
#include "ui/pic.h"

#include <cmath>
#include <cstdio>

#include "scene/manager.h"
#include "scene/resource.h"
#include "scene/resource_tex.h"
#include "scene/resource_sprite.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "script/script_owner.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "sound/sound_manager.h"
#include "ui/thing_font.h"
#include "ui/ui_text.h"
#include "world/ent_item.h"

CPic::CPic() {
    i_type = kThingPicture;
    SetName("CPic");
    // Dialogs make their pictures anew each time they open, from the same few image files.
    b_keep_sprite_textures = 1;
    UpdateScreenMatrix();
    // Layer -1 gives sort level 199999, just below layer 0 at 200000.
    SetLayer(-1);
}

CPic::~CPic() {
    if (b_button) {
        // Both looks were taken by SetButton; the shown one is one of them, so it is forgotten
        // rather than given back a second time.
        if (g_app.p_manager) {
            if (i_click_texture_id) g_app.p_manager->Release(i_click_texture_id);
            if (i_normal_texture_id) g_app.p_manager->Release(i_normal_texture_id);
        }
        i_resource_id = 0;
        p_resource_cache = nullptr;
    }
    // Kill is called here, before the owner itself is destroyed with the member after this body.
    if (p_script) p_script->Kill();
}

// The sum is formed in double before being turned back into an int, so adding 200000 cannot
// overflow int32 itself.
void CPic::SetLayer(int32_t layer) { SetSortLevel(platform::ClampToInt(double(layer) + kPicLayerBase)); }

void CPic::SetText(int32_t font, const char* text) {
    i_font = font;
    CopyText(st_text, sizeof st_text, text ? text : "");
    // With the timer off, ThinkTimer's FormatTimer no longer overwrites the text on a later tick.
    i_timer_mode = kPicTimerNone;
}

void CPic::SetButton(const char* normal_file, const char* click_file) {
    b_button = 1;
    CopyText(st_normal_file, sizeof st_normal_file, normal_file ? normal_file : "");
    CopyText(st_click_file, sizeof st_click_file, click_file ? click_file : "");
    char name[64];
    // The id keeps sprite names apart between buttons, e.g. BUTTON7click and BUTTON7norm.
    snprintf(name, sizeof name, "BUTTON%dclick", i_id);
    // Each SetSprite replaces i_resource_id, so its value is copied right after each call. The
    // click look is set first and the normal one last, which leaves the normal look shown.
    SetSprite(name, st_click_file);
    i_click_texture_id = i_resource_id;
    if (g_app.b_engine_running && g_app.p_manager && i_resource_id) g_app.p_manager->EnsureLoaded(i_resource_id);
    // With no normal file the button is hidden. A click shows the click look, and ShowTexture(0)
    // hides it again once the click time is over.
    if (!st_normal_file[0]) {
        b_hidden = 1;
        return;
    }
    snprintf(name, sizeof name, "BUTTON%dnorm", i_id);
    SetSprite(name, st_normal_file);
    i_normal_texture_id = i_resource_id;
    if (g_app.b_engine_running && g_app.p_manager && i_resource_id) g_app.p_manager->EnsureLoaded(i_resource_id);
}

void CPic::SetClickSound(const char* file) { CopyText(st_click_sound, sizeof st_click_sound, file ? file : ""); }

int32_t CPic::LoadScript(const char* file) {
    CScriptEngine* engine = g_app.p_script_engine;
    if (!engine) {
        LogError("CPic (%s) can't load script %s, there is no script engine.", GetName(), file ? file : "");
        return -1;
    }
    auto owner = std::make_unique<CScriptOwner>(engine, i_id);
    // On a failed load the new owner is freed here and any script already held stays.
    if (!owner->Load(file ? file : "")) return -1;
    // A script held before goes (with its "ONKILL") only once the new one has loaded.
    p_script = std::move(owner);
    // ONCREATE and MAIN run from the next Think, not here.
    b_script_start_pending = 1;
    return p_script->i_script;
}

int32_t CPic::GetScript() const { return p_script ? p_script->i_script : -1; }

void CPic::SetTextureTexts(std::vector<PicTextureText> texts) {
    v_texture_texts = std::move(texts);
    DrawTextureTexts();
}

void CPic::DrawTextureTexts() {
    // An empty list draws nothing, and the texture is not cleared.
    if (v_texture_texts.empty()) return;
    // Made now when the reset has not reached the picture's resources yet.
    if (g_app.p_manager && i_resource_id) g_app.p_manager->EnsureLoaded(i_resource_id);
    CThingFont* fonts = g_app.p_thing_font;
    CResourceTex* texture = GetSpriteTexture();
    // Without a device yet, the texts are drawn when it comes.
    if (!fonts || !texture || !texture->p_resource || !texture->FillColour(texture->u_fill_colour)) return;
    for (const PicTextureText& t : v_texture_texts) {
        // Pen options and colour are set on the shared font slot for each text, so the slot keeps
        // the settings of the last text drawn.
        fonts->SetPenOptions(t.font, t.draw_format);
        fonts->SetPenColor(t.font, t.colour);
        texture->RenderText(t.font, t.rect, t.text.c_str());
    }
}

void CPic::OnDeviceRestored() {
    // The base restore comes first, so the texture exists again before the texts are drawn into
    // it.
    CVisualMulti::OnDeviceRestored();
    DrawTextureTexts();
}

void CPic::SetTimer(int32_t mode, float start, float step, int32_t interval_ms) {
    f_timer_value = start;
    f_timer_step = step;
    i_timer_interval = interval_ms;
    i_timer_mode = mode;
    // The start value is formatted at once: SetTimer(kPicTimerClock, 90, -1, 1000) shows 1:30
    // before the first tick.
    FormatTimer();
    timer_tick.Reset();
    timer_tick.SetInterval(interval_ms);
}

void CPic::SetPicTime(float value) {
    f_timer_value = value;
    FormatTimer();
}

void CPic::SetTrigger(int32_t kind, float limit, int32_t target_id, const char* function) {
    i_trigger_kind = kind;
    f_trigger_limit = limit;
    i_trigger_target = target_id;
    CopyText(st_trigger_function, sizeof st_trigger_function, function ? function : "");
}

void CPic::WaitForTimer(const ScriptWaitToken& wait, float value) {
    script_wait = wait;
    f_wait_value = value;
}

void CPic::ShowTexture(int32_t resource_id) {
    if (!resource_id) {
        b_hidden = 1;
        return;
    }
    i_resource_id = resource_id;
    p_resource_cache = nullptr;
    b_hidden = 0;
}

void CPic::FormatTimer() {
    if (i_timer_mode == kPicTimerNumber) {
        // %.0f rounds to the nearest whole number rather than truncating.
        snprintf(st_text, sizeof st_text, "%.0f", double(f_timer_value));
    } else if (i_timer_mode == kPicTimerClock) {
        // For example, 125 × 0.016666668 truncates to 2 minutes, and 125 - 120 leaves 5 seconds,
        // which the padded format shows as 2:05.
        const int32_t minutes = TruncateToInt(double(f_timer_value) * 0.016666668);
        const int32_t seconds = TruncateToInt(double(f_timer_value) - double(minutes) * 60.0);
        snprintf(st_text, sizeof st_text, seconds >= 10 ? "%d:%d" : "%d:0%d", minutes, seconds);
    }
}

bool CPic::RunTriggerOn(int32_t target_id) {
    CThing* thing = p_list ? p_list->FindById(target_id) : nullptr;
    // Only a scripted item has functions to run.
    auto* item = dynamic_cast<CEntItem*>(thing);
    // Returning false lets each caller log with its own class name.
    if (!item) return false;
    item->RunFunction(st_trigger_function);
    return true;
}

void CPic::Think() {
    // A picture below the app's pause level stands still: nothing below runs.
    if (i_pause_level < g_app.i_pause_level) return;
    if (b_script_start_pending) {
        b_script_start_pending = 0;
        if (p_script && p_script->HasScript()) {
            // A picture's script is never resumed by time: only events wake its waits.
            p_script->b_started = true;
            p_script->p_engine->RunFunction(p_script->i_script, "ONCREATE");
            // p_script is tested again, so MAIN runs only if an owner is still held after ONCREATE
            // has run.
            if (p_script) p_script->p_engine->RunFunction(p_script->i_script, "MAIN");
        }
    }
    ThinkTimer();
    if (b_button) ThinkButton();
}

void CPic::ThinkTimer() {
    // The value moves one step each time the tick timer is ready.
    if (i_timer_mode == kPicTimerNone || !timer_tick.IsReady()) return;
    f_timer_value += f_timer_step;
    FormatTimer();
    // This is an exact float comparison, so a wait for 10 reached in steps of 0.1 may never match,
    // while whole steps do.
    if (script_wait.IsSet() && f_timer_value == f_wait_value) WakeScriptWait(&script_wait);
    // -1 means no trigger is armed.
    if (i_trigger_target == -1) return;
    bool fire = false;
    if (i_trigger_kind == kTriggerAtOrAbove)
        fire = f_timer_value >= f_trigger_limit;
    else if (i_trigger_kind == kTriggerAtOrBelow)
        fire = f_timer_value <= f_trigger_limit;
    else
        LogError("%s is using an unknown trigger type (%d)", GetName(), i_trigger_kind);
    if (!fire) return;
    const int32_t target = i_trigger_target;
    // The trigger is disarmed and the timer stopped before the function runs, so it fires once and
    // the function may arm either again.
    i_trigger_target = -1;
    i_timer_mode = kPicTimerNone;
    if (!RunTriggerOn(target)) LogError("CPic (%s), can't run trigger.  ent doesn't exist.", GetName());
}

void CPic::ThinkButton() {
    // b_clicked is set by HitTest during a pick query.
    if (b_clicked) {
        if (st_click_sound[0] && g_app.zfxSound) g_app.zfxSound->PlaySoundFromDir(st_click_sound, GetExeDirCached());
        timer_click.SetInterval(i_click_time);
        b_clicked = 0;
        b_click_shown = 1;
        ShowTexture(i_click_texture_id);
    } else if (b_click_shown && timer_click.IsReady()) {
        if (p_script && p_script->HasScript()) p_script->p_engine->RunFunction(p_script->i_script, "ONCLICK");
        b_click_shown = 0;
        ShowTexture(i_normal_texture_id);
    }
}

void CPic::DrawText(const char* text) {
    // -1 means no font is set.
    if (i_font == -1 || !g_app.p_thing_font) return;
    g_app.p_thing_font->DrawFastText(i_font, v_pos.x, v_pos.y, u_text_color, text);
}

void CPic::DrawSprite(int32_t partial, float fraction) {
    if (i_resource_type != kResSprite || !g_app.p_device) return;
    if (auto* sprite = dynamic_cast<CResourceSprite*>(GetResourcePtr()))
        sprite->DrawScreenQuad(mat_world, i_center_mode, u_tint, partial, fraction);
}

void CPic::Render() {
    if (b_hidden) return;
    UpdateBlink();
    // Text first: a sprite over the position hides it behind its opaque pixels.
    DrawText(st_text);
    ApplyRenderStates();
    DrawSprite(0, 1.0f);
    CVisual::Render();
}

void CPic::HandleMessage(int* msg, void* param) {
    if (!msg) return;
    if (*msg == kMsgKill) {
        // A kill applies only when the app's pause level is at or above the picture's: a picture
        // at level 1 ignores a kill sent while the app is at level 0.
        if (g_app.i_pause_level >= i_pause_level && !b_ignore_kill) b_kill = 1;
    } else if (*msg == kMsgPickQuery) {
        // Picks reach only clickable sprite pictures at or above the app's pause level, including
        // hidden ones.
        if (i_pause_level >= g_app.i_pause_level && b_clickable && i_resource_type == kResSprite)
            HitTest(static_cast<const PickRayQuery*>(param));
    }
}

void CPic::HitTest(const PickRayQuery* query) {
    if (!query || !query->p_data) return;
    const float* point = static_cast<const float*>(query->p_data);
    auto* sprite = dynamic_cast<CResourceSprite*>(GetResourcePtr());
    // The sprite decides from the world matrix and the centre mode whether the point lies on it.
    if (!sprite || !sprite->HitTest(mat_world, i_center_mode, point[0], point[1])) return;
    b_clicked = 1;
    // The click is kept relative to the position: a click at 130,50 on a picture at 100,40 gives
    // 30,10.
    f_click_x = point[0] - v_pos.x;
    f_click_y = point[1] - v_pos.y;
}
