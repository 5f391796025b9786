#pragma once
// The bench world as plain data for the peer, whose headers build only as C++17: the zone's
// heights and tile textures, the building footprints, the item spots and the content paths.
#include <string>
#include <vector>

namespace peer {

struct Tile {
    int base = 0, overlay = 0;
};
struct Box {
    float x0, z0, x1, z1, y0, y1;
    int cells_across, cells_down;
};
struct Spot {
    float x, y, z;
    int kind;
};

struct World {
    std::string dir;  // absolute, ends with '/'
    int tiles_across = 0, tiles_down = 0;
    float tile_size = 0;
    std::vector<float> heights;  // (X+1)*(Y+1)
    std::vector<Tile> tiles;
    std::vector<Box> buildings;
    std::vector<Spot> items;
    int width = 0, height = 0;
    float Height(int c, int r) const;
    float GroundHeight(float x, float z) const;
    // The content file of a texture id, with '/' separators, under dir.
    std::string TexturePath(int id) const;
    std::string File(const std::string& relative) const;
};

// Writes the bench content (textures, zone, items) and describes it; exits on failure.
const World& TheWorld();

}  // namespace peer
