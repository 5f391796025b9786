#include "platform/font_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/file_open.h"
#include "platform/file_reader.h"
#include "platform/paths.h"
#include "platform/text_engine.h"

namespace platform {
namespace {

// Font files beyond this are not faces the game draws with (the largest collections of the
// world's scripts are about 30 MB).
constexpr size_t kMaxFontFileBytes = size_t(64) << 20;

// The Windows faces the game names, by the metric-compatible or look-alike faces Debian has.
const char* AliasOf(const std::string& face) {
    std::string lower;
    for (char c : face) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "arial") return "Liberation Sans";
    if (lower == "lucida console") return "DejaVu Sans Mono";
    if (lower == "times new roman") return "Liberation Serif";
    if (lower == "courier new") return "Liberation Mono";
    return nullptr;
}

// fontconfig's first use reads its configuration whole; two threads starting it at once would
// each read it all. So it is read once, and every use waits for that one reading.
const std::shared_future<bool>& FontConfiguration() {
    static const std::shared_future<bool> read = [] {
        auto read_it = [] { return FcInit() == FcTrue; };
        try {
            return std::async(std::launch::async, read_it).share();
        } catch (const std::system_error&) {
            // No thread to spare: the first use reads it.
            return std::async(std::launch::deferred, read_it).share();
        }
    }();
    return read;
}

bool FontConfigurationRead() {
    // Each waiter waits through its own copy of the shared state.
    const std::shared_future<bool> read = FontConfiguration();
    return read.get();
}

struct RegisteredFile {
    FileIdentity identity;
    std::string name;
    FontBytes bytes;
};

struct SystemFile {
    FileIdentity identity;
    std::weak_ptr<const std::vector<uint8_t>> bytes;
};

struct FontFiles {
    std::mutex mutex;
    // The faces of the registered files, matched beside the system's. fontconfig's own
    // registration would open each file by its name, and FreeType later again by that name.
    FcFontSet* registered = FcFontSetCreate();
    std::vector<RegisteredFile> files;
    // What was read of each system file, while a font uses it.
    std::map<std::string, SystemFile> system;
};

FontFiles& Files() {
    // Never destroyed: fonts may be made and dropped on other threads until the very end.
    static FontFiles* files = new FontFiles;
    return *files;
}

// A registered file's name cannot be a system file's: those are absolute.
std::string RegisteredName(size_t number, const std::string& path) {
    return "registered font " + std::to_string(number) + ": " + path;
}

// Adds the faces of the bytes to the registered set under the name; how many it added.
int AddFaces(FcFontSet* set, const std::vector<uint8_t>& bytes, const std::string& name) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return 0;
    int added = 0;
    FT_Face face = nullptr;
    FT_Long faces = 0;
    if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), -1, &face) == 0) {
        faces = face->num_faces;
        FT_Done_Face(face);
    }
    for (FT_Long i = 0; i < faces; ++i) {
        if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), i, &face)) continue;
        FcPattern* pattern = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(name.c_str()), unsigned(i), nullptr);
        FT_Done_Face(face);
        if (!pattern) continue;
        if (FcFontSetAdd(set, pattern)) ++added;
        else FcPatternDestroy(pattern);
    }
    FT_Done_FreeType(library);
    return added;
}

// The file and face fontconfig matches to the pattern among the system's faces and the
// registered ones; false when none.
bool MatchFace(FcPattern* pattern, std::string* name, int* index) {
    FontFiles& files = Files();
    std::lock_guard<std::mutex> lock(files.mutex);
    FcFontSet* sets[3];
    int count = 0;
    for (FcSetName which : {FcSetSystem, FcSetApplication})
        if (FcFontSet* set = FcConfigGetFonts(nullptr, which)) sets[count++] = set;
    if (files.registered && files.registered->nfont > 0) sets[count++] = files.registered;
    FcResult result;
    FcPattern* match = count > 0 ? FcFontSetMatch(nullptr, sets, count, pattern, &result) : nullptr;
    if (!match) return false;
    FcChar8* file = nullptr;
    int face_index = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        *name = reinterpret_cast<const char*>(file);
        *index = FcPatternGetInteger(match, FC_INDEX, 0, &face_index) == FcResultMatch ? face_index & 0xFFFF : 0;
    }
    FcPatternDestroy(match);
    return found;
}

bool FindFace(const std::string& face, int32_t weight, bool italic, std::string* name, int* index) {
    if (!FontConfigurationRead()) return false;
    const char* alias = AliasOf(face);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(alias ? alias : face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    const bool found = MatchFace(pattern, name, index);
    FcPatternDestroy(pattern);
    return found;
}

FontBytes RegisteredBytes(const std::string& name) {
    FontFiles& files = Files();
    std::lock_guard<std::mutex> lock(files.mutex);
    for (const RegisteredFile& file : files.files)
        if (file.name == name) return file.bytes;
    return nullptr;
}

// The system file's bytes: those a font already holds while the file is as it was then, else
// read anew.
FontBytes SystemBytes(const std::string& path, std::string* error) {
    const int fd = path.starts_with('/') ? OpenRegularFileAt(AT_FDCWD, path.c_str(), true) : -1;
    if (fd < 0) {
        *error = "the font file cannot be opened";
        return nullptr;
    }
    FontFiles& files = Files();
    FileIdentity identity;
    if (IdentifyOpenFile(fd, &identity)) {
        std::lock_guard<std::mutex> lock(files.mutex);
        auto held = files.system.find(path);
        if (held != files.system.end() && held->second.identity == identity)
            if (FontBytes bytes = held->second.bytes.lock()) {
                ::close(fd);
                return bytes;
            }
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    const ReadResult read = ReadOpenFile(fd, kMaxFontFileBytes, bytes.get(), &identity);
    ::close(fd);
    if (read != ReadResult::Ok) {
        *error = read == ReadResult::TooLarge ? "the font file is too large" : "the font file cannot be read";
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(files.mutex);
    files.system[path] = SystemFile{identity, bytes};
    return bytes;
}

// Whether the file, as it is, has been registered already (under the files' lock).
bool HoldsFile(const FontFiles& files, const FileIdentity& identity) {
    for (const RegisteredFile& file : files.files)
        if (file.identity == identity) return true;
    return false;
}

}  // namespace

void BeginReadingFontConfiguration() { FontConfiguration(); }

bool RegisterFontFile(const std::string& path) {
    if (!FontConfigurationRead()) return false;
    // The same file again, unchanged: its faces are there already, and it is not read again.
    FontFiles& files = Files();
    FileIdentity identity;
    if (IdentifyFile(path, &identity) != ReadResult::Ok) return false;
    {
        std::lock_guard<std::mutex> lock(files.mutex);
        if (HoldsFile(files, identity)) return true;
    }
    std::vector<uint8_t> bytes;
    if (ReadFile(path, kMaxFontFileBytes, &bytes, &identity) != ReadResult::Ok) return false;
    std::lock_guard<std::mutex> lock(files.mutex);
    if (HoldsFile(files, identity)) return true;
    if (!files.registered) return false;
    RegisteredFile file{identity, RegisteredName(files.files.size() + 1, SystemPath(path)),
                        std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
    if (AddFaces(files.registered, *file.bytes, file.name) == 0) return false;
    files.files.push_back(std::move(file));
    return true;
}

std::string FindFontFile(const std::string& face, int32_t weight, bool italic) {
    std::string name;
    int index = 0;
    return FindFace(face, weight, italic, &name, &index) ? name : std::string();
}

bool OpenFontFile(const std::string& face, int32_t weight, bool italic, FontFile* file, std::string* error) {
    if (!FindFace(face, weight, italic, &file->name, &file->index)) {
        *error = "no font file for the face";
        return false;
    }
    file->bytes = RegisteredBytes(file->name);
    if (!file->bytes) file->bytes = SystemBytes(file->name, error);
    return file->bytes != nullptr;
}

}  // namespace platform
