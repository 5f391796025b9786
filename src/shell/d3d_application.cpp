/*
 * Drives a game's window, display device and frame loop on an SDL display. Create enumerates
 * adapters, opens the window and starts the timer, then builds the global objects and the device
 * through InitDevice; CreateHeadless does the same with one synthetic adapter and a supplied
 * device factory. Run pumps messages and draws a frame through RenderNextFrame whenever the queue
 * is empty and b_active and b_ready are both set. HandleWindowMessage turns size, menu, command
 * and close messages into pause counting, the device dialog, full-screen switches and back-buffer
 * resets. A fatal error only sets b_quit_requested through ShowErrorBox, and the loop closes
 * afterwards.
 */
#include "shell/d3d_application.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/process_signals.h"
#include "shell/device_dialog_model.h"
#include "shell/device_dialog_view.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

// Set by each constructor, so the last one built wins; the destructor clears it only if it still
// points at that instance.
CD3DApplication* CD3DApplication::s_application = nullptr;

// Shown to the player by StayWindowed when the display will not go full screen.
const char16_t* const kFullScreenRefusedNotice = u"This display refused full screen: the game stays in its window.";

// A null light is ignored. The direction is the normalised position: (3, 0, 4) has length 5 and
// gives (0.6, 0, 0.8). A zero position keeps a zero direction instead of dividing by zero.
void InitLight(platform::Light* light, platform::LightType type, float x, float y, float z) {
    if (!light) return;
    platform::Light zero;
    zero.diffuse = {0, 0, 0, 0};
    zero.direction = {0, 0, 0};
    *light = zero;
    light->type = type;
    light->diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light->position = {x, y, z};
    const float length = std::sqrt(x * x + y * y + z * z);
    light->direction = length > 0 ? platform::Vector3{x / length, y / length, z / length} : platform::Vector3{0, 0, 0};
    light->range = 1000.0f;
}

CD3DApplication::CD3DApplication() {
    s_application = this;
    InstallMessageBoxLog();
}

// Close is guarded by b_closed, so a destructor after an explicit Close tears nothing down twice.
CD3DApplication::~CD3DApplication() {
    Close();
    if (s_application == this) s_application = nullptr;
}

int32_t CD3DApplication::PrepareWindowForModeChange() {
    // SDL keeps the window's frame and style itself; nothing to change before a mode switch.
    return 0;
}

// Returning 0 accepts every candidate, since the enumeration callback counts any non-negative
// result as usable.
int32_t CD3DApplication::CheckDeviceCaps(const platform::AdapterCaps&, uint32_t, platform::Format) { return 0; }

// Stored only; Create and CreateHeadless read these values, so the call must come before them.
void CD3DApplication::SetPreferredMode(bool use, uint32_t width, uint32_t height, platform::Format format) {
    b_use_preferred_mode = use ? 1 : 0;
    i_preferred_width = width;
    i_preferred_height = height;
    i_preferred_format = format;
}

// Returns null when either index is out of range, which includes the empty adapter list before
// Create.
DeviceTypeEntry* CD3DApplication::CurrentDevice() {
    if (i_adapter >= adapters.size()) return nullptr;
    AdapterEntry& adapter = adapters[i_adapter];
    if (adapter.i_current_device >= adapter.devices.size()) return nullptr;
    return &adapter.devices[adapter.i_current_device];
}

DisplayModeEntry* CD3DApplication::CurrentMode() {
    DeviceTypeEntry* device = CurrentDevice();
    if (!device || device->i_current_mode >= device->modes.size()) return nullptr;
    return &device->modes[device->i_current_mode];
}

// The order is video, display, enumeration, window, timer, global objects, device; each failure
// releases the display and ends with an exit box.
int32_t CD3DApplication::Create() {
    std::string error;
    if (!platform::StartVideo(&error)) {
        LogError("%s", error.c_str());
        return ShowErrorBox(kShellErrNoDirect3D, ErrorBoxKind::Exit);
    }
    display_ = platform::CreateSdlDisplaySystem();
    if (!display_) return ShowErrorBox(kShellErrNoDirect3D, ErrorBoxKind::Exit);
    // p_d3d is a plain alias of display_, so each path that resets display_ clears it too.
    p_d3d = display_.get();

    EnumerationRequest request;
    request.b_use_preferred_mode = b_use_preferred_mode != 0;
    request.i_preferred_width = i_preferred_width;
    request.i_preferred_height = i_preferred_height;
    request.i_preferred_format = i_preferred_format;
    request.b_use_depth_buffer = b_use_depth_buffer != 0;
    request.i_min_depth_bits = i_min_depth_bits;
    request.i_min_stencil_bits = i_min_stencil_bits;
    request.check_device_caps = [this](const platform::AdapterCaps& caps, uint32_t behavior, platform::Format format) {
        return CheckDeviceCaps(caps, behavior, format) >= 0;
    };
    EnumerationResult enumeration = EnumerateDevices(*display_, request);
    if (enumeration.result != 0) {
        // The box cannot say why; the log line does.
        LogError("The display offers no usable device: %s.", display_->Describe().c_str());
        display_.reset();
        p_d3d = nullptr;
        return ShowErrorBox(int32_t(enumeration.result), ErrorBoxKind::Exit);
    }
    adapters = std::move(enumeration.adapters);
    i_adapter_count = uint32_t(adapters.size());
    i_adapter = enumeration.i_adapter;
    b_windowed = enumeration.b_windowed ? 1 : 0;
    // A warning is shown, but start-up goes on with the device that was found.
    if (enumeration.warning != 0) ShowErrorBox(int32_t(enumeration.warning), ErrorBoxKind::SwitchToReference);

    // A window set by the caller beforehand is used as it is; then no window is opened and no
    // ImGui layer is made.
    if (!h_wnd) {
        platform::WindowConfig config;
        config.title = st_window_title ? st_window_title : "";
        config.client_width = i_creation_width;
        config.client_height = i_creation_height;
        config.depth_buffer = b_use_depth_buffer != 0;
        window_ = platform::Window::Open(config, &error);
        if (!window_) {
            LogError("%s", error.c_str());
            display_.reset();
            p_d3d = nullptr;
            return ShowErrorBox(kShellErrNoDirect3D, ErrorBoxKind::Exit);
        }
        h_wnd = window_.get();
        // The menu bar and the device dialog; the game runs without them when ImGui cannot start.
        imgui_ = platform::ImGuiLayer::Create(*window_);
        if (!imgui_) LogMsg("The window menu is not available.");
        // A window created visible is sized and shown at once: it starts active.
        b_active = 1;
    }
    if (!h_wnd_focus) h_wnd_focus = h_wnd;
    rc_window_bounds = h_wnd->Bounds();
    rc_window_client = h_wnd->ClientRect();
    // InitDevice makes every device through this factory, so the device always belongs to the
    // current window.
    device_factory_ = [this] { return h_wnd->CreateDevice(); };

    AppTimer(kTimerStart);

    // Set before the call, so ReleaseDevice runs DestroyGlobalObjects even when creation fails
    // partway.
    b_global_objects = true;
    int32_t hr = CreateGlobalObjects();
    if (hr < 0) {
        display_.reset();
        p_d3d = nullptr;
        return ShowErrorBox(hr, ErrorBoxKind::Exit);
    }
    hr = InitDevice();
    if (hr < 0) {
        display_.reset();
        p_d3d = nullptr;
        return ShowErrorBox(hr, ErrorBoxKind::Exit);
    }
    b_ready = 1;
    return 0;
}

// One adapter with one windowable device and one mode. The mode takes the preferred size when a
// preferred mode is set, for example 800x600, and otherwise the creation size.
int32_t CD3DApplication::CreateHeadless(DeviceFactory factory) {
    AdapterEntry adapter;
    adapter.st_description = "Headless device";
    adapter.desktop_mode = {i_creation_width, i_creation_height, 60, platform::Format::X8R8G8B8};
    DeviceTypeEntry device;
    device.b_can_window = true;
    device.b_windowed_choice = true;
    DisplayModeEntry mode;
    mode.i_width = b_use_preferred_mode ? i_preferred_width : i_creation_width;
    mode.i_height = b_use_preferred_mode ? i_preferred_height : i_creation_height;
    mode.format = platform::Format::X8R8G8B8;
    mode.i_behavior = kBehaviorHardware;
    mode.depth_format = b_use_depth_buffer ? platform::Format::D24S8 : platform::Format::Unknown;
    device.modes.push_back(mode);
    adapter.devices.push_back(device);
    adapters.assign(1, adapter);
    i_adapter_count = 1;
    i_adapter = 0;
    // Windowed, so InitDevice sizes the back buffer from the client rectangle set just below.
    b_windowed = 1;
    rc_window_bounds = {0, 0, int32_t(i_creation_width), int32_t(i_creation_height)};
    rc_window_client = rc_window_bounds;
    device_factory_ = std::move(factory);
    b_active = 1;

    AppTimer(kTimerStart);
    b_global_objects = true;
    int32_t hr = CreateGlobalObjects();
    if (hr < 0) return ShowErrorBox(hr, ErrorBoxKind::Exit);
    hr = InitDevice();
    if (hr < 0) return ShowErrorBox(hr, ErrorBoxKind::Exit);
    b_ready = 1;
    return 0;
}

// With no window (headless) there is nothing to apply, which counts as success. Windowed, it
// leaves full screen and restores the saved bounds; otherwise it asks for full screen at the
// present size and format, with refresh 0.
bool CD3DApplication::ApplyWindowMode() {
    if (!h_wnd) return true;
    if (present_params.windowed) {
        if (h_wnd->IsFullscreen() && !h_wnd->LeaveFullscreen()) return false;
        if (!(h_wnd->Bounds() == rc_window_bounds)) h_wnd->SetBounds(rc_window_bounds);
        h_wnd->Show();
        return true;
    }
    platform::ScreenMode mode{present_params.width, present_params.height, 0, present_params.format};
    return h_wnd->EnterFullscreen(mode);
}

void CD3DApplication::KeepPictureForDialog() {
    // Skipped when there is no ImGui layer or device, or when a dialog runner of its own replaces
    // the ImGui dialog.
    if (!imgui_ || !p_d3d_device || device_dialog_runner_) return;
    // GL keeps no copy of the frame presented last: the scene, which has not stepped since, is
    // drawn again while the game can still draw itself, and kept.
    Render();
    imgui_->KeepBackdrop();
}

// Rewrites the present parameters for the window: its client size, the desktop format and the
// device's windowed multisampling, so that ApplyWindowMode can be tried again.
void CD3DApplication::StayWindowed() {
    LogMsg("Full screen %ux%u refused by the display; staying in the window.", present_params.width,
           present_params.height);
    TellPlayer(kFullScreenRefusedNotice);
    DeviceTypeEntry* device = CurrentDevice();
    b_windowed = 1;
    if (device) device->b_windowed_choice = true;
    present_params.windowed = true;
    present_params.multisample_type = device ? device->multisample_windowed : 0;
    present_params.width = uint32_t(rc_window_client.Width());
    present_params.height = uint32_t(rc_window_client.Height());
    present_params.format = adapters[i_adapter].desktop_mode.format;
}

// Full screen shows or hides the cursor as configured, and confines it only if asked to. Windowed
// always shows it and frees it.
void CD3DApplication::ApplyCursorRules() {
    if (!h_wnd) return;
    if (!present_params.windowed) {
        h_wnd->ShowCursor(b_show_cursor_fullscreen != 0);
        if (b_clip_cursor_fullscreen) h_wnd->ConfineCursor(true);
    } else {
        h_wnd->ShowCursor(true);
        h_wnd->ConfineCursor(false);
    }
}

int32_t CD3DApplication::InitDevice() {
    // Once an exit box has been shown the program is ending: no device is made after it.
    if (b_quit_requested) return kShellErrFail;
    AdapterEntry* adapter = i_adapter < adapters.size() ? &adapters[i_adapter] : nullptr;
    DeviceTypeEntry* device = CurrentDevice();
    DisplayModeEntry* mode = CurrentMode();
    if (!adapter || !device || !mode) return kShellErrNoCompatibleDevices;
    PrepareWindowForModeChange();
    // The window's mode is this device's choice, waited for below: a switch still being made is
    // dropped.
    b_fullscreen_pending = false;

    // Cleared on each call, so no field set for an earlier device carries over.
    present_params = PresentParams{};
    present_params.windowed = device->b_windowed_choice;
    present_params.multisample_type = present_params.windowed ? device->multisample_windowed : device->multisample_fullscreen;
    present_params.auto_depth_stencil = b_use_depth_buffer != 0;
    present_params.depth_format = mode->depth_format;
    if (present_params.windowed) {
        present_params.width = uint32_t(rc_window_client.Width());
        present_params.height = uint32_t(rc_window_client.Height());
        present_params.format = adapter->desktop_mode.format;
    } else {
        present_params.width = mode->i_width;
        present_params.height = mode->i_height;
        present_params.format = mode->format;
    }

    int32_t hr = kShellErrFail;
    // A refused full screen falls back to the window and is tried once more. If the window cannot
    // be applied, no device is made and hr stays kShellErrFail.
    bool window_ready = ApplyWindowMode();
    if (!window_ready && !present_params.windowed) {
        StayWindowed();
        window_ready = ApplyWindowMode();
    }
    if (window_ready && device_factory_) {
        device_ = device_factory_();
        p_d3d_device = device_.get();
    }
    if (p_d3d_device) {
        if (present_params.windowed && h_wnd) h_wnd->Show();
        d3d_caps = p_d3d_device->GetCaps();

        // For example, a Hal device whose mode has the hardware behaviour gives "HAL (pure hw vp):
        // " followed by the adapter description.
        std::string stats = device->st_description ? device->st_description : "HAL";
        const bool hal = device->device_type == platform::DeviceType::Hal;
        if (mode->i_behavior & kBehaviorHardware) stats += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
        else if (mode->i_behavior & kBehaviorMixed) stats += hal ? " (mixed vp)" : " (simulated mixed vp)";
        else if (mode->i_behavior & kBehaviorSoftware) stats += " (sw vp)";
        if (hal) stats += ": " + adapter->st_description;
        CopyText(st_device_stats, sizeof st_device_stats, stats.c_str());

        back_buffer_desc = p_d3d_device->GetBackBufferDesc();
        ApplyCursorRules();
        LogMsg("Device created: back buffer %ux%u, %s.", back_buffer_desc.width, back_buffer_desc.height,
               present_params.windowed ? "windowed" : "full screen");

        // Created, then restored. A failure in either unwinds both, lost before destroyed, before
        // the device is released.
        hr = OnDeviceCreated();
        if (hr >= 0) hr = OnDeviceRestored();
        if (hr >= 0) {
            b_ready = 1;
            return 0;
        }
        OnDeviceLost();
        OnDeviceDestroyed();
        device_.reset();
        p_d3d_device = nullptr;
    }
    // There is no reference device to fall back to on this platform: report the failure.
    if (present_params.windowed && h_wnd) h_wnd->Show();
    return hr;
}

// The sequence is lost, reset, restored. A failed Reset returns kShellErrResetFailed without
// calling OnDeviceRestored.
int32_t CD3DApplication::ResetDevice() {
    if (!p_d3d_device) return kShellErrFail;
    int32_t hr = OnDeviceLost();
    if (hr < 0) return hr;
    platform::BackBufferDesc desc;
    desc.width = present_params.width;
    desc.height = present_params.height;
    desc.format = present_params.format;
    desc.multisample_type = present_params.multisample_type;
    if (platform::Failed(p_d3d_device->Reset(desc))) return kShellErrResetFailed;
    back_buffer_desc = p_d3d_device->GetBackBufferDesc();
    ApplyCursorRules();
    LogMsg("Device reset: back buffer %ux%u, %s.", back_buffer_desc.width, back_buffer_desc.height,
           present_params.windowed ? "windowed" : "full screen");
    return OnDeviceRestored();
}

// Toggles between window and full screen. Leaving full screen on a device that cannot run windowed
// moves to another device through FallBackToWindow.
int32_t CD3DApplication::SwitchFullscreen() {
    DeviceTypeEntry* device = CurrentDevice();
    DisplayModeEntry* mode = CurrentMode();
    if (!device || !mode) return kShellErrFail;
    if (!b_windowed && !device->b_can_window) return FallBackToWindow();

    b_ready = 0;
    b_windowed = b_windowed ? 0 : 1;
    device->b_windowed_choice = b_windowed != 0;
    PrepareWindowForModeChange();

    present_params.windowed = b_windowed != 0;
    present_params.multisample_type = b_windowed ? device->multisample_windowed : device->multisample_fullscreen;
    present_params.depth_format = mode->depth_format;
    if (b_windowed) {
        present_params.width = uint32_t(rc_window_client.Width());
        present_params.height = uint32_t(rc_window_client.Height());
        present_params.format = adapters[i_adapter].desktop_mode.format;
    } else {
        present_params.width = mode->i_width;
        present_params.height = mode->i_height;
        present_params.format = mode->format;
    }
    LogMsg("Toggling fullscreen.");
    // Makes TranslateAccelerator ignore Alt+Enter until RenderNextFrame has presented a frame.
    b_switched_since_frame = true;

    if (b_windowed) {
        b_fullscreen_pending = false;
        if (!ApplyWindowMode()) return kShellErrFail;
        return ResetDeviceForSwitch();
    }
    // Without a window (headless), only the device is reset.
    if (!h_wnd) return ResetDeviceForSwitch();
    const platform::ScreenMode wanted{present_params.width, present_params.height, 0, present_params.format};
    // The display may answer at once, refuse, or leave the switch pending; RenderNextFrame polls a
    // pending one each frame.
    return FollowFullscreenSwitch(h_wnd->BeginFullscreen(wanted));
}

int32_t CD3DApplication::FollowFullscreenSwitch(platform::Window::FullscreenSwitch now) {
    using Switch = platform::Window::FullscreenSwitch;
    // The pending flag is kept while the display has not answered, which also holds further
    // Alt+Enter presses back.
    b_fullscreen_pending = now == Switch::Pending;
    if (now == Switch::Entered) return ResetDeviceForSwitch();
    // Pending, the frames go on in the window on the device as it is until the display answers;
    // refused, the game stays there and the switch counts as done.
    if (now == Switch::Refused) StayWindowed();
    b_ready = 1;
    return 0;
}

// A failed reset in window mode tries FallBackToWindow, which builds a new device; a failed reset
// for full screen returns kShellErrFail.
int32_t CD3DApplication::ResetDeviceForSwitch() {
    if (ResetDevice() >= 0) {
        if (b_windowed && h_wnd) h_wnd->Show();
        b_ready = 1;
        return 0;
    }
    if (b_windowed) return FallBackToWindow();
    return kShellErrFail;
}

int32_t CD3DApplication::ChooseDevice() {
    // Full screen is left first, so the dialog opens in the window; if that fails, an exit box
    // follows.
    if (!b_windowed && SwitchFullscreen() < 0) return ShowErrorBox(kShellErrResetFailed, ErrorBoxKind::Exit);
    if (!p_d3d || adapters.empty()) return 0;

    // The model edits the adapter list and i_adapter in place, so the current device can differ
    // after the dialog.
    CDeviceDialogModel model(adapters, i_adapter, *p_d3d);
    BeginModalLoop(platform::kWmEnterModalLoop);
    bool changed = false;
    // A runner in device_dialog_runner_ takes precedence over the ImGui dialog; with neither,
    // nothing changes and 0 is returned.
    if (device_dialog_runner_) {
        changed = device_dialog_runner_(model, &i_adapter);
    } else if (imgui_) {
        changed = RunDeviceDialog(model, &i_adapter, *imgui_);
    }
    // The key that closed the dialog (Esc, Enter) is the dialog's, held or let go later.
    HandleWindowMessage({platform::kWmExitModalLoop, 0, 0});
    if (!changed) return 0;

    // After a change the old device is torn down completely and InitDevice builds a new one with
    // the chosen windowed setting.
    DeviceTypeEntry* device = CurrentDevice();
    if (!device) return ShowErrorBox(kShellErrNoCompatibleDevices, ErrorBoxKind::Exit);
    b_windowed = device->b_windowed_choice ? 1 : 0;
    b_ready = 0;
    if (p_d3d_device) {
        OnDeviceLost();
        OnDeviceDestroyed();
        device_.reset();
        p_d3d_device = nullptr;
    }
    const int32_t hr = InitDevice();
    if (hr < 0) return ShowErrorBox(hr, ErrorBoxKind::Exit);
    return 0;
}

// When the current device cannot window, the search takes the first windowable device in adapter
// order. For example, none on adapter 0 and device 2 on adapter 1 gives i_adapter 1 and
// i_current_device 2. Finding none returns kShellErrFail.
int32_t CD3DApplication::FallBackToWindow() {
    DeviceTypeEntry* device = CurrentDevice();
    if (!device || !device->b_can_window) {
        bool found = false;
        for (uint32_t a = 0; a < adapters.size() && !found; ++a) {
            for (uint32_t d = 0; d < adapters[a].devices.size(); ++d) {
                if (adapters[a].devices[d].b_can_window) {
                    i_adapter = a;
                    adapters[a].i_current_device = d;
                    found = true;
                    break;
                }
            }
        }
        if (!found) return kShellErrFail;
        device = CurrentDevice();
    }
    device->b_windowed_choice = true;
    b_windowed = 1;
    b_ready = 0;
    OnDeviceLost();
    OnDeviceDestroyed();
    device_.reset();
    p_d3d_device = nullptr;
    const int32_t hr = InitDevice();
    if (hr < 0) return ShowErrorBox(hr, ErrorBoxKind::Exit);
    b_ready = 1;
    return 0;
}

// The display is released in the same branch as the device, so it goes only when a device existed.
void CD3DApplication::ReleaseDevice() {
    b_active = 0;
    b_ready = 0;
    if (p_d3d_device) {
        OnDeviceLost();
        OnDeviceDestroyed();
        device_.reset();
        p_d3d_device = nullptr;
        display_.reset();
        p_d3d = nullptr;
    }
    // Only what was created is released (a start-up that failed early made nothing).
    if (b_global_objects) {
        b_global_objects = false;
        DestroyGlobalObjects();
    }
}

// Runs once, guarded by b_closed. The quit status is 1 after an exit box and 0 otherwise.
void CD3DApplication::Close() {
    if (b_closed) return;
    b_closed = true;
    ReleaseDevice();
    h_wnd_focus = nullptr;
    h_wnd = nullptr;
    imgui_.reset();
    window_.reset();
    // After an exit box the program ends because it failed, which its status says.
    platform::EventPump::PostQuit(b_quit_requested ? 1 : 0);
}

// Returns the code it was given, so callers can return it directly.
int32_t CD3DApplication::ShowErrorBox(int32_t code, ErrorBoxKind kind) {
    ShowErrorMessageBox(st_window_title, code, kind);
    // Closing from inside whatever failed would tear down under its feet; the loop does it.
    if (kind == ErrorBoxKind::Exit) b_quit_requested = true;
    return code;
}

// Pauses nest. The timer stops on the first pause and starts again only when the count is back to
// zero, and an unpause at zero is ignored. Two pauses and one unpause leave the count at 1, with
// b_ready still 0.
void CD3DApplication::Pause(bool pause) {
    if (pause) {
        ++i_pause_count;
        if (i_pause_count == 1) AppTimer(kTimerStop);
    } else {
        if (i_pause_count == 0) return;
        --i_pause_count;
        if (i_pause_count == 0) AppTimer(kTimerStart);
    }
    b_ready = i_pause_count == 0 ? 1 : 0;
}

// Adds at most one pause, held until EndFocusPause sees focus return, a fresh key press or a mouse
// button.
void CD3DApplication::PauseUntilFocus() {
    if (b_paused_until_focus) return;
    b_paused_until_focus = true;
    Pause(true);
}

void CD3DApplication::EndFocusPause(const platform::WindowMessage& message) {
    using namespace platform;
    if (!b_paused_until_focus) return;
    bool back = false;
    switch (message.message) {
        case kWmSetFocus: back = true; break;
        // Only a key going down, not the repeats of one held since before the pause.
        case kWmKeyDown:
        case kWmSysKeyDown: back = (message.lparam & kKeyWasDown) == 0; break;
        case kWmLButtonDown:
        case kWmRButtonDown:
        case kWmMButtonDown: back = true; break;
        default: break;
    }
    if (!back) return;
    b_paused_until_focus = false;
    Pause(false);
}

// F2 opens the display dialog, and Alt+Enter toggles full screen. The return value says whether
// the message was taken here, so Run does not pass it on.
bool CD3DApplication::TranslateAccelerator(const platform::WindowMessage& message) {
    using namespace platform;
    uint32_t command = 0;
    if ((message.message == kWmKeyDown || message.message == kWmSysKeyDown) && message.wparam == kVkF2)
        command = kCmdConfigDisplay;
    else if (message.message == kWmSysKeyDown && message.wparam == kVkReturn && (message.lparam & kKeyAltDown)) {
        // Held down, Alt+Enter repeats, and presses come faster than a display answers: a press
        // switches only once the switch before it is done and a frame has been drawn since, and
        // the rest are taken up in it.
        if ((message.lparam & kKeyWasDown) || b_fullscreen_pending || b_switched_since_frame) return true;
        command = kCmdToggleFullscreen;
    }
    if (!command) return false;
    HandleWindowMessage({kWmCommand, command, 0});
    return true;
}

// Messages go first. A frame is drawn only when the queue is empty and the app is active and
// ready.
int32_t CD3DApplication::Run() {
    using namespace platform;
    // The loop reads a quit signal between frames from here on; before, nothing did.
    AnswerQuitSignalsFromNowOn();
    int32_t exit_code = 0;
    while (true) {
        // The close happens here, outside the code that failed. Close posts the quit message that
        // ends the loop.
        if (b_quit_requested) Close();
        WindowMessage message;
        bool got = false;
        // Between frames the loop only looks for messages; while no frame can be drawn
        // (minimised, paused) it waits for them.
        if (b_active && b_ready && !b_closed) {
            got = EventPump::Peek(&message);
        } else {
            got = EventPump::Wait(&message);
            if (!got) break;  // nothing can arrive any more (no window system)
        }
        if (got) {
            if (message.message == kWmQuit) {
                exit_code = int32_t(message.wparam);
                break;
            }
            if (!TranslateAccelerator(message)) {
                EventPump::Translate(message);
                HandleWindowMessage(message);
            }
        } else if (b_active && b_ready) {
            // A failed frame closes the game through the same path as a close request.
            if (RenderNextFrame() < 0) HandleWindowMessage({kWmClose, 0, 0});
        }
    }
    // The quit message can also come from elsewhere; teardown still happens exactly once.
    Close();
    EventPump::Clear();
    return exit_code;
}

// Drives up to count frames without pumping messages. Skipped iterations (inactive, not ready)
// still count towards count.
int32_t CD3DApplication::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        if (b_quit_requested || b_closed) return 0;
        if (!b_active || !b_ready) continue;
        const int32_t hr = RenderNextFrame();
        if (hr < 0) return hr;
    }
    return 0;
}

int32_t CD3DApplication::RenderNextFrame() {
    if (!p_d3d_device) return 0;
    // A pending switch is checked before the frame; a failed reset after entering full screen ends
    // with an exit box.
    if (b_fullscreen_pending && h_wnd && FollowFullscreenSwitch(h_wnd->PollFullscreen()) < 0)
        return ShowErrorBox(kShellErrResetFailed, ErrorBoxKind::Exit);
    const platform::DeviceState state = p_d3d_device->TestCooperativeLevel();
    // A lost device draws nothing and is asked again next frame.
    if (state == platform::DeviceState::Lost) return 0;
    if (state == platform::DeviceState::NeedsReset) {
        LogMsg("Device not reset, setting it up.");
        // Windowed, the desktop mode is read again, since the back buffer must take the desktop's
        // current format.
        if (present_params.windowed && i_adapter < adapters.size()) {
            AdapterEntry& adapter = adapters[i_adapter];
            if (p_d3d) adapter.desktop_mode = p_d3d->DesktopMode(adapter.adapter_index);
            present_params.format = adapter.desktop_mode.format;
        }
        return ResetDevice();
    }

    AppTimer(kTimerGetAppTime);
    const float elapsed = AppTimer(kTimerGetElapsedTime);
    // No ticks since the last frame, or a stopped timer, means no step and no present.
    if (elapsed == 0.0f) return 0;

    f_elapsed_time = elapsed;
    int32_t hr = StepFrame();
    if (hr < 0) return hr;
    hr = Render();
    if (hr < 0) return hr;

    ++i_frame_count;
    const float now = AppTimer(kTimerGetAbsoluteTime);
    // The rate is taken over at least one second: 120 frames over 1.5 s gives 80 fps.
    if (now - f_last_fps_time > 1.0f) {
        f_fps = float(i_frame_count) / (now - f_last_fps_time);
        i_frame_count = 0;
        f_last_fps_time = now;
        // X8R8G8B8 counts as 32 bits per pixel, and every other format as 16.
        const int bits = present_params.format == platform::Format::X8R8G8B8 ? 32 : 16;
        char text[160];
        int n = std::snprintf(text, sizeof text, "%.02f fps (%dx%dx%d)", double(f_fps), int(back_buffer_desc.width),
                              int(back_buffer_desc.height), bits);
        // Appends only when the text so far was written and fitted, so the offset stays inside the
        // buffer.
        if (b_use_depth_buffer && n > 0 && size_t(n) < sizeof text) {
            const char* depth = "";
            switch (present_params.depth_format) {
                case platform::Format::D16: depth = " (D16)"; break;
                case platform::Format::D15S1: depth = " (D15S1)"; break;
                case platform::Format::D24X8: depth = " (D24X8)"; break;
                case platform::Format::D24S8: depth = " (D24S8)"; break;
                case platform::Format::D24X4S4: depth = " (D24X4S4)"; break;
                case platform::Format::D32: depth = " (D32)"; break;
                default: break;
            }
            n += std::snprintf(text + n, sizeof text - size_t(n), "%s", depth);
        }
        // Only counts from 2 to 16 are shown as multisampling; 0 and 1 add nothing.
        if (present_params.multisample_type >= 2 && present_params.multisample_type <= 16 && n > 0 &&
            size_t(n) < sizeof text)
            std::snprintf(text + n, sizeof text - size_t(n), " (%ux Multisample)", present_params.multisample_type);
        CopyText(st_frame_stats, sizeof st_frame_stats, text);
    }

    uint32_t command = 0;
    if (imgui_) {
        // The bar is drawn in every windowed frame's ImGui pass (empty while hidden), so that it
        // follows the pointer and Alt.
        imgui_->BeginFrame();
        // Draw returns a chosen command, or 0.
        command = window_menu_.Draw(b_windowed != 0);
        // An open menu runs its loop after this frame, over the frame as drawn so far.
        if (!command && window_menu_.Open()) imgui_->KeepBackdrop();
        imgui_->EndFrame();
    }
    p_d3d_device->Present();
    // Cleared only after a present, which lets the next Alt+Enter through.
    b_switched_since_frame = false;
    // The menu loop runs after the present, over the backdrop kept above.
    if (!command && window_menu_.Open()) command = RunMenuLoop();
    if (command) {
        LogMsg("File menu chose command %u.", command);
        // Posted rather than handled here, so the command runs from the message loop after the
        // frame.
        platform::EventPump::Post({platform::kWmCommand, command, 0});
    }
    return 0;
}

// Queued key messages are dropped, then the enter message is handled: kWmEnterMenuLoop pauses the
// game.
void CD3DApplication::BeginModalLoop(uint32_t enter_message) {
    platform::EventPump::DropQueuedKeys();
    HandleWindowMessage({enter_message, 0, 0});
}

uint32_t CD3DApplication::RunMenuLoop() {
    // An open menu holds the game as a menu loop does: paused, drawn, its keys going to the menu.
    BeginModalLoop(platform::kWmEnterMenuLoop);
    LogMsg("File menu opened.");
    // The arrows move between the items, Enter chooses one and Escape closes the menu.
    imgui_->SetKeyboardNavigation(true);
    uint32_t command = 0;
    bool close = false;
    while (window_menu_.Open() && !command) {
        // A close request seen while the menu is open ends the loop, and kWmClose is posted once
        // the menu is shut.
        if (imgui_->DrainEvents()) {
            close = true;
            break;
        }
        imgui_->DrawBackdrop();
        imgui_->BeginFrame();
        command = window_menu_.Draw(b_windowed != 0);
        imgui_->EndFrame();
        imgui_->Present();
        // The sleep caps the menu at about 100 redraws a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    imgui_->SetKeyboardNavigation(false);
    LogMsg("File menu closed.");
    // The game's frames draw over what the back buffer holds: the picture, not the menu.
    imgui_->DrawBackdrop();
    // Undoes the pause from entering the menu loop, so the count stays balanced.
    HandleWindowMessage({platform::kWmExitMenuLoop, 0, 0});
    if (close) platform::EventPump::Post({platform::kWmClose, 0, 0});
    return command;
}

intptr_t CD3DApplication::HandleWindowMessage(const platform::WindowMessage& message) {
    using namespace platform;
    // Every message passes here first, so any message type can end a focus pause.
    EndFocusPause(message);
    switch (message.message) {
        case kWmSize:
            // Minimised or hidden stops frames; a full-screen cursor confinement is released so
            // the pointer is free meanwhile.
            if (message.wparam == kSizeMinimized || message.wparam == kSizeMaxHide) {
                if (b_clip_cursor_fullscreen && !b_windowed && h_wnd) h_wnd->ConfineCursor(false);
                b_active = 0;
            } else {
                b_active = 1;
            }
            break;
        case kWmPaint:
            // While frames are held in a window, a paint draws the current scene again.
            if (p_d3d_device && !b_ready && b_windowed) {
                Render();
                p_d3d_device->Present();
            }
            break;
        case kWmClose:
            Close();
            return 0;
        case kWmCommand:
            switch (LowWord(message.wparam)) {
                case kCmdConfigDisplay:
                    // A quit asked for meanwhile ends the game before any dialog queued behind it.
                    if (b_active && b_ready && !EventPump::QuitRequested()) {
                        KeepPictureForDialog();
                        Pause(true);
                        // Unpaused only on success; after a failure an exit box has been shown and
                        // the game stays paused until the close.
                        if (ChooseDevice() >= 0) Pause(false);
                    }
                    return 0;
                case kCmdToggleFullscreen:
                    if (b_active && b_ready) {
                        Pause(true);
                        if (SwitchFullscreen() < 0) {
                            ShowErrorBox(kShellErrResetFailed, ErrorBoxKind::Exit);
                        } else {
                            Pause(false);
                        }
                    }
                    return 0;
                case kCmdExit:
                    EventPump::Post({kWmClose, 0, 0});
                    return 0;
                default:
                    break;
            }
            break;
        case kWmEnterMenuLoop:
        case kWmEnterSizeMove:
            Pause(true);
            break;
        case kWmExitMenuLoop:
            Pause(false);
            break;
        case kWmExitSizeMove:
            Pause(false);
            // Only a change of client size resets the back buffer; a move alone just records the
            // new bounds.
            if (b_active && b_windowed && h_wnd) {
                const WindowRect client = h_wnd->ClientRect();
                rc_window_bounds = h_wnd->Bounds();
                if (client.Width() != rc_window_client.Width() || client.Height() != rc_window_client.Height()) {
                    rc_window_client = client;
                    b_ready = 0;
                    present_params.width = uint32_t(client.Width());
                    present_params.height = uint32_t(client.Height());
                    if (ResetDevice() < 0) {
                        ShowErrorBox(kShellErrResetFailed, ErrorBoxKind::Exit);
                        return 0;
                    }
                    b_ready = 1;
                }
            }
            break;
        default:
            break;
    }
    return 0;
}
