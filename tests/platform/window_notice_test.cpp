// The start-up notice as the player sees it: read back from the X window after the paint, and
// from the GL back buffer the game's first frame draws over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text_engine.h"
#include "platform/window.h"
#include "support/gl_window.h"
#include "support/scoped_state.h"
#include "support/x_server.h"

// After our own headers: Xlib's macros (None, Bool, Status...) would rename their enumerators.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace {

// 0xRRGGBB pixels, top row first.
struct Screen {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// The window's contents on the X server. libX11 is SDL's own, found at run time so the tests
// need no link flags of their own.
bool ReadXWindow(SDL_Window* window, uint32_t width, uint32_t height, Screen* out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return false;
    auto get_image = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(x11, "XGetImage"));
    bool read = false;
    if (get_image) {
        if (XImage* image = get_image(info.info.x11.display, info.info.x11.window, 0, 0, width, height, ~0ul, ZPixmap)) {
            out->width = width;
            out->height = height;
            out->pixels.resize(size_t(width) * height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    out->pixels[size_t(y) * width + x] = uint32_t(image->f.get_pixel(image, int(x), int(y))) & 0xFFFFFF;
            image->f.destroy_image(image);
            read = true;
        }
    }
    dlclose(x11);
    return read;
}

// The back buffer, turned to the X window's row order.
Screen ReadBackBuffer(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Screen screen{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(height - 1 - y) * width + x) * 4];
            screen.pixels[size_t(y) * width + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return screen;
}

struct NoticeCase {
    uint32_t width, height;
};

class StartupNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StartupNotice, IsTheCentredLineOnWhiteOnScreenAndInTheBackBuffer) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    // The window is read back from the X server, where a window of another test process on the
    // same display could cover it: it opens on a server of this process's own.
    const std::string video_display = ProcessVideoDisplay();
    ASSERT_FALSE(video_display.empty()) << "needs Xvfb";
    ScopedEnv use_display("DISPLAY", video_display.c_str());
    const NoticeCase c = GetParam();
    platform::WindowConfig config;
    config.title = "Notice test";
    config.client_width = c.width;
    config.client_height = c.height;
    config.min_width = 1;
    config.min_height = 1;
    config.depth_buffer = true;
    // Kept reachable to the end of the run, as every GL test window is (see OpenGlTestWindow).
    static auto* kept = new std::vector<platform::Window*>;
    platform::Window* window = OpenGlTestWindow(config);
    ASSERT_NE(window, nullptr);
    kept->push_back(window);
    uint32_t width = 0, height = 0;
    window->GetClientSize(&width, &height);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);

    ASSERT_TRUE(window->PaintCentredText("Loading... Please wait"));
    Screen shown;
    ASSERT_TRUE(ReadXWindow(window->NativeHandle(), width, height, &shown));
    // The notice is the line laid out in the whole client area, drawn in black on white, as
    // the text engine draws it into an image of the window's size.
    auto font = platform::TextFont::Create(platform::FontDesc{"Arial", 16, 400, false});
    ASSERT_NE(font, nullptr);
    std::vector<uint8_t> image(size_t(width) * height * 4, 0xFF);
    platform::TextTarget target{image.data(), width, height, width * 4};
    platform::TextRect rect{0, 0, int32_t(width), int32_t(height)};
    font->DrawText(u"Loading... Please wait", &rect,
                   platform::TextFormat::Center | platform::TextFormat::VCenter | platform::TextFormat::SingleLine,
                   0xFF000000, &target);
    Screen expected{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        expected.pixels[i] = uint32_t(image[i * 4 + 2]) << 16 | uint32_t(image[i * 4 + 1]) << 8 | image[i * 4];
    ASSERT_TRUE(std::any_of(expected.pixels.begin(), expected.pixels.end(), [](uint32_t p) { return p != 0xFFFFFF; }))
        << "the reference has no text";
    size_t differing = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) differing += shown.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels of the screen unlike the notice";

    // The first frame draws over the back buffer without clearing its colour: the notice has to
    // be there too, pixel for pixel.
    const Screen back = ReadBackBuffer(width, height);
    EXPECT_TRUE(back.pixels == shown.pixels) << "the back buffer differs from the screen";
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, StartupNotice,
                         ::testing::Values(NoticeCase{320, 240}, NoticeCase{800, 600}, NoticeCase{257, 31},
                                           NoticeCase{200, 14}));

}  // namespace
