#pragma once
// What a draw asks of the renderer beyond its data: the device's render and stage states, the
// kinds of the lights it lights with, the textures' formats and sizes, the vertex format and the
// primitive. Two draws of one set-up give GL the same programs and the same state, so a
// renderer that builds code for each program in each state (Mesa's software renderer above all,
// and every GPU driver for some of its state) builds the same code for both.
//
// The set-ups a start draws its first frame with are kept in a file of the game's data, one a
// line (draw_warm_up.h has them drawn beforehand): only what differs from a new device's state
// is written, and the values the programs take as uniforms are left out, so that draws which
// differ only in those are one set-up.
//   fvf=0x112 stride=32 type=4 buffer index=2 rs=7:1,22:1 s0=1:4 t0=21:256x256x9 lights=0:3 power
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_base.h"

namespace platform {

struct DrawSetUp {
    // A stage's texture as the renderer samples it; format Unknown where the stage has none.
    struct TextureShape {
        Format format = Format::Unknown;
        uint32_t width = 0, height = 0, levels = 0;
        bool operator==(const TextureShape&) const = default;
    };
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    // Whether the vertices come from a vertex buffer (else from memory), and the indices' size
    // (0 for none): the renderer fetches vertices with code of its own for each way.
    bool from_buffer = false;
    uint32_t index_size = 0;
    std::array<uint32_t, kRenderStateCount> render_states{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stage_states{};
    std::array<TextureShape, kMaxTextureStages> textures{};
    // The enabled lights by index, with their kinds.
    std::vector<std::pair<uint32_t, LightType>> lights;
    // Whether the material has a specular power.
    bool power = false;
    bool operator==(const DrawSetUp&) const = default;
};

// The set-up of a draw made in `state` with its first `active_stages` stages (what the stages
// after those hold is no part of it).
DrawSetUp DrawSetUpOf(const DeviceStateBlock& state, const DrawCall& call, uint32_t active_stages);

// One line, without its end.
std::string FormatDrawSetUp(const DrawSetUp& set_up);
// Nothing when the line is no set-up (a word unknown, a number out of range).
std::optional<DrawSetUp> ParseDrawSetUp(std::string_view line);

// The steps of a run of draws for its warm-up: set-ups in an order that makes every step from
// one set-up to the next that `drawn` makes, each once (and the first draw first), in the order
// the run first makes them.
std::vector<DrawSetUp> StepsOf(const std::vector<DrawSetUp>& drawn);

// The set-ups of a file of them, in order; empty lines and lines from '#' are skipped. Lines
// that are no set-up are left out, each said on stderr with its number. Empty when the file
// cannot be read.
std::vector<DrawSetUp> ReadDrawSetUps(std::string_view path);

}  // namespace platform
