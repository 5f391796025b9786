/*
 * Turns one sub-zone of the map into building geometry: wall faces on the exposed sides of wall
 * cells, and roof squares on roofed cells. Rebuild walks the sub-zone's cells, fills wall_tiles
 * and roof_tiles and writes each tile's index back into the cell extras. RestoreGeometry then
 * writes the faces into chunked vertex buffers, grouped in texture runs, with one shared quad
 * index buffer. Render draws the walls alpha-tested and blended, then the roofs. CBuildingManager
 * creates one building per sub-zone in order, and remembers each building's thing id so it can
 * find the buildings and kill them.
 */
#include "world/building.h"

#include <algorithm>
#include <cstring>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/building_cells.h"
#include "world/map.h"
#include "world/world_textures.h"


CBuilding::CBuilding() {
    p_map = g_app.p_map;
    // The map pointer is taken once at construction; a building made before the map exists keeps a
    // null p_map.
    if (!p_map) LogError("CBuilding can't set p_map var!");
    SetName("Zone");
    i_sort_level = 0;
}

CBuilding::~CBuilding() = default;

// Both SubZone and everything built from it depend on i_sub_zone, which the manager sets after
// construction.
const SubZoneRecord* CBuilding::SubZone() const {
    if (!p_map || !p_map->p_sub_manager) return nullptr;
    return p_map->p_sub_manager->Get(i_sub_zone);
}

float CBuilding::Top(float ground) const {
    const SubZoneRecord* sub = SubZone();
    // In relative mode the height adds to the ground, so with ground 5 and height 3 the top is 8.
    // In absolute mode the top is 3 wherever the ground lies.
    return sub->height_mode == kHeightRelative ? ground + sub->height : sub->height;
}

void CBuilding::Rebuild() {
    wall_tiles.clear();
    roof_tiles.clear();
    // i_wall_face_count is summed inside ComputeExposure during FillWallTiles, so it must start at
    // 0 here or a second Rebuild would double it.
    i_wall_cell_count = i_wall_face_count = i_roof_tile_count = 0;
    const SubZoneRecord* sub = SubZone();
    if (sub && sub->kind != kBuildingNone) {
        for (int32_t k : p_map->SubZoneCells(i_sub_zone)) {
            const ZoneCell& cell = p_map->cells[size_t(k)];
            if (cell.flags & kCellWall) ++i_wall_cell_count;
            if (CellHasRoof(cell, sub->kind)) ++i_roof_tile_count;
        }
    }
    // The arrays are sized by the counting pass before they are filled, and the fill pass visits
    // the same cells in the same order, so indices a and b never pass these sizes.
    wall_tiles.assign(size_t(i_wall_cell_count), WallTile{});
    roof_tiles.assign(size_t(i_roof_tile_count), RoofTile{});
    FillWallTiles();
    FillRoofTiles();
    i_wall_vertex_count = i_wall_face_count * kVerticesPerQuad;
    i_roof_vertex_count = i_roof_tile_count * kVerticesPerQuad;
    // The old buffers no longer match the new tiles, so they are dropped, and the next device
    // event rebuilds them.
    ReleaseBuffers();
}

void CBuilding::FillWallTiles() {
    const SubZoneRecord* sub = SubZone();
    if (!sub || sub->kind == kBuildingNone) return;
    int a = 0, b = 0;
    const int across = p_map->CellsAcross();
    for (int32_t k : p_map->SubZoneCells(i_sub_zone)) {
        const ZoneCell& cell = p_map->cells[size_t(k)];
        // A cell index is row-major: with 64 cells across, k = 130 is column 2, row 2.
        const int i = k % across, j = k / across;
        if (cell.flags & kCellWall) {
            wall_tiles[size_t(a)].column = i;
            wall_tiles[size_t(a)].row = j;
            ComputeExposure(a, i, j);
            // The cell keeps its wall tile's index, which ties the map's per-cell side textures to
            // this building's tiles.
            p_map->GetCellExtra(i, j)->wall_tile = a;
            ++a;
        }
        if (CellHasRoof(cell, sub->kind)) {
            roof_tiles[size_t(b)].column = i;
            roof_tiles[size_t(b)].row = j;
            ++b;
        }
    }
}

void CBuilding::BuildWallFace(BuildingVertex* face, int i, int j, int side) const {
    const float w = p_map->CellSize();
    const float x0 = float(i) * w, x1 = x0 + w, z0 = float(j) * w, z1 = z0 + w;
    struct Side {
        float ax, az, bx, bz, nx, ny, nz;
    };
    // Each side is an edge of the cell, from corner a to corner b, with its normal. Side 0 lies on
    // the z1 edge, 1 on x0, 2 on x1 and 3 on z0. Sides 1 and 2 run along z, which is why the
    // planar UV code uses z for them.
    const Side sides[kSides] = {
        {x0, z1, x1, z1, 0, 1, 1},
        {x0, z0, x0, z1, 1, 1, 0},
        {x1, z0, x1, z1, -1, 1, 0},
        {x0, z0, x1, z0, 0, 1, -1},
    };
    const Side& s = sides[side];
    // Vertices 0 and 5 are the bottom corners on the terrain; SetFaceTopAndUV derives the rest
    // from them.
    face[0].pos = {s.ax, TerrainHeightAt(s.ax, s.az), s.az};
    face[5].pos = {s.bx, TerrainHeightAt(s.bx, s.bz), s.bz};
    SetFaceTopAndUV(face, SubZone()->height, side);
    SetFaceNormal(face, s.nx, s.ny, s.nz);
}

void CBuilding::SetFaceTopAndUV(BuildingVertex* face, float h, int side) const {
    const SubZoneRecord* sub = SubZone();
    auto top = [&](float ground) { return sub->height_mode == kHeightRelative ? ground + h : h; };
    // The six vertices form the triangles (0, 1, 2) and (3, 4, 5). Here 1 and 2 are the tops above
    // 0 and 5, and 3 and 4 repeat 0 and 2, which is the layout QuadWriter relies on when it keeps
    // only 0, 1, 2 and 5.
    face[1] = face[0];
    face[1].pos.y = top(face[0].pos.y);
    face[2] = face[5];
    face[2].pos.y = top(face[5].pos.y);
    face[3] = face[0];
    face[4] = face[2];
    const float us = sub->wall_u_scale, vs = sub->wall_v_scale;
    // Mode 1 stretches the scales over each face. Mode 0 projects world position, so textures line
    // up across neighbouring cells: u comes from z or x along the face and v from height, both
    // negated.
    if (sub->wall_uv_mode == 1) {
        const float uv[6][2] = {{0, 0}, {0, vs}, {us, vs}, {0, 0}, {us, vs}, {us, 0}};
        for (int k = 0; k < 6; ++k) {
            face[k].u = uv[k][0];
            face[k].v = uv[k][1];
        }
    } else if (sub->wall_uv_mode == 0) {
        for (int k : {0, 1, 2, 5}) {
            face[k].u = (side == 1 || side == 2) ? -(us * face[k].pos.z) : -(us * face[k].pos.x);
            face[k].v = -(vs * face[k].pos.y);
        }
        face[3].u = face[0].u, face[3].v = face[0].v;
        face[4].u = face[2].u, face[4].v = face[2].v;
    }
    for (int k = 0; k < 6; ++k) face[k].diffuse = 0x00FFFFFF;
}

void CBuilding::SetFaceNormal(BuildingVertex* face, float nx, float ny, float nz) {
    for (int k = 0; k < 6; ++k) face[k].normal = {nx, ny, nz};
}

void CBuilding::ComputeExposure(int wall, int i, int j) {
    // Bit s of the mask marks side s as shown, and only shown sides count as faces: a wall cell
    // with two shown sides adds 2 to i_wall_face_count.
    const uint8_t shown = ShownWallSides(p_map->cells.data(), p_map->CellsAcross(), p_map->header.cells_down, i, j);
    WallTile& tile = wall_tiles[size_t(wall)];
    for (int s = 0; s < kSides; ++s) {
        tile.exposed[s] = (shown >> s) & 1;
        i_wall_face_count += tile.exposed[s];
    }
}

void CBuilding::FillRoofTiles() {
    for (int b = 0; b < i_roof_tile_count; ++b) {
        const RoofTile& tile = roof_tiles[size_t(b)];
        p_map->GetCellExtra(tile.column, tile.row)->roof_tile = b;
    }
}

void CBuilding::BuildRoofQuad(BuildingVertex* v, const RoofTile& tile) const {
    const SubZoneRecord* sub = SubZone();
    const float w = p_map->CellSize();
    const float x0 = float(tile.column) * w, x1 = x0 + w, z0 = float(tile.row) * w, z1 = z0 + w;
    // The roof height comes from Top: relative mode follows the terrain at each corner, while
    // absolute mode passes ground 0 and so gives the flat sub-zone height.
    auto y = [&](float x, float z) { return Top(sub->height_mode == kHeightRelative ? TerrainHeightAt(x, z) : 0.0f); };
    // The corners follow the wall face order, (0, 1, 2) and (3, 4, 5) with 3 and 4 repeating 0 and
    // 2, so the writer can take the same four vertices.
    v[0].pos = {x0, y(x0, z0), z0};
    v[1].pos = {x0, y(x0, z1), z1};
    v[2].pos = {x1, y(x1, z1), z1};
    v[3].pos = v[0].pos;
    v[4].pos = v[2].pos;
    v[5].pos = {x1, y(x1, z0), z0};
    for (int k = 0; k < 6; ++k) {
        v[k].normal = {0, 1, 0};
        v[k].diffuse = 0x00FFFFFF;
        v[k].u = sub->roof_u_scale * v[k].pos.x;
        v[k].v = sub->roof_v_scale * v[k].pos.z;
    }
}

void CBuilding::ReleaseBuffers() {
    walls.buffers.clear();
    walls.runs.clear();
    roofs.buffers.clear();
    roofs.runs.clear();
    // The shared index buffer goes too, so RestoreGeometry always makes all three together.
    p_quad_indices.reset();
}

namespace {

// Fills the vertex buffers of walls or roofs quad by quad, each buffer made and locked when its
// first quad comes, and the runs of quads that share a texture. Once the device refuses a
// buffer or a lock, the rest is not written.
class QuadWriter {
public:
    enum Outcome { Made, BufferRefused, LockRefused };

    QuadWriter(BuildingQuads* quads, uint32_t count) : quads_(quads) { quads_->count = count; }
    ~QuadWriter() { Unlock(); }
    QuadWriter(const QuadWriter&) = delete;
    QuadWriter& operator=(const QuadWriter&) = delete;

    // The quad of the six vertices of its two triangles: (3, 4) repeat (0, 2).
    void Add(const BuildingVertex* six, platform::TexturePtr texture) {
        // After a failure, or once count quads are written, further adds are ignored, so the
        // buffers never overrun.
        if (outcome_ != Made || written_ == quads_->count) return;
        const uint32_t per = BuildingQuads::kQuadsPerBuffer;
        // A new buffer starts at each multiple of kQuadsPerBuffer and is sized to what remains.
        // With count = kQuadsPerBuffer + 3, the second buffer holds 3 quads.
        if (written_ % per == 0 && !Begin(std::min(per, quads_->count - written_))) return;
        BuildingVertex* four = vertices_ + CBuilding::kVerticesPerQuad * (written_ % per);
        four[0] = six[0];
        four[1] = six[1];
        four[2] = six[2];
        four[3] = six[5];
        std::vector<BuildingRun>& runs = quads_->runs;
        // Consecutive quads with the same texture extend the last run, so a building with one
        // texture draws as one run. The run records its first quad in the global quad numbering
        // that DrawQuads splits by buffer.
        if (!runs.empty() && runs.back().texture == texture)
            ++runs.back().count;
        else
            runs.push_back(BuildingRun{std::move(texture), written_, 1});
        ++written_;
    }
    Outcome Finish(platform::Result* result) {
        Unlock();
        *result = result_;
        return outcome_;
    }

private:
    bool Begin(uint32_t quads) {
        // The previous buffer is unlocked first, and a buffer joins the list only after a
        // successful lock. So buffers.back() is always the locked one when Unlock runs.
        Unlock();
        platform::VertexBufferPtr buffer;
        result_ = g_app.p_device->CreateVertexBuffer(quads * CBuilding::kVerticesPerQuad * uint32_t(sizeof(BuildingVertex)),
                                                     platform::Usage::WriteOnly, kBuildingFvf, platform::Pool::Default,
                                                     &buffer);
        if (platform::Failed(result_) || !buffer) {
            outcome_ = BufferRefused;
            return false;
        }
        uint8_t* data = nullptr;
        result_ = buffer->Lock(0, 0, &data, 0);
        if (platform::Failed(result_) || !data) {
            outcome_ = LockRefused;
            return false;
        }
        vertices_ = reinterpret_cast<BuildingVertex*>(data);
        quads_->buffers.push_back(std::move(buffer));
        return true;
    }
    void Unlock() {
        if (vertices_) quads_->buffers.back()->Unlock();
        vertices_ = nullptr;
    }

    BuildingQuads* quads_;
    uint32_t written_ = 0;
    BuildingVertex* vertices_ = nullptr;
    Outcome outcome_ = Made;
    platform::Result result_ = platform::Result::Ok;
};

// The texture of the last id the quads asked for: most of a building's sides and roofs share
// one, and each lookup would find the same. An id without a resource is looked up each time,
// so each quad that names it is counted in the building's line of it.
class LastTexture {
public:
    template <class Load>
    platform::TexturePtr Of(int id, Load load) {
        // A repeated id returns the cached texture without calling load, so its fault is counted
        // once per run of quads rather than once per quad.
        if (id == id_) return texture_;
        texture_ = load();
        // An id with no resource is cached as -1, so the next quad with it calls load again and
        // counts the fault again.
        id_ = TextureIdExists(id) ? id : -1;
        return texture_;
    }

private:
    int id_ = -1;
    platform::TexturePtr texture_;
};

}  // namespace

bool CBuilding::MakeQuadIndices(uint32_t quads) {
    platform::Device* device = g_app.p_device;
    // Each vertex buffer starts its quads at vertex 0, so one index buffer for a full buffer
    // serves every chunk. Its size is 6 indices of 2 bytes per quad.
    quads = std::min(quads, BuildingQuads::kQuadsPerBuffer);
    platform::Result result = device->CreateIndexBuffer(quads * 6 * 2, platform::Usage::WriteOnly,
                                                        platform::Format::Index16, platform::Pool::Default,
                                                        &p_quad_indices);
    uint8_t* data = nullptr;
    if (platform::Succeeded(result) && p_quad_indices) result = p_quad_indices->Lock(0, 0, &data, 0);
    if (platform::Failed(result) || !data) {
        LogError("CBuilding: CreateIndexBuffer (%s)", platform::ResultName(result));
        p_quad_indices.reset();
        return false;
    }
    auto* indices = reinterpret_cast<uint16_t*>(data);
    for (uint32_t q = 0; q < quads; ++q) {
        const uint16_t v = uint16_t(kVerticesPerQuad * q);
        // The pattern matches the four kept vertices: quad 2 has v = 8 and gives 8, 9, 10, 8, 10,
        // 11, which are the triangles (0, 1, 2) and (0, 2, 5) of the six.
        const uint16_t pattern[6] = {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)};
        std::memcpy(indices + 6 * q, pattern, sizeof pattern);
    }
    p_quad_indices->Unlock();
    return true;
}

void CBuilding::RestoreGeometry() {
    ReleaseBuffers();
    // A sub-zone with no wall cells gets no buffers at all, roofs included, and Render needs
    // walls.Made() to draw anything.
    if (!g_app.p_device || i_wall_cell_count == 0) return;
    // One index buffer is sized for the larger of the wall and roof quad counts, so it covers
    // both. Without walls nothing is drawn, so a wall failure drops everything.
    if (!MakeQuadIndices(uint32_t(std::max(i_wall_face_count, i_roof_tile_count))) || !MakeWallQuads()) {
        ReleaseBuffers();
        return;
    }
    // A roof failure is handled inside MakeRoofQuads and leaves the walls standing.
    if (i_roof_tile_count > 0) MakeRoofQuads();
}

bool CBuilding::MakeWallQuads() {
    QuadWriter writer(&walls, uint32_t(i_wall_face_count));
    LastTexture last;
    CZoneTextureFaults faults;
    ForEachWallFace([&](const WallTile& tile, int side, const BuildingVertex* face) {
        // The side's texture id from the cell extras is the cache key, and the loader runs only
        // when the id changes.
        const int id = p_map->GetCellExtra(tile.column, tile.row)->side_texture[side];
        writer.Add(face, last.Of(id, [&] { return LoadSideTexture(tile, side, faults); }));
    });
    // The missing-texture faults gathered over all faces are written together, with the sub-zone
    // and zone file from Where.
    faults.Write("wall sides", Where());
    platform::Result result = platform::Result::Ok;
    switch (writer.Finish(&result)) {
    case QuadWriter::Made: return true;
    case QuadWriter::BufferRefused: LogError("CBuilding: CreateVertexBuffer (%s)", platform::ResultName(result)); break;
    case QuadWriter::LockRefused:
        LogError("Unable to lock p_vertex_buffer in CBuilding");
        LogError("CBuilding: UpdateWallVertex (%s)", platform::ResultName(result));
        break;
    }
    return false;
}

void CBuilding::MakeRoofQuads() {
    QuadWriter writer(&roofs, uint32_t(i_roof_tile_count));
    LastTexture last;
    CZoneTextureFaults faults;
    ForEachRoof([&](const RoofTile& tile, const BuildingVertex* square) {
        // A tile off the map is added with whatever LoadRoofTexture returns, after its log line,
        // and bypasses the cache because it has no cell extra to read.
        if (!p_map->InBounds(tile.column, tile.row)) return writer.Add(square, LoadRoofTexture(tile, faults));
        const int id = p_map->GetCellExtra(tile.column, tile.row)->roof_texture;
        writer.Add(square, last.Of(id, [&] { return LoadRoofTexture(tile, faults); }));
    });
    faults.Write("roof squares", Where());
    platform::Result result = platform::Result::Ok;
    switch (writer.Finish(&result)) {
    case QuadWriter::Made: return;
    case QuadWriter::BufferRefused: LogError("CBuilding: CreateVertexBuffer (%s)", platform::ResultName(result)); break;
    case QuadWriter::LockRefused:
        LogError("Unable to lock p_vertex_buffer_roof in CBuilding (%s)", platform::ResultName(result));
        break;
    }
    // Roof buffers are dropped on their own, so the walls still draw without roofs.
    roofs.buffers.clear();
    roofs.runs.clear();
}

std::string CBuilding::Where() const {
    const SubZoneRecord* sub = SubZone();
    return std::string("sub-zone ") + (sub ? sub->name : "?") + " of " +
           ZoneFileWhere(p_map ? p_map->st_zone_file : std::string());
}

platform::TexturePtr CBuilding::LoadSideTexture(const WallTile& tile, int side, CZoneTextureFaults& faults) {
    int id = p_map->GetCellExtra(tile.column, tile.row)->side_texture[side];
    // An unknown id is counted as a fault, and the quad uses texture id 1, which is set up here to
    // fall back to "unknown.dds".
    if (!TextureIdExists(id)) {
        faults.Count("Building tile referenced a texture with " + std::to_string(id) + ", it has not been loaded!");
        id = 1;
        FallbackTextureOf(1, "unknown.dds");
    }
    return LoadedTextureOf(id);
}

platform::TexturePtr CBuilding::LoadRoofTexture(const RoofTile& tile, CZoneTextureFaults& faults) {
    if (!p_map->InBounds(tile.column, tile.row)) {
        LogError("Tile %d:%d is not valid, can't refresh texture.", tile.column, tile.row);
        return nullptr;
    }
    int id = p_map->GetCellExtra(tile.column, tile.row)->roof_texture;
    if (!TextureIdExists(id)) {
        faults.Count("Building roof tile referenced a texture with " + std::to_string(id) + ", it has not been loaded!");
        id = 1;
        FallbackTextureOf(1, "unknown.dds");
    }
    return LoadedTextureOf(id);
}

void CBuilding::OnDeviceRestored() {
    // Geometry is rebuilt only when neither buffer set exists, so a restore that follows no loss
    // keeps the current buffers.
    if (!walls.Made() && !roofs.Made()) RestoreGeometry();
}

void CBuilding::OnDeviceCreated() {
    if (g_app.p_device && !walls.Made() && !roofs.Made()) RestoreGeometry();
}

// The buffers go, and the runs with the manager's textures (as the ground's, not held through a
// reset); both are made again from the zone when the device is back.
void CBuilding::OnDeviceLost() { ReleaseBuffers(); }

void CBuilding::Render() {
    platform::Device* device = g_app.p_device;
    // Walls must exist for anything to draw, because RenderWalls sets the vertex format and states
    // that RenderRoofs then uses.
    if (!device || !walls.Made()) return;
    ApplyRenderStates();
    device->SetTransform(platform::TransformState::World, mat_world);
    RenderWalls();
    RenderRoofs();
    CVisual::Render();
}

// The quads of each run with its texture, as many at a time as one vertex buffer holds: the
// same triangles in the same order as one draw a quad would give.
void CBuilding::DrawQuads(const BuildingQuads& quads) {
    platform::Device* device = g_app.p_device;
    const uint32_t per = BuildingQuads::kQuadsPerBuffer;
    device->SetIndices(p_quad_indices, 0);
    size_t streamed = SIZE_MAX;
    for (const BuildingRun& run : quads.runs) {
        device->SetTexture(0, run.texture);
        for (uint32_t q = run.first, end = run.first + run.count; q < end;) {
            // A run can cross a buffer boundary, so it is cut there. A run of 5 quads starting 2
            // before the end of buffer 0 draws 2 quads from index 6 * (kQuadsPerBuffer - 2) in
            // buffer 0, then 3 quads from index 0 in buffer 1.
            const size_t buffer = q / per;
            const uint32_t at = q % per;
            const uint32_t n = std::min(end - q, per - at);
            // The stream source changes only when the buffer does, so runs that share a buffer do
            // not rebind it.
            if (buffer != streamed) {
                device->SetStreamSource(0, quads.buffers[buffer], sizeof(BuildingVertex));
                streamed = buffer;
            }
            // The vertex range is the vertex count of the bound buffer, which is smaller for the
            // last, partial chunk.
            const uint32_t in_buffer = std::min(per, quads.count - uint32_t(buffer) * per);
            device->DrawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, kVerticesPerQuad * in_buffer, 6 * at,
                                         2 * n);
            q += n;
        }
    }
}

void CBuilding::RenderWalls() {
    platform::Device* device = g_app.p_device;
    using platform::RenderState;
    using platform::TextureOp;
    using platform::TextureStageState;
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    // Texels with alpha of 128 or less are cut out by the alpha test, and the ones left are
    // blended by their alpha.
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::Greater);
    device->SetRenderState(RenderState::AlphaRef, 128);
    device->SetVertexFormat(kBuildingFvf);
    DrawQuads(walls);
    // The blend and alpha-test states are reset after the walls, so the roofs drawn next come out
    // opaque.
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetRenderState(RenderState::AlphaTestEnable, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
}

void CBuilding::RenderRoofs() {
    // Roofs reuse the vertex format and index buffer that the walls' pass left set.
    if (!roofs.Made()) return;
    DrawQuads(roofs);
}

CBuildingManager::CBuildingManager() {
    SetName("Building manager");
    i_sort_level = -5;
    g_app.p_building_manager = this;
}

CBuildingManager::~CBuildingManager() {
    if (g_app.p_building_manager == this) g_app.p_building_manager = nullptr;
}

CBuilding* CBuildingManager::AddBuilding() {
    CThingList* list = p_list ? p_list : g_app.p_thing_list;
    if (!list) {
        LogError("The building manager has no thing list, can't add a building.");
        return nullptr;
    }
    auto* building = new CBuilding();
    const int32_t id = list->AddThing(building);
    if (id < 0) {
        delete building;
        return nullptr;
    }
    // The nth building added draws sub-zone n, because its index in building_ids is its sub-zone.
    building->i_sub_zone = int32_t(building_ids.size());
    building_ids.push_back(id);
    i_count = int32_t(building_ids.size());
    // The building is added while the device may already exist, so it is given the creation event
    // to build its geometry now.
    building->OnDeviceCreated();
    building->SetSortLevel(3);
    return building;
}

CBuilding* CBuildingManager::GetBuilding(int index) const {
    if (index < 0 || size_t(index) >= building_ids.size()) return nullptr;
    CThingList* list = p_list ? p_list : g_app.p_thing_list;
    if (!list) return nullptr;
    CThing* thing = list->FindById(building_ids[size_t(index)]);
    auto* building = dynamic_cast<CBuilding*>(thing);
    // A stale id, a thing of another type or a building marked for killing all give null.
    return building && !building->b_kill ? building : nullptr;
}

void CBuildingManager::Clear() {
    CThingList* list = p_list ? p_list : g_app.p_thing_list;
    // A list that is being torn down is not walked, and only the remembered ids are cleared.
    if (list && !list->b_deleting && !building_ids.empty()) {
        // One walk of the list, not one lookup per building: the ids were handed out in
        // increasing order, so the manager's list is sorted.
        for (ThingNode* node = list->p_first; node; node = node->p_next) {
            if (!std::binary_search(building_ids.begin(), building_ids.end(), node->p_thing->i_id)) continue;
            if (auto* building = dynamic_cast<CBuilding*>(node->p_thing)) {
                // Each building's buffers are released now, rather than when the list finally
                // removes the killed thing.
                building->OnDeviceLost();
                building->b_kill = 1;
            }
        }
    }
    building_ids.clear();
    i_count = 0;
}
