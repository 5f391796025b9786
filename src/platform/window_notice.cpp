// The start-up notice: the window's client area white with one line of black text in its centre,
// painted before any device exists.
//
// It is painted with a clear and a copy of the few rows the text covers. A software renderer
// compiles a shader for a draw of pixels (and pays for every fresh megabyte it touches), so
// drawing the whole screen as an image cost more than the rest of the game's start together;
// a clear and a framebuffer copy of the same size compile nothing. The game's first frame
// draws over what the notice leaves in the back buffer, so the notice must land there.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl_proc.h"
#include "platform/text_engine.h"
#include "platform/waiting_draw.h"

namespace platform {

namespace {

// The rows [top, top + rows) of a client area `height` rows high that hold a line of text
// `line_height` high centred in it, with a line's margin above and below for glyphs that
// reach past the line.
struct NoticeBand {
    uint32_t top = 0;
    uint32_t rows = 0;
};

NoticeBand CentredBand(uint32_t height, int32_t line_height) {
    const int64_t line = std::max<int32_t>(line_height, 1);
    const int64_t line_top = (int64_t(height) - line) / 2;
    const int64_t top = std::clamp<int64_t>(line_top - line, 0, height);
    const int64_t bottom = std::clamp<int64_t>(line_top + 2 * line, top, height);
    return {uint32_t(top), uint32_t(bottom - top)};
}

struct FramebufferCopy {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

    bool Load() {
        if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) return false;
        bool all = LoadGlProc(&GenFramebuffers, "glGenFramebuffers");
        all &= LoadGlProc(&DeleteFramebuffers, "glDeleteFramebuffers");
        all &= LoadGlProc(&BindFramebuffer, "glBindFramebuffer");
        all &= LoadGlProc(&FramebufferTexture2D, "glFramebufferTexture2D");
        all &= LoadGlProc(&CheckFramebufferStatus, "glCheckFramebufferStatus");
        all &= LoadGlProc(&BlitFramebuffer, "glBlitFramebuffer");
        return all;
    }
};

// Copies the image (top row first, 32-bit BGRA) into the back buffer's rows from `gl_y` up,
// through a texture and a framebuffer copy of the same format and size. The texture holds the
// rows top first, so the copy turns it over; the window's own buffers are kept top first too,
// and with both turns cancelling, the renderer can copy memory rather than draw. False when
// the context offers no framebuffer objects; the back buffer is then as it was.
bool CopyRowsIntoBackBuffer(const std::vector<uint8_t>& image, uint32_t width, uint32_t rows, GLint gl_y) {
    FramebufferCopy gl;
    if (!gl.Load()) return false;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(rows), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.data());
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        gl.BlitFramebuffer(0, GLint(rows), GLint(width), 0, 0, gl_y, GLint(width), gl_y + GLint(rows),
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    return complete;
}

}  // namespace

bool Window::PaintCentredText(const char* text) {
    uint32_t width = 0, height = 0;
    GetClientSize(&width, &height);
    if (width == 0 || height == 0) return false;
    FontDesc desc;
    desc.height = 16;
    auto font = TextFont::Create(desc);
    if (!font) return false;

    // The text is laid out in the whole client area but drawn only into the band of rows it
    // can reach; every other pixel is the clear's white.
    const NoticeBand band = CentredBand(height, font->LineHeight());
    std::vector<uint8_t> image(size_t(width) * band.rows * 4, 0xFF);
    TextTarget target{image.data(), width, band.rows, width * 4};
    TextRect rect{0, -int32_t(band.top), int32_t(width), int32_t(height - band.top)};
    std::u16string wide;
    for (const char* p = text ? text : ""; *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
    font->DrawText(wide, &rect, TextFormat::Center | TextFormat::VCenter | TextFormat::SingleLine, 0xFF000000, &target);
    const GLint gl_y = GLint(height - band.top - band.rows);

    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(gl_context_));
    FlushWaitingDraw();
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (band.rows > 0 && !CopyRowsIntoBackBuffer(image, width, band.rows, gl_y)) {
        // Without framebuffer objects the band is drawn as pixels at its place, bottom row first.
        const size_t pitch = size_t(width) * 4;
        for (uint32_t y = 0; y < band.rows / 2; ++y)
            std::swap_ranges(image.begin() + ptrdiff_t(y * pitch), image.begin() + ptrdiff_t((y + 1) * pitch),
                             image.begin() + ptrdiff_t((band.rows - 1 - y) * pitch));
        glViewport(0, gl_y, GLsizei(width), GLsizei(band.rows));
        glRasterPos2f(-1.0f, -1.0f);
        glDrawPixels(GLsizei(width), GLsizei(band.rows), GL_BGRA, GL_UNSIGNED_BYTE, image.data());
        glViewport(0, 0, GLsizei(width), GLsizei(height));
    }
    SDL_GL_SwapWindow(window_);
    return true;
}

}  // namespace platform
