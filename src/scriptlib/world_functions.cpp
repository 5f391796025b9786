/*
 * Script handlers for the weather things, lightning bolts, the zone map and the terrain. The
 * weather and lightning handlers turn the first parameter into a thing of the right class and pass
 * the other parameters on. The zone handlers work on g_app.p_map: they draw random points over the
 * zone's whole extent and test the cell under each point for its sub-zone and blocked flag.
 * ZoneLoad charges the calling script for the zone's tiles before it places the zone's items.
 */
#include "scriptlib/world_functions.h"

#include <cmath>
#include <string>

#include "platform/paths.h"
#include "scene/manager.h"
#include "scene/resource.h"
#include "script/script_charge.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/log.h"
#include "world/item_placement.h"
#include "world/lightning.h"
#include "world/map.h"
#include "world/weather.h"

namespace {

// The sub-zone index that stands for the cells of no sub-zone.
constexpr int kNoSubZone = -1;

// A random point of the zone, z drawn first: the zone's far edges are the draws' upper bounds.
void DrawZonePoint(const CMap& map, float* x, float* z) {
    *z = RandomFloat(0.0f, float(map.TilesDown()) * map.TileSize());
    *x = RandomFloat(0.0f, float(map.TilesAcross()) * map.TileSize());
}

// The cell under (x, z), or null when the point lies on no cell of the grid.
const ZoneCell* CellUnder(CMap& map, float x, float z) {
    // x and z go through the same conversion, one giving the column and the other the row.
    const int column = map.WorldToCell(x);
    const int row = map.WorldToCell(z);
    // A point off the grid gives null, and callers treat that as no match.
    return map.InBounds(column, row) ? map.GetCell(column, row) : nullptr;
}

}  // namespace

void func_EntWeatherLoad(CScriptPassVars* pv) {
    auto* weather = FindThingOfClassForCall<CWeather>(pv, "EntWeatherLoad");
    if (!weather) return;
    // The temporary string lives until the end of the statement, so c_str stays valid during Load.
    weather->Load(NarrowParm(pv->var[1]).c_str());
}

void func_EntWeatherFade(CScriptPassVars* pv) {
    auto* weather = FindThingOfClassForCall<CWeather>(pv, "EntWeatherFade");
    if (!weather) return;
    const std::string file = NarrowParm(pv->var[1]);
    // var[2] is passed as an int and var[3] as a float.
    weather->FadeTo(file.c_str(), pv->var[2].GetInt(), pv->var[3].GetFloat());
}

void func_EntWeatherFlash(CScriptPassVars* pv) {
    auto* weather = FindThingOfClassForCall<CWeather>(pv, "EntWeatherFlash");
    if (!weather) return;
    weather->Flash(pv->var[1].GetInt());
}

void func_EnteLightningSetFollow(CScriptPassVars* pv) {
    auto* bolt = FindThingOfClassForCall<CLightning>(pv, "EnteLightningSetFollow");
    if (!bolt) return;
    // The id is stored as given and is not looked up here.
    bolt->i_follow_id = pv->var[1].GetInt();
}

void func_ZoneLoad(CScriptPassVars* pv) {
    CMap* map = g_app.p_map;
    if (!map) {
        LogError("Can't load zone, map not initted.");
        return;
    }
    const std::string file = NarrowParm(pv->var[0]);
    // An empty name loads nothing. It unloads the reserved textures, generates a map with fixed
    // arguments and rebuilds the terrain.
    if (file.empty()) {
        if (g_app.p_manager) g_app.p_manager->UnloadReservedOfType(kResTexture);
        map->Generate(1, 1, 5.0f, 3.0f);
        map->RebuildTerrain();
        return;
    }
    // The item file belongs to the zone: items of a zone that did not load would stand in the
    // zone that stays.
    if (!map->LoadZone(file.c_str())) return;
    // Building the zone is the caller's work (its items charge as they are made).
    ScriptChargeWork(int64_t(map->TilesAcross()) * int64_t(map->TilesDown()) * kScriptOpsPerZoneTile);
    // Items are loaded only after LoadZone has succeeded.
    LoadAndPlaceZoneItems(g_app.p_thing_list, file.c_str());
}

void func_GetGroundHeight(CScriptPassVars* pv) {
    // var[0] is x and var[1] is z.
    SetFloatResult(pv, TerrainHeightAt(pv->var[0].GetFloat(), pv->var[1].GetFloat()));
}

void func_GetRandomPointInZone(CScriptPassVars* pv) {
    const bool avoid_blocked = pv->var[0].GetInt() != 0;
    if (CMap* map = g_app.p_map) {
        // Makes up to kRandomPointDraws draws. Without avoid_blocked, the first draw always wins.
        for (int draw = 0; draw < kRandomPointDraws; ++draw) {
            float x = 0, z = 0;
            DrawZonePoint(*map, &x, &z);
            if (avoid_blocked && map->IsBlocked(x, z)) continue;
            // The y value is the terrain height at the drawn point.
            SetVectorResult(pv, x, TerrainHeightAt(x, z), z);
            return;
        }
    }
    // Reached without a map, or when every draw was blocked. No result is set then.
    LogError("func_GetRandomPointInZone couldn't find a random point. :( ");
}

void func_GetRandomPointInSubZone(CScriptPassVars* pv) {
    const std::string name = NarrowParm(pv->var[0]);
    CMap* map = g_app.p_map;
    int sub_zone = kNoSubZone;
    // An empty name stands for the cells of no sub-zone. A name that is not found logs the message
    // and leaves the result unset.
    if (!name.empty()) {
        sub_zone = map && map->p_sub_manager ? map->p_sub_manager->FindSubZone(name.c_str()) : kNoSubZone;
        if (sub_zone == kNoSubZone) {
            LogError("Unable to locate sub zone %s.", name.c_str());
            return;
        }
    }
    if (map) {
        for (int draw = 0; draw < kRandomPointDraws; ++draw) {
            float x = 0, z = 0;
            DrawZonePoint(*map, &x, &z);
            const ZoneCell* cell = CellUnder(*map, x, z);
            // A draw counts only when it lies on a cell of the wanted sub-zone that is not
            // blocked.
            if (!cell || cell->sub_zone != sub_zone || (cell->flags & kCellBlocked)) continue;
            SetVectorResult(pv, x, TerrainHeightAt(x, z), z);
            return;
        }
    }
    LogError("GetRandomPointInSubZone couldn't find a random point. :( ");
}

void func_IsPositionValid(CScriptPassVars* pv) {
    const float* position = pv->var[0].GetVector();
    const std::string name = NarrowParm(pv->var[1]);
    const int32_t check_blocked = pv->var[2].GetInt();
    CMap* map = g_app.p_map;
    const float x = position[0], z = position[2];
    // "ALL", in any case, skips the sub-zone test.
    if (!platform::EqualNoCase(name, "ALL")) {
        const int sub_zone = map && map->p_sub_manager ? map->p_sub_manager->FindSubZone(name.c_str()) : kNoSubZone;
        if (sub_zone == kNoSubZone) {
            LogError("IsPositionValid: unable to locate sub zone %s.", name.c_str());
            SetIntResult(pv, 0);
            return;
        }
        // The map is non-null here, because finding a sub-zone needed it.
        const ZoneCell* cell = CellUnder(*map, x, z);
        if (!cell || cell->sub_zone != sub_zone) {
            SetIntResult(pv, 0);
            return;
        }
    }
    // Blocking is tested only when check_blocked is exactly 1; 2 does not test it. Without a map,
    // a position passes.
    const bool blocked = check_blocked == 1 && map && map->IsBlocked(x, z);
    SetIntResult(pv, blocked ? 0 : 1);
}
