#pragma once
// The message banner "CMESSAGE": a line of outlined text that slides down from above the top of
// the screen, holds for two seconds and slides back up. A text given while a banner is out sends
// it away first; the last text given then follows it. It slides whatever else is on the screen:
// a script that shows a dialog where the banner rests shows its banner once the dialog is
// answered.
#include <cstdint>

#include "scene/thing.h"
#include "shell/timer.h"

class CPic;

class CMessage : public CThing {
public:
    static constexpr int kMaxText = 99;
    static constexpr int32_t kLayer = 60;
    static constexpr int32_t kTextureWidth = 1024;
    static constexpr int32_t kTextureHeight = 32;

    enum SlideState : int32_t { kHidden = 0, kSlidingIn = 1, kSlidingOut = 2, kHolding = 3 };

    CMessage();
    ~CMessage() override;

    void Think() override;
    void Render() override {}
    void OnDeviceRestored() override {}
    void OnDeviceCreated() override {}
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override {}

    // False (logged) for a text of 100 characters or more; a banner that is out leaves anyway.
    bool SetMessageByText(const char16_t* text);
    void CreateBanner();
    void UpdateSlide();
    void DestroyBanner();

    // The banner picture while one is out, else null.
    CPic* Banner() const;

    int32_t i_banner = 0;  // thing id of the banner picture, 0 for none
    char16_t st_text[kMaxText + 1] = {};
    uint8_t b_new_text = 0;
    uint32_t u_color = 0xFFFFFFFF;
    uint32_t u_draw_format = 1;  // DT_CENTER
    int32_t i_font = 4;
    int32_t i_hold_time = 2000;
    float f_speed = 1000.0f;
    CTimer timer_hold;
    int32_t i_state = kHidden;
    float f_rest_y = 170.0f;
    float f_hidden_y = -30.0f;
    float f_x = 0, f_y = 0;
};
