#include "ui/conversation.h"

#include <algorithm>
#include <cstdio>

#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"

namespace {

constexpr int32_t kDesignWidth = 800, kDesignHeight = 600;

// The dialog's own layout, from its top left corner: its text and its arrows, and the panel
// its background (interface\textbox.dds) paints, inside the rim.
constexpr float kTextX = 15, kTextY = 15, kTextWidth = 395, kTextHeight = 168;
constexpr float kArrowX = 422, kUpArrowY = 114, kDownArrowY = 161, kArrowSize = 32;
constexpr float kPanelLeft = 7, kPanelTop = 7, kPanelRight = 501, kPanelBottom = 219;
// Between the portrait and the panel's rim, the text and the arrows; between the two arrows.
constexpr float kPortraitGap = 8, kArrowSpacing = 4;
// The narrowest text a portrait leaves.
constexpr float kMinTextWidth = 120;

template <class T>
T* FindAs(CThingList* list, int32_t id) {
    return id && list ? dynamic_cast<T*>(list->FindById(id)) : nullptr;
}

// The dialog and the choice list share their arrows.
void AddArrows(CTextBox* box, float x, float up_y, float down_y) {
    box->SetUpIcon(x, up_y, "interface\\arrow_up.dds", "interface\\arrow_up_2.dds");
    box->SetDownIcon(x, down_y, "interface\\arrow_down.dds", "interface\\arrow_down_2.dds");
}

}  // namespace

CConversation::CConversation() {
    SetName("Conversation");
    i_sort_level = kSortLevel;
    i_type = kThingTextBox;
    RecentreForScreen(f_origin, kDesignWidth, kDesignHeight);
    Layout();
}

CConversation::~CConversation() {
    for (CThing* part : {static_cast<CThing*>(Portrait()), static_cast<CThing*>(Dialog()),
                         static_cast<CThing*>(ChoiceList())})
        KillThingIfListed(p_list, part);
}

CPic* CConversation::Portrait() const { return FindAs<CPic>(p_list, i_portrait); }
CTextBox* CConversation::Dialog() const { return FindAs<CTextBox>(p_list, i_dialog); }
CTextChoice* CConversation::ChoiceList() const { return FindAs<CTextChoice>(p_list, i_choice); }

int32_t CConversation::GetDialog() {
    if (!Dialog()) CreateDialogBox();
    return i_dialog;
}

int32_t CConversation::GetChoice() {
    if (!ChoiceList()) CreateChoiceBox();
    return i_choice;
}

void CConversation::CreateDialogBox() {
    if (!p_list) {
        LogError("Conversation (%s) has to be in the thing list before it makes its dialog.", GetName());
        return;
    }
    auto* box = new CTextBox;
    if (p_list->AddThing(box) == -1) {
        delete box;
        return;
    }
    i_dialog = box->i_id;
    box->i_font = 1;
    box->i_layer = i_layer;
    box->Init(512, 256, kTextX, kTextY, kTextWidth, kTextHeight);
    box->SetBackground("interface\\textbox.dds");
    AddArrows(box, kArrowX, kUpArrowY, kDownArrowY);
    Layout();
}

void CConversation::CreateChoiceBox() {
    if (!p_list) {
        LogError("Conversation (%s) has to be in the thing list before it makes its choice list.", GetName());
        return;
    }
    auto* list = new CTextChoice;
    if (p_list->AddThing(list) == -1) {
        delete list;
        return;
    }
    i_choice = list->i_id;
    list->i_font = 2;
    list->i_layer = i_layer;
    list->Init(512, 256, 12, 12, 355, 140);
    list->SetBackground("interface\\small_textbox.dds");
    AddArrows(list, 372, 13, 129);
    Layout();
}

int32_t CConversation::SetPic(const char* file) {
    CPic* portrait = Portrait();
    if (!file || !file[0]) {
        if (portrait) portrait->b_kill = 1;
        i_portrait = 0;
        // The dialog's text and arrows take back the room the portrait had.
        Layout();
        return 0;
    }
    if (!portrait) {
        if (!p_list) {
            LogError("Conversation (%s) has to be in the thing list before it shows a portrait.", GetName());
            return 0;
        }
        portrait = new CPic;
        portrait->SetName("PanelPic");
        portrait->SetLayer(i_layer);
        if (p_list->AddThing(portrait) == -1) {
            delete portrait;
            return 0;
        }
        i_portrait = portrait->i_id;
    } else {
        portrait->ReleaseResource();
    }
    char name[32];
    snprintf(name, sizeof name, "Panel%d", i_id);
    if (!portrait->SetSprite(name, file) || !portrait->i_resource_id)
        LogError("Couldn't create PanelPic in CConversation.");
    if (g_app.b_engine_running) portrait->OnDeviceCreated();
    Layout();
    return i_portrait;
}

PortraitFit FitPortrait(float width, float height) {
    PortraitFit fit;
    fit.portrait_x = kPanelRight - kPortraitGap - width;
    fit.portrait_y = kPanelTop + kPortraitGap;
    fit.arrow_x = kArrowX;
    fit.up_arrow_y = kUpArrowY;
    fit.down_arrow_y = kDownArrowY;
    float text_right = fit.portrait_x - kPortraitGap;
    const float under = fit.portrait_y + height + kPortraitGap;
    const bool covered = width > 0 && kArrowX + kArrowSize + kPortraitGap > fit.portrait_x && kUpArrowY < under;
    if (covered && under + 2 * kArrowSize + kArrowSpacing <= kPanelBottom) {
        // Under the portrait, at its middle, as far apart as the panel leaves them.
        fit.arrow_x = fit.portrait_x + (width - kArrowSize) / 2;
        fit.up_arrow_y = std::max(kUpArrowY, under);
        fit.down_arrow_y = std::min(fit.up_arrow_y + (kDownArrowY - kUpArrowY), kPanelBottom - kArrowSize);
    } else if (covered) {
        // A portrait too tall for them under it: beside it, and the text ends before them.
        fit.arrow_x = fit.portrait_x - kPortraitGap - kArrowSize;
        text_right = fit.arrow_x - kPortraitGap;
    }
    fit.text_width = std::clamp(text_right - kTextX, kMinTextWidth, kTextWidth);
    return fit;
}

void CConversation::Layout() {
    CPic* portrait = Portrait();
    CResourceTex* face = portrait ? portrait->GetSpriteTexture() : nullptr;
    const PortraitFit fit = face ? FitPortrait(float(face->image_info.width), float(face->image_info.height))
                                 : FitPortrait(0, 0);
    const float dialog_x = f_origin[0] + f_dialog_x, dialog_y = f_origin[1] + f_dialog_y;
    if (portrait) {
        // In the dialog's top right corner when there is a dialog: a portrait beside the text
        // never stands out past the panel, nor over the money panel above it.
        if (Dialog())
            portrait->SetScreenPos(dialog_x + fit.portrait_x, dialog_y + fit.portrait_y);
        else
            portrait->SetScreenPos(f_origin[0] + f_portrait_x, f_origin[1] + f_portrait_y);
        portrait->SetLayer(i_layer + 1);
    }
    if (CTextBox* dialog = Dialog()) {
        dialog->v_pos.x = dialog_x;
        dialog->v_pos.y = dialog_y;
        if (dialog->f_text_width != fit.text_width) {
            dialog->f_text_width = fit.text_width;
            dialog->MarkDirty();
        }
        dialog->f_up_x = dialog->f_down_x = fit.arrow_x;
        dialog->f_up_y = fit.up_arrow_y;
        dialog->f_down_y = fit.down_arrow_y;
        dialog->UpdateLayout();
    }
    if (CTextChoice* choice = ChoiceList()) {
        choice->v_pos.x = f_origin[0] + f_choice_x;
        choice->v_pos.y = f_origin[1] + f_choice_y;
        choice->UpdateLayout();
    }
}

void CConversation::Think() {
    // The portrait goes with its dialog when a question comes over them.
    if (CPic* portrait = Portrait()) portrait->b_held_out = i_pause_level < g_app.i_pause_level ? 1 : 0;
    if (i_pause_level < g_app.i_pause_level || b_kill) return;
    CTextChoice* choice = ChoiceList();
    if (!choice || !choice->TakeAnswered()) return;
    if (CTextBox* dialog = Dialog()) dialog->Clear();
}
