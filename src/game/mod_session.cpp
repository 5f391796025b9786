#include "game/mod_session.h"

#include <iterator>
#include <string>
#include <vector>

#include "game/game_things.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/log.h"

namespace {

// The engine's things the start menu draws with, which no script can make again, as a mask of
// those there and as names.
constexpr const char* kEngineThings[] = {"the font engine", "the camera", "the resource manager", "the terrain",
                                         "the building manager"};

uint32_t EngineThingsThere() {
    const bool there[] = {g_app.p_thing_font != nullptr, g_app.p_camera != nullptr, g_app.p_manager != nullptr,
                          g_app.p_terrain != nullptr, g_app.p_building_manager != nullptr};
    uint32_t mask = 0;
    for (size_t i = 0; i < std::size(there); ++i)
        if (there[i]) mask |= 1u << i;
    return mask;
}

std::vector<std::string> NamesOf(uint32_t mask) {
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(kEngineThings); ++i)
        if (mask & (1u << i)) names.emplace_back(kEngineThings[i]);
    return names;
}

std::string ListOf(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

void CModSession::Begin(int32_t mod_item) {
    if (i_mod_item == -1) u_engine_things = EngineThingsThere();
    i_mod_item = mod_item;
    if (g_app.p_input) g_app.p_input->SetBindingOwner(kModBindingOwner);
}

void CModSession::Step() {
    if (i_mod_item == -1) return;
    // Gone, not merely killed: what was killed with it in the same step has gone too, and the
    // engine's things among it are seen missing.
    if (g_app.p_thing_list && g_app.p_thing_list->FindById(i_mod_item)) return;
    End();
}

void CModSession::End() {
    i_mod_item = -1;
    if (CInput* input = g_app.p_input) {
        input->RemoveBindingsOf(kModBindingOwner);
        input->SetBindingOwner(0);
    }
    const std::vector<std::string> made = MakeGoneGameThings();
    const std::vector<std::string> lost = NamesOf(u_engine_things & ~EngineThingsThere());
    if (made.empty() && lost.empty()) return;
    std::string line = "The mod has ended having killed what the start menu needs: ";
    if (!made.empty()) line += ListOf(made) + " (made again)";
    if (!made.empty() && !lost.empty()) line += "; ";
    if (!lost.empty())
        line += ListOf(lost) + ", which no script can make again (the start menu comes back without " +
                (lost.size() == 1 ? "it" : "them") + ")";
    LogError("%s.", line.c_str());
}
