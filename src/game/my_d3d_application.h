#pragma once
// The game application: fills the shell's hooks, turns frame times into fixed logic steps and
// fans the device events out to the thing list.
#include <cstdint>
#include <functional>

#include "shell/d3d_application.h"

// The frame-time ring that smooths the steps: the last 20 frame times.
inline constexpr int32_t g_frame_time_count = 20;
extern float* g_frame_times;
void AllocateFrameTimes();
void FreeFrameTimes();

class CMyD3DApplication : public CD3DApplication {
public:
    CMyD3DApplication();
    // Closes while the game's hooks can still run (the shell's destructor no longer can).
    ~CMyD3DApplication() override;

    int32_t CheckDeviceCaps(const platform::AdapterCaps& caps, uint32_t behavior, platform::Format format) override;
    int32_t CreateGlobalObjects() override;
    int32_t OnDeviceCreated() override;
    int32_t OnDeviceRestored() override;
    int32_t StepFrame() override;
    int32_t Render() override;
    int32_t OnDeviceLost() override;
    int32_t OnDeviceDestroyed() override;
    int32_t DestroyGlobalObjects() override;
    intptr_t HandleWindowMessage(const platform::WindowMessage& message) override;

    int32_t b_show_loading_text = 1;
    // Told the name of each step of CreateGlobalObjects as it ends, in the order the steps run:
    // tests follow the start through it.
    std::function<void(const char* step)> on_start_step;

    // The ring's bookkeeping, readable by tests.
    int32_t RingPosition() const;
    float SmoothedFrameTime() const;
};
