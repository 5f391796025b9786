// The GL driver loaded on a thread of its own beside SDL's video start.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>

#include <SDL2/SDL.h>

#include "platform/gl_driver_preload.h"
#include "platform/probe.h"
#include "platform/shared_library.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

namespace {

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

// The GL driver's screen on a connection of the test's own, which keeps the driver loaded as
// SDL's connection does in the game: without one, the end of the loading closes the driver's
// last screen and the driver is unloaded, and reloaded by the probe.
Display* ConnectionHoldingTheDriver() {
    platform::SharedLibrary gl;
    using QueryExtensions = const char*(Display*, int);
    QueryExtensions* query = nullptr;
    Display* connection = XOpenDisplay(nullptr);
    if (connection && gl.Open("libGL.so.1", nullptr) && gl.Bind(&query, "glXQueryExtensionsString", nullptr))
        query(connection, DefaultScreen(connection));
    return connection;
}

// The thread loads the driver over a connection of its own and the end closes that connection:
// the process keeps nothing of the loading but the libraries. It is done once a run, and not
// once video has started (the driver is loaded by then).
TEST(GlDriverLoading, LoadsOnceBeforeVideoAndLeavesNoConnectionOpen) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
    Display* holding = ConnectionHoldingTheDriver();
    ASSERT_NE(holding, nullptr);
    const int descriptors = OpenDescriptors();
    platform::BeginLoadingGlDriver();
    EXPECT_TRUE(platform::EndLoadingGlDriver());
    EXPECT_EQ(OpenDescriptors(), descriptors);
    platform::BeginLoadingGlDriver();
    EXPECT_FALSE(platform::EndLoadingGlDriver());
    // The probe after it gets its context as ever.
    EXPECT_EQ(platform::ProbeDirectXVersion(), platform::kDirectXVersionRequired);
    XCloseDisplay(holding);
}

}  // namespace
