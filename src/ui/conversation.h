#pragma once
// The panel of a conversation with a character: a portrait, a dialog text box for what the
// character says and a choice list for the player's answers, at fixed offsets from one origin
// laid out for 800x600 and re-centred on larger screens. The dialog and the choice list are
// made on first demand; when the player answers, the dialog text is cleared. The parts are
// held by thing id.
#include <cstdint>

#include "scene/thing.h"

class CPic;
class CTextBox;
class CTextChoice;

class CConversation : public CThing {
public:
    static constexpr int32_t kSortLevel = -3;
    static constexpr int32_t kDefaultLayer = 20;

    CConversation();
    ~CConversation() override;

    void Think() override;
    void Render() override {}
    void OnDeviceRestored() override {}
    void OnDeviceCreated() override {}
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override {}

    // The part's thing id, made on the first call (0 when the conversation is not listed).
    int32_t GetDialog();
    int32_t GetChoice();
    void CreateDialogBox();
    void CreateChoiceBox();
    // An empty or null file removes the portrait (0); otherwise the portrait's id.
    int32_t SetPic(const char* file);
    void Layout();

    CPic* Portrait() const;
    CTextBox* Dialog() const;
    CTextChoice* ChoiceList() const;

    int32_t i_portrait = 0;
    int32_t i_dialog = 0;
    int32_t i_choice = 0;
    float f_portrait_x = 589.0f, f_portrait_y = 22.0f;
    float f_origin[2] = {0, 0};
    float f_dialog_x = 184.0f, f_dialog_y = 43.0f;
    float f_choice_x = 207.0f, f_choice_y = 310.0f;
    int32_t i_layer = kDefaultLayer;
};
