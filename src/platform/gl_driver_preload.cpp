#include "platform/gl_driver_preload.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/address_space.h"
#include "platform/shared_library.h"

namespace platform {
namespace {

struct DriverLoading {
    std::thread thread;
    Display* connection = nullptr;  // the thread's, written by it, read after the join
    bool begun = false;
    bool threads_ready = false;
};
DriverLoading g_loading;

// The library SDL's X11 driver takes its GL from.
const char* SdlGlLibrary() {
    const char* named = std::getenv("SDL_VIDEO_GL_DRIVER");
    return named && *named ? named : "libGL.so.1";
}

// The connection is kept when the query was answered (the driver is loaded with it).
void LoadDriver(Display** connection) {
    SharedLibrary gl;
    using QueryExtensions = const char*(Display*, int);
    QueryExtensions* query = nullptr;
    if (!gl.Open(SdlGlLibrary(), nullptr) || !gl.Bind(&query, "glXQueryExtensionsString", nullptr)) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    if (!query(display, DefaultScreen(display))) {
        XCloseDisplay(display);
        return;
    }
    *connection = display;
}

}  // namespace

void BeginLoadingGlDriver() {
    if (g_loading.begun || SDL_WasInit(SDL_INIT_VIDEO)) return;
    g_loading.begun = true;
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!display || !*display || (driver && std::strcmp(driver, "x11") != 0) || MeasureAddressSpace().limited) return;
    // Two threads use Xlib from here on (each its own connection).
    if (!XInitThreads()) return;
    g_loading.threads_ready = true;
    try {
        g_loading.thread = std::thread(LoadDriver, &g_loading.connection);
    } catch (const std::system_error&) {
        // Without a thread the main thread loads the driver itself, as it always could.
    }
}

bool GlDriverLoadingBegan() { return g_loading.threads_ready; }

bool EndLoadingGlDriver() {
    if (!g_loading.thread.joinable()) return false;
    g_loading.thread.join();
    Display* const connection = std::exchange(g_loading.connection, nullptr);
    if (connection) XCloseDisplay(connection);
    return connection != nullptr;
}

}  // namespace platform
