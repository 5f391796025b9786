#include "world/terrain_draw_list.h"

#include <algorithm>

#include "world/terrain.h"

const std::vector<int>& TerrainDrawList::ByTextures(const std::vector<TileTexturePair>& tiles) {
    bool same = keys_.size() == tiles.size();
    for (size_t i = 0; same && i < tiles.size(); ++i)
        same = keys_[i].first == tiles[i].base.get() && keys_[i].second == tiles[i].overlay.get();
    if (same) return order_;

    const int count = int(tiles.size());
    keys_.resize(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) keys_[i] = {tiles[i].base.get(), tiles[i].overlay.get()};
    // Sorted by pair, then index: each group is a run whose first entry is its first tile. The
    // runs are then put in the order of their first tiles, never of where the textures lie in
    // memory, so every run of the game draws in the same order.
    scratch_.resize(tiles.size());
    for (int i = 0; i < count; ++i) scratch_[size_t(i)] = i;
    std::sort(scratch_.begin(), scratch_.end(), [&](int a, int b) {
        return keys_[size_t(a)] != keys_[size_t(b)] ? keys_[size_t(a)] < keys_[size_t(b)] : a < b;
    });
    std::vector<std::pair<int, int>>& runs = runs_;
    runs.clear();
    for (int i = 0; i < count; ++i)
        if (i == 0 || keys_[size_t(scratch_[size_t(i)])] != keys_[size_t(scratch_[size_t(i - 1)])])
            runs.push_back({scratch_[size_t(i)], i});
    std::sort(runs.begin(), runs.end());
    order_.clear();
    for (const auto& run : runs) {
        const std::pair<const void*, const void*>& key = keys_[size_t(run.first)];
        for (int i = run.second; i < count && keys_[size_t(scratch_[size_t(i)])] == key; ++i)
            order_.push_back(scratch_[size_t(i)]);
    }
    return order_;
}

uint32_t ClipOutcode(const platform::Vector3& p, const platform::Matrix& clip) {
    const platform::Vector4 v = platform::Vec3Transform(p, clip);
    // A comparison with NaN is false: such a point counts as inside, and its shape is drawn.
    return (v.x < -v.w ? 1u : 0u) | (v.x > v.w ? 2u : 0u) | (v.y < -v.w ? 4u : 0u) | (v.y > v.w ? 8u : 0u) |
           (v.z < 0.0f ? 16u : 0u) | (v.z > v.w ? 32u : 0u);
}

bool CornersOutsideView(const platform::Vector3* corners, int count, const platform::Matrix& clip) {
    uint32_t all = 63;
    for (int i = 0; i < count && all; ++i) all &= ClipOutcode(corners[i], clip);
    return count > 0 && all != 0;
}
