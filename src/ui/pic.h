#pragma once
// The 2D picture of the interface: a resource-drawing visual placed in screen pixels that shows a
// sprite, a line of fast-font text, a running number or m:ss clock, and can act as a button (a
// pressed look, a click sound and the script's "ONCLICK" once the pressed look is over), fire a
// function of a scripted item when its number crosses a limit, and wake a script waiting for its
// number. Text boxes, choice lists and banners are built from pictures; the text field, the
// meter and the mouse cursor derive from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "scene/visual_multi.h"
#include "script/script_wait.h"
#include "shell/timer.h"

class CScriptOwner;

// Picture sort levels: layer + this, so pictures think and draw after the world.
inline constexpr int32_t kPicLayerBase = 200000;

enum PicTimerMode : int32_t {
    kPicTimerNone = 0,
    kPicTimerNumber = 1,
    kPicTimerClock = 2,  // minutes and seconds
};

// One text drawn into a picture's created texture: the font slot with its pen, and where.
struct PicTextureText {
    int32_t font = 0;
    uint32_t colour = 0xFFFFFFFF;
    uint32_t draw_format = 0;
    platform::Rect rect;
    std::u16string text;
};

enum PicTriggerKind : int32_t {
    kTriggerAtOrAbove = 0,
    kTriggerAtOrBelow = 1,
};

class CPic : public CVisualMulti {
public:
    static constexpr int kMaxFile = 255;
    static constexpr int kMaxText = 255;
    static constexpr int kMaxFunction = 31;
    static constexpr int32_t kClickTimeMs = 300;
    static constexpr uint32_t kDefaultTextColor = 0xFFFFFF00;

    CPic();
    ~CPic() override;

    void Think() override;
    void Render() override;
    // A reset gives a created texture back blank: the texture's texts are drawn again.
    void OnDeviceRestored() override;
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override {}
    void HandleMessage(int* msg, void* param) override;

    // Sort level = layer + 200000.
    void SetLayer(int32_t layer);
    // Stops the timer so the text stays as set; a text of more than 255 characters is cut.
    void SetText(int32_t font, const char* text);
    void SetButton(const char* normal_file, const char* click_file);
    void SetClickSound(const char* file);
    // The script slot's index, or -1 (no script kept). The script starts at the next Think.
    int32_t LoadScript(const char* file);
    void SetTimer(int32_t mode, float start, float step, int32_t interval_ms);
    void SetPicTime(float value);
    float GetPicTime() const { return f_timer_value; }
    // A function name of more than 31 characters is cut.
    void SetTrigger(int32_t kind, float limit, int32_t target_id, const char* function);
    // The first tick at which the value equals `value` wakes the script from that wait, once.
    void WaitForTimer(const ScriptWaitToken& wait, float value);
    // A non-zero resource id becomes the shown resource and the picture is shown; 0 hides it.
    void ShowTexture(int32_t resource_id);
    void FormatTimer();
    // The query's data designates the screen point (two floats).
    void HitTest(const PickRayQuery* query);
    // The picture's own script slot, -1 for none.
    int32_t GetScript() const;
    // Clears the picture's sprite texture to its fill colour and draws the texts into it, in
    // order, now and again after every device reset.
    void SetTextureTexts(std::vector<PicTextureText> texts);

    char st_normal_file[kMaxFile + 1] = {};
    char st_click_file[kMaxFile + 1] = {};
    char st_click_sound[kMaxFile + 1] = {};
    CTimer timer_click;
    uint8_t b_button = 0;
    int32_t i_click_time = kClickTimeMs;
    uint8_t b_click_shown = 0;
    int32_t i_click_texture_id = 0;
    int32_t i_normal_texture_id = 0;
    float f_click_x = 0, f_click_y = 0;
    std::unique_ptr<CScriptOwner> p_script;
    uint8_t b_script_start_pending = 0;
    int32_t i_font = -1;
    uint32_t u_text_color = kDefaultTextColor;
    char st_text[kMaxText + 1] = {};
    int32_t i_timer_mode = kPicTimerNone;
    CTimer timer_tick;
    float f_timer_step = 0;
    int32_t i_timer_interval = 0;
    float f_timer_value = 0;
    ScriptWaitToken script_wait;
    float f_wait_value = 0;
    float f_trigger_limit = 0;
    int32_t i_trigger_target = -1;
    char st_trigger_function[kMaxFunction + 1] = {};
    int32_t i_trigger_kind = kTriggerAtOrAbove;
    std::vector<PicTextureText> v_texture_texts;

protected:
    // The fast-font text at the position, when a font is set.
    void DrawText(const char* text);
    // The sprite as a screen quad (partial 1: the left `fraction` of it).
    void DrawSprite(int32_t partial, float fraction);
    // Runs the trigger function on the scripted item with the target id; false when there is
    // none (the caller logs).
    bool RunTriggerOn(int32_t target_id);

private:
    void ThinkTimer();
    void ThinkButton();
    void DrawTextureTexts();
};
