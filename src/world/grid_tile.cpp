/*
 * Builds a translucent overlay of the map's cell grid that follows the terrain, and keeps it in
 * device vertex buffers. FillAll takes the grid's size and zone serial from the map and fills a
 * CPU-side vertex array, with six vertices per cell in row-major order. CreateBuffers copies that
 * array into one or more buffers that each hold whole cells, and UpdateCell rewrites a single
 * cell's six vertices in place. OnDeviceCreated must run first, because it takes the map from
 * g_app; after that, a device loss drops the buffers and a restore rebuilds them from the kept
 * array. Think refreshes every cell when b_refresh is set, but only while the map still holds the
 * zone that was built.
 */
#include "world/grid_tile.h"

#include <algorithm>
#include <cstring>

#include "shell/app_context.h"
#include "shell/log.h"
#include "world/map.h"

// Registers itself as the application's grid tile and lifts itself 0.01 on y, so the squares sit
// just above the ground they cover.
CGridTile::CGridTile() {
    SetName("TILEGRID");
    i_type = 3;
    i_sort_level = -3;
    v_pos = {0, 0.01f, 0};
    b_no_lighting = 1;
    UpdateWorldMatrix();
    g_app.p_grid_tile = this;
}

CGridTile::~CGridTile() {
    // Clears the global pointer only if it still points here, so a newer grid tile stays
    // registered.
    if (g_app.p_grid_tile == this) g_app.p_grid_tile = nullptr;
    OnDeviceLost();
}

// Returns 0, fully transparent, when there is no map or the cell is off the map. For example, a
// blocked cell in a sub-zone that is not the highlighted one gives alpha 60, red 255, green 0 and
// blue 255.
uint32_t CGridTile::CellColour(int column, int row) const {
    if (!p_map || !p_map->InBounds(column, row)) return 0;
    // The map's cells are row-major, so column 3, row 2 on a map 50 cells across is cell 103.
    const ZoneCell& cell = p_map->cells[size_t(column) + size_t(row) * size_t(p_map->CellsAcross())];
    const bool blocked = cell.flags & kCellBlocked;
    const bool in_sub_zone = p_map->GetCellSubZone(column, row) != nullptr;
    const int32_t sub_zone = in_sub_zone ? cell.sub_zone : -1;
    const bool highlighted = sub_zone == i_highlight_sub_zone;
    const uint32_t red = blocked ? 255 : 0, blue = in_sub_zone ? 255 : 0, green = highlighted ? 70 : 0;
    const uint32_t alpha = highlighted ? 80 : (blocked || in_sub_zone) ? 60 : 0;
    return platform::MakeArgb(alpha, red, green, blue);
}

bool CGridTile::ShowsCurrentZone() const { return p_map && p_map->i_zone_serial == i_zone_serial; }

// Each cell becomes two triangles: (x0,z0),(x0,z1),(x1,z1) and (x0,z0),(x1,z1),(x1,z0). Every
// corner takes its height from TerrainHeightAt. With a cell size of 2, column 3, row 1 spans x 6
// to 8 and z 2 to 4.
void CGridTile::FillCell(int column, int row) {
    // Only cells of the zone the grid was built for.
    if (!ShowsCurrentZone() || column < 0 || row < 0 || column >= i_cells_across || row >= i_cells_down ||
        !p_map->InBounds(column, row))
        return;
    const float w = p_map->CellSize();
    const float x0 = float(column) * w, z0 = float(row) * w, x1 = x0 + w, z1 = z0 + w;
    // Cell (column, row) owns vertices 6*(column + row*across) to that index plus 5; UpdateCell
    // relies on this same layout.
    GridVertex* v = &vertices[size_t(6) * (size_t(column) + size_t(row) * size_t(i_cells_across))];
    v[0].pos = {x0, TerrainHeightAt(x0, z0), z0};
    v[1].pos = {x0, TerrainHeightAt(x0, z1), z1};
    v[2].pos = {x1, TerrainHeightAt(x1, z1), z1};
    v[3].pos = v[0].pos;
    v[4].pos = v[2].pos;
    v[5].pos = {x1, TerrainHeightAt(x1, z0), z0};
    const uint32_t colour = CellColour(column, row);
    for (int k = 0; k < 6; ++k) v[k].diffuse = colour;
}

// Needs p_map to be set. Assigning the array first resets every vertex, so cells that FillCell
// skips stay at colour 0. For example, 100 by 80 cells gives 48000 vertices.
void CGridTile::FillAll() {
    i_zone_serial = p_map->i_zone_serial;
    i_cells_across = p_map->CellsAcross();
    i_cells_down = p_map->CellsDown();
    i_vertex_count = i_cells_across * i_cells_down * 6;
    vertices.assign(size_t(i_vertex_count), GridVertex{});
    for (int j = 0; j < i_cells_down; ++j)
        for (int i = 0; i < i_cells_across; ++i) FillCell(i, j);
}

void CGridTile::CreateBuffers() {
    // Drops any earlier buffers first, so calling this again replaces them rather than adding to
    // them.
    OnDeviceLost();
    platform::Device* device = g_app.p_device;
    if (!device) return;
    // Whole cells per buffer, so every cell's six vertices lie in one buffer.
    int64_t limit = std::min<int64_t>(device->GetCaps().max_primitive_count, kMaxVerticesPerBuffer);
    // Rounding down to a multiple of 6 keeps each cell inside one buffer. For example, a device
    // limit of 10000 gives 9996, so 48000 vertices become four buffers of 9996 and a last one of
    // 8016.
    limit -= limit % 6;
    i_vertices_per_buffer = int32_t(std::max<int64_t>(limit, 6));
    i_buffer_count = 0;
    int32_t remaining = i_vertex_count;
    int32_t first = 0;
    while (remaining >= 1) {
        const int32_t n = std::min(i_vertices_per_buffer, remaining);
        platform::VertexBufferPtr buffer;
        platform::Result result = device->CreateVertexBuffer(uint32_t(n) * sizeof(GridVertex), platform::Usage::WriteOnly,
                                                             kGridFvf, platform::Pool::Default, &buffer);
        if (platform::Failed(result) || !buffer) {
            LogError("CreateVertexBuffer error in CGridTile");
            // An early return keeps the buffers made so far, and i_buffer_count counts only those;
            // Render and UpdateCell use that count.
            return;
        }
        uint8_t* data = nullptr;
        result = buffer->Lock(0, 0, &data, 0);
        if (platform::Failed(result) || !data) {
            LogError("Unable to lock p_vertex_buffer in CGridTile");
            LogError("CGridTile (%s)", platform::ResultName(result));
            return;
        }
        std::memcpy(data, &vertices[size_t(first)], size_t(n) * sizeof(GridVertex));
        buffer->Unlock();
        p_vertex_buffer.push_back(buffer);
        ++i_buffer_count;
        remaining -= n;
        first += n;
    }
}

void CGridTile::UpdateCell(int column, int row) {
    // Also returns when CreateBuffers has never run, because i_vertices_per_buffer is still 0.
    if (i_vertices_per_buffer <= 0 || column < 0 || row < 0 || column >= i_cells_across || row >= i_cells_down) return;
    const int32_t first = 6 * (column + row * i_cells_across);
    // For example, with 9996 vertices per buffer, cell 1700 starts at vertex 10200, which is in
    // buffer 1 at vertex 204, or byte 3264.
    const int32_t index = first / i_vertices_per_buffer;
    // Cells in buffers that were never created, or that were dropped on device loss, are skipped
    // without an error.
    if (index < 0 || index >= i_buffer_count) return;
    uint8_t* data = nullptr;
    const uint32_t offset = uint32_t(first % i_vertices_per_buffer) * sizeof(GridVertex);
    const platform::Result result = p_vertex_buffer[size_t(index)]->Lock(offset, 6 * sizeof(GridVertex), &data, 0);
    if (platform::Failed(result) || !data) {
        LogError("Unable to lock p_vertex_buffer[i_buf] in CGridTile");
        LogError("CGridTile (%s)", platform::ResultName(result));
        return;
    }
    std::memcpy(data, &vertices[size_t(first)], 6 * sizeof(GridVertex));
    p_vertex_buffer[size_t(index)]->Unlock();
}

void CGridTile::RefreshAll() {
    // After a zone load the vertices keep the zone they show.
    if (!ShowsCurrentZone()) return;
    // Each cell is rebuilt in the array and then copied into its buffer, so both stay in step.
    for (int j = 0; j < i_cells_down; ++j)
        for (int i = 0; i < i_cells_across; ++i) {
            FillCell(i, j);
            UpdateCell(i, j);
        }
}

void CGridTile::Think() {
    CVisual::Think();
    if (b_refresh) {
        // The flag is cleared before the refresh, so one request causes one full refresh.
        b_refresh = 0;
        RefreshAll();
    }
}

void CGridTile::OnDeviceCreated() {
    if (!g_app.p_map) {
        LogError("CGridTile failed, no map exists yet.");
        return;
    }
    // This only logs; CreateBuffers replaces the existing buffers anyway.
    if (!p_vertex_buffer.empty()) LogError("Vertex buffer shouldn't be used here");
    p_map = g_app.p_map;
    FillAll();
    CreateBuffers();
}

void CGridTile::OnDeviceRestored() {
    // Restores from the vertices kept in memory, without reading the map again.
    OnDeviceLost();
    CreateBuffers();
}

void CGridTile::OnDeviceLost() {
    p_vertex_buffer.clear();
    i_buffer_count = 0;
}

void CGridTile::Render() {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    using platform::RenderState;
    device->SetTransform(platform::TransformState::World, mat_world);
    ApplyRenderStates();
    device->SetTexture(0, nullptr);
    device->SetVertexFormat(kGridFvf);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    // Counts down the vertices still to draw, so the last buffer draws only what it holds; 8016
    // vertices draw 2672 triangles.
    int32_t left = i_vertex_count;
    for (int32_t i = 0; i < i_buffer_count; ++i) {
        const int32_t n = std::min(i_vertices_per_buffer, left);
        device->SetStreamSource(0, p_vertex_buffer[size_t(i)], sizeof(GridVertex));
        device->DrawPrimitive(platform::PrimitiveType::TriangleList, 0, uint32_t(n / 3));
        left -= n;
    }
    // Turns off the alpha blending set above before the base class renders.
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    CVisual::Render();
}
