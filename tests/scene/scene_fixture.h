#pragma once
// Shared set-up of the scene tests: a recording device in the application context, a fresh
// resource manager, log capture, and writers of small texture files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "scene/manager.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "support/log_capture.h"

// Installs a recording device and a resource manager for the test's lifetime.
class SceneFixture {
public:
    explicit SceneFixture(uint32_t width = 800, uint32_t height = 600);
    ~SceneFixture();

    // The back-buffer size the context reports (GetScreenWidth / GetScreenHeight).
    void SetScreen(uint32_t width, uint32_t height);

    platform::RecordingDevice device;
    CD3DApplication application;
    std::unique_ptr<CManager> manager;
    LogCapture log;

private:
    platform::Device* previous_device_;
    CD3DApplication* previous_application_;
};

// An uncompressed DDS file: pixels row by row in the format's byte layout (4 bytes per pixel for
// A8R8G8B8 and X8R8G8B8, 2 for A4R4G4B4 and R5G6B5), one level.
std::string MakeDds(uint32_t width, uint32_t height, platform::Format format,
                    const std::vector<uint8_t>& pixels);
// A DDS file of a block format with zeroed blocks.
std::string MakeBlockDds(uint32_t width, uint32_t height, platform::Format format);
// A DDS of w x h A8R8G8B8 pixels all of one ARGB colour.
std::string MakeSolidDds(uint32_t width, uint32_t height, uint32_t argb);
