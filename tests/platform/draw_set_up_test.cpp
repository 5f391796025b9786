// Draws' set-ups: what of the device's state makes one, its line in the game's list and back,
// the steps of a run of draws, and the list's file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device_base.h"
#include "platform/draw_set_up.h"
#include "support/temp_dir.h"

namespace {

using platform::DrawSetUp;
using platform::RenderState;
using platform::TextureStageState;

DrawSetUp Parsed(const std::string& line) {
    const std::optional<DrawSetUp> set_up = platform::ParseDrawSetUp(line);
    EXPECT_TRUE(set_up.has_value()) << line;
    return set_up.value_or(DrawSetUp{});
}

// Each line is the line its set-up is written as (only what differs from a new device, in a
// fixed order), so the list in the game's data stays as it is written.
TEST(DrawSetUpLine, ALineReadIsWrittenAsItWas) {
    const char* const lines[] = {
        "fvf=0x2 stride=12 type=4",
        "fvf=0x112 stride=32 type=4 buffer index=4 rs=14:0,22:1,25:7,26:1,28:1,29:1,35:3,137:0,143:1 s0=4:4,16:2,17:2,18:2 "
        "t0=894720068:256x256x9 lights=0:3 power",
        "fvf=0x142 stride=24 type=5 index=2 s0=1:2 s1=1:13,19:3204448256 s2=1:4,2:1,3:0 t0=21:64x64x7 t1=21:4x4x3",
        "fvf=0x144 stride=28 type=1 lights=0:3,2:1,5:2",
    };
    for (const char* line : lines) EXPECT_EQ(platform::FormatDrawSetUp(Parsed(line)), line);
}

TEST(DrawSetUpLine, WhatIsNoSetUpIsRefused) {
    const char* const lines[] = {
        "",                                   // neither vertex format nor stride
        "stride=32 type=4",                   // no vertex format
        "fvf=0x112 type=4",                   // no stride
        "fvf=0x112 stride=32 rs=176:1",       // a render state past the last
        "fvf=0x112 stride=32 s8=1:2",         // a stage past the last
        "fvf=0x112 stride=32 s0=1:2,3",       // a pair without its value
        "fvf=0x112 stride=32 t0=0:4x4x1",     // a texture without a format
        "fvf=0x112 stride=32 t0=21:0x4x1",    // nor a width
        "fvf=0x112 stride=32 t0=21:4x4",      // nor its levels
        "fvf=0x112 stride=32 index=3",        // indices are 2 or 4 bytes
        "fvf=0x112 stride=32 type=0",         // primitive types run from 1
        "fvf=0x112 stride=32 type=7",         // to 6
        "fvf=0x112 stride=32 lights=0:4",     // lights are of three kinds
        "fvf=0x11g stride=32",                // a number that is none
        "fvf=0x112 stride=-1",
        "fvf=0x112 stride=32 power=1",        // a word that takes no value
        "fvf=0x112 stride=32 shiny",          // a word unknown
    };
    for (const char* line : lines) EXPECT_FALSE(platform::ParseDrawSetUp(line).has_value()) << line;
    // The bounds' last values are taken.
    EXPECT_TRUE(platform::ParseDrawSetUp("fvf=0x112 stride=32 type=6 rs=175:1 s7=28:2 lights=0:1,1:3"));
}

// A set-up is the state GL builds code for: the values the programs take as uniforms are left
// at a new device's, as are the stages past the draw's (the first of them ends the cascade),
// and only the draw's own stages' textures count.
TEST(DrawSetUpOf, KeepsWhatCodeIsBuiltForAndLeavesTheRest) {
    platform::DeviceStateBlock state = platform::DeviceStateBlock::Defaults();
    state.render_states[uint32_t(RenderState::AlphaRef)] = 128;
    state.render_states[uint32_t(RenderState::FogColor)] = 0xFF102030;
    state.render_states[uint32_t(RenderState::TextureFactor)] = 0x80FFFFFF;
    state.render_states[uint32_t(RenderState::AlphaTestEnable)] = 1;
    state.stage_states[0][uint32_t(TextureStageState::ColorOp)] = uint32_t(platform::TextureOp::Modulate2x);
    state.stage_states[1][uint32_t(TextureStageState::ColorOp)] = uint32_t(platform::TextureOp::Add);
    state.textures[0] = std::make_shared<platform::Texture>(64, 32, 7, 0, platform::Format::A8R8G8B8, platform::Pool::Managed);
    state.textures[1] = std::make_shared<platform::Texture>(8, 8, 1, 0, platform::Format::A8R8G8B8, platform::Pool::Managed);
    state.lights[3].enabled = true;
    state.lights[3].light.type = platform::LightType::Point;
    state.lights[5].light.type = platform::LightType::Spot;  // not enabled
    state.material.power = 4.0f;
    platform::DrawCall call;
    call.type = platform::PrimitiveType::TriangleStrip;
    call.fvf = 0x112;
    call.stride = 32;
    const uint16_t indices[3] = {0, 1, 2};
    call.indices = reinterpret_cast<const uint8_t*>(indices);
    call.index_size = 2;

    EXPECT_EQ(platform::FormatDrawSetUp(platform::DrawSetUpOf(state, call, 1)),
              "fvf=0x112 stride=32 type=5 index=2 rs=15:1 s0=1:5 t0=21:64x32x7 lights=3:1 power");
    // Both stages: the second's state and texture are part of it.
    EXPECT_EQ(platform::FormatDrawSetUp(platform::DrawSetUpOf(state, call, 2)),
              "fvf=0x112 stride=32 type=5 index=2 rs=15:1 s0=1:5 s1=1:7 t0=21:64x32x7 t1=21:8x8x1 lights=3:1 power");
}

// The steps make every change from one set-up to the next that the draws make, once each, in
// the order the draws first make them, with a set-up drawn again where a change starts from
// another than the last step's.
TEST(DrawSetUpSteps, MakeEachChangeOnceInTheOrderFirstMade) {
    const DrawSetUp a = Parsed("fvf=0x2 stride=12 type=4"), b = Parsed("fvf=0x102 stride=20 type=4"),
                    c = Parsed("fvf=0x142 stride=24 type=5");
    struct Case {
        std::vector<DrawSetUp> drawn, steps;
    };
    const Case cases[] = {
        {{}, {}},
        {{a}, {a}},
        {{a, a, a}, {a, a}},
        {{a, b, a, b}, {a, b, a}},
        {{a, b, b, a, c}, {a, b, b, a, c}},
        {{a, b, a, b, c, b, c}, {a, b, a, b, c, b}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(platform::StepsOf(cases[i].drawn), cases[i].steps) << "case " << i;
}

TEST(DrawSetUpFile, ReadsTheSetUpsAndLeavesOutWhatIsNone) {
    TempDir dir;
    dir.Write("list.txt",
              "# the first frame\n"
              "fvf=0x2 stride=12 type=4\r\n"
              "\n"
              "fvf=0x2 stride=12 wobble\n"
              "fvf=0x142 stride=24 type=5");
    const std::vector<DrawSetUp> read = platform::ReadDrawSetUps(dir.File("list.txt"));
    EXPECT_EQ(read, (std::vector<DrawSetUp>{Parsed("fvf=0x2 stride=12 type=4"), Parsed("fvf=0x142 stride=24 type=5")}));
    EXPECT_TRUE(platform::ReadDrawSetUps(dir.File("none.txt")).empty());
}

}  // namespace
