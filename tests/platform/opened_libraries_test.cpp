// SDL2_mixer and assimp are opened by their first use, not at the start: until then neither
// they nor the libraries they need are in the process. A library that cannot be opened, or
// that lacks a function, is refused with the reason, and nothing is called through it.
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/assimp_library.h"
#include "platform/mixer_library.h"
#include "platform/xmesh_import.h"

using namespace platform;

namespace {

// Whether an object whose file name begins with `name` is loaded in this process.
bool Loaded(const char* name) {
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const char* base = std::strrchr(info->dlpi_name, '/');
            base = base ? base + 1 : info->dlpi_name;
            if (std::strncmp(base, s->name, std::strlen(s->name)) == 0) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

bool OpenMixer() { return Mixer() != nullptr; }

bool ImportAMesh() {
    const char* text =
        "xof 0303txt 0032\n"
        "Mesh Tri {\n 3;\n 0;0;0;,\n 1;0;0;,\n 1;1;0;;\n 1;\n 3;0,1,2;;\n"
        " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";
    XMesh mesh;
    return ImportXMeshFromMemory(text, std::strlen(text), &mesh) && mesh.FaceCount() == 1;
}

// The death test's child is a new run of this executable (not a fork of one that ran other
// tests first), so what it finds loaded is what the start loads.
class FreshProcessStyle {
public:
    FreshProcessStyle() : saved_(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~FreshProcessStyle() { GTEST_FLAG_SET(death_test_style, saved_); }

private:
    std::string saved_;
};

TEST(OpenedLibrariesDeathTest, EachLibraryAndWhatItNeedsComeWithItsFirstUse) {
    struct Case {
        const char* what;
        bool (*first_use)();
        std::vector<const char*> libraries;
    };
    const Case cases[] = {
        {"the mixer", OpenMixer, {"libSDL2_mixer-2.0.so", "libfluidsynth.so"}},
        {"an X mesh", ImportAMesh, {"libassimp.so"}},
    };
    FreshProcessStyle style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                for (const char* library : c.libraries)
                    if (Loaded(library)) {
                        std::fprintf(stderr, "%s was loaded before its first use\n", library);
                        std::exit(1);
                    }
                if (!c.first_use()) {
                    std::fprintf(stderr, "the first use failed\n");
                    std::exit(2);
                }
                for (const char* library : c.libraries)
                    if (!Loaded(library)) {
                        std::fprintf(stderr, "%s was not loaded by its first use\n", library);
                        std::exit(3);
                    }
                std::fprintf(stderr, "opened at its first use\n");
                std::exit(0);
            },
            testing::ExitedWithCode(0), "opened at its first use");
    }
}

TEST(OpenedLibraries, ALibraryThatIsMissingOrLacksAFunctionIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        bool (*open)(const char* file, std::string* error);
        const char* file;
        const char* reason;  // a part of the reason given
    };
    const auto mixer = [](const char* file, std::string* error) {
        MixerLibrary library;
        const bool opened = OpenMixerLibrary(file, &library, error);
        // A refused library leaves the table empty: nothing half-bound is called.
        return opened || library.OpenAudioDevice != nullptr || library.PlayingMusic != nullptr;
    };
    const auto assimp = [](const char* file, std::string* error) {
        AssimpLibrary library;
        const bool opened = OpenAssimpLibrary(file, &library, error);
        return opened || library.ImportFileFromMemory != nullptr || library.GetMaterialTexture != nullptr;
    };
    const Case cases[] = {
        {"no mixer", mixer, "libpellovar-absent-mixer.so.0", "libpellovar-absent-mixer.so.0"},
        {"assimp for the mixer", mixer, kAssimpLibraryFile, "has no Mix_OpenAudioDevice"},
        {"no assimp", assimp, "libpellovar-absent-assimp.so.5", "libpellovar-absent-assimp.so.5"},
        {"the mixer for assimp", assimp, kMixerLibraryFile, "has no aiImportFileFromMemory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(c.open(c.file, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The right libraries open, with every function.
    MixerLibrary m;
    std::string error;
    EXPECT_TRUE(OpenMixerLibrary(kMixerLibraryFile, &m, &error)) << error;
    AssimpLibrary a;
    EXPECT_TRUE(OpenAssimpLibrary(kAssimpLibraryFile, &a, &error)) << error;
}

}  // namespace
