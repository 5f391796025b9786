/*
 * Implements the text field. HandleMessage takes typed-character messages ahead of the base
 * handling and passes their low byte to OnChar, which appends a character, deletes one, or on
 * Enter hands the text to the trigger. Render replaces the picture's draw, adding the blinking
 * caret to a copy of the text. The constructor and destructor keep g_app's count of live fields.
 */
#include "ui/pic_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/ui_text.h"

namespace {

constexpr uint8_t kEnter = 13, kEscape = 27, kBackspace = 8;

}  // namespace

CPicInput::CPicInput() {
    i_type = kThingPicInput;
    timer_caret.SetInterval(kCaretBlinkMs);
    ++g_app.i_pic_input_count;
}

CPicInput::~CPicInput() { --g_app.i_pic_input_count; }

void CPicInput::HandleMessage(int* msg, void* param) {
    if (msg && *msg == kMsgTypedChar) {
        // Only fields at or above the app's pause level take input, and only the low byte of each
        // character is kept.
        if (param && i_pause_level >= g_app.i_pause_level) OnChar(uint8_t(*static_cast<const int32_t*>(param) & 0xFF));
        return;
    }
    CPic::HandleMessage(msg, param);
}

void CPicInput::OnChar(uint8_t character) {
    const size_t length = strlen(st_text);
    switch (character) {
        case kEnter: {
            // Without an armed trigger, Enter does nothing and the field stays.
            if (i_trigger_target == -1) return;
            const int32_t target = i_trigger_target;
            i_trigger_target = -1;
            StoreLastString(st_text);
            if (!RunTriggerOn(target)) LogError("CPicInput (%s), can't run trigger.  ent doesn't exist.", GetName());
            // The field is marked for removal even when the target item is gone.
            b_kill = 1;
            return;
        }
        case kEscape: return;
        case kBackspace:
            if (length > 0) st_text[length - 1] = 0;
            return;
        default: {
            // The field holds at most i_max_length - 1 characters, and never more than its text.
            const size_t limit = size_t(std::clamp<int32_t>(i_max_length - 1, 0, kMaxText));
            // A zero byte would end the string, so it is dropped. With the default 16 the limit is
            // 15, so a 15-character text takes no more.
            if (character == 0 || length >= limit) return;
            st_text[length] = char(character);
            st_text[length + 1] = 0;
            return;
        }
    }
}

void CPicInput::Render() {
    if (b_hidden) return;
    if (i_font != -1) {
        // The caret flips each time the blink timer is ready.
        if (timer_caret.IsReady()) b_caret_shown = !b_caret_shown;
        // The caret goes on a copy, so a full field is never written past its end.
        char shown[kMaxText + 2];
        snprintf(shown, sizeof shown, "%s%s", st_text, b_caret_shown ? "|" : "");
        DrawText(shown);
    }
    ApplyRenderStates();
    DrawSprite(0, 1.0f);
    CVisual::Render();
}
