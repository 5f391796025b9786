/*
 * Turns a device's state at a draw into a DrawSetUp, writes it as one line of words and reads such
 * lines back. DrawSetUpOf evens out what cannot change a renderer's code, resetting value-only
 * render states and the stages past the active ones to a new device's defaults. FormatDrawSetUp
 * writes only what differs from those same defaults and ParseDrawSetUp starts from them, so a word
 * a line leaves out reads back as the default. StepsOf cuts a recorded run down to its distinct
 * changes of set-up, and ReadDrawSetUps loads a file of lines through ParseDrawSetUp.
 */
#include "platform/draw_set_up.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/file_reader.h"

namespace platform {
namespace {

// The render states whose values reach the programs as uniforms (and GL's fixed-function
// pipeline as parameters): no renderer builds code for their values.
constexpr RenderState kValueStates[] = {RenderState::AlphaRef,   RenderState::FogColor,      RenderState::FogStart,
                                        RenderState::FogEnd,     RenderState::FogDensity,    RenderState::TextureFactor,
                                        RenderState::Ambient};

constexpr size_t kMaxSetUpFileBytes = size_t(1) << 20;

// Made once, on first use, so every reset, comparison and parse here measures against the one copy
// of a new device's state.
const DeviceStateBlock& Defaults() {
    static const DeviceStateBlock defaults = DeviceStateBlock::Defaults();
    return defaults;
}

// The whole text must be the number: an empty text, a sign, a trailing character or a value beyond
// uint32_t fails. Example: base 16 reads both "0x112" and "112" as 274, while "12a" fails in base
// 10.
bool ParseNumber(std::string_view text, uint32_t* value, int base = 10) {
    if (base == 16 && text.substr(0, 2) == "0x") text.remove_prefix(2);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "a:b,c:d" into pairs, each number checked against its bound.
bool ParsePairs(std::string_view text, uint32_t key_bound, std::vector<std::pair<uint32_t, uint32_t>>* pairs) {
    // Keys are bounded, values are not. Example: "7:1,22:1" gives (7,1) and (22,1); an empty text
    // gives no pairs and succeeds, as does a single trailing comma, while a pair without a colon
    // fails the whole text.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        const size_t colon = pair.find(':');
        uint32_t key = 0, value = 0;
        if (colon == std::string_view::npos || !ParseNumber(pair.substr(0, colon), &key) || key >= key_bound ||
            !ParseNumber(pair.substr(colon + 1), &value))
            return false;
        pairs->emplace_back(key, value);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

// "format:WxHxL".
bool ParseTexture(std::string_view text, DrawSetUp::TextureShape* shape) {
    // The four numbers are format, width, height and levels, split at one ':' and then two 'x'.
    // Example: "21:256x256x9" passes; "21:256x256" fails, finding no third separator, and
    // "21:256x256x9x1" fails, its last part still holding one. Levels may be 0.
    uint32_t numbers[4];
    for (size_t i = 0; i < 4; ++i) {
        const size_t end = text.find(i == 0 ? ':' : 'x');
        if ((end == std::string_view::npos) != (i == 3) || !ParseNumber(text.substr(0, end), &numbers[i])) return false;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    if (numbers[0] == uint32_t(Format::Unknown) || numbers[1] == 0 || numbers[2] == 0) return false;
    *shape = {Format(numbers[0]), numbers[1], numbers[2], numbers[3]};
    return true;
}

// Callers reset *first for each group and write the group's "name=" while it is still true, so
// commas fall only between pairs.
void AppendPair(std::string* out, bool* first, uint32_t key, uint32_t value) {
    *out += *first ? "" : ",";
    *out += std::to_string(key) + ":" + std::to_string(value);
    *first = false;
}

}  // namespace

DrawSetUp DrawSetUpOf(const DeviceStateBlock& state, const DrawCall& call, uint32_t active_stages) {
    DrawSetUp set_up;
    set_up.type = call.type;
    set_up.fvf = call.fvf;
    set_up.stride = call.stride;
    set_up.from_buffer = call.vertex_buffer != nullptr;
    // An index size is kept only when the call has indices, so a draw without indices always
    // records 0 whatever the call's index_size holds.
    set_up.index_size = call.indices ? call.index_size : 0;
    set_up.render_states = state.render_states;
    // Value-only states take the defaults, so draws that differ only in, say, fog colour give
    // equal set-ups and the same line.
    for (RenderState value : kValueStates)
        set_up.render_states[uint32_t(value)] = Defaults().render_states[uint32_t(value)];
    set_up.stage_states = state.stage_states;
    // Example: with active_stages 2, stages 0 and 1 keep their states, stages from 2 on are reset,
    // and stage 2's colour op is set to Disable to mark where the chain ends; with every stage
    // active nothing is reset or disabled.
    for (uint32_t stage = active_stages; stage < kMaxTextureStages; ++stage) set_up.stage_states[stage] = Defaults().stage_states[stage];
    if (active_stages < kMaxTextureStages)
        set_up.stage_states[active_stages][uint32_t(TextureStageState::ColorOp)] = uint32_t(TextureOp::Disable);
    // Only active stages record a texture; a texture bound to a later stage leaves its shape at
    // format Unknown.
    for (uint32_t stage = 0; stage < std::min(active_stages, kMaxTextureStages); ++stage) {
        const Texture* texture = state.textures[stage].get();
        if (!texture) continue;
        set_up.textures[stage] = {texture->GetFormat(), texture->GetWidth(), texture->GetHeight(), texture->GetLevelCount()};
    }
    for (const auto& [index, slot] : state.lights)
        if (slot.enabled) set_up.lights.emplace_back(index, slot.light.type);
    set_up.power = state.material.power > 0.0f;
    return set_up;
}

std::string FormatDrawSetUp(const DrawSetUp& set_up) {
    char head[64];
    std::snprintf(head, sizeof head, "fvf=0x%x stride=%u type=%u", set_up.fvf, set_up.stride, uint32_t(set_up.type));
    std::string line = head;
    if (set_up.from_buffer) line += " buffer";
    if (set_up.index_size) line += " index=" + std::to_string(set_up.index_size);
    bool first = true;
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        if (set_up.render_states[i] == Defaults().render_states[i]) continue;
        if (first) line += " rs=";
        AppendPair(&line, &first, i, set_up.render_states[i]);
    }
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        first = true;
        for (uint32_t i = 0; i < kTextureStageStateCount; ++i) {
            if (set_up.stage_states[stage][i] == Defaults().stage_states[stage][i]) continue;
            if (first) line += " s" + std::to_string(stage) + "=";
            AppendPair(&line, &first, i, set_up.stage_states[stage][i]);
        }
    }
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        const DrawSetUp::TextureShape& t = set_up.textures[stage];
        if (t.format == Format::Unknown) continue;
        line += " t" + std::to_string(stage) + "=" + std::to_string(uint32_t(t.format)) + ":" + std::to_string(t.width) + "x" +
                std::to_string(t.height) + "x" + std::to_string(t.levels);
    }
    first = true;
    for (const auto& [index, type] : set_up.lights) {
        if (first) line += " lights=";
        AppendPair(&line, &first, index, uint32_t(type));
    }
    if (set_up.power) line += " power";
    return line;
}

std::optional<DrawSetUp> ParseDrawSetUp(std::string_view line) {
    DrawSetUp set_up;
    set_up.render_states = Defaults().render_states;
    set_up.stage_states = Defaults().stage_states;
    bool has_fvf = false, has_stride = false;
    while (!line.empty()) {
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (word.empty()) continue;
        const size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        uint32_t number = 0, stage = 0;
        if (name == "power" && equals == std::string_view::npos) {
            set_up.power = true;
        } else if (name == "buffer" && equals == std::string_view::npos) {
            set_up.from_buffer = true;
        } else if (name == "index" && ParseNumber(value, &number) && (number == 2 || number == 4)) {
            // Reached only for 2 or 4; FormatDrawSetUp writes no index word for 0, so "index=0" is
            // refused.
            set_up.index_size = number;
        } else if (name == "fvf" && ParseNumber(value, &set_up.fvf, 16)) {
            has_fvf = true;
        } else if (name == "stride" && ParseNumber(value, &set_up.stride)) {
            has_stride = true;
        } else if (name == "type" && ParseNumber(value, &number) && number >= uint32_t(PrimitiveType::PointList) &&
                   number <= uint32_t(PrimitiveType::TriangleFan)) {
            set_up.type = PrimitiveType(number);
        } else if (name == "rs" && ParsePairs(value, kRenderStateCount, &pairs)) {
            for (const auto& [state, v] : pairs) set_up.render_states[state] = v;
        } else if (name.size() == 2 && name[0] == 's' && ParseNumber(name.substr(1), &stage) && stage < kMaxTextureStages &&
                   ParsePairs(value, kTextureStageStateCount, &pairs)) {
            for (const auto& [state, v] : pairs) set_up.stage_states[stage][state] = v;
        } else if (name.size() == 2 && name[0] == 't' && ParseNumber(name.substr(1), &stage) && stage < kMaxTextureStages &&
                   ParseTexture(value, &set_up.textures[stage])) {
        } else if (name == "lights" && ParsePairs(value, ~0u, &pairs)) {
            for (const auto& [index, type] : pairs) {
                if (type < uint32_t(LightType::Point) || type > uint32_t(LightType::Directional)) return std::nullopt;
                set_up.lights.emplace_back(index, LightType(type));
            }
        } else {
            // An unknown word, or a known one whose value fails its check, rejects the line as a
            // whole.
            return std::nullopt;
        }
    }
    if (!has_fvf || !has_stride) return std::nullopt;
    return set_up;
}

std::vector<DrawSetUp> StepsOf(const std::vector<DrawSetUp>& drawn) {
    std::vector<DrawSetUp> steps;
    if (drawn.empty()) return steps;
    std::vector<std::pair<size_t, size_t>> made;  // as indices into `drawn`, of their first draws
    // first[i] is the index of the earliest draw equal to drawn[i], found by comparing with every
    // earlier draw, so equal set-ups share one identity and a step is a pair of identities.
    std::vector<size_t> first(drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        first[i] = i;
        for (size_t j = 0; j < i; ++j)
            if (drawn[j] == drawn[i]) {
                first[i] = first[j];
                break;
            }
    }
    steps.push_back(drawn[0]);
    size_t at = first[0];
    for (size_t i = 1; i < drawn.size(); ++i) {
        // Example: drawn A B A B A B C has identities 0 1 0 1 0 1 6; the steps (0,1), (1,0) and
        // (1,6) are new and the repeats skipped, giving A B A, then B again because at is 0, then
        // C: five set-ups from seven draws.
        const std::pair<size_t, size_t> step{first[i - 1], first[i]};
        if (std::find(made.begin(), made.end(), step) != made.end()) continue;
        made.push_back(step);
        // at is the identity last pushed; after skipped steps it may differ from the new step's
        // start, which is then pushed again so each step is drawn from its own start.
        if (at != step.first) steps.push_back(drawn[step.first]);
        steps.push_back(drawn[step.second]);
        at = step.second;
    }
    return steps;
}

std::vector<DrawSetUp> ReadDrawSetUps(std::string_view path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, kMaxSetUpFileBytes, &bytes)) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<DrawSetUp> set_ups;
    size_t at = 0, number = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Counted before blank and '#' lines are skipped, so the number on stderr is the line's
        // number in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (std::optional<DrawSetUp> set_up = ParseDrawSetUp(line)) set_ups.push_back(std::move(*set_up));
        else std::fprintf(stderr, "%.*s line %zu is no draw's set-up; left out.\r\n", int(path.size()), path.data(), number);
    }
    return set_ups;
}

}  // namespace platform
