#pragma once
// The game application: fills the shell's hooks, turns frame times into fixed logic steps and
// fans the device events out to the thing list.
#include <cstdint>
#include <functional>

#include "shell/d3d_application.h"

// The real time one frame's steps may take before the steps still owed are dropped: enough for
// the 101 steps of the catch-up after a restore and for the 10 steps a frame owes at 10 frames a
// second on any machine that runs a step in a fraction of its 0.01 s, short enough that the
// window and the signals are served several times a second whatever the steps cost.
inline constexpr double kStepTimeBudget = 0.25;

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
    // On the message banner.
    void TellPlayer(const char16_t* text) override;

    int32_t b_show_loading_text = 1;
    // Told the name of each step of CreateGlobalObjects as it ends, in the order the steps run:
    // tests follow the start through it.
    std::function<void(const char* step)> on_start_step;

    // The ring's bookkeeping, readable by tests.
    int32_t RingPosition() const;
    float SmoothedFrameTime() const;

private:
    // One fixed step: input, every thing's think, sound, the main module.
    void RunStep();
    // Keeps only the remainder below one step once a frame's steps have used their time.
    void DropOwedSteps(int32_t steps_run);

    // Frames since the last that dropped steps, up to a ring's length: a drop is logged only
    // after that many frames without one.
    int32_t i_frames_since_drop = g_frame_time_count;
};
