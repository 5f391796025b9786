#pragma once
// The "Select Device" dialog drawn with Dear ImGui over a CDeviceDialogModel, and the nested
// loop that runs it while the application waits. The view holds only what is on screen (the
// radio buttons' state and which list the keyboard steers); every rule is the model's.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/device_dialog_model.h"

namespace platform {
class ImGuiLayer;
}

inline constexpr const char* kDialogTitle = "Select Device";
inline constexpr const char* kGroupRenderingDevice = "Rendering device";
inline constexpr const char* kLabelAdapter = "&Adapter:";
inline constexpr const char* kLabelDevice = "&Device:";
inline constexpr const char* kGroupRenderingMode = "Rendering mode";
inline constexpr const char* kRadioWindowed = "Use desktop &window";
inline constexpr const char* kRadioFullscreen = "&Fullscreen mode:";
inline constexpr const char* kGroupMultisample = "Multisample";
inline constexpr const char* kLabelMultisample = "&Multisample Type:";
inline constexpr const char* kButtonOk = "OK";
inline constexpr const char* kButtonCancel = "Cancel";

// OK with nothing changed ends the dialog as Cancel does (nothing is recreated), but the log
// tells it from a Cancel: the player pressed OK.
enum class DialogEnd { Open, Ok, OkUnchanged, Cancel };

// The width a list of the dialog takes (within an ImGui frame): wide enough for its longest
// entry, so an adapter's long name shows whole when the list is closed.
inline constexpr float kListMinWidth = 260.0f;
float ListWidth(const std::vector<std::string>& entries);

class CDeviceDialogView {
public:
    // `current_adapter` receives the chosen adapter when OK writes the choice back.
    CDeviceDialogView(CDeviceDialogModel& model, uint32_t* current_adapter);

    // One frame of the dialog, inside an ImGui frame. Besides the mouse, the keyboard works as in
    // a dialog box: Alt and a label's underlined letter picks that control (a list is then
    // stepped with the arrow keys), Enter is OK and Escape is Cancel.
    DialogEnd DrawFrame();

private:
    enum List { kNone = -1, kAdapterList, kDeviceList, kModeList, kMultisampleList };
    void ChooseInList(int list, int index);
    void Sync() { b_windowed_button = model_.Windowed(); }
    DialogEnd PressOk();
    bool Combo(const char* label, int list, const std::vector<std::string>& entries, int selected, bool enabled);
    void HandleKeys(DialogEnd* end);

    CDeviceDialogModel& model_;
    uint32_t* current_adapter_;
    bool b_windowed_button = false;
    int keyboard_list_ = kNone;
};

// Runs the dialog in its own loop until OK or Cancel, over the layer's backdrop (the caller has
// kept the game's picture). A quit request (the close box, SIGTERM..., also one made before the
// dialog opened) counts as Cancel and posts WM_CLOSE for the game's loop. True when OK changed
// the choice.
bool RunDeviceDialog(CDeviceDialogModel& model, uint32_t* current_adapter, platform::ImGuiLayer& layer);
