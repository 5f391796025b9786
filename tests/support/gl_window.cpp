/*
 * Gives GL tests a hidden window, a device installed as g_app.p_device, and single pixels read
 * back. Windows force software rendering unless the environment already chose otherwise, and are
 * kept per client size for the whole run. GlTestDevice swaps the global device in on Open and puts
 * the earlier one back on Close.
 */
#include "support/gl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_context.h"

platform::WindowConfig HiddenGlWindowConfig(uint32_t width, uint32_t height) {
    platform::WindowConfig config;
    config.client_width = width;
    config.client_height = height;
    config.depth_buffer = true;
    config.hidden = true;
    return config;
}

platform::Window* OpenGlTestWindow(const platform::WindowConfig& config) {
    // The final 0 leaves a value the environment already set unchanged.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::string error;
    return platform::Window::Open(config, &error).release();
}

platform::Window* KeptGlWindow(uint32_t width, uint32_t height) {
    // Never destroyed, so the windows stay reachable past the exit (see OpenGlTestWindow).
    static auto* windows = new std::map<std::pair<uint32_t, uint32_t>, platform::Window*>;
    // A new size inserts a null entry that the next line fills; a failed open stays null and is
    // tried again on the next call.
    platform::Window*& window = (*windows)[{width, height}];
    if (!window) window = OpenGlTestWindow(HiddenGlWindowConfig(width, height));
    return window;
}

bool GlTestDevice::Open(platform::Window* window) {
    // Closing first restores any earlier install, so previous_ holds the global as it was before
    // this object.
    Close();
    if (!window) return false;
    device_ = window->CreateDevice();
    if (!device_) return false;
    previous_ = g_app.p_device;
    g_app.p_device = device_.get();
    installed_ = true;
    return true;
}

void GlTestDevice::Close() {
    if (installed_) g_app.p_device = previous_;
    installed_ = false;
    device_.reset();
}

uint32_t ReadRgb(platform::Device& device, int x, int y) {
    std::vector<uint32_t> px;
    EXPECT_EQ(device.ReadPixels(uint32_t(x), uint32_t(y), 1, 1, &px), platform::Result::Ok);
    // The mask drops the top byte, leaving 0xRRGGBB.
    return px.empty() ? 0 : px[0] & 0x00FFFFFFu;
}
