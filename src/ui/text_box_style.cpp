/*
 * Builds the three dialog looks from shared icon files and applies a look to a box in the order
 * the box needs. The position comes first, because the background and the OK icon are placed from
 * it. Init then makes the text picture before the other pieces are added.
 */
#include "ui/text_box_style.h"

#include "shell/app_context.h"
#include "ui/text_box.h"

namespace {

constexpr TextBoxIcon kUpArrow{0, 17, "interface\\arrow_up.dds", "interface\\arrow_up_2.dds"};
constexpr TextBoxIcon kDownArrow{0, 0, "interface\\arrow_down.dds", "interface\\arrow_down_2.dds"};
constexpr const char* kOkNormal = "interface\\dialog_ok.dds";
constexpr const char* kOkClick = "interface\\dialog_ok_2.dds";

// Returns a copy of the icon at x, y, so each look reuses the arrow files with its own position.
constexpr TextBoxIcon At(TextBoxIcon icon, float x, float y) {
    icon.x = x;
    icon.y = y;
    return icon;
}

}  // namespace

const TextBoxStyle kDialogStyleDefault{144, 188, 2, 512, 256, 20, 15, 440, 200, "interface\\textbox.dds",
                                       At(kUpArrow, 463, 17), At(kDownArrow, 463, 180),
                                       TextBoxIcon{216, 165, kOkNormal, kOkClick}};
const TextBoxStyle kDialogStyleMow{178, 188, 2, 512, 256, 20, 15, 395, 178, "interface\\textbox.dds",
                                   At(kUpArrow, 421, 17), At(kDownArrow, 421, 166),
                                   TextBoxIcon{200, 155, kOkNormal, kOkClick}};
const TextBoxStyle kDialogStyleLoad{178, 188, 2, 512, 256, 20, 30, 395, 166, "interface\\textbox.dds",
                                    At(kUpArrow, 421, 17), At(kDownArrow, 421, 166),
                                    TextBoxIcon{200, 155, kOkNormal, kOkClick}};

// The 800x600 position is re-centred for the actual screen before it becomes the box's position.
// The closing OnDeviceCreated marks the box dirty, so its first Think draws the page.
void ApplyTextBoxStyle(CTextBox* box, const TextBoxStyle& style) {
    if (!box) return;
    float position[2] = {style.x, style.y};
    RecentreForScreen(position, 800, 600);
    box->v_pos.x = position[0];
    box->v_pos.y = position[1];
    box->SetFont(style.font);
    box->Init(style.texture_width, style.texture_height, style.text_x, style.text_y, style.text_width,
              style.text_height);
    box->SetBackground(style.background);
    box->SetUpIcon(style.up.x, style.up.y, style.up.normal_file, style.up.click_file);
    box->SetDownIcon(style.down.x, style.down.y, style.down.normal_file, style.down.click_file);
    box->SetOkIcon(style.ok.x, style.ok.y, style.ok.normal_file, style.ok.click_file);
    box->UpdateLayout();
    box->OnDeviceCreated();
}
