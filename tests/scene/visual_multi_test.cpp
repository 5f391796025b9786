/*
 * Tests the multi-purpose visual against a scene fixture's resource manager and recording device.
 * It covers resource and sprite reference counting, blinking, fading by camera distance, screen
 * anchoring, animation stepping, draw states, sprite hit and alpha tests, picking along a ray,
 * animation skins and the sphere resource. FakeAnim is a model resource added to the manager under
 * a fixed id: it records each draw, reports ten frames per animation and sets a bound radius when
 * loaded. WriteTexture writes a square A4R4G4B4 DDS filled with one texel into the fixture's
 * directory. Tests call OnDeviceCreated after SetSprite before reading the sprite's texture or
 * quad.
 */
#include "scene/visual_multi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "scene/camera_view.h"
#include "scene/resource_anim.h"
#include "scene/resource_sphere.h"
#include "scene/resource_sprite.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "scene_fixture.h"
#include "shell/file_helpers.h"
#include "shell/render_helpers.h"

namespace {

using platform::Format;
using platform::RenderState;
using platform::Vector3;

// A model that records its draws: 10 frames per animation, "RUN" is animation 2.
class FakeAnim : public CResourceAnim {
public:
    // One recorded draw: animation index, integer frame, blend toward the next frame, and tint.
    // Tests inspect these to see what the visual handed to the model.
    struct Draw { int anim, frame; float blend; uint32_t tint; };
    int Render(int anim, int frame, float blend, uint32_t tint, int) override {
        draws.push_back({anim, frame, blend, tint});
        return 0;
    }
    int GetAnimFrameCount(int) override { return 10; }
    // Loading sets the bound radius to 2 and counts loads, so a test can check the visual loads
    // the model exactly once and derives its radius from it.
    bool LoadModel() override {
        f_bound_radius = 2.0f;
        ++loads;
        return true;
    }
    int FindAnim(const char* name) override { return std::string(name) == "RUN" ? 2 : 0; }
    std::vector<Draw> draws;
    int loads = 0;
};

// A visual that answers pick queries, as scripted items and pictures do.
class Pickable : public CVisualMulti {
public:
    // Plain visuals ignore pick queries. This subclass answers kMsgPickQuery by running PickByRay
    // on the query, then passes every message on to the base handler.
    void HandleMessage(int* msg, void* param) override {
        if (*msg == kMsgPickQuery) PickByRay(static_cast<PickRayQuery*>(param));
        CVisualMulti::HandleMessage(msg, param);
    }
};

// Each texel is written as two bytes, low byte first, size times size times. The result is an 8x8
// or 256x256 image of one value, which the tests use as fully opaque or fully clear.
std::string WriteTexture(SceneFixture& f, const std::string& name, uint32_t size, uint16_t texel) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < size * size; ++i) pixels.push_back(uint8_t(texel & 0xff)), pixels.push_back(uint8_t(texel >> 8));
    f.log.dir().Write(name, MakeDds(size, size, Format::A4R4G4B4, pixels));
    return f.log.dir().File(name);
}

// The first resource the manager creates gets id 10001, and a non-picture visual takes its
// resource id as its sort level. Setting the same name and type again keeps the reference count at
// 1.
TEST(CVisualMulti, SameResourceKeepsItsReference) {
    SceneFixture f;
    CVisualMulti v;
    v.SetResource("model\\tree.x", kResXMesh);
    const int32_t id = v.i_resource_id;
    EXPECT_EQ(id, 10001);
    EXPECT_EQ(v.i_sort_level, id);
    v.SetResource("model\\tree.x", kResXMesh);
    EXPECT_EQ(v.i_resource_id, id);
    EXPECT_EQ(f.manager->Find(id)->i_ref_count, 1);

    // Another case is another choice: the only holder lets go, so the resource goes.
    v.SetResource("MODEL\\TREE.X", kResXMesh);
    EXPECT_FALSE(f.manager->Exists(id));
    EXPECT_EQ(v.i_resource_id, 10002);

    // A second holder keeps it alive across the switch.
    CVisualMulti other;
    other.SetResource("MODEL\\TREE.X", kResXMesh);
    v.SetResource("model\\tree.x", kResXMesh);
    EXPECT_EQ(v.i_resource_id, 10002);
    EXPECT_EQ(f.manager->Find(10002)->i_ref_count, 2);
    v.ReleaseResource();
    EXPECT_EQ(v.i_resource_id, 0);
    EXPECT_EQ(f.manager->Find(10002)->i_ref_count, 1);
}

// SetSprite keeps a reference to the previous sprite while taking the new one, so first still has
// count 1 after the switch. Destroying the visual releases only the current sprite, which is why
// second goes and first remains.
TEST(CVisualMulti, SpritesKeepThePreviousOneAndDestructionReleases) {
    SceneFixture f;
    const std::string file = WriteTexture(f, "b.dds", 8, 0xFFFF);
    int32_t first = 0, second = 0;
    {
        CVisualMulti button;
        button.SetSprite("button_up", file.c_str());
        first = button.i_resource_id;
        button.SetSprite("button_down", file.c_str());
        second = button.i_resource_id;
        EXPECT_NE(first, second);
        EXPECT_EQ(f.manager->Find(first)->i_ref_count, 1);  // kept for a quick switch back
        // Choosing the same sprite again does not pile up references.
        button.SetSprite("button_down", file.c_str());
        EXPECT_EQ(f.manager->Find(second)->i_ref_count, 1);
        // Choosing a sprite also sets the visual's collision type to 1.
        EXPECT_EQ(button.i_collision_type, 1);
    }
    EXPECT_FALSE(f.manager->Exists(second));
    EXPECT_TRUE(f.manager->Exists(first));

    // Blank sprites release what they held and own a created texture named after them.
    CVisualMulti box;
    box.SetSprite("s1", file.c_str());
    const int32_t s1 = box.i_resource_id;
    // A blank sprite of 128x64 releases the sprite held before it. After OnDeviceCreated it
    // exposes a texture named "textbox 7" with that width and a single mip level.
    box.SetSpriteBlank("textbox 7", 128, 64, 0x80000000);
    EXPECT_FALSE(f.manager->Exists(s1));
    box.OnDeviceCreated();
    CResourceTex* tex = box.GetSpriteTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_STREQ(tex->GetName(), "textbox 7");
    EXPECT_EQ(tex->surface_desc.width, 128u);
    EXPECT_EQ(tex->p_resource->GetLevelCount(), 1u);
    EXPECT_EQ(box.i_sprite_mips, 1);
}

// After the manager is reset, destroying a visual that still holds a resource must not call into
// the freed manager.
TEST(CVisualMulti, DestructionAfterTheManagerReleasesNothing) {
    SceneFixture f;
    auto v = std::make_unique<CVisualMulti>();
    v->SetResource("a.x", kResXMesh);
    f.manager.reset();
    v.reset();  // must not touch the deleted manager
    SUCCEED();
}

// The test clock drives the blink. Each 350 ms step flips the tint between the two values listed
// below, while 100 ms later nothing changes. Turning the blink off leaves the tint fully opaque
// white.
TEST(CVisualMulti, BlinkAlternatesEvery350ms) {
    platform::TestClock clock;
    platform::ScopedClock guard(&clock);
    CVisualMulti v;
    v.b_hidden = 1;  // Render runs the blink but draws nothing
    v.SetBlink(true);
    std::vector<uint32_t> tints;
    for (int i = 0; i < 4; ++i) {
        clock.AdvanceMs(350);
        v.UpdateBlink();
        tints.push_back(v.u_tint);
        clock.AdvanceMs(100);
        v.UpdateBlink();
        EXPECT_EQ(v.u_tint, tints.back()) << "no change within the interval";
    }
    EXPECT_EQ(tints, (std::vector<uint32_t>{0x9BFFFFFF, 0xFFFFFFFF, 0x9BFFFFFF, 0xFFFFFFFF}));
    clock.AdvanceMs(350);
    v.UpdateBlink();
    v.SetBlink(false);
    EXPECT_EQ(v.u_tint, 0xFFFFFFFFu);
}

// With fade 2 and radius 4 and the camera at the origin, the tint's alpha is 0 at distances 1 and
// 2, 0x3F at 12, 0x7F at 22 and full from 42 on. The sort level becomes 20000 minus the distance,
// e.g. 19978 at 22.
TEST(CVisualMulti, FadeByDistance) {
    CCameraView camera;
    camera.v_pos = Vector3(0, 0, 0);
    struct Case { float distance; uint32_t tint; };
    const Case cases[] = {{2, 0x00FFFFFF}, {1, 0x00FFFFFF}, {22, 0x7FFFFFFF}, {42, 0xFFFFFFFF}, {100, 0xFFFFFFFF}, {12, 0x3FFFFFFF}};
    for (const Case& c : cases) {
        CVisualMulti v;
        v.SetFade(2.0f, 0);
        v.f_radius = 4.0f;
        v.v_pos = Vector3(c.distance, 0, 0);
        v.FadeByDistance();
        EXPECT_EQ(v.u_tint, c.tint) << c.distance;
        EXPECT_EQ(v.i_sort_level, int(20000 - c.distance));
    }
    // The camera's switch off: opaque, no re-sort.
    camera.b_fade_switch = 0;
    CVisualMulti v;
    v.SetFade(2, 0);
    v.v_pos = Vector3(2, 0, 0);
    v.FadeByDistance();
    EXPECT_EQ(v.u_tint, 0xFFFFFFFFu);
    EXPECT_EQ(v.i_sort_level, 0);

    // A fade of 0 with the second parameter set does not divide by zero.
    camera.b_fade_switch = 1;
    CVisualMulti zero;
    // SetFade's second argument sets i_alpha_class to 1. A fade of 0 then gives an opaque tint,
    // and a later SetFade(0, 0) clears b_fade but keeps the alpha class.
    zero.SetFade(0, 1);
    EXPECT_EQ(zero.i_alpha_class, 1);
    zero.v_pos = Vector3(10, 0, 0);
    zero.FadeByDistance();
    EXPECT_EQ(zero.u_tint, 0xFFFFFFFFu);
    zero.SetFade(0, 0);
    EXPECT_EQ(zero.b_fade, 0);
    EXPECT_EQ(zero.i_alpha_class, 1);
}

// A sprite whose texture has alpha gets alpha class 1 and is sorted by camera distance: 19000 at
// distance 100. A format without alpha gets class 2 and sorts by its resource id, which groups
// draws of the same resource.
TEST(CVisualMulti, AlphaClassAndVisibility) {
    SceneFixture f;
    CCameraView camera;
    const std::string alpha_file = WriteTexture(f, "alpha.dds", 8, 0x0FFF);
    f.log.dir().Write("solid.dds", MakeDds(8, 8, Format::R5G6B5, std::vector<uint8_t>(128, 0)));
    CVisualMulti with_alpha, solid;
    with_alpha.SetSprite("a", alpha_file.c_str());
    solid.SetSprite("b", f.log.dir().File("solid.dds").c_str());
    with_alpha.OnDeviceCreated();
    solid.OnDeviceCreated();
    with_alpha.v_pos = Vector3(100, 0, 0);
    with_alpha.UpdateVisibility();
    solid.UpdateVisibility();
    EXPECT_EQ(with_alpha.i_alpha_class, 1);
    EXPECT_EQ(with_alpha.i_sort_level, 19000);  // sorted by camera distance
    EXPECT_EQ(solid.i_alpha_class, 2);
    EXPECT_EQ(solid.i_sort_level, solid.i_resource_id);
}

// Anchoring targets an 800x600 layout. At 1024x768, mode 1 adds half the extra width and all the
// extra height: 10 + 112 = 122 and 580 + 168 = 748. Mode 2 adds half the extra height, 664. Mode
// 0, and the 800-wide screen, leave the position as given. The world matrix's translation follows
// v_pos.
TEST(CVisualMulti, ScreenAnchoring) {
    struct Case { uint32_t w, h; int mode; float x, y, out_x, out_y; };
    const Case cases[] = {
        {1024, 768, 1, 10, 580, 122, 748}, {800, 768, 1, 10, 580, 10, 580}, {800, 600, 1, 10, 580, 10, 580},
        {1024, 768, 2, 10, 580, 122, 664}, {1024, 768, 0, 10, 580, 10, 580}, {801, 600, 1, 10, 20, 10, 20},
    };
    for (const Case& c : cases) {
        SceneFixture f(c.w, c.h);
        CVisualMulti v;
        v.SetScreenAnchor(c.mode, 800, 600);
        v.SetScreenPos(c.x, c.y);
        EXPECT_EQ(v.v_pos.x, c.out_x) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(v.v_pos.y, c.out_y) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(v.mat_world.m[3][0], c.out_x);
        EXPECT_EQ(v.mat_world.m[3][1], c.out_y);
    }
    // A restore re-applies the anchor for the new screen size.
    SceneFixture f(800, 600);
    CVisualMulti v;
    v.SetScreenAnchor(1, 800, 600);
    v.SetScreenPos(10, 580);
    EXPECT_EQ(v.v_pos.x, 10);
    f.SetScreen(1024, 768);
    // OnDeviceRestored reapplies the anchor to the stored screen position, so the same (10, 580)
    // becomes (122, 748) on the larger screen.
    v.OnDeviceRestored();
    EXPECT_EQ(v.v_pos.x, 122);
    EXPECT_EQ(v.v_pos.y, 748);
}

// A screen visual's matrix is scale, then roll about z, then translation by v_pos. v_offset is
// deliberately set and must play no part.
TEST(CVisualMulti, ScreenMatrixIsScaleRollTranslate) {
    CVisualMulti v;
    v.SetScale(2, 3, 1);
    v.f_roll = 0.25f;
    v.v_pos = Vector3(5, 6, 0);
    v.v_offset = Vector3(100, 100, 100);  // not part of a 2D visual's matrix
    v.UpdateScreenMatrix();
    const platform::Matrix expected =
        platform::MatrixScaling(2, 3, 1) * platform::MatrixRotationZ(0.25f) * platform::MatrixTranslation(5, 6, 0);
    EXPECT_EQ(v.mat_world, expected);
}

TEST(CVisualMulti, AnimationStepsPerDrawnFrame) {
    SceneFixture f;
    {
        auto anim = std::make_unique<FakeAnim>();
        anim->i_type = kResMD2;
        anim->SetName("m.md2");
        f.manager->AddResource(50, std::move(anim));
    }
    FakeAnim* model = static_cast<FakeAnim*>(f.manager->Find(50));
    CVisualMulti v;
    v.SetResource("m.md2", kResMD2);
    ASSERT_EQ(v.i_resource_id, 50);
    ASSERT_NE(v.p_anim, nullptr);
    EXPECT_EQ(model->loads, 1);
    EXPECT_FLOAT_EQ(v.f_radius, 2.0f);  // the model's bound times the x scale

    // The model's radius is taken when the resource is set, so f_radius is 2 before any render.
    f.application.f_elapsed_time = 0.02f;  // 50 frames per second
    v.Render();
    EXPECT_NEAR(v.p_anim->f_frame, 0.34f, 1e-5f);
    v.SetAnimSpeedMod(2);
    v.Render();
    EXPECT_NEAR(v.p_anim->f_frame, 0.34f + 0.68f, 1e-5f);
    ASSERT_EQ(model->draws.size(), 2u);
    EXPECT_EQ(model->draws[1].frame, 1);
    EXPECT_NEAR(model->draws[1].blend, 0.02f, 1e-4f);

    // Past the count the frame restarts; the name is matched upper-case, the caller's text kept.
    char name[] = "run";
    // Frame 9 at modifier 2 with 1/17 s gives 11, past the 10 frames, so the frame restarts at 0.
    // SetAnimation matches the name in upper case without changing the caller's buffer.
    v.SetAnimation(name, 9);
    EXPECT_STREQ(name, "run");
    EXPECT_EQ(v.p_anim->i_anim, 2);
    f.application.f_elapsed_time = 1.0f / 17.0f;
    v.Render();  // 9 + 2 = 11 > 10
    EXPECT_EQ(v.p_anim->f_frame, 0.0f);
    // A frame equal to the count stays for the draw but its index wraps into range.
    v.SetAnimSpeedMod(1);
    // At modifier 1, frame 9 steps to exactly 10, which equals the count. f_frame keeps 10, but
    // the frame passed to the model wraps below 10.
    v.SetAnimation("RUN", 9);
    v.Render();
    EXPECT_NEAR(v.p_anim->f_frame, 10.0f, 1e-4f);
    EXPECT_LT(model->draws.back().frame, 10);

    // A negative speed never hands the model a negative frame.
    v.SetAnimSpeedMod(-5);
    v.Render();
    EXPECT_GE(model->draws.back().frame, 0);

    // With a shadow mode set, one render draws the model twice, and the last draw uses the shadow
    // tint checked here.
    v.i_shadow_mode = 1;
    const size_t before = model->draws.size();
    v.Render();
    ASSERT_EQ(model->draws.size(), before + 2);
    EXPECT_EQ(model->draws.back().tint, 0x28000000u);
}

// Animation calls on a visual with no animated resource log an error naming the visual and do
// nothing. ForceTexture on this type is refused with a logged error.
TEST(CVisualMulti, AnimationWithoutASlotLogs) {
    SceneFixture f;
    CVisualMulti v;
    v.SetName("ent");
    v.SetAnimation("walk", 0);
    v.SetAnimTexture("skin.dds");
    v.SetAnimSpeedMod(2);
    EXPECT_TRUE(f.log.HasError("Can't change to animation walk because no animation has been loaded yet."));
    EXPECT_TRUE(f.log.HasError("Can't change MD2 texture to skin.dds because no anim has been loaded yet."));
    EXPECT_TRUE(f.log.HasError("Can't set animation speed mode because no animation exists yet for ent ent."));
    v.ForceTexture("Sky", "a", "b.dds");
    EXPECT_TRUE(f.log.HasError("Unable to force texture b.dds on this ent (ent), wrong type."));
}

// A 256x128 sprite spans x from -0.32 to 0.32 and y up to 0.32, i.e. 1/400 unit per pixel. Its u
// runs from 1 at -x to 0 at +x.
TEST(CVisualMulti, SpriteDrawStatesAndQuad) {
    SceneFixture f;
    f.log.dir().Write("s.dds", MakeSolidDds(256, 128, 0xFFFFFFFF));
    CVisualMulti v;
    v.SetSprite("s", f.log.dir().File("s.dds").c_str());
    v.OnDeviceCreated();
    CResourceSprite* sprite = dynamic_cast<CResourceSprite*>(v.GetResourcePtr());
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->b_loaded);
    EXPECT_FLOAT_EQ(sprite->quad[0].x, -0.32f);
    EXPECT_FLOAT_EQ(sprite->quad[3].x, 0.32f);
    EXPECT_FLOAT_EQ(sprite->quad[1].y, 0.32f);
    EXPECT_EQ(sprite->quad[0].u, 1.0f);  // the texture's left edge at +x
    EXPECT_EQ(sprite->quad[3].u, 0.0f);

    v.v_pos = Vector3(1, 2, 3);
    v.UpdateWorldMatrix();
    // Render sets blending and an alpha test passing texels above 128 for its one two-triangle
    // strip. It turns blending and the alpha test off again after the draw. A hidden visual draws
    // nothing.
    f.device.ClearRecord();
    v.Render();
    ASSERT_EQ(f.device.Draws().size(), 1u);
    const auto& draw = f.device.Draws()[0];
    EXPECT_EQ(draw.type, platform::PrimitiveType::TriangleStrip);
    EXPECT_EQ(draw.primitive_count, 2u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaRef), 128u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaFunc), uint32_t(platform::CompareFunc::Greater));
    EXPECT_EQ(draw.state.world, v.mat_world);
    EXPECT_NE(draw.state.textures[0], nullptr);
    // Blending and alpha test are off again afterwards.
    EXPECT_EQ(f.device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(f.device.GetRenderState(RenderState::AlphaTestEnable), 0u);

    v.b_hidden = 1;
    f.device.ClearRecord();
    v.Render();
    EXPECT_TRUE(f.device.Draws().empty());
}

// Pictures keep sort level 0 rather than their resource id. For a 64x32 image at (100, 50), mode 3
// hits x from 100 to 164 and y from 50 to 82. Mode 1 centres it: x from 68 to 132, y from 34 to
// 66. Mode 2 logs an error and misses.
TEST(CResourceSprite, HitTestAndScreenQuad) {
    SceneFixture f;
    f.log.dir().Write("p.dds", MakeSolidDds(64, 32, 0xFFFFFFFF));
    CVisualMulti pic;
    pic.i_type = kThingPicture;
    pic.SetSprite("pic", f.log.dir().File("p.dds").c_str());
    pic.OnDeviceCreated();
    EXPECT_EQ(pic.i_sort_level, 0);  // pictures keep their own sort level
    CResourceSprite* sprite = dynamic_cast<CResourceSprite*>(pic.GetResourcePtr());
    ASSERT_NE(sprite, nullptr);
    pic.v_pos = Vector3(100, 50, 0);
    pic.UpdateScreenMatrix();
    struct Case { int mode; float x, y; bool hit; };
    const Case cases[] = {{3, 100, 50, true}, {3, 164, 82, true}, {3, 165, 50, false}, {3, 99, 50, false},
                          {1, 68, 34, true}, {1, 132, 66, true}, {1, 133, 50, false}, {1, 100, 33, false}};
    for (const Case& c : cases) EXPECT_EQ(sprite->HitTest(pic.mat_world, c.mode, c.x, c.y), c.hit) << c.mode << " " << c.x << "," << c.y;
    f.log.errors.clear();
    EXPECT_FALSE(sprite->HitTest(pic.mat_world, 2, 100, 50));
    EXPECT_TRUE(f.log.HasError("Error, 2 is an undefined centering mode."));

    f.device.ClearRecord();
    // The screen quad is a four-vertex triangle fan in screen coordinates, offset by half a pixel,
    // with rhw 10 and the given colour. Z writes and lighting are off and point filtering is used
    // for the draw. All three are put back afterwards.
    sprite->DrawScreenQuad(pic.mat_world, 3, 0xFF808080, 1, 0.5f);
    ASSERT_EQ(f.device.Draws().size(), 1u);
    const auto& draw = f.device.Draws()[0];
    EXPECT_EQ(draw.type, platform::PrimitiveType::TriangleFan);
    EXPECT_EQ(draw.fvf, kScreenFvf);
    ASSERT_EQ(draw.VertexCount(), 4u);
    ScreenVertex v[4];
    memcpy(v, draw.vertices.data(), sizeof v);
    // The left half of the image, not squeezed: half its 64 pixels and u up to 0.5, its 32 rows,
    // the edges half a pixel before the first pixel centres and after the last.
    EXPECT_FLOAT_EQ(v[0].x, 99.5f);
    EXPECT_FLOAT_EQ(v[1].x, 99.5f + 32);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 49.5f);
    EXPECT_FLOAT_EQ(v[2].y, 49.5f + 32);
    EXPECT_EQ(v[0].colour, 0xFF808080u);
    EXPECT_FLOAT_EQ(v[0].rhw, 10.0f);
    EXPECT_EQ(draw.StateValue(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.StateValue(RenderState::Lighting), 0u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaFunc), uint32_t(platform::CompareFunc::GreaterEqual));
    EXPECT_EQ(draw.state.stage_states[0][uint32_t(platform::TextureStageState::MagFilter)], uint32_t(platform::TextureFilter::Point));
    EXPECT_EQ(f.device.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(f.device.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(f.device.GetTextureStageState(0, platform::TextureStageState::MagFilter), uint32_t(platform::TextureFilter::Linear));
}

// The sprite is 8/400 units tall, so h/2 is its middle row and x 0 its middle column, reading
// texel (4, 4). x 0.004 is 1.6 pixels across, a transparent column. x -0.01 and y 0 are the edges
// and read the last column and row. A point far outside reads nothing.
TEST(CResourceSprite, AlphaTestReadsTheMatchingTexel) {
    SceneFixture f;
    // 8x8 A4R4G4B4, transparent except the texel (4, 4) and the last column and row.
    std::vector<uint8_t> pixels(8 * 8 * 2, 0);
    auto set = [&](int x, int y) { pixels[size_t(y * 8 + x) * 2 + 1] = 0xF0; };
    set(4, 4);
    for (int i = 0; i < 8; ++i) set(7, i), set(i, 7);
    f.log.dir().Write("m.dds", MakeDds(8, 8, Format::A4R4G4B4, pixels));
    CVisualMulti v;
    v.SetSprite("m", f.log.dir().File("m.dds").c_str());
    v.OnDeviceCreated();
    CResourceSprite* sprite = dynamic_cast<CResourceSprite*>(v.GetResourcePtr());
    const float h = 8.0f / 400.0f;
    EXPECT_TRUE(sprite->AlphaTest(0, h / 2));    // the middle reads (W/2, H/2)
    EXPECT_FALSE(sprite->AlphaTest(0.004f, h / 2));
    // The left and bottom edges read the last column and row, never past the texture.
    EXPECT_TRUE(sprite->AlphaTest(-8.0f / 800.0f, h / 2));
    EXPECT_TRUE(sprite->AlphaTest(0, 0));
    EXPECT_FALSE(sprite->AlphaTest(5, 5));
}

TEST(CVisualMulti, PickingNearestAndThroughTransparentTexels) {
    SceneFixture f;
    CThingList list;
    const std::string opaque = WriteTexture(f, "opaque.dds", 256, 0xFFFF);
    const std::string clear = WriteTexture(f, "clear.dds", 256, 0x0000);
    // Each picker is a 0.64-unit sprite facing the ray at depth z, listed so PickAlongRay can send
    // it the pick query.
    auto make = [&](const char* sprite, const std::string& file, float z) {
        auto* v = new Pickable;
        v->SetSprite(sprite, file.c_str());
        v->OnDeviceCreated();
        v->v_pos = Vector3(0, 0, z);
        v->UpdateWorldMatrix();
        list.AddThing(v);
        return v;
    };
    Pickable* near_one = make("near", opaque, 5);
    Pickable* far_one = make("far", opaque, 10);
    (void)far_one;
    float distance = -1;
    Vector3 point;
    // The ray runs along z at height 0.32, the quad's top edge, and hits the nearer sprite. The
    // distance 5 and the point at z 5 come from that sprite.
    EXPECT_EQ(PickAlongRay(&list, Vector3(0, 0.32f, 0), Vector3(0, 0.32f, 100), -1, &distance, 0, &point, nullptr),
              near_one->i_id);
    EXPECT_NEAR(distance, 5, 1e-4f);
    EXPECT_NEAR(point.z, 5, 1e-4f);
    EXPECT_NEAR(point.y, 0.32f, 1e-4f);

    // The nearer one now shows a transparent texel there: the ray passes through it.
    near_one->SetSprite("near_clear", clear.c_str());
    near_one->OnDeviceCreated();
    EXPECT_EQ(PickAlongRay(&list, Vector3(0, 0.32f, 0), Vector3(0, 0.32f, 100), -1, &distance, 0, &point, nullptr),
              far_one->i_id);
    EXPECT_NEAR(distance, 10, 1e-4f);

    // A miss writes nothing.
    distance = -1;
    // A ray at x 5 misses both quads: the result is 0 and distance keeps the -1 set before.
    EXPECT_EQ(PickAlongRay(&list, Vector3(5, 0.32f, 0), Vector3(5, 0.32f, 100), -1, &distance, 0, &point, nullptr), 0);
    EXPECT_EQ(distance, -1);
    // Only things of the asked type are asked.
    EXPECT_EQ(PickAlongRay(&list, Vector3(0, 0.32f, 0), Vector3(0, 0.32f, 100), kThingPicture, &distance, 0, nullptr, nullptr), 0);
}

// Models are picked with a sphere of the model's radius 2, centred 2 above the position (10, 0,
// 0). A ray at height 2 passes the centre and hits. The reported distance runs from the ray start
// to the position: sqrt(10*10 + 2*2). At height 5 the ray passes 3 from the centre and misses.
TEST(CVisualMulti, ModelPickingUsesTheSphere) {
    SceneFixture f;
    {
        auto anim = std::make_unique<FakeAnim>();
        anim->i_type = kResKDL;
        anim->SetName("k.kdl");
        f.manager->AddResource(60, std::move(anim));
    }
    CThingList list;
    auto* v = new Pickable;
    v->SetResource("k.kdl", kResKDL);
    v->v_pos = Vector3(10, 0, 0);
    list.AddThing(v);
    float distance = 0;
    // The sphere's centre is the radius above the position.
    EXPECT_EQ(PickAlongRay(&list, Vector3(0, 2, 0), Vector3(20, 2, 0), -1, &distance, 0, nullptr, nullptr), v->i_id);
    EXPECT_NEAR(distance, std::sqrt(100.0f + 4.0f), 1e-4f);  // to the position, not the hit
    EXPECT_EQ(PickAlongRay(&list, Vector3(0, 5, 0), Vector3(20, 5, 0), -1, &distance, 0, nullptr, nullptr), 0);
}

TEST(CVisualMulti, AnimationTextureIsHeldAndFetchedWhileRunning) {
    SceneFixture f;
    {
        auto anim = std::make_unique<FakeAnim>();
        anim->i_type = kResMD2;
        anim->SetName("m.md2");
        f.manager->AddResource(70, std::move(anim));
    }
    const std::string skin = WriteTexture(f, "skin.dds", 8, 0xFFFF);
    {
        CVisualMulti v;
        v.SetResource("m.md2", kResMD2);
        // The skin is held by id in p_anim. Setting the same file again keeps one reference.
        // p_texture is filled at render time only while g_app's engine-running flag is set, and is
        // bound to stage 0. OnDeviceRestored clears it so it is fetched again.
        v.SetAnimTexture(skin.c_str());
        const int32_t tex = v.p_anim->i_texture_id;
        ASSERT_NE(tex, 0);
        v.SetAnimTexture(skin.c_str());  // the same file again: still one reference
        EXPECT_EQ(f.manager->Find(tex)->i_ref_count, 1);
        v.Render();
        EXPECT_EQ(v.p_anim->p_texture, nullptr);  // fetched only while the engine runs
        g_app.b_engine_running = true;
        v.Render();
        ASSERT_NE(v.p_anim->p_texture, nullptr);
        EXPECT_EQ(f.device.GetTexture(0), v.p_anim->p_texture);
        v.OnDeviceRestored();
        EXPECT_EQ(v.p_anim->p_texture, nullptr);
    }
    // The visual's end gives the skin back.
    EXPECT_EQ(f.manager->FindByTypeAndName(kResTexture, skin.c_str()), 0);
}

// A sphere resource loads without error but draws nothing until vertices are given. After a device
// restore, a vertex count above the vertices held is cut to 6. A 6-vertex strip gives 4 triangles,
// drawn lit with specular on, which is switched off again afterwards.
TEST(CResourceSphere, EmptyUntilGivenVerticesThenALitStrip) {
    SceneFixture f;
    f.log.dir().Write("sky.dds", MakeSolidDds(4, 4, 0xFFFFFFFF));
    const int32_t id = f.manager->GetResource(kResSphere, "ball");
    CResourceSphere* sphere = f.manager->FindAs<CResourceSphere>(id);
    CopyText(sphere->st_texture_file, sizeof sphere->st_texture_file, f.log.dir().File("sky.dds").c_str());
    f.manager->EnsureLoaded(id);
    EXPECT_TRUE(sphere->b_loaded);
    EXPECT_TRUE(f.log.errors.empty());
    sphere->Render();
    EXPECT_TRUE(f.device.Draws().empty());

    f.manager->OnDeviceLost();
    sphere->p_vertices.resize(6);
    sphere->i_vertex_count = 9;  // more than there are: cut to the vertices given
    f.manager->OnDeviceRestored();
    EXPECT_EQ(sphere->i_vertex_count, 6);
    CVisualMulti v;
    v.SetResource("ball", kResSphere);
    v.Render();
    ASSERT_EQ(f.device.Draws().size(), 1u);
    const auto& draw = f.device.Draws()[0];
    EXPECT_EQ(draw.type, platform::PrimitiveType::TriangleStrip);
    EXPECT_EQ(draw.primitive_count, 4u);
    EXPECT_EQ(draw.fvf, kSphereFvf);
    EXPECT_EQ(draw.StateValue(RenderState::SpecularEnable), 1u);
    EXPECT_EQ(draw.state.material.power, 22.0f);
    EXPECT_EQ(draw.state.material.specular.r, 1.0f);
    EXPECT_NE(draw.state.textures[0], nullptr);
    EXPECT_EQ(f.device.GetRenderState(RenderState::SpecularEnable), 0u);
}

// With the engine running, choosing the same sprite name, without regard to case, with a new file
// reloads its texture at once: 16 wide instead of 8. The reference count stays at 1 and the first
// texture is released.
TEST(CVisualMulti, SameSpriteWithANewTextureReloadsWhileRunning) {
    SceneFixture f;
    const std::string first = WriteTexture(f, "one.dds", 8, 0xFFFF);
    const std::string second = WriteTexture(f, "two.dds", 16, 0xFFFF);
    g_app.b_engine_running = true;
    CVisualMulti v;
    v.SetSprite("button", first.c_str());
    v.OnDeviceCreated();
    ASSERT_NE(v.GetSpriteTexture(), nullptr);
    EXPECT_EQ(v.GetSpriteTexture()->surface_desc.width, 8u);
    v.SetSprite("BUTTON", second.c_str());  // the same sprite, without case
    ASSERT_NE(v.GetSpriteTexture(), nullptr);
    EXPECT_EQ(v.GetSpriteTexture()->surface_desc.width, 16u);
    EXPECT_EQ(f.manager->Find(v.i_resource_id)->i_ref_count, 1);
    // The first texture was given back.
    EXPECT_EQ(f.manager->FindByTypeAndName(kResTexture, first.c_str()), 0);
}

}  // namespace
