/*
 * Drives the banner through a small state machine. SetMessageByText stores the text and sends any
 * banner that is out sliding away. Think makes a new banner picture only once the state is back to
 * hidden, and UpdateSlide moves it in, holds it on the timer, then slides it out and destroys it
 * at the top. The banner is a separate CPic in the thing list that is looked up by its id on each
 * use, so a picture the list has removed reads as null.
 */
#include "ui/message.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/uni_string.h"
#include "ui/pic.h"

namespace {

constexpr int32_t kDesignWidth = 800, kDesignHeight = 600;
constexpr int32_t kAnchorCentre = 2;
// The 1024-pixel texture centred on an 800-pixel screen.
constexpr float kBannerX = -112.0f;

}  // namespace

CMessage::CMessage() { SetName("CMESSAGE"); }

CMessage::~CMessage() { DestroyBanner(); }

CPic* CMessage::Banner() const {
    // Looking the banner up by id, rather than keeping a pointer, means a banner killed by the
    // list yields null, and so does a thing with that id that is not a picture.
    return i_banner && p_list ? dynamic_cast<CPic*>(p_list->FindById(i_banner)) : nullptr;
}

bool CMessage::SetMessageByText(const char16_t* text) {
    // Only the state changes here: the new text waits in b_new_text until the slide-out reaches
    // hidden.
    if (i_state != kHidden) i_state = kSlidingOut;
    const size_t length = Uni::WideLength(text);
    // st_text holds kMaxText + 1 = 100, so a 99-character text and its terminator fit. A refused
    // text has already sent the banner out above.
    if (length > size_t(kMaxText)) {
        LogError("Um, SetMessageByText can only handle a message up to %d chars.", kMaxText);
        return false;
    }
    for (size_t i = 0; i < length; ++i) st_text[i] = text[i];
    st_text[length] = 0;
    b_new_text = 1;
    return true;
}

void CMessage::Think() {
    // A second text given before the slide-out ends just overwrites st_text, so only the last one
    // is shown.
    if (b_new_text && i_state == kHidden) {
        b_new_text = 0;
        DestroyBanner();
        CreateBanner();
    }
    UpdateSlide();
}

void CMessage::CreateBanner() {
    if (!p_list) {
        LogError("The message banner has to be in the thing list to show a text.");
        return;
    }
    auto* pic = new CPic;
    pic->SetLayer(kLayer);
    pic->i_pause_level = i_pause_level;
    // -1 means the list did not take the picture, so it is deleted here.
    if (p_list->AddThing(pic) == -1) {
        delete pic;
        return;
    }
    i_banner = pic->i_id;
    char name[32];
    // The thing id gives each banner its own texture name, e.g. MESSTEXT42.
    snprintf(name, sizeof name, "MESSTEXT%d", pic->i_id);
    pic->SetSpriteBlank(name, float(kTextureWidth), float(kTextureHeight), 0);
    pic->SetScreenAnchor(kAnchorCentre, kDesignWidth, kDesignHeight);
    if (g_app.b_engine_running) pic->OnDeviceCreated();

    // A black outline: the text one pixel off in each direction, then the text itself.
    std::vector<PicTextureText> texts;
    // The offsets are one pixel left, right, up and down of {1,1}, where the coloured text is
    // drawn last, on top of the black copies.
    const int32_t offsets[4][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
    for (const auto& o : offsets)
        texts.push_back({i_font, 0xFF000000, u_draw_format, {o[0], o[1], kTextureWidth, kTextureHeight}, st_text});
    texts.push_back({i_font, u_color, u_draw_format, {1, 1, kTextureWidth, kTextureHeight}, st_text});
    pic->SetTextureTexts(std::move(texts));
    f_x = kBannerX;
    f_y = f_hidden_y;
    i_state = kSlidingIn;
    pic->SetScreenPos(f_x, f_y);
}

void CMessage::UpdateSlide() {
    switch (i_state) {
        case kHidden: return;
        case kSlidingIn:
            // At the defaults the travel from -30 to 170 is 200 pixels, which at speed 1000 takes
            // 0.2 units of g_step in total.
            f_y += g_step * f_speed;
            if (f_y >= f_rest_y) {
                f_y = f_rest_y;
                i_state = kHolding;
                // The hold starts only on arrival, so i_hold_time counts from when the banner
                // rests.
                timer_hold.SetInterval(i_hold_time);
            }
            break;
        case kHolding:
            if (timer_hold.IsReady()) i_state = kSlidingOut;
            break;
        case kSlidingOut:
            f_y -= g_step * f_speed;
            if (f_y <= f_hidden_y) {
                f_y = f_hidden_y;
                i_state = kHidden;
                // Banner() is null after this, so the method returns instead of placing a picture
                // that is gone.
                DestroyBanner();
                return;
            }
            break;
        default: break;
    }
    if (CPic* pic = Banner()) pic->SetScreenPos(f_x, f_y);
}

void CMessage::DestroyBanner() {
    if (CPic* pic = Banner()) KillThingIfListed(p_list, pic);
    // The id is cleared even when the picture had already left the list.
    i_banner = 0;
}
