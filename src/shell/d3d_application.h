#pragma once
// The application shell: the window, the device, the message loop and the per-frame call-out.
// It knows nothing of the game; the game reaches it through the ten hooks it overrides.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/display_system.h"
#include "platform/events.h"
#include "platform/imgui_layer.h"
#include "platform/window.h"
#include "shell/app_timer.h"
#include "shell/device_enumeration.h"
#include "shell/error_box.h"
#include "shell/window_menu.h"

class CDeviceDialogModel;

// Command ids of the menu and the accelerators.
inline constexpr uint32_t kCmdConfigDisplay = 40002;  // F2
inline constexpr uint32_t kCmdToggleFullscreen = 40003;  // Alt+Enter
inline constexpr uint32_t kCmdExit = 40006;

// The parameters of the last device creation or reset.
struct PresentParams {
    bool windowed = true;
    uint32_t width = 0;
    uint32_t height = 0;
    platform::Format format = platform::Format::X8R8G8B8;
    uint32_t multisample_type = 0;
    bool auto_depth_stencil = false;
    platform::Format depth_format = platform::Format::Unknown;
};

// Fills a light record: white diffuse, at (x, y, z) and pointing along it, range 1000.
void InitLight(platform::Light* light, platform::LightType type, float x, float y, float z);

// What the player is told when the display refuses full screen (Alt+Enter, the dialog's choice,
// a full-screen start).
extern const char16_t* const kFullScreenRefusedNotice;

class CD3DApplication {
public:
    using DeviceFactory = std::function<std::unique_ptr<platform::Device>()>;
    // Runs the "Select Device" dialog over the model; true when OK changed the choice (the model
    // has then written it into the adapter table and *current_adapter).
    using DeviceDialogRunner = std::function<bool(CDeviceDialogModel& model, uint32_t* current_adapter)>;

    CD3DApplication();
    // An application that overrides the hooks calls Close() in its own destructor: by the time
    // this one runs, only the shell's own hooks are left.
    virtual ~CD3DApplication();
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // The hooks. Every one returns a result; negative is failure.
    virtual int32_t PrepareWindowForModeChange();
    virtual int32_t CheckDeviceCaps(const platform::AdapterCaps& caps, uint32_t behavior, platform::Format format);
    virtual int32_t CreateGlobalObjects() { return 0; }
    virtual int32_t OnDeviceCreated() { return 0; }
    virtual int32_t OnDeviceRestored() { return 0; }
    virtual int32_t StepFrame() { return 0; }
    virtual int32_t Render() { return 0; }
    virtual int32_t OnDeviceLost() { return 0; }
    virtual int32_t OnDeviceDestroyed() { return 0; }
    virtual int32_t DestroyGlobalObjects() { return 0; }
    // A line for the player about what the shell did instead of what was asked (the game shows
    // it where the player looks); the shell has logged it already.
    virtual void TellPlayer(const char16_t* /*text*/) {}

    // Opens the window and the device and creates the application's objects.
    virtual int32_t Create();
    // The message loop; returns the quit message's code.
    virtual int32_t Run();
    virtual intptr_t HandleWindowMessage(const platform::WindowMessage& message);
    // Nestable.
    virtual void Pause(bool pause);
    // Pauses until the window has the focus again, after another program (a browser) has been
    // given the screen: the focus coming back, or a key pressed or a button clicked in the
    // window (which then has kept the focus), ends the pause. Asked again meanwhile, it stays
    // one pause.
    void PauseUntilFocus();
    bool PausedUntilFocus() const { return b_paused_until_focus; }

    // Without a window: the factory's device stands for the window's (tests and tools). The
    // shell starts windowed with a back buffer of the creation size.
    int32_t CreateHeadless(DeviceFactory factory);
    // Draws up to `count` frames as the message loop would between messages; the first failing
    // frame's result, or 0.
    int32_t RunFrames(int count);

    void SetPreferredMode(bool use, uint32_t width, uint32_t height, platform::Format format);
    // Toggles between the window and full screen. A full screen the display refuses leaves the
    // game running in its window, which counts as success. A full screen the display has not
    // made yet is waited for over the frames that follow, drawn in the window meanwhile.
    int32_t SwitchFullscreen();
    bool FullscreenPending() const { return b_fullscreen_pending; }
    // The menu command Config display: the "Select Device" dialog, then the device recreated
    // with the choice.
    int32_t ChooseDevice();
    // Stands in for the ImGui dialog (tests, tools); without one and without a window the
    // dialog ends as Cancel.
    void SetDeviceDialogRunner(DeviceDialogRunner runner) { device_dialog_runner_ = std::move(runner); }
    int32_t RenderNextFrame();
    // Shows the box for the code; an exit box also requests the quit, which the message loop
    // carries out. Returns the code.
    int32_t ShowErrorBox(int32_t code, ErrorBoxKind kind);
    // Releases the device and the application's objects and closes the window; only the first
    // call does anything.
    void Close();
    bool QuitRequested() const { return b_quit_requested; }
    bool Closed() const { return b_closed; }
    platform::Device* device() const { return p_d3d_device; }
    uint32_t PauseCount() const { return i_pause_count; }

    // The adapter table (filled by enumeration, or by CreateHeadless).
    std::vector<AdapterEntry> adapters;
    uint32_t i_adapter_count = 0;
    uint32_t i_adapter = 0;
    int32_t b_windowed = 1;
    int32_t b_active = 0;
    int32_t b_ready = 0;
    uint8_t b_use_preferred_mode = 0;
    uint32_t i_preferred_height = 0;
    uint32_t i_preferred_width = 0;
    platform::Format i_preferred_format = platform::Format::Unknown;
    PresentParams present_params;
    platform::Window* h_wnd = nullptr;
    platform::Window* h_wnd_focus = nullptr;
    platform::DisplaySystem* p_d3d = nullptr;
    platform::Device* p_d3d_device = nullptr;
    platform::DeviceCaps d3d_caps;
    platform::BackBufferDesc back_buffer_desc;
    platform::WindowRect rc_window_bounds;
    platform::WindowRect rc_window_client;
    float f_elapsed_time = 0;
    float f_fps = 0;
    char st_device_stats[90] = {};
    char st_frame_stats[90] = {};
    const char* st_window_title = "D3D8 Application";
    int32_t b_use_depth_buffer = 0;
    uint32_t i_min_depth_bits = 16;
    uint32_t i_min_stencil_bits = 0;
    uint32_t i_creation_width = 400;
    uint32_t i_creation_height = 300;
    int32_t b_show_cursor_fullscreen = 0;
    int32_t b_clip_cursor_fullscreen = 1;

    // The one application object, for code that has no other way to reach it.
    static CD3DApplication* s_application;

protected:
    int32_t InitDevice();
    int32_t ResetDevice();
    int32_t FallBackToWindow();
    void ReleaseDevice();
    DeviceTypeEntry* CurrentDevice();
    DisplayModeEntry* CurrentMode();
    void ApplyCursorRules();
    // Puts the window into the state present_params asks for (full screen or the saved bounds).
    bool ApplyWindowMode();
    // The display did not give the full screen asked for: says so and turns present_params and
    // the device's choice back to the window.
    void StayWindowed();

private:
    bool TranslateAccelerator(const platform::WindowMessage& message);
    // Where a switch to full screen stands: the device reset for it once the window is full
    // screen, the game back in its window once the display has refused.
    int32_t FollowFullscreenSwitch(platform::Window::FullscreenSwitch now);
    int32_t ResetDeviceForSwitch();
    // Ends PauseUntilFocus's pause when the message shows the player back in the window.
    void EndFocusPause(const platform::WindowMessage& message);
    // The game's picture as the backdrop of the "Select Device" dialog.
    void KeepPictureForDialog();
    // Runs the open File menu until it closes; the command chosen, or 0.
    uint32_t RunMenuLoop();
    // A modal loop (the dialog, the menu) takes over: the key presses still queued are its, and
    // the message tells the game (paused, its pointer given back to the system).
    void BeginModalLoop(uint32_t enter_message);

    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::DisplaySystem> display_;
    std::unique_ptr<platform::Device> device_;
    DeviceFactory device_factory_;
    DeviceDialogRunner device_dialog_runner_;
    std::unique_ptr<platform::ImGuiLayer> imgui_;
    CWindowMenu window_menu_;
    uint32_t i_pause_count = 0;
    uint32_t i_frame_count = 0;
    float f_last_fps_time = 0;
    bool b_quit_requested = false;
    bool b_paused_until_focus = false;
    bool b_global_objects = false;
    bool b_closed = false;
    bool b_fullscreen_pending = false;
    // A switch was made since the last frame was drawn.
    bool b_switched_since_frame = false;
};
