/*
 * Turns the shell's error codes into message-box text and shows it. ErrorBoxCodeText maps a code
 * to its fixed text, ErrorBoxMessage appends a closing sentence chosen by the box kind and bounds
 * the whole, and ShowErrorMessageBox shows that message and hands the code back.
 * InstallMessageBoxLog routes boxes the platform reports as unanswered into the error log.
 */
#include "shell/error_box.h"

#include <cstdio>

#include "platform/message_box.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

// Any code without a case of its own, kShellErrFail among them, falls to the generic text, so
// every code yields some text.
const char* ErrorBoxCodeText(int32_t code) {
    switch (code) {
        case kShellErrOutOfMemory: return "Not enough memory.";
        case kShellErrNoDirect3D:
            return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
                   "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
                   "files that match\nthe installed DirectX DLLs.";
        case kShellErrNoCompatibleDevices: return "Could not find any compatible Direct3D\ndevices.";
        case kShellErrNoWindowableDevices:
            return "This program cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
                   "desktop settings to a\n16- or 32-bit display mode and re-run this\nprogram.";
        case kShellErrNoHardwareDevice: return "No hardware-accelerated Direct3D devices\nwere found.";
        case kShellErrHalNotCompatible:
            return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
        case kShellErrNoWindowedHal:
            return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
                   "to see a\nlist of available devices and modes.";
        case kShellErrNoDesktopHal:
            return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
                   "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
        case kShellErrNoHalThisMode:
            return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
                   "with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
                   "available devices and modes.";
        case kShellErrNonZeroRefCount:
            return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
        case kShellErrResetFailed: return "Could not reset the Direct3D device.";
        case kShellErrNullRefDevice:
            return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
                   "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
                   "full\nreference device.\n";
        case kShellErrOutOfVideoMemory: return "Not enough video memory.";
        default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

std::string ErrorBoxMessage(int32_t code, ErrorBoxKind kind) {
    char text[512];
    // The code's text is cut to 511 characters by the bounded copy before anything is appended.
    CopyText(text, sizeof text, ErrorBoxCodeText(code));
    std::string message = text;
    // Warning appends nothing; Exit and SwitchToReference each append one closing paragraph after
    // a blank line.
    if (kind == ErrorBoxKind::Exit) message += "\n\nThis program will now exit.";
    if (kind == ErrorBoxKind::SwitchToReference)
        message += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                   "Direct3D feature set, but runs very slowly.";
    // Holds the finished message to 511 characters, the buffer's capacity less its terminator,
    // whatever the kind appended.
    if (message.size() > sizeof text - 1) message.resize(sizeof text - 1);
    return message;
}

int32_t ShowErrorMessageBox(const char* caption, int32_t code, ErrorBoxKind kind) {
    const std::string message = ErrorBoxMessage(code, kind);
    // An Exit box carries the error icon and the other two kinds the warning icon; OK is the only
    // button and the answer is not used.
    platform::ShowMessageBox(caption, message.c_str(), platform::MessageBoxButtons::Ok,
                             kind == ErrorBoxKind::Exit ? platform::MessageBoxIcon::Error
                                                        : platform::MessageBoxIcon::Warning);
    // Returning the code lets a caller report an error and pass it on in one statement.
    return code;
}

namespace {

// The sink receives the caption and text of a box nobody could answer and logs them as "caption:
// text".
void LogUnansweredBox(const char* caption, const char* text) { LogError("%s: %s", caption, text); }

}  // namespace

// Only boxes left unanswered after this call reach the log.
void InstallMessageBoxLog() { platform::SetMessageBoxLogSink(&LogUnansweredBox); }
