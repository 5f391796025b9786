#include "shell/error_box.h"

#include <cstdio>

#include "platform/message_box.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

const char* ErrorBoxCodeText(int32_t code) {
    switch (uint32_t(code)) {
        case 0x8007000Eu: return "Not enough memory.";
        case 0x82000001u:
            return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
                   "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
                   "files that match\nthe installed DirectX DLLs.";
        case 0x82000003u: return "Could not find any compatible Direct3D\ndevices.";
        case 0x82000004u:
            return "This program cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
                   "desktop settings to a\n16- or 32-bit display mode and re-run this\nprogram.";
        case 0x82000005u: return "No hardware-accelerated Direct3D devices\nwere found.";
        case 0x82000006u:
            return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
        case 0x82000007u:
            return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
                   "to see a\nlist of available devices and modes.";
        case 0x82000008u:
            return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
                   "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
        case 0x82000009u:
            return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
                   "with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
                   "available devices and modes.";
        case 0x8200000Au:
            return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
        case 0x8200000Cu: return "Could not reset the Direct3D device.";
        case 0x8200000Du:
            return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
                   "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
                   "full\nreference device.\n";
        case 0x8876017Cu: return "Not enough video memory.";
        default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

std::string ErrorBoxMessage(int32_t code, ErrorBoxKind kind) {
    char text[512];
    CopyText(text, sizeof text, ErrorBoxCodeText(code));
    std::string message = text;
    if (kind == ErrorBoxKind::Exit) message += "\n\nThis program will now exit.";
    if (kind == ErrorBoxKind::SwitchToReference)
        message += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                   "Direct3D feature set, but runs very slowly.";
    if (message.size() > sizeof text - 1) message.resize(sizeof text - 1);
    return message;
}

int32_t ShowErrorMessageBox(const char* caption, int32_t code, ErrorBoxKind kind) {
    const std::string message = ErrorBoxMessage(code, kind);
    platform::ShowMessageBox(caption, message.c_str(), platform::MessageBoxButtons::Ok,
                             kind == ErrorBoxKind::Exit ? platform::MessageBoxIcon::Error
                                                        : platform::MessageBoxIcon::Warning);
    return code;
}

namespace {

void LogUnansweredBox(const char* caption, const char* text) { LogError("%s: %s", caption, text); }

}  // namespace

void InstallMessageBoxLog() { platform::SetMessageBoxLogSink(&LogUnansweredBox); }

void ShowShellExecuteError(void* /*owner*/, int result, const char* file, const char* address) {
    if (result > 32) return;
    if (!file) file = "";
    if (!address) address = "";
    char text[1024];
    if (result == 2)
        std::snprintf(text, sizeof text, "Could not find the file %s in the current dir.\n\nPoint your browser to %s instead.\n",
                      file, address);
    else if (result == 31)
        std::snprintf(text, sizeof text,
                      "Your system doesn't know how to handle .URL files.  (pre  Win98?)\n\nPoint your browser to %s instead.\n",
                      address);
    else
        std::snprintf(text, sizeof text,
                      "Your system had an unknown error opening the link.\n\nPoint your browser to %s instead.\n", address);
    platform::ShowMessageBox("Error", text, platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
}
