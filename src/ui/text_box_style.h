#pragma once
// The dialog looks the scripts give text boxes: one record per look (position on an 800x600
// screen, font, text area, skin and icons) applied in one fixed order, so every look is the
// same steps on different numbers.
#include <cstdint>

class CTextBox;

struct TextBoxIcon {
    float x = 0, y = 0;  // from the box's position
    const char* normal_file = "";
    const char* click_file = "";
};

struct TextBoxStyle {
    float x = 0, y = 0;  // on an 800x600 screen
    int32_t font = 2;
    float texture_width = 512, texture_height = 256;
    float text_x = 0, text_y = 0, text_width = 0, text_height = 0;
    const char* background = "";
    TextBoxIcon up, down, ok;
};

// The default dialog, the mowing dialog and the loading dialog.
extern const TextBoxStyle kDialogStyleDefault;
extern const TextBoxStyle kDialogStyleMow;
extern const TextBoxStyle kDialogStyleLoad;

// Position re-centred for the back buffer, font, Init, background, up, down and OK icons,
// layout, then the box's OnDeviceCreated.
void ApplyTextBoxStyle(CTextBox* box, const TextBoxStyle& style);
