#include "world/building.h"

#include <algorithm>
#include <cstring>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/map.h"
#include "world/world_textures.h"


CBuilding::CBuilding() {
    p_map = g_app.p_map;
    if (!p_map) LogError("CBuilding can't set p_map var!");
    SetName("Zone");
    i_sort_level = 0;
}

CBuilding::~CBuilding() = default;

const SubZoneRecord* CBuilding::SubZone() const {
    if (!p_map || !p_map->p_sub_manager) return nullptr;
    return p_map->p_sub_manager->Get(i_sub_zone);
}

float CBuilding::Top(float ground) const {
    const SubZoneRecord* sub = SubZone();
    return sub->height_mode == kHeightRelative ? ground + sub->height : sub->height;
}

bool CBuilding::OwnsCell(int column, int row) const {
    return p_map->InBounds(column, row) && p_map->GetCell(column, row)->sub_zone == i_sub_zone;
}

void CBuilding::Rebuild() {
    wall_tiles.clear();
    roof_tiles.clear();
    wall_vertices.clear();
    roof_vertices.clear();
    i_wall_cell_count = i_roof_tile_count = 0;
    const SubZoneRecord* sub = SubZone();
    if (sub && sub->kind != kBuildingNone) {
        for (int32_t k : p_map->SubZoneCells(i_sub_zone)) {
            const ZoneCell& cell = p_map->cells[size_t(k)];
            if (cell.flags & kCellWall) {
                ++i_wall_cell_count;
                if (sub->kind != kBuildingWallsOnly) ++i_roof_tile_count;
            } else if (sub->kind == kBuildingRoofAll) {
                ++i_roof_tile_count;
            }
        }
    }
    i_wall_vertex_count = i_wall_cell_count * kSides * kVerticesPerSide;
    i_wall_vertex_bytes = i_wall_vertex_count * int32_t(sizeof(BuildingVertex));
    i_roof_vertex_count = i_roof_tile_count * kVerticesPerSide;
    i_roof_vertex_bytes = i_roof_vertex_count * int32_t(sizeof(BuildingVertex));
    wall_tiles.assign(size_t(i_wall_cell_count), WallTile{});
    roof_tiles.assign(size_t(i_roof_tile_count), RoofTile{});
    wall_vertices.assign(size_t(i_wall_vertex_count), BuildingVertex{});
    roof_vertices.assign(size_t(i_roof_vertex_count), BuildingVertex{});
    FillWallTiles();
    FillRoofTiles();
    ReleaseBuffers();
}

void CBuilding::FillWallTiles() {
    const SubZoneRecord* sub = SubZone();
    if (!sub || sub->kind == kBuildingNone) return;
    int a = 0, b = 0;
    const int across = p_map->CellsAcross();
    for (int32_t k : p_map->SubZoneCells(i_sub_zone)) {
        const ZoneCell& cell = p_map->cells[size_t(k)];
        const int i = k % across, j = k / across;
        if (cell.flags & kCellWall) {
            wall_tiles[size_t(a)].column = i;
            wall_tiles[size_t(a)].row = j;
            BuildWallFaces(a, i, j);
            ComputeExposure(a, i, j);
            ++a;
            if (sub->kind != kBuildingWallsOnly) {
                roof_tiles[size_t(b)].column = i;
                roof_tiles[size_t(b)].row = j;
                ++b;
            }
        } else if (sub->kind == kBuildingRoofAll) {
            roof_tiles[size_t(b)].column = i;
            roof_tiles[size_t(b)].row = j;
            ++b;
        }
    }
}

void CBuilding::BuildWallFaces(int wall, int i, int j) {
    const float w = p_map->CellSize();
    const float x0 = float(i) * w, x1 = x0 + w, z0 = float(j) * w, z1 = z0 + w;
    struct Side {
        float ax, az, bx, bz, nx, ny, nz;
    };
    const Side sides[kSides] = {
        {x0, z1, x1, z1, 0, 1, 1},
        {x0, z0, x0, z1, 1, 1, 0},
        {x1, z0, x1, z1, -1, 1, 0},
        {x0, z0, x1, z0, 0, 1, -1},
    };
    const float h = SubZone()->height;
    for (int s = 0; s < kSides; ++s) {
        BuildingVertex* face = &wall_vertices[size_t(24 * wall + 6 * s)];
        face[0].pos = {sides[s].ax, TerrainHeightAt(sides[s].ax, sides[s].az), sides[s].az};
        face[5].pos = {sides[s].bx, TerrainHeightAt(sides[s].bx, sides[s].bz), sides[s].bz};
        SetFaceTopAndUV(face, h, s);
        SetFaceNormal(face, sides[s].nx, sides[s].ny, sides[s].nz);
    }
    p_map->GetCellExtra(i, j)->wall_tile = wall;
}

void CBuilding::SetFaceTopAndUV(BuildingVertex* face, float h, int side) {
    const SubZoneRecord* sub = SubZone();
    auto top = [&](float ground) { return sub->height_mode == kHeightRelative ? ground + h : h; };
    face[1] = face[0];
    face[1].pos.y = top(face[0].pos.y);
    face[2] = face[5];
    face[2].pos.y = top(face[5].pos.y);
    face[3] = face[0];
    face[4] = face[2];
    const float us = sub->wall_u_scale, vs = sub->wall_v_scale;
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
    const int neighbours[kSides][2] = {{i, j + 1}, {i - 1, j}, {i + 1, j}, {i, j - 1}};
    WallTile& tile = wall_tiles[size_t(wall)];
    for (int s = 0; s < kSides; ++s) {
        const int ni = neighbours[s][0], nj = neighbours[s][1];
        const bool hidden = OwnsCell(ni, nj) && (p_map->GetCell(ni, nj)->flags & kCellWall);
        tile.exposed[s] = hidden ? 0 : 1;
    }
}

void CBuilding::FillRoofTiles() {
    for (int b = 0; b < i_roof_tile_count; ++b) {
        const RoofTile& tile = roof_tiles[size_t(b)];
        p_map->GetCellExtra(tile.column, tile.row)->roof_tile = b;
        BuildRoofQuad(b);
    }
}

void CBuilding::BuildRoofQuad(int roof) {
    const RoofTile& tile = roof_tiles[size_t(roof)];
    const SubZoneRecord* sub = SubZone();
    const float w = p_map->CellSize();
    const float x0 = float(tile.column) * w, x1 = x0 + w, z0 = float(tile.row) * w, z1 = z0 + w;
    auto y = [&](float x, float z) { return Top(sub->height_mode == kHeightRelative ? TerrainHeightAt(x, z) : 0.0f); };
    BuildingVertex* v = &roof_vertices[size_t(6 * roof)];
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
    p_vertex_buffer.reset();
    p_vertex_buffer_roof.reset();
}

namespace {

bool CopyInto(const platform::VertexBufferPtr& buffer, const std::vector<BuildingVertex>& vertices,
              platform::Result* result) {
    uint8_t* data = nullptr;
    *result = buffer->Lock(0, 0, &data, 0);
    if (platform::Failed(*result) || !data) return false;
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(BuildingVertex));
    buffer->Unlock();
    return true;
}

}  // namespace

bool CBuilding::UpdateWallVertex() {
    platform::Result result;
    if (!CopyInto(p_vertex_buffer, wall_vertices, &result)) {
        LogError("Unable to lock p_vertex_buffer in CBuilding");
        LogError("CBuilding: UpdateWallVertex (%s)", platform::ResultName(result));
        return false;
    }
    return true;
}

bool CBuilding::UpdateRoofVertex() {
    platform::Result result;
    if (!CopyInto(p_vertex_buffer_roof, roof_vertices, &result)) {
        LogError("Unable to lock p_vertex_buffer_roof in CBuilding (%s)", platform::ResultName(result));
        return false;
    }
    return true;
}

void CBuilding::RestoreGeometry() {
    ReleaseBuffers();
    platform::Device* device = g_app.p_device;
    if (!device) return;
    if (i_wall_cell_count > 0) {
        const platform::Result result = device->CreateVertexBuffer(
            uint32_t(i_wall_vertex_bytes), platform::Usage::WriteOnly, kBuildingFvf, platform::Pool::Default,
            &p_vertex_buffer);
        if (platform::Failed(result) || !p_vertex_buffer) {
            LogError("CBuilding: CreateVertexBuffer (%s)", platform::ResultName(result));
            p_vertex_buffer.reset();
            return;
        }
        UpdateWallVertex();
        CZoneTextureFaults faults;
        for (WallTile& tile : wall_tiles)
            for (int s = 0; s < kSides; ++s) LoadSideTexture(&tile, s, faults);
        faults.Write("wall sides", Where());
    }
    if (i_roof_tile_count > 0) {
        const platform::Result result = device->CreateVertexBuffer(
            uint32_t(i_roof_vertex_bytes), platform::Usage::WriteOnly, kBuildingFvf, platform::Pool::Default,
            &p_vertex_buffer_roof);
        if (platform::Failed(result) || !p_vertex_buffer_roof) {
            LogError("CBuilding: CreateVertexBuffer (%s)", platform::ResultName(result));
            p_vertex_buffer_roof.reset();
            return;
        }
        UpdateRoofVertex();
        CZoneTextureFaults faults;
        for (RoofTile& tile : roof_tiles) LoadRoofTexture(&tile, faults);
        faults.Write("roof squares", Where());
    }
}

std::string CBuilding::Where() const {
    const SubZoneRecord* sub = SubZone();
    return std::string("sub-zone ") + (sub ? sub->name : "?") + " of " +
           ZoneFileWhere(p_map ? p_map->st_zone_file : std::string());
}

void CBuilding::LoadSideTexture(WallTile* tile, int side, CZoneTextureFaults& faults) {
    int id = p_map->GetCellExtra(tile->column, tile->row)->side_texture[side];
    if (!TextureIdExists(id)) {
        faults.Count("Building tile referenced a texture with " + std::to_string(id) + ", it has not been loaded!");
        id = 1;
        FallbackTextureOf(1, "unknown.dds");
    }
    tile->side_texture[side] = LoadedTextureOf(id);
}

void CBuilding::LoadRoofTexture(RoofTile* tile, CZoneTextureFaults& faults) {
    if (!p_map->InBounds(tile->column, tile->row)) {
        LogError("Tile %d:%d is not valid, can't refresh texture.", tile->column, tile->row);
        return;
    }
    int id = p_map->GetCellExtra(tile->column, tile->row)->roof_texture;
    if (!TextureIdExists(id)) {
        faults.Count("Building roof tile referenced a texture with " + std::to_string(id) + ", it has not been loaded!");
        id = 1;
        FallbackTextureOf(1, "unknown.dds");
    }
    tile->texture = LoadedTextureOf(id);
}

void CBuilding::OnDeviceRestored() {
    if (!p_vertex_buffer && !p_vertex_buffer_roof) RestoreGeometry();
}

void CBuilding::OnDeviceCreated() {
    if (g_app.p_device && !p_vertex_buffer && !p_vertex_buffer_roof) RestoreGeometry();
}

void CBuilding::OnDeviceLost() {
    ReleaseBuffers();
    // As the ground's: the manager's textures are not held through a reset.
    for (WallTile& tile : wall_tiles)
        for (platform::TexturePtr& side : tile.side_texture) side.reset();
    for (RoofTile& tile : roof_tiles) tile.texture.reset();
}

void CBuilding::Render() {
    platform::Device* device = g_app.p_device;
    if (!device || !p_vertex_buffer) return;
    ApplyRenderStates();
    device->SetTransform(platform::TransformState::World, mat_world);
    RenderWalls();
    RenderRoofs();
    CVisual::Render();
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
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::Greater);
    device->SetRenderState(RenderState::AlphaRef, 128);
    device->SetVertexFormat(kBuildingFvf);
    device->SetStreamSource(0, p_vertex_buffer, sizeof(BuildingVertex));
    for (int a = 0; a < i_wall_cell_count; ++a) {
        const WallTile& tile = wall_tiles[size_t(a)];
        for (int s = 0; s < kSides; ++s) {
            if (tile.exposed[s] != 1) continue;
            device->SetTexture(0, tile.side_texture[s]);
            device->DrawPrimitive(platform::PrimitiveType::TriangleList, uint32_t(24 * a + 6 * s), 2);
        }
    }
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetRenderState(RenderState::AlphaTestEnable, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
}

void CBuilding::RenderRoofs() {
    if (!p_vertex_buffer_roof) return;
    platform::Device* device = g_app.p_device;
    device->SetStreamSource(0, p_vertex_buffer_roof, sizeof(BuildingVertex));
    for (int b = 0; b < i_roof_tile_count; ++b) {
        device->SetTexture(0, roof_tiles[size_t(b)].texture);
        device->DrawPrimitive(platform::PrimitiveType::TriangleList, uint32_t(6 * b), 2);
    }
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
    building->i_sub_zone = int32_t(building_ids.size());
    building_ids.push_back(id);
    i_count = int32_t(building_ids.size());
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
    return building && !building->b_kill ? building : nullptr;
}

void CBuildingManager::Clear() {
    CThingList* list = p_list ? p_list : g_app.p_thing_list;
    if (list && !list->b_deleting && !building_ids.empty()) {
        // One walk of the list, not one lookup per building: the ids were handed out in
        // increasing order, so the manager's list is sorted.
        for (ThingNode* node = list->p_first; node; node = node->p_next) {
            if (!std::binary_search(building_ids.begin(), building_ids.end(), node->p_thing->i_id)) continue;
            if (auto* building = dynamic_cast<CBuilding*>(node->p_thing)) {
                building->OnDeviceLost();
                building->b_kill = 1;
            }
        }
    }
    building_ids.clear();
    i_count = 0;
}
