#pragma once
// A debugging overlay of the zone's cell grid on the ground: one translucent square per cell,
// red when blocked, blue when in a sub-zone, green over the highlighted sub-zone.
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "scene/visual.h"

class CMap;

struct GridVertex {
    platform::Vector3 pos;
    uint32_t diffuse = 0;
};
static_assert(sizeof(GridVertex) == 16, "GridVertex is drawn as 16-byte vertices");

inline constexpr uint32_t kGridFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse;

class CGridTile : public CVisual {
public:
    // The most vertices one buffer (one draw) holds.
    static constexpr int32_t kMaxVerticesPerBuffer = 63600;

    CGridTile();
    ~CGridTile() override;

    void Think() override;
    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override;

    void FillCell(int column, int row);
    void FillAll();
    void CreateBuffers();
    void UpdateCell(int column, int row);
    void RefreshAll();
    // The colour of a cell as drawn (ARGB).
    uint32_t CellColour(int column, int row) const;

    std::vector<platform::VertexBufferPtr> p_vertex_buffer;
    CMap* p_map = nullptr;
    int32_t i_vertex_count = 0;
    std::vector<GridVertex> vertices;
    int32_t i_buffer_count = 0;
    int32_t i_vertices_per_buffer = 0;
    int32_t i_highlight_sub_zone = -1;
    uint8_t b_refresh = 0;

private:
    // Whether the map still holds the zone the grid was built for.
    bool ShowsCurrentZone() const;

    // The grid as built: it keeps showing that zone, whatever the map loads later, until it is
    // removed and made again.
    int32_t i_cells_across = 0;
    int32_t i_cells_down = 0;
    uint32_t i_zone_serial = 0;
};
