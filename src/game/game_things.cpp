#include "game/game_things.h"

#include "game/game_info.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "ui/message.h"
#include "world/ent_item.h"

namespace {

// A thing of that id is there and not about to go.
bool Live(int32_t id) {
    CThing* thing = (id != -1 && g_app.p_thing_list) ? g_app.p_thing_list->FindById(id) : nullptr;
    return thing && !thing->b_kill;
}

}  // namespace

int32_t MakeBanner() {
    CThingList* list = g_app.p_thing_list;
    if (!list) return -1;
    auto* banner = new CMessage;
    if (list->AddThing(banner) == -1) {
        delete banner;
        return -1;
    }
    // The banner goes on while scripts raise the pause level up to 500.
    banner->SetPauseLevel(500);
    g_game_info.i_banner = banner->i_id;
    return banner->i_id;
}

int32_t MakeStartItem() {
    CThingList* list = g_app.p_thing_list;
    if (!list) return -1;
    auto* start = new CEntItem();
    if (list->AddThing(start) == -1) {
        delete start;
        return -1;
    }
    start->LoadScript("script\\init.c");  // a script that does not load leaves the item without one
    g_game_info.i_start_item = start->i_id;
    return start->i_id;
}

std::vector<std::string> MakeGoneGameThings() {
    std::vector<std::string> made;
    if (!Live(g_game_info.i_banner) && MakeBanner() != -1) made.emplace_back("the banner");
    if (!Live(g_game_info.i_start_item)) {
        // The keys the game's scripts bound go with them: the start script made again binds
        // them again, as at the start (bound twice, a key would run its script twice a press).
        if (g_app.p_input) g_app.p_input->RemoveBindingsOf(0);
        if (MakeStartItem() != -1) made.emplace_back("the start script");
    }
    return made;
}
