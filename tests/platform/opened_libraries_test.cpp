// SDL2_mixer is opened by its first use, not at the start: until then neither it nor the
// libraries it needs are in the process. A library that cannot be opened, or that lacks a
// function, is refused with the reason, and nothing is called through it.
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mixer_library.h"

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


// The death test's child is a new run of this executable (not a fork of one that ran other
// tests first), so what it finds loaded is what the start loads.
class FreshProcessStyle {
public:
    FreshProcessStyle() : saved_(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~FreshProcessStyle() { GTEST_FLAG_SET(death_test_style, saved_); }

private:
    std::string saved_;
};

TEST(OpenedLibrariesDeathTest, TheMixerAndWhatItNeedsComeWithItsFirstUse) {
    const char* const libraries[] = {"libSDL2_mixer-2.0.so", "libfluidsynth.so"};
    FreshProcessStyle style;
    EXPECT_EXIT(
        {
            for (const char* library : libraries)
                if (Loaded(library)) {
                    std::fprintf(stderr, "%s was loaded before its first use\n", library);
                    std::exit(1);
                }
            if (!Mixer()) {
                std::fprintf(stderr, "the mixer did not open\n");
                std::exit(2);
            }
            for (const char* library : libraries)
                if (!Loaded(library)) {
                    std::fprintf(stderr, "%s was not loaded by its first use\n", library);
                    std::exit(3);
                }
            std::fprintf(stderr, "opened at its first use\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "opened at its first use");
}

TEST(OpenedLibraries, ALibraryThatIsMissingOrLacksAFunctionIsRefusedWithTheReason) {
    MixerLibrary mixer;
    std::string error;
    ASSERT_TRUE(OpenMixerLibrary(kMixerLibraryFile, &mixer, &error)) << error;
    EXPECT_NE(mixer.OpenAudioDevice, nullptr);
    EXPECT_NE(mixer.PlayingMusic, nullptr);
    struct Case {
        const char* what;
        const char* file;
        std::vector<const char*> reasons;  // what the reason given holds
        const char* not_named;             // a function the library has, not in the reason
    };
    const Case cases[] = {
        {"no such library", "libpellovar-absent-mixer.so.0", {"libpellovar-absent-mixer.so.0"}, "Mix_"},
        // zlib: a library that is there, without the mixer's functions; each one is named.
        {"another library", "libz.so.1", {"has no Mix_OpenAudioDevice", "has no Mix_PlayingMusic"}, "deflate"},
        {"a mixer lacking one of its functions", PELLOVAR_PARTIAL_MIXER, {"has no Mix_SetPanning"}, "Mix_Volume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused library leaves the table as it was: nothing half-bound is called.
        MixerLibrary library = mixer;
        error.clear();
        EXPECT_FALSE(OpenMixerLibrary(c.file, &library, &error));
        for (const char* reason : c.reasons) EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(error.find(c.not_named), std::string::npos) << error;
        EXPECT_EQ(library.OpenAudioDevice, mixer.OpenAudioDevice);
        EXPECT_EQ(library.SetPanning, mixer.SetPanning);
        EXPECT_EQ(library.PlayingMusic, mixer.PlayingMusic);
    }
}

}  // namespace
