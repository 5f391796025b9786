/*
 * Builds the peer's bench world once and answers height and path queries on it. TheWorld fills a
 * static World on its first call: it writes the content, copies the zone's heights and tiles,
 * turns building footprints into boxes and copies the item spots. Height reads grid corners,
 * GroundHeight interpolates between them, and File places paths under dir.
 */
#include "peer_world.h"

#include <algorithm>
#include <cstdlib>

#include "world_content.h"

namespace peer {

float World::Height(int c, int r) const {
    // Heights has one more column and row than tiles, so clamping to tiles_across keeps neighbours
    // valid: c = -1 reads column 0.
    c = std::clamp(c, 0, tiles_across);
    r = std::clamp(r, 0, tiles_down);
    return heights[size_t(c + r * (tiles_across + 1))];
}

float World::GroundHeight(float x, float z) const {
    // Staying just under tiles_across keeps c + 1 a real corner; x / tile_size = 2.25 gives c = 2,
    // u = 0.25.
    const float fx = std::clamp(x / tile_size, 0.0f, float(tiles_across) - 0.001f);
    const float fz = std::clamp(z / tile_size, 0.0f, float(tiles_down) - 0.001f);
    const int c = int(fx), r = int(fz);
    const float u = fx - float(c), v = fz - float(r);
    return (Height(c, r) * (1 - u) + Height(c + 1, r) * u) * (1 - v) +
           (Height(c, r + 1) * (1 - u) + Height(c + 1, r + 1) * u) * v;
}

std::string World::File(const std::string& relative) const {
    std::string path = dir + relative;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string World::TexturePath(int id) const { return File(bench::TextureFileOf(id)); }

const World& TheWorld() {
    static World world;
    // A non-empty dir marks the world as built, so content is written only once.
    if (!world.dir.empty()) return world;
    bench::WorldContent content;
    if (!bench::WriteWorldContent(false, &content)) std::exit(1);
    const ZoneFileData& zone = content.zone;
    world.dir = content.dir;
    world.tiles_across = zone.header.tiles_across;
    world.tiles_down = zone.header.tiles_down;
    world.tile_size = zone.header.tile_size;
    world.heights = zone.heights;
    for (const ZoneTile& t : zone.tiles) world.tiles.push_back({t.base_texture, t.overlay_texture ? t.overlay_texture : 207});
    const float w = zone.header.tile_size / float(zone.header.SubTiles());
    for (const bench::Footprint& f : bench::BuildingFootprints()) {
        // Footprint indices are inclusive sub-tile cells of width w, hence the + 1 for far edges
        // and cell counts.
        Box b{float(f.i0) * w, float(f.j0) * w, float(f.i1 + 1) * w, float(f.j1 + 1) * w, 0, 0, f.i1 - f.i0 + 1, f.j1 - f.j0 + 1};
        b.y0 = bench::GroundHeight(zone, (b.x0 + b.x1) / 2, (b.z0 + b.z1) / 2);
        b.y1 = b.y0 + bench::kBuildingHeight;
        world.buildings.push_back(b);
    }
    for (const bench::ItemSpot& s : bench::ItemSpots(zone)) world.items.push_back({s.x, s.y, s.z, s.kind});
    world.width = bench::kWidth;
    world.height = bench::kHeight;
    return world;
}

}  // namespace peer
