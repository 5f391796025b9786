#pragma once
// Drawing with the real GL device in tests: a window under Xvfb on Mesa's software renderer, a
// device on it that stands in g_app.p_device for one test, and pixels read back.
#include <cstdint>
#include <memory>

#include "platform/device.h"
#include "platform/window.h"

// A hidden window with a depth buffer and the given client size.
platform::WindowConfig HiddenGlWindowConfig(uint32_t width, uint32_t height);

// Opens the window a suite draws into, on Mesa's software renderer; null without a display.
// Keep it (never close it) for the whole run: unloading the GL driver at exit would leave
// allocations of its own behind.
platform::Window* OpenGlTestWindow(const platform::WindowConfig& config);

// The hidden window of that client size (HiddenGlWindowConfig) the run draws into: opened by the
// first call for the size and kept like OpenGlTestWindow's; null without a display.
platform::Window* KeptGlWindow(uint32_t width, uint32_t height);

class GlTestDevice {
public:
    GlTestDevice() = default;
    ~GlTestDevice() { Close(); }
    GlTestDevice(const GlTestDevice&) = delete;
    GlTestDevice& operator=(const GlTestDevice&) = delete;

    // Creates a device on the window and puts it in g_app.p_device; false when there is no
    // window or it gives no device.
    bool Open(platform::Window* window);
    // The same on the kept window of that client size (KeptGlWindow).
    bool Open(uint32_t width, uint32_t height) { return Open(KeptGlWindow(width, height)); }
    // Gives g_app.p_device back and releases the device.
    void Close();

    platform::Device* get() const { return device_.get(); }
    platform::Device* operator->() const { return device_.get(); }
    explicit operator bool() const { return device_ != nullptr; }

private:
    std::unique_ptr<platform::Device> device_;
    platform::Device* previous_ = nullptr;
    bool installed_ = false;
};

// One pixel of the back buffer as 0xRRGGBB (0, with a test failure, when it cannot be read).
uint32_t ReadRgb(platform::Device& device, int x, int y);
