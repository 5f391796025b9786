#pragma once
// Which tiles of the ground a frame draws, and in which order. A software renderer keeps a copy
// of the whole texture state for every draw whose textures differ from the draw before, so tiles
// drawn in zone order (grass, path, grass, mowed, grass...) cost the frame a state per change:
// drawn grouped by their texture pair they cost one per pair. The ground is opaque and depth
// tested, so the order shows nowhere in the picture. Tiles wholly outside the view are left out.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/math.h"

struct TileTexturePair;

class TerrainDrawList {
public:
    // The tiles grouped by texture pair: the groups in the order of their first tile, the tiles
    // of a group in index order (so neighbours of one pair stay neighbours and join in one draw).
    // Made again only when a pair changed since the last call.
    const std::vector<int>& ByTextures(const std::vector<TileTexturePair>& tiles);

private:
    std::vector<std::pair<const void*, const void*>> keys_;
    std::vector<int> order_;
    std::vector<int> scratch_;
    std::vector<std::pair<int, int>> runs_;  // first tile of a group, its start in scratch_
};

// The planes of the view volume (in clip space, Direct3D's: -w <= x, y <= w, 0 <= z <= w) that
// the point lies outside of, one bit each. `clip` is world x view x projection.
uint32_t ClipOutcode(const platform::Vector3& p, const platform::Matrix& clip);

// Whether the convex shape of these corners lies wholly outside the view volume: all of them
// outside one of its planes. Conservative: a shape it keeps may still miss the view.
bool CornersOutsideView(const platform::Vector3* corners, int count, const platform::Matrix& clip);
