/*
 * Reports SDL's displays to device enumeration as adapters of one hardware device type. The
 * SdlDisplaySystem constructor reads GL once, when SDL video is started, and keeps the result.
 * Capability and multisample answers read that stored probe, while names and modes are asked of
 * SDL on each call. A probe that failed or never ran leaves probe_.ok false, so AdapterCount
 * reports none and GetCaps fails, and Describe carries the probe's error into the log line
 * instead.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <string>

#include "platform/display_system.h"
#include "platform/spare_gl_window.h"

#ifndef GL_MAX_SAMPLES
#define GL_MAX_SAMPLES 0x8D57
#endif

namespace platform {

Format FormatFromSdl(uint32_t sdl_pixel_format) {
    switch (sdl_pixel_format) {
        case SDL_PIXELFORMAT_RGB888: return Format::X8R8G8B8;
        case SDL_PIXELFORMAT_ARGB8888: return Format::A8R8G8B8;
        case SDL_PIXELFORMAT_RGB24: return Format::R8G8B8;
        case SDL_PIXELFORMAT_RGB565: return Format::R5G6B5;
        case SDL_PIXELFORMAT_RGB555: return Format::X1R5G5B5;
        case SDL_PIXELFORMAT_ARGB1555: return Format::A1R5G5B5;
        case SDL_PIXELFORMAT_ARGB4444: return Format::A4R4G4B4;
        // Falls through to the depth test below: an unlisted 16-bit layout such as BGR565 gives
        // Unknown, while any layout of 24 bits or more, packed BGR24 included, becomes X8R8G8B8.
        default: break;
    }
    // Other 32-bit layouts (a display may report BGR or RGBX orders) count as X8R8G8B8.
    return SDL_BITSPERPIXEL(sdl_pixel_format) >= 24 ? Format::X8R8G8B8 : Format::Unknown;
}

namespace {

// A mode whose format FormatFromSdl cannot map keeps its size and rate but carries Unknown, which
// CheckDeviceType refuses.
DisplayMode FromSdl(const SDL_DisplayMode& m) {
    return {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), FormatFromSdl(m.format)};
}

std::string ModeText(const SDL_DisplayMode& m) {
    return std::to_string(m.w) + "x" + std::to_string(m.h) + " " + SDL_GetPixelFormatName(m.format);
}

// One display as SDL reports it: its desktop mode and every mode in its list.
std::string DescribeSdlDisplay(int display) {
    const char* name = SDL_GetDisplayName(display);
    std::string text = "display " + std::to_string(display) + " \"" + (name ? name : "") + "\": desktop ";
    SDL_DisplayMode m{};
    text += SDL_GetDesktopDisplayMode(display, &m) == 0 ? ModeText(m) : std::string("unknown (") + SDL_GetError() + ")";
    const int count = SDL_GetNumDisplayModes(display);
    // A negative count, SDL's error, is written as 0 and the loop does not run; a mode that fails
    // to read is left out of the list.
    text += ", " + std::to_string(count < 0 ? 0 : count) + " modes";
    for (int i = 0; i < count; ++i) {
        if (SDL_GetDisplayMode(display, i, &m) == 0) text += (i == 0 ? ": " : ", ") + ModeText(m);
    }
    return text;
}

// What a hidden GL context reports of the device: texture limits, lights, multisampling.
struct ProbeResult {
    bool ok = false;
    std::string error;
    AdapterCaps caps;
    uint32_t max_samples = 0;
    std::string renderer;
};

void ReadCurrentContext(ProbeResult* out) {
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    // Each limit has a floor, so a query that fails and leaves 0 reports 256 texels, one light and
    // one texture unit rather than zero.
    out->caps.device.max_texture_width = out->caps.device.max_texture_height = uint32_t(std::max(value, 256));
    value = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    out->caps.device.max_active_lights = uint32_t(std::max(value, 1));
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    out->caps.device.max_simultaneous_textures = uint32_t(std::max(value, 1));
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    // max_samples stays 0 unless the query reports no error, and CheckMultiSample then accepts
    // only 0 samples.
    if (glGetError() == GL_NO_ERROR) out->max_samples = uint32_t(std::max(value, 0));
    if (const GLubyte* renderer = glGetString(GL_RENDERER)) out->renderer = reinterpret_cast<const char*>(renderer);
    out->ok = true;
}

// Read from the start-up probe's kept context where there is one, else from a hidden window
// and context of its own, made for the reading.
ProbeResult ProbeGl() {
    ProbeResult out;
    // The calling thread's current window and context are saved so the probe leaves the same
    // context current as before.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
    if (const SpareGlWindow* spare = PeekSpareGlWindow()) {
        SDL_GL_MakeCurrent(spare->window, static_cast<SDL_GLContext>(spare->context));
        ReadCurrentContext(&out);
        // Restored even when nothing was current, so a thread without a context ends without one.
        SDL_GL_MakeCurrent(previous_window, previous_context);
        return out;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        out.error = std::string("no GL window: ") + SDL_GetError();
        return out;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) {
        ReadCurrentContext(&out);
        SDL_GL_DeleteContext(context);
    } else {
        out.error = std::string("no OpenGL 2.1 context: ") + SDL_GetError();
    }
    SDL_DestroyWindow(window);
    if (previous_context) SDL_GL_MakeCurrent(previous_window, previous_context);
    return out;
}

class SdlDisplaySystem : public DisplaySystem {
public:
    SdlDisplaySystem() {
        // Without SDL video the probe is skipped: probe_ stays not ok, the system offers no
        // adapters and Describe says video is not started.
        if (SDL_WasInit(SDL_INIT_VIDEO)) probe_ = ProbeGl();
    }

    uint32_t AdapterCount() const override {
        if (!probe_.ok) return 0;
        int n = SDL_GetNumVideoDisplays();
        return n > 0 ? uint32_t(n) : 0;
    }
    std::string AdapterDescription(uint32_t adapter) const override {
        const char* name = SDL_GetDisplayName(int(adapter));
        std::string text = name ? name : "Display";
        // One probe serves every display, so each adapter is labelled with the same renderer.
        if (!probe_.renderer.empty()) text += " (" + probe_.renderer + ")";
        return text;
    }
    DisplayMode DesktopMode(uint32_t adapter) const override {
        SDL_DisplayMode m{};
        // When SDL cannot tell, 800x600 at 60 Hz in X8R8G8B8 is reported, so Modes never returns
        // an empty list.
        if (SDL_GetDesktopDisplayMode(int(adapter), &m) != 0) return {800, 600, 60, Format::X8R8G8B8};
        return FromSdl(m);
    }
    std::vector<DisplayMode> Modes(uint32_t adapter) const override {
        std::vector<DisplayMode> modes;
        int n = SDL_GetNumDisplayModes(int(adapter));
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(int(adapter), i, &m) == 0) modes.push_back(FromSdl(m));
        }
        // A virtual display may report only its desktop mode; a window of the game's own sizes
        // still fits on it.
        if (modes.empty()) modes.push_back(DesktopMode(adapter));
        return modes;
    }
    // The adapter number is ignored: every display reports the same caps from the one probe, and
    // Ref never exists.
    bool GetCaps(uint32_t, DeviceType type, AdapterCaps* caps) const override {
        if (type != DeviceType::Hal || !probe_.ok) return false;
        *caps = probe_.caps;
        return true;
    }
    bool CheckDeviceType(uint32_t, DeviceType type, Format format) const override {
        // Every format FormatFromSdl could map is accepted, so that mapping is the only format
        // filter.
        return type == DeviceType::Hal && format != Format::Unknown;
    }
    bool CheckDepthFormat(uint32_t, DeviceType type, Format, Format depth) const override {
        // Only D16, D24X8 and D24S8 pass, whatever the adapter format.
        return type == DeviceType::Hal && (depth == Format::D16 || depth == Format::D24X8 || depth == Format::D24S8);
    }
    bool CheckMultiSample(uint32_t, DeviceType type, Format, bool, uint32_t samples) const override {
        if (type != DeviceType::Hal) return false;
        if (samples == 0) return true;
        // Zero means no multisampling and always passes; otherwise the count must be a power of
        // two from 2 to 16 within the probe's limit. Example: with max_samples 4, counts 2 and 4
        // pass and 8 fails; with 0 only 0 passes.
        return (samples == 2 || samples == 4 || samples == 8 || samples == 16) && samples <= probe_.max_samples;
    }

    std::string Describe() const override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return "SDL video is not started";
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string text = std::string("SDL video driver \"") + (driver ? driver : "") + "\"; ";
        text += probe_.ok ? "OpenGL: " + probe_.renderer : probe_.error;
        const int displays = SDL_GetNumVideoDisplays();
        text += "; " + std::to_string(displays < 0 ? 0 : displays) + " displays";
        for (int d = 0; d < displays; ++d) text += "; " + DescribeSdlDisplay(d);
        return text;
    }

private:
    ProbeResult probe_;
};

}  // namespace

std::unique_ptr<DisplaySystem> CreateSdlDisplaySystem() { return std::make_unique<SdlDisplaySystem>(); }

}  // namespace platform
