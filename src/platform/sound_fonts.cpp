#include "platform/sound_fonts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/file_open.h"

namespace platform {
namespace {

// The system's General MIDI fonts (TimGM6mb is Debian's own), the first that can be read.
constexpr const char* kSystemFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// A few are stacked; a list longer than that is not a user's choice of fonts.
constexpr size_t kMaxSoundFonts = 8;

// ENOTDIR whatever else is on the system: /dev/null is no directory.
constexpr const char* kNowhere = "/dev/null/no-sound-font";

std::vector<std::string> UserFonts() {
    std::vector<std::string> names;
    const char* list = std::getenv("SDL_SOUNDFONTS");
    if (!list) return names;
    std::string_view rest = list;
    while (!rest.empty() && names.size() < kMaxSoundFonts) {
        const size_t cut = rest.find_first_of(":;");
        const std::string_view name = rest.substr(0, cut);
        if (!name.empty()) names.emplace_back(name);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    return names;
}

// Reads the font and adds it; false when it cannot be had.
bool Add(const std::string& name, SoundFonts* fonts) {
    std::vector<uint8_t> bytes;
    if (ReadSystemFile(name, kMaxSoundFontBytes, &bytes) != ReadResult::Ok) return false;
    std::unique_ptr<SealedFile> file = SealedFile::Make(bytes, "sound font", nullptr);
    if (!file) return false;
    auto join = [](std::string* list, const std::string& item) { *list += (list->empty() ? "" : ":") + item; };
    join(&fonts->names, name);
    join(&fonts->paths, file->Path());
    fonts->files.push_back(std::move(file));
    return true;
}

}  // namespace

SoundFonts ReadSoundFonts() {
    SoundFonts fonts;
    const std::vector<std::string> user = UserFonts();
    if (!user.empty()) {
        for (const std::string& name : user) Add(name, &fonts);
    } else {
        for (const char* name : kSystemFonts)
            if (Add(name, &fonts)) break;
    }
    if (fonts.paths.empty()) fonts.paths = kNowhere;
    return fonts;
}

std::string TimidityConfig() {
    const char* user = std::getenv("TIMIDITY_CFG");
    for (const char* name : {user, "/etc/timidity.cfg", "/etc/timidity/freepats.cfg"}) {
        if (!name || !*name) continue;
        const int fd = OpenRegularFileAt(AT_FDCWD, name, true);
        if (fd < 0) continue;
        ::close(fd);
        return name;
    }
    return kNowhere;
}

}  // namespace platform
