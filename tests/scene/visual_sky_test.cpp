/*
 * Loads a text .x model through the resource manager and checks the sky visual that draws it
 * around the camera. Each test runs in a temporary working directory that holds a texture/skydome
 * folder, writes a quad model and solid textures there, and only then asks for resources. The
 * first test checks the loaded mesh's fields, how its texture is found and what a missing or
 * broken file logs. The second makes the camera before the sky, then checks the sky's texture set,
 * its position after Think and the render states recorded for its single draw.
 */
#include "scene/visual_sky.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scene/camera_view.h"
#include "scene/resource_pmesh.h"
#include "scene/resource_tex.h"
#include "scene_fixture.h"
#include "support/working_dir.h"

namespace {

using platform::RenderState;
using platform::Vector3;

// Reads a whole fixture file in binary from the test data's scene folder. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(PELLOVAR_TEST_DATA) + "/scene/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the test inside a temporary working directory, as the game runs in its data tree.
struct InDataTree {
    SceneFixture f;
    // Declared after the fixture, so it is built once the log directory exists and is destroyed
    // first, restoring the directory before the fixture goes.
    WorkingDirScope cwd{f.log.dir().path()};
    InDataTree() {
        EXPECT_TRUE(cwd.changed());
        // The relative path works only because the working directory was just changed; the model
        // and its texture are written into this nested folder.
        EXPECT_EQ(system("mkdir -p texture/skydome"), 0);
    }
};

TEST(CResourcePMesh, LoadsATextXFile) {
    InDataTree t;
    t.f.log.dir().Write("texture/skydome/skydome.x", ReadData("quad.x"));
    t.f.log.dir().Write("texture/skydome/skydome6.dds", MakeSolidDds(4, 4, 0xFF0000FF));
    // Resources are named with backslashes, as the game names them; GetResource returns an id and
    // EnsureLoaded does the load.
    const int32_t id = t.f.manager->GetResource(kResXMesh, "texture\\skydome\\skydome.x");
    t.f.manager->EnsureLoaded(id);
    CResourcePMesh* mesh = t.f.manager->FindAs<CResourcePMesh>(id);
    // On failure, the message shows the latest logged error.
    ASSERT_TRUE(mesh->b_loaded) << (t.f.log.errors.empty() ? "" : t.f.log.errors.back());
    // The model's directory is its name up to the last separator.
    EXPECT_STREQ(mesh->st_model_dir, "texture\\skydome");
    EXPECT_EQ(mesh->m_vertices.size(), 4u);  // the file's four corners, welded back
    EXPECT_EQ(mesh->m_indices.size(), 6u);
    EXPECT_EQ(mesh->i_material_count, 1u);
    EXPECT_EQ(mesh->p_materials[0].power, 8.0f);
    // The texture named textures\skydome6.tga is found as the .dds beside the model.
    const int32_t tex = mesh->v_texture_sets[0]->entries[0].i_texture_id;
    EXPECT_STREQ(t.f.manager->Find(tex)->GetName(), "texture\\skydome\\skydome6.dds");
    // No normals in the file: computed, facing -z.
    EXPECT_NEAR(mesh->m_vertices[0].normal.z, -1.0f, 1e-5f);
    // Texture coordinates as written: the corner (0, 1, 0) has v 0.
    for (const MeshVertex& v : mesh->m_vertices) {
        if (v.position == Vector3(0, 1, 0)) {
            EXPECT_EQ(v.v, 0.0f);
        }
    }
    // The box's upper corner comes from the quad's corners.
    EXPECT_EQ(mesh->v_box_max, Vector3(1, 1, 0));

    // Missing files log and stay unloaded.
    const int32_t missing = t.f.manager->GetResource(kResXMesh, "model\\none.x");
    // Clears the log so that the count below holds only this load's lines.
    t.f.log.errors.clear();
    t.f.manager->EnsureLoaded(missing);
    EXPECT_FALSE(t.f.manager->Find(missing)->b_loaded);
    ASSERT_EQ(t.f.log.errors.size(), 1u);
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(t.f.log.errors[0].rfind("Could not find model ", 0), 0u);

    // A text .x header followed by an unclosed Mesh block.
    t.f.log.dir().Write("broken.x", "xof 0303txt 0032\nMesh {");
    const int32_t broken = t.f.manager->GetResource(kResXMesh, "broken.x");
    t.f.log.errors.clear();
    t.f.manager->EnsureLoaded(broken);
    EXPECT_TRUE(t.f.log.HasError("D3DXLoadMeshFromX failed. (broken.x)"));
}

TEST(CVisualSky, FollowsTheCameraUnlitWithItsSkyTexture) {
    InDataTree t;
    t.f.log.dir().Write("texture/skydome/skydome.x", ReadData("quad.x"));
    t.f.log.dir().Write("texture/skydome/skydome6.dds", MakeSolidDds(4, 4, 0xFF0000FF));
    t.f.log.dir().Write("texture/night.dds", MakeDds(4, 4, platform::Format::X8R8G8B8, std::vector<uint8_t>(64, 0x10)));
    CCameraView camera;
    camera.v_pos = Vector3(150, 1, 150);
    CVisualSky sky;
    EXPECT_STREQ(sky.GetName(), "Sky Sphere");
    // The sky takes the camera that exists when it is built as its parent, so the camera must be
    // made first.
    EXPECT_EQ(sky.p_parent, &camera);
    EXPECT_EQ(sky.b_no_lighting, 1);
    EXPECT_EQ(sky.i_sort_level, -20);
    sky.SetSkyTexture("texture\\night.dds");
    EXPECT_EQ(sky.i_sort_level, -10);
    // Set 1 is the added "Sky" set; set 0 stays the model's own.
    EXPECT_EQ(sky.i_texture_set, 1);
    CResourcePMesh* mesh = dynamic_cast<CResourcePMesh*>(sky.GetResourcePtr());
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->b_loaded);
    EXPECT_STREQ(mesh->v_texture_sets[1]->st_name, "Sky");
    const int32_t night = mesh->v_texture_sets[1]->entries[0].i_texture_id;
    EXPECT_STREQ(t.f.manager->Find(night)->GetName(), "texture\\night.dds");

    // Think copies the parent camera's position into the sky.
    sky.Think();
    EXPECT_EQ(sky.v_pos, camera.v_pos);
    // Alpha testing is switched on first, so the 0 recorded below proves that Render turns it off.
    t.f.device.SetRenderState(RenderState::AlphaTestEnable, true);
    // Clears the record so that Draws holds only the sky's draw.
    t.f.device.ClearRecord();
    sky.Render();
    ASSERT_EQ(t.f.device.Draws().size(), 1u);
    const auto& draw = t.f.device.Draws()[0];
    EXPECT_EQ(draw.StateValue(RenderState::Lighting), 0u);
    EXPECT_EQ(draw.StateValue(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(draw.state.textures[0], t.f.manager->FindAs<CResourceTex>(night)->p_resource);
    // Row 3 holds the translation, so its x is the camera's 150.
    EXPECT_EQ(draw.state.world.m[3][0], 150.0f);
    // Afterwards depth writes and lighting are back on.
    EXPECT_EQ(t.f.device.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(t.f.device.GetRenderState(RenderState::Lighting), 1u);
}

}  // namespace
