/*
 * Opens a URL through SDL unless browser opening is turned off, returning shell-style codes in
 * which a disabled opening counts as done.
 */
#include "platform/url.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool BrowserDisabled() {
    const char* off = std::getenv("PELLOVAR_NO_BROWSER");
    return off && std::strcmp(off, "1") == 0;
}

int OpenUrl(const std::string& url) {
    if (BrowserDisabled()) {
        std::fprintf(stderr, "[browser off] %s\n", url.c_str());
        return 42;
    }
    return SDL_OpenURL(url.c_str()) == 0 ? 42 : 31;
}

}  // namespace platform
