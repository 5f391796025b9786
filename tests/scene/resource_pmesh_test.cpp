#include "scene/resource_pmesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_open.h"
#include "platform/paths.h"
#include "platform/xfile_writer.h"
#include "scene/mesh_build.h"
#include "scene/resource_tex.h"
#include "scene/visual_multi.h"
#include "scene_fixture.h"
#include "script/script_charge.h"
#include "script/script_engine.h"
#include "shell/file_helpers.h"
#include "shell/render_helpers.h"

namespace {

using platform::Format;
using platform::RenderState;
using platform::TextureStageState;
using platform::Vector3;

platform::MaterialDesc Colour(float r, float g, float b) {
    platform::MaterialDesc m;
    m.diffuse = {r, g, b, 1};
    m.power = 4;
    return m;
}

// Three unit quads side by side in the plane z = 0, one per material; the faces are given out
// of material order, and quad 1 repeats its first corner (welded away).
MeshBuild ThreeQuads(std::vector<std::string> textures, bool normals = true) {
    MeshBuild b;
    for (int q = 0; q < 3; ++q) {
        const float x = float(q) * 2;
        const uint32_t base = uint32_t(b.vertices.size());
        const Vector3 corners[4] = {{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}, {x + 1, 0, 0}};
        for (const Vector3& c : corners) b.vertices.push_back(MeshVertex{c, normals ? Vector3(0, 0, -1) : Vector3(), c.x, c.y});
        if (q == 1) b.vertices.push_back(b.vertices[base]);
        const uint32_t first = q == 1 ? base + 4 : base;
        b.indices.insert(b.indices.end(), {first, base + 1, base + 2, base, base + 2, base + 3});
    }
    b.attributes = {2, 2, 0, 0, 1, 1};
    // Faces 0-1 are quad 0 (material 2), 2-3 quad 1 (material 0), 4-5 quad 2 (material 1).
    b.materials = {Colour(1, 0, 0), Colour(0, 1, 0), Colour(0, 0, 1)};
    b.texture_files = std::move(textures);
    b.has_normals = normals;
    return b;
}

struct MeshFixture {
    SceneFixture f;
    std::string dir;  // "<temp>model", where the mesh "lives"
    MeshFixture() {
        dir = f.log.dir().path() + "model";
        platform::RemoveFile(dir);
        std::string mk = "mkdir -p '" + dir + "'";
        EXPECT_EQ(system(mk.c_str()), 0);
    }
    void Texture(const std::string& name, uint32_t argb = 0xFFFFFFFF) { f.log.dir().Write("model/" + name, MakeSolidDds(4, 4, argb)); }
    CResourcePMesh* Mesh(MeshBuild build, int32_t* id_out = nullptr) {
        const std::string name = dir + "\\tree.x";
        const int32_t id = f.manager->GetResource(kResXMesh, name.c_str());
        if (id_out) *id_out = id;
        CResourcePMesh* mesh = f.manager->FindAs<CResourcePMesh>(id);
        mesh->Build(&build);
        return mesh;
    }
    // The mesh loaded from an X file written at its name.
    CResourcePMesh* FromFile(const platform::XFileScene& scene) {
        const std::vector<uint8_t> bytes = platform::WriteXFile(scene, platform::XFileForm::Text);
        f.log.dir().Write("model/tree.x", std::string(bytes.begin(), bytes.end()));
        const std::string name = dir + "\\tree.x";
        const int32_t id = f.manager->GetResource(kResXMesh, name.c_str());
        f.manager->EnsureLoaded(id);
        return f.manager->FindAs<CResourcePMesh>(id);
    }
    std::string TextureName(CResourcePMesh* mesh, int set, int material) {
        const MeshTextureEntry& e = mesh->v_texture_sets[size_t(set)]->entries[size_t(material)];
        return e.i_texture_id ? f.manager->Find(e.i_texture_id)->GetName() : "";
    }
};

TEST(CResourcePMesh, BuildGroupsFacesByMaterialAndBounds) {
    MeshFixture m;
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"", "", ""}));
    ASSERT_TRUE(mesh->b_loaded);
    EXPECT_EQ(mesh->i_material_count, 3u);
    EXPECT_EQ(mesh->i_lod_count, 1u);
    ASSERT_EQ(mesh->p_full_mesh->subsets.size(), 3u);
    // Subset i holds material i's faces: quad 1, quad 2, quad 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->p_full_mesh->subsets[size_t(i)].face_count, 2u);
    EXPECT_EQ(mesh->p_full_mesh->subsets[0].start_index, 0u);
    EXPECT_EQ(mesh->p_full_mesh->subsets[2].start_index, 12u);
    EXPECT_EQ(mesh->m_vertices[mesh->m_indices[12]].position.x, 0.0f);  // material 2 is quad 0
    EXPECT_EQ(mesh->m_vertices[mesh->m_indices[0]].position.x, 2.0f);   // material 0 is quad 1
    EXPECT_EQ(mesh->m_vertices.size(), 12u);  // the repeated corner welded away
    // Positions and texture coordinates as written.
    EXPECT_EQ(mesh->m_vertices[mesh->m_indices[1]].u, 2.0f);
    EXPECT_EQ(mesh->m_vertices[mesh->m_indices[1]].v, 1.0f);
    EXPECT_EQ(mesh->v_box_min, Vector3(0, 0, 0));
    EXPECT_EQ(mesh->v_box_max, Vector3(5, 1, 0));
    EXPECT_NEAR(mesh->v_sphere_centre.x, 2.5f, 1e-5f);
    EXPECT_NEAR(mesh->f_bound_radius, std::sqrt(2.5f * 2.5f + 0.25f), 1e-5f);
    // Materials have ambient = diffuse.
    EXPECT_EQ(mesh->p_materials[1].ambient.g, 1.0f);
    EXPECT_EQ(mesh->v_texture_sets.size(), 1u);
    EXPECT_STREQ(mesh->v_texture_sets[0]->st_name, "ORIGINAL");
}

TEST(CResourcePMesh, NormalsAddedWhenMissing) {
    MeshFixture m;
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"", "", ""}, false));
    ASSERT_TRUE(mesh->b_loaded);
    for (const MeshVertex& v : mesh->m_vertices) {
        // Clockwise faces seen from -z face -z.
        EXPECT_NEAR(v.normal.z, -1.0f, 1e-5f);
        EXPECT_NEAR(v.normal.x, 0.0f, 1e-5f);
    }
}

TEST(CResourcePMesh, BrokenMeshesAreRefusedWithALogLine) {
    MeshFixture m;
    MeshBuild bad = ThreeQuads({"", "", ""});
    for (uint32_t& i : bad.indices) i = 999;
    CResourcePMesh* mesh = m.Mesh(bad);
    EXPECT_FALSE(mesh->b_loaded);
    EXPECT_EQ(mesh->i_material_count, 0u);
    EXPECT_FALSE(m.f.log.errors.empty());
    mesh->Render(1, 10, 0, 0xFFFFFFFF, false);  // draws nothing, no crash

    MeshBuild no_materials = ThreeQuads({});
    no_materials.materials.clear();
    m.f.log.errors.clear();
    mesh->Build(&no_materials);
    EXPECT_FALSE(mesh->b_loaded);
    EXPECT_FALSE(m.f.log.errors.empty());
}

TEST(CResourcePMesh, TextureSearchOrder) {
    MeshFixture m;
    m.Texture("bark.tga");
    m.Texture("leaf.dds");
    m.Texture("leaf.tga");
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"textures\\bark.tga", "textures\\leaf.tga", "textures\\moss.png"}));
    EXPECT_EQ(m.TextureName(mesh, 0, 0), m.dir + "\\bark.tga");
    EXPECT_EQ(m.TextureName(mesh, 0, 1), m.dir + "\\leaf.dds");
    EXPECT_EQ(m.TextureName(mesh, 0, 2), std::string(GetExeDirCached()) + m.dir + "\\moss.dds");
    // A name that exists as written is used as it is: here another spelling of the first
    // mesh's bark, which is that texture.
    const std::string direct = m.dir + "/bark.tga";
    CResourcePMesh* other = m.Mesh(ThreeQuads({direct, "", ""}));
    EXPECT_EQ(other->v_texture_sets[0]->entries[0].i_texture_id, mesh->v_texture_sets[0]->entries[0].i_texture_id);
    EXPECT_EQ(m.TextureName(other, 0, 0), m.dir + "\\bark.tga");
}

TEST(CResourcePMesh, ReloadDoesNotPileUpTextureReferences) {
    MeshFixture m;
    m.Texture("bark.dds");
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"bark.tga", "", ""}));
    const int32_t tex = mesh->v_texture_sets[0]->entries[0].i_texture_id;
    ASSERT_NE(tex, 0);
    EXPECT_EQ(m.f.manager->Find(tex)->i_ref_count, 1);
    for (int i = 0; i < 3; ++i) {
        MeshBuild again = ThreeQuads({"bark.tga", "", ""});
        mesh->Build(&again);
    }
    EXPECT_EQ(mesh->v_texture_sets[0]->entries[0].i_texture_id, tex);
    EXPECT_EQ(m.f.manager->Find(tex)->i_ref_count, 1);
}

TEST(CResourcePMesh, TextureSetsReplaceSingleTextures) {
    MeshFixture m;
    m.Texture("bark.dds");
    m.Texture("leaf.dds");
    m.Texture("stone.dds");
    m.Texture("night.dds", 0x80FFFFFF);
    int32_t id = 0;
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"bark.dds", "leaf.dds", "stone.dds"}), &id);
    const std::string night = m.dir + "\\night.dds";
    const int32_t set = mesh->TextureReplace("Sky", "LEAF", night.c_str());
    EXPECT_EQ(set, 1);
    EXPECT_EQ(m.TextureName(mesh, 1, 1), night);
    EXPECT_EQ(mesh->v_texture_sets[1]->entries[0].i_texture_id, 0);  // the others are not replaced
    EXPECT_EQ(mesh->TextureReplace("sky", "bark", night.c_str()), 1);  // same set, without case
    EXPECT_EQ(m.TextureName(mesh, 1, 0), night);
    EXPECT_TRUE(mesh->AnyAlphaInSet(1));   // night.dds is A8R8G8B8
    EXPECT_TRUE(mesh->AnyAlphaInSet(0));
    EXPECT_FALSE(mesh->AnyAlphaInSet(7));  // no such set

    // A base name that matches nothing logs and still gives the set.
    m.f.log.errors.clear();
    EXPECT_EQ(mesh->TextureReplace("Other", "nothing", "x.dds"), 2);
    EXPECT_TRUE(m.f.log.HasError("TextureReplace failed, can't find texture nothing to replace with x.dds."));

    // Drawing set 1: the replaced materials draw with the night texture, the other with its own.
    m.f.device.ClearRecord();
    mesh->Render(1, 10, 1, 0xFFFFFFFF, false);
    ASSERT_EQ(m.f.device.Draws().size(), 3u);
    auto texture_of = [&](int material) { return m.f.manager->FindAs<CResourceTex>(
        mesh->v_texture_sets[material == 2 ? 0 : 1]->entries[size_t(material)].i_texture_id)->p_resource; };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.f.device.Draws()[size_t(i)].state.textures[0], texture_of(i)) << i;

    // Before the first load nothing can be replaced.
    CResourcePMesh fresh;
    EXPECT_EQ(fresh.TextureReplace("Sky", "a", "b"), 0);
    EXPECT_TRUE(m.f.log.HasError("Can't switch textures, not initted yet."));
}

TEST(CResourcePMesh, RenderStatesPerMaterialAndTint) {
    MeshFixture m;
    m.Texture("opaque.dds");
    m.f.log.dir().Write("model/solid.dds", MakeDds(4, 4, Format::R5G6B5, std::vector<uint8_t>(32, 0xff)));
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"solid.dds", "", "opaque.dds"}));
    const platform::MaterialDesc before = Colour(0.1f, 0.2f, 0.3f);
    m.f.device.SetMaterial(before);
    m.f.device.ClearRecord();
    mesh->Render(1, 10, 0, 0xFFFFFFFF, false);
    const auto& draws = m.f.device.Draws();
    ASSERT_EQ(draws.size(), 3u);
    // Material 0: opaque texture, no blending.
    EXPECT_EQ(draws[0].StateValue(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(draws[0].StateValue(RenderState::SpecularEnable), 1u);
    EXPECT_EQ(draws[0].state.material.diffuse.r, 1.0f);
    // Material 1: no texture, the material's colour and no texture stage.
    EXPECT_EQ(draws[1].StateValue(RenderState::DiffuseMaterialSource), uint32_t(platform::MaterialSource::Material));
    EXPECT_EQ(draws[1].state.stage_states[0][uint32_t(TextureStageState::ColorOp)], uint32_t(platform::TextureOp::Disable));
    // Material 2: a texture with alpha blends with the alpha test at 128.
    EXPECT_EQ(draws[2].StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draws[2].StateValue(RenderState::AlphaRef), 128u);
    EXPECT_EQ(draws[2].StateValue(RenderState::AlphaFunc), uint32_t(platform::CompareFunc::Greater));
    EXPECT_EQ(draws[2].primitive_count, 2u);
    // Afterwards: the caller's material back, specular and blending off, vertex colours again.
    EXPECT_EQ(m.f.device.GetMaterial().diffuse.g, 0.2f);
    EXPECT_EQ(m.f.device.GetRenderState(RenderState::SpecularEnable), 0u);
    EXPECT_EQ(m.f.device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(m.f.device.GetRenderState(RenderState::DiffuseMaterialSource), uint32_t(platform::MaterialSource::Color1));

    // A half-transparent white tint: every textured material blends with reference 8.
    m.f.device.ClearRecord();
    mesh->Render(1, 10, 0, 0x80FFFFFF, false);
    ASSERT_EQ(m.f.device.Draws().size(), 3u);
    const auto& tinted = m.f.device.Draws()[0];
    EXPECT_EQ(tinted.StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(tinted.StateValue(RenderState::AlphaRef), 8u);
    EXPECT_EQ(tinted.StateValue(RenderState::TextureFactor), 0x80FFFFFFu);
    EXPECT_EQ(tinted.state.stage_states[0][uint32_t(TextureStageState::AlphaArg1)], platform::TextureArg::TFactor);
    EXPECT_EQ(m.f.device.GetRenderState(RenderState::TextureFactor), 0xFFFFFFFFu);
    EXPECT_EQ(m.f.device.GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(platform::TextureOp::Disable));

    // The shadow pass: no specular, reference 8, stage 1 off while drawing.
    m.f.device.ClearRecord();
    mesh->Render(1, 10, 0, 0x1E000000, true);
    EXPECT_EQ(m.f.device.Draws()[0].StateValue(RenderState::SpecularEnable), 0u);
    EXPECT_EQ(m.f.device.Draws()[0].StateValue(RenderState::AlphaRef), 8u);
    EXPECT_EQ(m.f.device.Draws()[0].state.stage_states[1][uint32_t(TextureStageState::ColorOp)], uint32_t(platform::TextureOp::Disable));
}

TEST(CResourcePMesh, RayCheckFindsTheNearestTriangle) {
    MeshFixture m;
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"", "", ""}));
    Vector3 hit;
    const Vector3 origin(2.5f, 0.5f, -3), direction(0, 0, 1);
    ASSERT_TRUE(mesh->RayCheck(&origin, &direction, &hit));
    EXPECT_NEAR(hit.x, 2.5f, 1e-5f);
    EXPECT_NEAR(hit.z, 0.0f, 1e-5f);
    const Vector3 gap(1.5f, 0.5f, -3);  // between two quads
    EXPECT_FALSE(mesh->RayCheck(&gap, &direction, &hit));
    CResourcePMesh unloaded;
    EXPECT_FALSE(unloaded.RayCheck(&origin, &direction, &hit));
}

TEST(CResourcePMesh, VisualPicksAndDrawsTheMesh) {
    MeshFixture m;
    CResourcePMesh* mesh = m.Mesh(ThreeQuads({"", "", ""}));
    CVisualMulti v;
    v.SetResource(mesh->GetName(), kResXMesh);
    v.OnDeviceCreated();
    EXPECT_NEAR(v.f_radius, mesh->f_bound_radius, 1e-6f);
    v.v_pos = Vector3(-0.5f, 0, 10);  // the ray meets quad 0 at local x 0.5
    v.UpdateWorldMatrix();
    PickRayQuery query;
    const Vector3 origin(0, 0.5f, 0), end(0, 0.5f, 100), direction(0, 0, 1);
    Vector3 hit;
    query.p_origin = &origin, query.p_end = &end, query.p_direction = &direction, query.p_hit_point = &hit;
    v.PickByRay(&query);
    EXPECT_EQ(query.p_best, &v);
    EXPECT_EQ(hit, v.v_pos);  // the position is reported, at its distance
    EXPECT_NEAR(query.f_best_distance, std::sqrt(0.25f + 0.25f + 100), 1e-4f);

    // Inside the bounding sphere but between two quads.
    const Vector3 gap_origin(1, 0.5f, 0), gap_end(1, 0.5f, 100);
    PickRayQuery miss;
    miss.p_origin = &gap_origin, miss.p_end = &gap_end, miss.p_direction = &direction, miss.p_hit_point = &hit;
    v.PickByRay(&miss);
    EXPECT_EQ(miss.p_best, nullptr);

    // Drawn with the world matrix, then the shadow pass with its own.
    v.i_shadow_mode = 1;
    v.mat_shadow = platform::MatrixScaling(1, 0.01f, 1);
    m.f.device.ClearRecord();
    v.Render();
    ASSERT_EQ(m.f.device.Draws().size(), 6u);
    EXPECT_EQ(m.f.device.Draws()[0].state.world, v.mat_world);
    EXPECT_EQ(m.f.device.Draws()[5].state.world, v.mat_shadow);
}

}  // namespace

namespace {

// A unit quad in the plane z = 0 facing -z, with one material.
platform::XMesh Quad(bool normals, bool uvs, const std::string& texture) {
    platform::XMesh m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.face_materials = {0, 0};
    if (normals) m.normals.assign(4, Vector3(0, 0.6f, -0.8f));  // not the face normal
    if (uvs) m.tex_coords = {{0, 1}, {0, 0}, {1, 0}, {1, 0.5f}};
    platform::XMaterial material;
    material.texture_file = texture;
    m.materials = {material};
    return m;
}

}  // namespace

TEST(CResourcePMesh, MeshesOfOneFileKeepTheirOwnTextureCoordinatesAndNormals) {
    MeshFixture m;
    m.Texture("bark.dds");
    platform::XFileScene scene;
    scene.meshes.push_back({Quad(true, true, "bark.dds"), platform::Matrix{}, {}, false});
    scene.meshes.push_back({Quad(false, false, ""), platform::MatrixTranslation(10, 0, 0), {}, false});
    CResourcePMesh* mesh = m.FromFile(scene);
    ASSERT_TRUE(mesh->b_loaded);
    ASSERT_EQ(mesh->m_vertices.size(), 8u);
    const platform::XMesh textured = Quad(true, true, "");
    for (const MeshVertex& v : mesh->m_vertices) {
        SCOPED_TRACE(v.position.x);
        if (v.position.x < 5) {
            // The textured quad as written: its texture coordinates and its own normals.
            size_t k = 0;
            while (k < 4 && !(textured.positions[k] == v.position)) ++k;
            ASSERT_LT(k, 4u);
            EXPECT_EQ(v.u, textured.tex_coords[k].x);
            EXPECT_EQ(v.v, textured.tex_coords[k].y);
            EXPECT_NEAR(v.normal.y, 0.6f, 1e-6f);
            EXPECT_NEAR(v.normal.z, -0.8f, 1e-6f);
        } else {
            // The plain quad gets the normals computed from its faces.
            EXPECT_NEAR(v.normal.y, 0.0f, 1e-6f);
            EXPECT_NEAR(v.normal.z, -1.0f, 1e-6f);
        }
    }
}

TEST(CResourcePMesh, VertexColoursAreTheVertexDiffuseColour) {
    MeshFixture m;
    platform::XMesh coloured = Quad(true, false, "");
    coloured.colors = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    platform::XFileScene scene;
    scene.meshes.push_back({coloured, platform::Matrix{}, {}, false});
    CResourcePMesh* mesh = m.FromFile(scene);
    ASSERT_TRUE(mesh->b_loaded);
    m.f.device.ClearRecord();
    mesh->Render(0, 0, 0, 0xFFFFFFFF, false);
    ASSERT_EQ(m.f.device.Draws().size(), 1u);
    const platform::RecordedDraw& draw = m.f.device.Draws()[0];
    EXPECT_EQ(draw.fvf, kMeshColorFvf);
    for (uint32_t i = 0; i < draw.VertexCount(); ++i) {
        const Vector3 p = draw.Position(i);
        size_t k = 0;
        while (k < 4 && !(coloured.positions[k] == p)) ++k;
        ASSERT_LT(k, 4u);
        // Colours go through the file as bytes scaled to 0..1 and back.
        EXPECT_EQ(draw.Diffuse(i), coloured.colors[k]) << i;
    }
    // A mesh without vertex colours keeps the plain vertex (the material's colour then lights it).
    scene.meshes[0].mesh.colors.clear();
    mesh = m.FromFile(scene);
    mesh->OnDeviceCreated();
    m.f.device.ClearRecord();
    mesh->Render(0, 0, 0, 0xFFFFFFFF, false);
    ASSERT_EQ(m.f.device.Draws().size(), 1u);
    EXPECT_EQ(m.f.device.Draws()[0].fvf, kMeshFvf);
}

TEST(CResourcePMesh, BoundsCoverEveryVertexOfTheMesh) {
    MeshFixture m;
    MeshBuild build = ThreeQuads({"", "", ""});
    // A vertex no face uses and a degenerate face far out (cleaned away) still count.
    build.vertices.push_back(MeshVertex{Vector3(20, 5, 3), Vector3(0, 0, -1), 0, 0});
    const uint32_t far = uint32_t(build.vertices.size());
    build.vertices.push_back(MeshVertex{Vector3(-4, -6, 0), Vector3(0, 0, -1), 0, 0});
    build.indices.insert(build.indices.end(), {far, far, 0});
    build.attributes.push_back(0);
    CResourcePMesh* mesh = m.Mesh(build);
    ASSERT_TRUE(mesh->b_loaded);
    EXPECT_EQ(mesh->v_box_min, Vector3(-4, -6, 0));
    EXPECT_EQ(mesh->v_box_max, Vector3(20, 5, 3));
    for (const MeshVertex& v : mesh->m_vertices)
        EXPECT_LE(platform::Vec3Length(v.position - mesh->v_sphere_centre), mesh->f_bound_radius * 1.0001f);
}

// An X model read for a script is charged by its file, as the other model files are: the file
// found (its identity taken, for the manager to tell it from others), opened and its bytes read
// and parsed.
TEST(CResourcePMesh, AModelReadIsChargedByItsFile) {
    MeshFixture m;
    CScriptEngine* const outer = g_script_engine_self;
    int64_t charged = 0;
    uint64_t bytes = 0;
    {
        CScriptEngine engine;  // the engine a script's native would charge
        platform::XFileScene scene;
        scene.meshes.push_back({Quad(true, true, ""), platform::Matrix{}, {}, false});
        const int64_t before = engine.account.i_work_done;
        CResourcePMesh* mesh = m.FromFile(scene);
        ASSERT_TRUE(mesh->b_loaded);
        charged = engine.account.i_work_done - before;
        ASSERT_TRUE(platform::RegularFileSize(m.dir + "/tree.x", &bytes));
    }
    g_script_engine_self = outer;
    EXPECT_EQ(charged, kScriptOpsPerFileIdentified + kScriptOpsPerFileOpened + int64_t(bytes) / kScriptFileBytesPerOp);
}
