#pragma once
// The world the frame, particle, step and load benchmarks share, ours and the peer engine's:
// a zone of 64 x 64 tiles (two texture layers on every tile, gentle hills), 30 walled and
// roofed buildings and 200 items, written by the content tools' readers and writers into a
// fresh directory together with the textures they use.
#include <string>
#include <vector>

#include "world/zone_format.h"

namespace bench {

inline constexpr int kTilesAcross = 64;
inline constexpr float kTileSize = 4.0f;
inline constexpr int kSubTiles = 3;
inline constexpr int kBuildings = 30;
inline constexpr int kItems = 200;
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;

// The building footprints, in cells (inclusive rectangles), and their height.
struct Footprint {
    int i0, j0, i1, j1;
};
inline constexpr float kBuildingHeight = 4.0f;
std::vector<Footprint> BuildingFootprints();

// An item position on the ground (x, z) with the sprite it shows (0 gnome, 1 bush).
struct ItemSpot {
    float x, y, z;
    int kind;
};
std::vector<ItemSpot> ItemSpots(const ZoneFileData& zone);

// Texture ids of the zone and their files, relative to the content directory.
struct TextureFile {
    int id;
    const char* file;
};
const std::vector<TextureFile>& TextureFiles();
// The texture file of an id ("" for none).
std::string TextureFileOf(int id);

struct WorldContent {
    std::string dir;          // absolute, ends with '/'
    std::string zone_file;    // relative to dir: "data\bench.zon"; the items beside it as .obj
    ZoneFileData zone;        // what the zone file holds
};

// Writes the textures, data\textures.txt, the zone, its items and the item category under a new
// temporary directory; false (with a message on stderr) when anything fails. `scripted` gives
// every item a script that waits and runs (the step benchmark).
bool WriteWorldContent(bool scripted, WorldContent* out);
// The corner height of the zone at world (x, z), bilinear.
float GroundHeight(const ZoneFileData& zone, float x, float z);

}  // namespace bench
