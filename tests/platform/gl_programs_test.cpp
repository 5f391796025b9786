// The inputs the device's fragment programs read: each program reads one of a few fixed sets,
// so a software renderer builds one triangle set-up routine per set rather than one per program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/gl_device.h"
#include "platform/gl_programs.h"

namespace platform {
namespace {

constexpr uint32_t kInterface = FragmentInputs::TexCoord0 | FragmentInputs::Fog;
constexpr uint32_t kTerrain = FragmentInputs::TexCoord0 | FragmentInputs::TexCoord1 | FragmentInputs::Fog;
constexpr uint32_t kHighlighted = FragmentInputs::Specular | FragmentInputs::TexCoord0 | FragmentInputs::Fog;

TEST(GlPrograms, EachProgramReadsTheSmallestInputSetHoldingWhatItsStagesNeed) {
    const std::vector<ProgramKey> game = FirstPrograms();
    ASSERT_EQ(game.size(), 17u);
    ProgramKey three_textures = game[0];
    three_textures.stages[2] = three_textures.stages[1];  // the third stage samples its texture too
    struct Case {
        const char* what;
        ProgramKey key;
        uint32_t inputs;
    };
    const Case cases[] = {
        {"the lit terrain's three stages", game[0], kTerrain},
        {"a highlighted model", game[2], kHighlighted},
        {"a model without a highlight", game[4], kInterface},
        {"a vertex-coloured thing without fog", game[9], kInterface},
        {"the screen's textured quad", game[12], kInterface},
        {"the screen's plain quad, no texture", game[16], kInterface},
        {"a third stage that samples its texture", three_textures, FragmentInputs::All},
    };
    for (const Case& c : cases) {
        const std::string source = FragmentSource(c.key);
        EXPECT_EQ(NamedFragmentInputs(source), c.inputs) << c.what << ":\n" << source;
        EXPECT_EQ(FragmentInputsOf(source), c.inputs) << c.what;
    }
}

TEST(GlPrograms, TheGamesSetUpsReadThreeInputSetsBetweenThem) {
    std::set<uint32_t> sets;
    for (const ProgramKey& key : FirstPrograms()) {
        const std::string source = FragmentSource(key);
        const uint32_t inputs = FragmentInputsOf(source);
        EXPECT_EQ(NamedFragmentInputs(source), inputs) << source;
        sets.insert(inputs);
    }
    EXPECT_EQ(sets, (std::set<uint32_t>{kInterface, kTerrain, kHighlighted}));
}

}  // namespace
}  // namespace platform
