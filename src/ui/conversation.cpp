/*
 * Builds a conversation panel from separate things in the thing list, referring to each part only
 * by its thing id. The accessors look each part up by id every time, so a part that was removed
 * reads as null and is simply skipped. Creating a part or setting the portrait needs the
 * conversation to be listed already, and each one finishes by calling Layout, which places every
 * present part relative to f_origin. Think watches the choice list and clears the dialog whenever
 * an answer is taken.
 */
#include "ui/conversation.h"

#include <cstdio>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"

namespace {

constexpr int32_t kDesignWidth = 800, kDesignHeight = 600;


template <class T>
T* FindAs(CThingList* list, int32_t id) {
    // Id 0 means the part was never made, or has been removed.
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
    // f_origin is filled before the first Layout, so parts made later land at their re-centred
    // positions.
    RecentreForScreen(f_origin, kDesignWidth, kDesignHeight);
    Layout();
}

CConversation::~CConversation() {
    // Each part still in the list is removed along with the conversation.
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
    // The list did not take the box, so it is deleted here and i_dialog keeps its previous value.
    if (p_list->AddThing(box) == -1) {
        delete box;
        return;
    }
    i_dialog = box->i_id;
    box->i_font = 1;
    // Drawn on the conversation's layer; the portrait is put one layer above it in Layout.
    box->i_layer = i_layer;
    box->Init(512, 256, 15, 15, 395, 168);
    box->SetBackground("interface\\textbox.dds");
    AddArrows(box, 422, 114, 161);
    // Placement happens here, since the box's Init does not know the conversation's origin.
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
    // Removes the portrait and returns 0.
    if (!file || !file[0]) {
        if (portrait) portrait->b_kill = 1;
        i_portrait = 0;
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
        // An existing portrait is reused, its previous image released before the new one is set.
        portrait->ReleaseResource();
    }
    char name[32];
    // The sprite name carries the conversation's own id, so two conversations do not share a
    // portrait sprite.
    snprintf(name, sizeof name, "Panel%d", i_id);
    if (!portrait->SetSprite(name, file) || !portrait->i_resource_id)
        LogError("Couldn't create PanelPic in CConversation.");
    // While the engine runs, the device-created step is done at once for the new sprite.
    if (g_app.b_engine_running) portrait->OnDeviceCreated();
    Layout();
    return i_portrait;
}

void CConversation::Layout() {
    if (CPic* portrait = Portrait()) {
        portrait->SetScreenPos(f_origin[0] + f_portrait_x, f_origin[1] + f_portrait_y);
        portrait->SetLayer(i_layer + 1);
    }
    if (CTextBox* dialog = Dialog()) {
        dialog->v_pos.x = f_origin[0] + f_dialog_x;
        dialog->v_pos.y = f_origin[1] + f_dialog_y;
        dialog->UpdateLayout();
    }
    if (CTextChoice* choice = ChoiceList()) {
        choice->v_pos.x = f_origin[0] + f_choice_x;
        choice->v_pos.y = f_origin[1] + f_choice_y;
        choice->UpdateLayout();
    }
}

void CConversation::Think() {
    // Nothing is done while the game is paused above this panel's pause level or once the panel is
    // marked for removal.
    if (i_pause_level < g_app.i_pause_level || b_kill) return;
    CTextChoice* choice = ChoiceList();
    // TakeAnswered consumes the answer, so the dialog is cleared once per answer.
    if (!choice || !choice->TakeAnswered()) return;
    if (CTextBox* dialog = Dialog()) dialog->Clear();
}
