// Weather: light 0, ambient and fog from the record, fades, flashes, the sky box and dome, the
// weather script, and refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "scene/resource_tex.h"
#include "scene/visual_sky.h"
#include "script/script_engine.h"
#include "weather_fixture.h"
#include "world/ent_item.h"
#include "world/sky_box.h"
#include "support/scoped_state.h"

using platform::RenderState;

namespace {

// The demo weather's text: ambient 0.35 0.35 0.4 scales by 255 to 89, 89 and 102, which is
// 0xFF595966, and the light direction's length is sqrt(0.09 + 1 + 0.16), about 1.118, before it is
// made unit length.
const char* const kSunny =
    "light_dir 0.3 -1 0.4\nlight_diffuse 1 0.95 0.85\nambient 0.35 0.35 0.4\nfog_colour 0.7 0.8 0.9\nfog 60 200\n";

// Two sky boxes of the same size whose face names differ only in their first letter, so a reload
// can tell which set of faces the box shows.
const char* const kSkyA = "skybox a0.bmp a1.bmp a2.bmp a3.bmp a4.bmp a5.bmp\nskybox_size 50\n";
const char* const kSkyB = "skybox b0.bmp b1.bmp b2.bmp b3.bmp b4.bmp b5.bmp\nskybox_size 50\n";

// Looks up a face's texture id in the manager; a face whose id no longer names a resource gives an
// empty name, which matches no file name.
std::string FaceName(const CManager& manager, const CSkyBox& box, int face) {
    const CResource* r = manager.Find(box.i_texture_ids[face]);
    return r ? r->GetName() : "";
}

}  // namespace

TEST(Weather, ColourChannelsTruncateAndWrap) {
    // Each channel is scaled by 255 and truncated: 0.35 gives 89.25, so 89 (0x59); 0.4 gives 102
    // (0x66). Alpha is always 0xFF.
    EXPECT_EQ(WeatherColour({0.35f, 0.35f, 0.4f}), 0xFF595966u);
    // 0.5 times 255 is 127.5, truncated to 127 (0x7F) rather than rounded up.
    EXPECT_EQ(WeatherColour({1.0f, 0.0f, 0.5f}), 0xFFFF007Fu);
    EXPECT_EQ(WeatherColour({1.2f, 0.0f, 0.0f}), 0xFF320000u);  // 306 cut to its low 8 bits
}

// Channels of a record are plain floats from a file: a value that is not finite, or that no
// integer can hold once scaled, gives a channel of 0 (its truncated value's low 8 bits, which
// for every float past 2^31 are 0) and never an undefined conversion.
TEST(Weather, ColourChannelsOfNonFiniteAndHugeValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and minus infinity each give a channel of 0, while the finite green channel still scales
    // to 0xFF.
    EXPECT_EQ(WeatherColour({nan, 1.0f, -inf}), 0xFF00FF00u);
    EXPECT_EQ(WeatherColour({inf, 1e30f, -1e30f}), 0xFF000000u);
    // Every one of these values is past 2^31 once scaled, so each channel is 0.
    EXPECT_EQ(WeatherColour({std::numeric_limits<float>::max(), 1e17f, -1e17f}), 0xFF000000u);
    EXPECT_EQ(WeatherColour({-0.5f, 2.0f, 1e6f}), 0xFF81FEC0u);  // -127, 510, 255000000: low 8 bits
}

// Load takes the record's light, ambient and fog straight onto the device's render states and
// light 0.
TEST(Weather, LoadAppliesLightAmbientAndFog) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("sunny.wth", kSunny).c_str()));
    EXPECT_EQ(w.State(RenderState::Ambient), 0xFF595966u);
    EXPECT_EQ(w.State(RenderState::Lighting), 1u);
    platform::Light light;
    ASSERT_EQ(w.device.GetLight(0, &light), platform::Result::Ok);
    EXPECT_TRUE(w.device.GetLightEnable(0));
    const float len = std::sqrt(0.09f + 1 + 0.16f);
    EXPECT_NEAR(light.direction.x, 0.3f / len, 1e-5f);
    EXPECT_NEAR(light.direction.y, -1 / len, 1e-5f);
    EXPECT_FLOAT_EQ(light.diffuse.g, 0.95f);
    // Alpha, white specular and a constant attenuation of 1 are set by the load itself; the text
    // names none of them.
    EXPECT_FLOAT_EQ(light.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(light.specular.r, 1.0f);
    EXPECT_FLOAT_EQ(light.attenuation0, 1.0f);
    EXPECT_EQ(w.State(RenderState::FogEnable), 1u);
    // Fog is linear, with start and end stored as floats in the render states.
    EXPECT_EQ(w.State(RenderState::FogTableMode), uint32_t(platform::FogMode::Linear));
    EXPECT_EQ(w.State(RenderState::FogColor), WeatherColour({0.7f, 0.8f, 0.9f}));
    EXPECT_FLOAT_EQ(w.StateFloat(RenderState::FogStart), 60);
    EXPECT_FLOAT_EQ(w.StateFloat(RenderState::FogEnd), 200);

    // Fog end 0 turns fog off whatever the start; a zero light direction keeps the last light.
    ASSERT_TRUE(weather->Load(w.WeatherFile("clear.wth", "light_dir 0 0 0\nlight_diffuse 0.1 0.1 0.1\nfog 30 0\n").c_str()));
    EXPECT_EQ(w.State(RenderState::FogEnable), 0u);
    platform::Light kept;
    ASSERT_EQ(w.device.GetLight(0, &kept), platform::Result::Ok);
    EXPECT_NEAR(kept.direction.x, 0.3f / len, 1e-5f);
    EXPECT_FLOAT_EQ(kept.diffuse.g, 0.95f);
    // Ambient is absent from this text and comes out as 0, not as the previous load's value.
    EXPECT_EQ(w.State(RenderState::Ambient), 0xFF000000u);
}

TEST(Weather, RefusedFilesLeaveTheLookAsItWas) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("sunny.wth", kSunny).c_str()));
    WeatherRecord before;
    weather->CopyRecordTo(&before);
    // The fade's target is kept too, since a refused file must start no fade and change no target.
    const WeatherRecord target_before = weather->target;

    // The byte count promises a whole record; the file holds 100 bytes of it.
    std::string short_file = w.files.Read("sunny.wth").substr(0, 104);
    w.files.Write("short.wth", short_file);
    EXPECT_FALSE(weather->Load(w.files.File("short.wth").c_str()));
    EXPECT_TRUE(w.log.HasError("Couldn't read weather size info"));
    // A fade toward a file that cannot be read never begins.
    weather->FadeTo(w.files.File("short.wth").c_str(), 1000, 1.0f);
    EXPECT_FALSE(weather->b_fading);
    // A file of only a size field, with every bit set.
    w.files.Write("negative.wth", std::string("\xFF\xFF\xFF\xFF", 4));
    EXPECT_FALSE(weather->Load(w.files.File("negative.wth").c_str()));
    EXPECT_FALSE(weather->Load("no_such.wth"));
    EXPECT_TRUE(w.log.HasError("Error finding file no_such.wth to load as weather."));

    WeatherRecord after;
    weather->CopyRecordTo(&after);
    // Both records come from CopyRecordTo, so a byte comparison shows no field moved through the
    // three refused loads.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&target_before, &weather->target, sizeof before), 0);
    EXPECT_EQ(w.State(RenderState::Ambient), 0xFF595966u);
}

TEST(Weather, FadeStepsAndLandsExactlyAtItsEnd) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("dark.wth", "ambient 0 0 0\nfog 10 100\n").c_str()));
    weather->FadeTo(w.WeatherFile("bright.wth", "ambient 1 1 1\nfog 20 300\n").c_str(), 1000, 1.0f);
    ASSERT_TRUE(weather->b_fading);
    // Each step moves 1% of the way that is left: ambient 0 toward 1 gives 0.01, and fog end 100
    // toward 300 gives 102.
    w.Steps(1);
    EXPECT_NEAR(weather->current.v_ambient.x, 0.01f, 1e-6f);
    EXPECT_NEAR(weather->current.f_fog_end, 102.0f, 1e-4f);
    w.Steps(1);
    // The second step again takes 1% of what is left: 0.01 + 0.01 * 0.99 = 0.0199. The approach is
    // not linear, so after 99 steps ambient is still below 0.7.
    EXPECT_NEAR(weather->current.v_ambient.x, 0.0199f, 1e-6f);
    EXPECT_FLOAT_EQ(w.StateFloat(RenderState::FogEnd), weather->current.f_fog_end);
    w.Steps(97);
    EXPECT_TRUE(weather->b_fading);
    EXPECT_LT(weather->current.v_ambient.x, 0.7f);
    // The hundredth step ends the fade and sets the target itself, not a value near it.
    w.Steps(1);  // 1000 ms: the target, exactly
    EXPECT_FALSE(weather->b_fading);
    EXPECT_FLOAT_EQ(weather->current.v_ambient.x, 1.0f);
    EXPECT_FLOAT_EQ(weather->current.f_fog_end, 300.0f);
    EXPECT_EQ(w.State(RenderState::Ambient), 0xFFFFFFFFu);

    // A step rate above one per step is held at the target, never past it.
    weather->FadeTo(w.files.File("dark.wth").c_str(), 1000, 500.0f);
    w.Steps(1);
    EXPECT_FLOAT_EQ(weather->current.v_ambient.x, 0.0f);
    EXPECT_FLOAT_EQ(weather->current.f_fog_end, 100.0f);
}

TEST(Weather, FlashDuringFadeEndsOnTheFadesTarget) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("dark.wth", "ambient 0 0 0\n").c_str()));
    weather->FadeTo(w.WeatherFile("grey.wth", "ambient 0.5 0.5 0.5\n").c_str(), 5000, 1.0f);
    w.Steps(3);
    // The flash drives every ambient channel to near white, and the ambient render state follows
    // the current record at once.
    weather->Flash(50);
    for (float c : {weather->current.v_ambient.x, weather->current.v_ambient.y, weather->current.v_ambient.z}) {
        EXPECT_GE(c, 0.9f);
        EXPECT_LE(c, 1.0f);
    }
    EXPECT_EQ(w.State(RenderState::Ambient), WeatherColour(weather->current.v_ambient));
    // Steps here are 10 ms, so 5 steps cover the 50 ms flash; its end lands on the fade's target
    // of 0.5 and ends the fade with it, not the value from before the flash.
    w.Steps(5);
    EXPECT_FALSE(weather->b_fading);
    EXPECT_FALSE(weather->b_end_timer);
    EXPECT_FLOAT_EQ(weather->current.v_ambient.x, 0.5f);

    // Without a fade the flash restores what was there.
    weather->Flash(30);
    w.Steps(3);
    EXPECT_FLOAT_EQ(weather->current.v_ambient.x, 0.5f);
    EXPECT_EQ(w.State(RenderState::Ambient), WeatherColour({0.5f, 0.5f, 0.5f}));
}

TEST(Weather, SkyBoxMadeRetexturedResizedAndRemoved) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("a.wth", kSkyA).c_str()));
    CSkyBox* box = weather->SkyBox();
    ASSERT_NE(box, nullptr);
    // A sort level of -10 puts the box ahead of the usual things in the render order.
    EXPECT_EQ(box->i_sort_level, -10);
    EXPECT_FLOAT_EQ(box->f_size, 50);
    EXPECT_EQ(FaceName(w.manager, *box, 0), "a0.bmp");
    EXPECT_EQ(FaceName(w.manager, *box, 5), "a5.bmp");

    // A second load with other faces shows the new faces on the same box.
    ASSERT_TRUE(weather->Load(w.WeatherFile("b.wth", kSkyB).c_str()));
    // The reload retextures the box it already has rather than making a new one.
    EXPECT_EQ(weather->SkyBox(), box);
    EXPECT_EQ(FaceName(w.manager, *box, 0), "b0.bmp");
    EXPECT_EQ(FaceName(w.manager, *box, 3), "b3.bmp");
    // Once no face uses them, the old face names are released and no longer found in the manager.
    EXPECT_EQ(w.manager.FindByTypeAndName(1, "a0.bmp"), 0);  // the old faces were released

    // Only the size changed: same textures, new size.
    const int32_t id0 = box->i_texture_ids[0];
    ASSERT_TRUE(weather->Load(w.WeatherFile("b2.wth", "skybox b0.bmp b1.bmp b2.bmp b3.bmp b4.bmp b5.bmp\nskybox_size 80\n").c_str()));
    EXPECT_EQ(box->i_texture_ids[0], id0);
    EXPECT_FLOAT_EQ(box->f_size, 80);

    // Face 0 empty removes the box even with the other faces set.
    WeatherRecord record;
    weather->CopyRecordTo(&record);
    // An empty name for face 0 alone is enough to remove the box.
    record.st_sky_box[0][0] = 0;
    weather->ApplyRecord(&record, false);
    EXPECT_TRUE(box->b_kill);
    EXPECT_EQ(weather->SkyBox(), nullptr);
}

// After another hand kills the box and the list purges it, the weather holds no pointer to it, and
// the next load builds a new box.
TEST(Weather, SkyBoxKilledElsewhereIsForgotten) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("a.wth", kSkyA).c_str()));
    weather->SkyBox()->b_kill = 1;
    w.list.PurgeKilled();
    EXPECT_EQ(weather->SkyBox(), nullptr);
    ASSERT_TRUE(weather->Load(w.WeatherFile("b.wth", kSkyB).c_str()));
    ASSERT_NE(weather->SkyBox(), nullptr);
    EXPECT_EQ(FaceName(w.manager, *weather->SkyBox(), 1), "b1.bmp");
}

TEST(Weather, SkyBoxDrawsSixFacesAroundTheEye) {
    WeatherWorld w;
    CSkyBox::Vertex quad[4];
    // With a texture width of 0 the coordinates span the full 0 to 1.
    CSkyBox::FaceVertices(0, 10, 0, quad);  // no texture width: no inset
    EXPECT_FLOAT_EQ(quad[0].u, 0);
    EXPECT_FLOAT_EQ(quad[1].v, 1);
    CSkyBox::FaceVertices(0, 10, 256, quad);
    // With a width of 256 each edge is inset by half a texel, 0.5 / 256, and face 0 sits at half
    // the size (5) from the centre.
    EXPECT_FLOAT_EQ(quad[0].u, 0.5f / 256);
    EXPECT_FLOAT_EQ(quad[3].v, 1 - 0.5f / 256);
    EXPECT_FLOAT_EQ(quad[0].y, 5);

    CSkyBox box;
    box.f_size = 10;
    Matrix view = platform::MatrixTranslation(7, 8, 9);
    w.device.SetTransform(platform::TransformState::View, view);
    w.device.ClearRecord();
    box.Render();
    ASSERT_EQ(w.device.Draws().size(), 6u);
    // Draws 0 and 1 are the two x faces at minus and plus half of size 10.
    const float face_x[6] = {-5, 5};  // faces 2 and 3 first
    EXPECT_FLOAT_EQ(w.device.Draws()[0].Position(0).x, face_x[0]);
    EXPECT_FLOAT_EQ(w.device.Draws()[1].Position(0).x, face_x[1]);
    EXPECT_FLOAT_EQ(w.device.Draws()[2].Position(0).y, -5);  // then bottom, top
    EXPECT_FLOAT_EQ(w.device.Draws()[3].Position(0).y, 5);
    EXPECT_FLOAT_EQ(w.device.Draws()[4].Position(0).z, -5);  // then -z, +z
    EXPECT_FLOAT_EQ(w.device.Draws()[5].Position(0).z, 5);
    const auto& drawn = w.device.Draws()[0];
    // Depth writes off keep the box from hiding anything drawn after it; lighting off leaves its
    // colours as the images give them.
    EXPECT_EQ(drawn.StateValue(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(drawn.StateValue(RenderState::Lighting), 0u);
    EXPECT_EQ(drawn.fvf, CSkyBox::kFvf);
    EXPECT_EQ(drawn.type, platform::PrimitiveType::TriangleStrip);
    // Drawn with the view's translation cleared; the view is put back after.
    EXPECT_EQ(w.device.GetTransform(platform::TransformState::View), view);
    EXPECT_EQ(w.device.GetRenderState(RenderState::ZWriteEnable), 1u);
}

TEST(Weather, SkyBoxDrawsTheTextureLoadedAnewAfterADeviceReset) {
    WeatherWorld w;
    const int32_t id = w.manager.GetResource(kResTexture, "sky face");
    w.manager.FindAs<CResourceTex>(id)->SetCreateInfo(4, 4, 0xFF0000FF);
    w.manager.EnsureLoaded(id);
    CSkyBox box;
    // One reference per face, as the box gives each back.
    for (int32_t& face : box.i_texture_ids) face = w.manager.GetResource(kResTexture, "sky face");
    w.manager.Release(id);
    box.Render();
    // A weak pointer watches the texture without keeping it alive through the reset.
    const std::weak_ptr<platform::Texture> before = w.manager.FindAs<CResourceTex>(id)->p_resource;
    w.manager.OnDeviceLost();
    box.OnDeviceLost();
    // The device's texture slot is cleared too, so that only the manager or the box could still
    // hold the texture.
    w.device.SetTexture(0, nullptr);
    w.device.ClearRecord();
    EXPECT_TRUE(before.expired()) << "not held through the reset";
    w.manager.OnDeviceRestored();
    box.Render();
    ASSERT_EQ(w.device.Draws().size(), 6u);
    // After the restore the box draws the newly created texture, not an id pointing at a lost one.
    EXPECT_EQ(w.device.Draws()[0].state.textures[0], w.manager.FindAs<CResourceTex>(id)->p_resource);
}

TEST(Weather, SkyDomeFollowsTheRecord) {
    WeatherWorld w;
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(w.WeatherFile("dome.wth", "dome sky.bmp\ndome_offset -3\ndome_scale 2 1 2\ndome_unlit 1\n").c_str()));
    CVisualSky* dome = weather->SkyDome();
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(dome->v_scale, Vector3(2, 1, 2));
    // The single dome_offset number becomes the y of the offset.
    EXPECT_EQ(dome->v_offset, Vector3(0, -3, 0));
    EXPECT_TRUE(dome->b_no_lighting);
    ASSERT_TRUE(weather->Load(w.WeatherFile("none.wth", "ambient 0 0 0\n").c_str()));
    // A load with no dome line kills the dome and the weather forgets it.
    EXPECT_TRUE(dome->b_kill);
    EXPECT_EQ(weather->SkyDome(), nullptr);
}

// A weather script that another hand ended (a mod's EntKillAllItems) is still the weather's to
// end: once it has gone, the next load says so; one still listed, or still running, is ended
// without a word.
TEST(Weather, TheNextLoadSaysWhenItsScriptHasGoneBeforeIt) {
    // ended_by_another marks the script item killed, gone lets the list purge it, and reported is
    // whether the next load must log its absence.
    struct Case {
        const char* what;
        bool ended_by_another;
        bool gone;
        bool reported;
    };
    const Case cases[] = {
        {"running", false, false, false},
        {"ended, still listed", true, false, false},
        {"ended and gone", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeatherWorld w;
        CScriptEngine engine;
        ScopedValue<CScriptEngine*> in_p_script_engine(g_app.p_script_engine, &engine);
        // The script is UTF-16LE: the FF FE byte order mark, then each ASCII character followed by
        // a zero byte.
        std::string script = "\xFF\xFE";
        for (char ch : std::string("void Main()\r\n{\r\n}\r\n")) script += std::string(1, ch) + '\0';
        w.files.Write("storm.c", script);
        CWeather* weather = w.AddWeather();
        ASSERT_TRUE(weather->Load(w.WeatherFile("storm.wth", "script " + w.files.File("storm.c") + "\n").c_str()));
        CThing* rain = w.list.FindById(weather->i_script_id);
        ASSERT_NE(rain, nullptr);
        if (c.ended_by_another) rain->b_kill = 1;
        if (c.gone) {
            w.list.ThinkAll();  // the item goes, and the weather steps after it
            w.list.ThinkAll();
        }
        ASSERT_TRUE(weather->Load(w.WeatherFile("overcast.wth", "ambient 0 0 0\n").c_str()));
        EXPECT_EQ(w.log.HasError("Unable to kill weather script, already dead?"), c.reported);
        // In every case the load leaves the weather with no script id.
        EXPECT_EQ(weather->i_script_id, -1);
        if (!c.gone) {
            // Only an item still in the list can be read here; one that is gone has been deleted.
            EXPECT_TRUE(rain->b_kill);
        }
        // Things are deleted here, while the local engine is still installed; w was declared
        // first, so its destructor runs after the engine and its ScopedValue have gone.
        w.list.DeleteAll();
    }
}

TEST(Weather, ScriptRestartsWithEachLoadAndDiesWithTheWeather) {
    WeatherWorld w;
    CScriptEngine engine;
    ScopedValue<CScriptEngine*> in_p_script_engine(g_app.p_script_engine, &engine);
    std::string script = "\xFF\xFE";
    for (char c : std::string("void Main()\r\n{\r\n}\r\n")) script += std::string(1, c) + '\0';
    w.files.Write("storm.c", script);
    const std::string file = w.WeatherFile("storm.wth", "script " + w.files.File("storm.c") + "\n");
    CWeather* weather = w.AddWeather();
    ASSERT_TRUE(weather->Load(file.c_str()));
    auto* first = dynamic_cast<CEntItem*>(w.list.FindById(weather->i_script_id));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "WeatherScript");
    // A script index other than -1 shows that the item was given the compiled script.
    EXPECT_NE(first->i_script, -1);
    ASSERT_TRUE(weather->Load(file.c_str()));
    // Each load ends the running script item and starts a new one.
    EXPECT_TRUE(first->b_kill);
    auto* second = dynamic_cast<CEntItem*>(w.list.FindById(weather->i_script_id));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    w.list.PurgeKilled();
    second->b_kill = 1;
    // The second purge removes the killed script item, so KillScript finds no item for its id,
    // logs that, and still clears the id.
    w.list.PurgeKilled();
    weather->KillScript();
    EXPECT_TRUE(w.log.HasError("Unable to kill weather script, already dead?"));
    EXPECT_EQ(weather->i_script_id, -1);

    ASSERT_TRUE(weather->Load(file.c_str()));
    const int32_t item_id = weather->i_script_id;
    weather->b_kill = 1;
    w.list.PurgeKilled();
    // Purging the killed weather clears the context's weather pointer and marks its script item
    // killed; the item is still listed until a later purge.
    EXPECT_EQ(g_app.p_weather, nullptr);
    EXPECT_TRUE(w.list.FindById(item_id)->b_kill);
    // Deleted while the local engine is still installed in g_app, before the locals' destructors
    // run.
    w.list.DeleteAll();
}
