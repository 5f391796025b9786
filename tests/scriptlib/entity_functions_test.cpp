// The entity families through scripts on the running engine: places, headings, tilt and the
// camera's targets; forces, speeds and collision; models, colours and scale; running functions
// of an item's script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_ent_world.h"
#include "scene/resource.h"
#include "shell/render_helpers.h"

using Lines = std::vector<std::string>;

// Gives a plain item a place and reads it back, then places the camera; EntSetTargetPosition is
// taken by the camera but refused for the item, which writes the only error line.
TEST(TransformFunctions, PositionsForItemsAndTheCamera) {
    LibraryEntWorld w;
    CEntItem* rock = w.AddPlainItem("Rock");
    const std::string r = Id(rock), cam = Id(w.camera);
    // A vector read back into a string prints as "X: … Y: … Z: …" with four decimals, so the
    // item's place comes back as exactly one message.
    w.Run("vector3 a = MakeVector3(1.0, 2.0, 3.0);\nvector3 b = MakeVector3(10.0, 5.0, 20.0);\n"
          "EntSetPosition(" + r + ", a);\nvector3 p = EntGetPosition(" + r + ");\nLogMsg(\"$p$\");\n"
          "EntSetPosition(" + cam + ", b);\nEntSetTargetPosition(" + r + ", b);\n");
    EXPECT_EQ(w.log.messages, Lines{"X: 1.0000 Y: 2.0000 Z: 3.0000"});
    EXPECT_EQ(w.log.errors, Lines{"EntSetTargetPosition> Don't know how to set this object."});
    EXPECT_EQ(rock->v_pos, Vector3(1, 2, 3));
    // The free camera was put there and its target with it, so it does not ease back.
    EXPECT_EQ(w.camera->v_target, Vector3(10, 5, 20));
    // The camera's place and target are the same point, so five steps leave it where it stands.
    w.Steps(5);
    EXPECT_EQ(w.camera->v_pos, Vector3(10, 5, 20));

    // Only the target moves here; the place stays at x = 10 until steps carry it along.
    w.Run("vector3 c = MakeVector3(20.0, 5.0, 20.0);\nEntSetTargetPosition(" + cam + ", c);\n");
    EXPECT_EQ(w.camera->v_target, Vector3(20, 5, 20));
    w.Steps(5);
    EXPECT_GT(w.camera->v_pos.x, 10.0f);  // gliding toward the target
    EXPECT_LT(w.camera->v_pos.x, 20.0f);
}

// Headings given to items are brought within one turn with their sign kept, while the camera keeps
// the number it is given. An entity that is no scripted item refuses a target heading but takes a
// direct one.
TEST(TransformFunctions, HeadingsAreReducedAndTheCameraTurnsApart) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    CEntItem* b = w.AddPlainItem("B");
    auto* other = new CEnt();  // an entity that is no scripted item, as the player's mower
    w.list.AddThing(other);
    const std::string cam = Id(w.camera);
    w.Run("EntSetTargetDirection(" + Id(a) + ", 7.0);\nEntSetTargetDirection(" + Id(b) + ", -7.0);\n"
          "EntSetTargetDirection(" + Id(other) + ", 1.0);\nEntSetTargetDirection(" + cam + ", 7.0);\n");
    // 7 less one full turn: 7 − 6.2831853 ≈ 0.7168145; the −7 below gives the same size with a
    // minus sign.
    EXPECT_FLOAT_EQ(a->f_target_dir, 0.7168145f);
    EXPECT_FLOAT_EQ(b->f_target_dir, -0.7168145f);
    EXPECT_EQ(w.log.errors, Lines{"EntSetTargetDirection> Don't know how to turn this object."});
    EXPECT_EQ(other->f_target_dir, 0.0f);
    // Not reduced: the camera's target heading holds 7.0 as given.
    EXPECT_FLOAT_EQ(w.camera->f_target_heading, 7.0f);

    // EntSetDirection reduces the same way; the float is printed with six decimals, so the message
    // is "0.716815".
    w.Run("EntSetDirection(" + Id(a) + ", 7.0);\nfloat d = EntGetDirection(" + Id(a) + ");\nLogMsg(\"$d$\");\n"
          "EntSetDirection(" + Id(other) + ", 2.0);\nEntSetDirection(" + cam + ", 1.25);\n");
    EXPECT_EQ(w.log.messages, Lines{"0.716815"});
    EXPECT_FLOAT_EQ(a->f_dir, 0.7168145f);
    EXPECT_FLOAT_EQ(a->f_target_dir, 0.7168145f);  // stands at the new heading: nothing turns
    // The plain entity that refused EntSetTargetDirection accepts EntSetDirection, which sets its
    // heading and target together.
    EXPECT_FLOAT_EQ(other->f_dir, 2.0f);
    EXPECT_FLOAT_EQ(other->f_target_dir, 2.0f);
    // On the camera a direct heading sets both the direction and the target heading, so it has
    // nothing to turn toward.
    EXPECT_FLOAT_EQ(w.camera->f_direction, 1.25f);
    EXPECT_FLOAT_EQ(w.camera->f_target_heading, 1.25f);
}

TEST(TransformFunctions, TiltForTheCameraAndForItems) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    const std::string cam = Id(w.camera);
    w.Run("EntSetTilt(" + cam + ", 0.5);\nEntSetTilt(" + Id(a) + ", 0.25);\n");
    // The camera looks at the new tilt at once and stays there; every visual takes it as its
    // script tilt.
    EXPECT_FLOAT_EQ(w.camera->f_tilt, 0.5f);
    EXPECT_FLOAT_EQ(w.camera->f_target_tilt, 0.5f);
    EXPECT_FLOAT_EQ(w.camera->f_script_tilt, 0.5f);
    EXPECT_FLOAT_EQ(a->f_script_tilt, 0.25f);
    // The item only takes the value as its script tilt; its own tilt stays 0.
    EXPECT_EQ(a->f_tilt, 0.0f);
    // The camera takes a target tilt; the item refuses it and writes the one error line.
    w.Run("EntSetTargetTilt(" + cam + ", 0.75);\nEntSetTargetTilt(" + Id(a) + ", 0.75);\n");
    EXPECT_EQ(w.log.errors, Lines{"EntSetTargetTilt> Don't know how to tilt this object."});
    // The camera eases from the tilt it was set to toward its target.
    EXPECT_GT(w.camera->f_tilt, 0.5f);
    EXPECT_LT(w.camera->f_tilt, 0.75f);
    EXPECT_FLOAT_EQ(w.camera->f_target_tilt, 0.75f);
}

// EntFace sets the target heading toward another thing, and EntDistance measures between two
// things. Ids 99999 name no thing, and EntSetXY moves a thing's x and y.
TEST(TransformFunctions, FacingDistancesAndScreenPlaces) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A", {0, 0, 0});
    CEntItem* east = w.AddPlainItem("East", {10, 0, 0});
    CEntItem* far = w.AddPlainItem("Far", {3, 4, 12});
    CEntItem* same = w.AddPlainItem("Same", {0, 0, 0});
    const std::string id = Id(a);
    w.Run("EntFace(" + id + ", " + Id(east) + ");\nfloat f = EntGetDirection(" + id + ");\n"
          "float d = EntDistance(" + id + ", " + Id(far) + ");\nfloat z = EntDistance(" + id + ", " + Id(same) + ");\n"
          "LogMsg(\"$d$ $z$\");\nEntFace(" + id + ", 99999);\nEntDistance(" + id + ", 99999);\n"
          "EntSetXY(" + Id(east) + ", 120.0, 80.0);\n");
    // East lies along +x from the origin, which gives a quarter turn written as 1.57, not as π/2.
    EXPECT_FLOAT_EQ(a->f_target_dir, 1.57f);
    char expected[64];
    // The distance to (3, 4, 12) is the engine's estimate from ApproxDistance3D rather than the
    // exact 13. The thing at the same place gives 0, printed as "0.000000".
    std::snprintf(expected, sizeof expected, "%f 0.000000", ApproxDistance3D(3, 4, 12));
    EXPECT_EQ(w.log.messages, Lines{expected});
    // A bad second id names the first id.
    EXPECT_EQ(w.log.errors, (Lines{"EntFace> first parm " + id + " is invalid.", "EntDistance> first parm " + id + " is invalid."}));
    EXPECT_EQ(east->v_pos.x, 120.0f);
    EXPECT_EQ(east->v_pos.y, 80.0f);

    w.Run("EntFaceAway(" + id + ", " + Id(east) + ");\n");
    // Facing away adds half a turn to the facing heading: 1.57 + 3.1415927 ≈ 4.7116.
    EXPECT_FLOAT_EQ(a->f_target_dir, 1.57f + 3.1415927f);
}

TEST(PhysicsFunctions, ForcesAddByTheStepAndReadTheLastMove) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    a->v_move = Vector3(3, 4, 0);
    const std::string id = Id(a);
    // A value of 100 adds 1 to the force, so the force is the given number over 100; the x part
    // stays 0.
    w.Run("EntForceMod(" + id + ", 0, 100, 0);\n");
    EXPECT_EQ(a->v_force.y, 1.0f);
    EXPECT_EQ(a->v_force.x, 0.0f);
    // Each call adds on top: two more calls bring y from 1 to 3.
    w.Run("EntForceMod(" + id + ", 0, 100, 0);\nEntForceMod(" + id + ", 0, 100, 0);\n");
    EXPECT_EQ(a->v_force.y, 3.0f);
    // EntForceSet replaces the force outright. EntVelocityGet reads the length of the last move
    // (3, 4, 0), which is 5.
    w.Run("vector3 f = MakeVector3(1.0, 0.0, 0.0);\nEntForceSet(" + id + ", f);\nvector3 g = EntForceGet(" + id +
          ");\nfloat v = EntVelocityGet(" + id + ");\nLogMsg(\"$g$ $v$\");\n");
    EXPECT_EQ(a->v_force, Vector3(1, 0, 0));
    EXPECT_EQ(w.log.messages, Lines{"X: 3.0000 Y: 4.0000 Z: 0.0000 5.000000"});
}

TEST(PhysicsFunctions, SpeedsCollisionAndTheSmallSettings) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    // The x scale and the static flag are set beforehand so that the radius and the freeing can be
    // checked.
    a->v_scale = Vector3(1.5f, 1, 1);
    a->b_static = 1;
    const std::string id = Id(a);
    w.Run("EntSetSpeed(" + id + ", 7.5);\nEntSetMaxSpeed(" + id + ", 12.0);\nEntSetTurnSpeed(" + id + ", 3.0);\n"
          "EntSetSkid(" + id + ", 0.2);\nEntSetGroundFriction(" + id + ", 0.4);\nEntSetBounce(" + id + ", 0.9);\n"
          "EntSetWallBounce(" + id + ", 2);\nEntSetCollisionType(" + id + ", 0);\nEntSetPhysics(" + id + ", 1);\n"
          "EntSetRadiusMod(" + id + ", 2.0);\nEntSetBounceSound(" + id + ", \"sound\\\\thud.wav\", 0.5, 3);\n"
          "EntSetSpecial(" + id + ", 0, 3.0);\nEntSetSpecial(" + id + ", 1, 2.0);\n");
    // Type 0 switches rolling on and sets its factor; type 1 is refused with the only error line.
    EXPECT_EQ(w.log.errors,
              Lines{"EntSetSpecial - Type 1 is an unknown property.  Right now there is only type 0 for roll."});
    EXPECT_FLOAT_EQ(a->f_target_speed, 7.5f);
    EXPECT_FLOAT_EQ(a->f_max_speed, 12.0f);
    EXPECT_FLOAT_EQ(a->f_turn_rate, 3.0f);
    EXPECT_FLOAT_EQ(a->f_skid, 0.2f);
    EXPECT_FLOAT_EQ(a->f_ground_friction, 0.4f);
    EXPECT_FLOAT_EQ(a->f_bounce, 0.9f);
    EXPECT_EQ(a->i_wall_bounce, 2);
    EXPECT_EQ(a->i_collision_type, 0);
    EXPECT_EQ(a->i_collision_mode, 1);
    EXPECT_EQ(a->b_static, 0);  // a moving mode frees a static item
    EXPECT_FLOAT_EQ(a->f_size_factor, 2.0f);
    // 1.5 (x scale) × 2.0 (factor) = 3.0.
    EXPECT_FLOAT_EQ(a->f_radius, 3.0f);  // no model: the x scale times the factor
    EXPECT_STREQ(a->st_bounce_sound, "sound\\thud.wav");
    EXPECT_EQ(a->b_roll, 1);
    EXPECT_FLOAT_EQ(a->f_roll_factor, 3.0f);
    w.Run("EntSetSpecial(" + id + ", 0, 0.0);\n");
    EXPECT_EQ(a->b_roll, 0);
    EXPECT_FLOAT_EQ(a->f_roll_factor, 3.0f);  // kept for the next time rolling is switched on

    // A static template item is freed in its item record as well.
    w.Run("int g = CreateEntityFromTemplate(\"Garden\", \"Gnome\");\nLogMsg(\"$g$\");\n");
    // LoggedInt(0) reads the id that the script wrote as its first message.
    auto* gnome = w.Find<CEntItem>(w.LoggedInt(0));
    ASSERT_NE(gnome, nullptr);
    gnome->SetStatic(1);
    // Mode 0 leaves the item record's static flag at 1.
    w.Run("EntSetPhysics(" + Id(gnome) + ", 0);\n");
    EXPECT_EQ(gnome->Item()->b_static, 1);
    // Mode 2 frees both the item and its record, and stores the mode.
    w.Run("EntSetPhysics(" + Id(gnome) + ", 2);\n");
    EXPECT_EQ(gnome->b_static, 0);
    EXPECT_EQ(gnome->Item()->b_static, 0);
    EXPECT_EQ(gnome->i_collision_mode, 2);
}

// The case of the extension does not matter (".MD2"). Only the last extension counts, so
// "gnome.x.bak" is a sprite, and a name with no extension is a sprite too.
TEST(AppearanceFunctions, ModelsAreChosenByExtension) {
    LibraryEntWorld w;
    struct Case {
        const char* file;
        int type;
    };
    const Case cases[] = {
        {"model\\\\lawnmower2.x", kResXMesh},   {"model\\\\walker.MD2", kResMD2}, {"model\\\\walker.kdl", kResKDL},
        {"interface\\\\textbox.dds", kResSprite}, {"flower", kResSprite},        {"model\\\\gnome.x.bak", kResSprite},
    };
    for (const Case& c : cases) {
        CEntItem* a = w.AddPlainItem("A");
        w.Run("EntSetModel(" + Id(a) + ", \"" + c.file + "\");\n");
        EXPECT_EQ(a->i_resource_type, c.type) << c.file;
        // Every case loads something: the resource id is never 0.
        EXPECT_NE(a->i_resource_id, 0) << c.file;
    }
    CEntItem* a = w.AddPlainItem("A");
    w.Run("EntSetModel(" + Id(a) + ", \"model\\\\lawnmower2.x\");\n");
    // The mesh's id is kept to show that the sprite replaces it below.
    const int32_t mesh = a->i_resource_id;
    w.Run("EntSetSprite(" + Id(a) + ", \"texture\\\\flower.dds\");\n");
    EXPECT_EQ(a->i_resource_type, kResSprite);
    EXPECT_EQ(a->i_sprite_mips, 1);
    EXPECT_NE(a->i_resource_id, mesh);
    // The script's escaped double backslash is stored as one backslash.
    EXPECT_STREQ(a->st_resource_name, "texture\\flower.dds");

    // Preloading a ".x" file makes a mesh and a ".dds" file a texture (not a sprite), both found
    // in the manager by type and name.
    w.Run("PreloadGraphic(\"model\\\\tree.x\");\nPreloadGraphic(\"texture\\\\bark.dds\");\n");
    EXPECT_NE(w.manager->FindByTypeAndName(kResXMesh, "model\\tree.x"), 0);
    EXPECT_NE(w.manager->FindByTypeAndName(kResTexture, "texture\\bark.dds"), 0);
}

TEST(AppearanceFunctions, ColoursScaleVisibilityAndTheSmallSettings) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    const std::string id = Id(a);
    struct Case {
        const char* parts;
        uint32_t argb;
    };
    // The parts are red, green, blue and alpha, packed as ARGB with alpha on top. Each part wraps
    // at 256 instead of clamping: 300 gives 0x2C (44), −1 gives 0xFF, 256 gives 0x00 and 511 gives
    // 0xFF.
    const Case colours[] = {
        {"255, 0, 0, 128", 0x80FF0000u}, {"300, 0, 0, 255", 0xFF2C0000u}, {"1, 2, 3, 4", 0x04010203u},
        {"-1, 256, 511, 0", 0x00FF00FFu},
    };
    for (const Case& c : colours) {
        w.Run("EntSetColor(" + id + ", " + c.parts + ");\n");
        EXPECT_EQ(a->u_tint, c.argb) << c.parts;
    }
    // A no-draw value of 5 reads back as 1. The animation by name is refused because no animation
    // is loaded.
    w.Run("EntSetNoDraw(" + id + ", 5);\nint h = EntGetNoDraw(" + id + ");\nEntSetShadow(" + id + ", 1);\n"
          "EntSetSmartFade(" + id + ", 2.0, 0.0);\nvector3 o = MakeVector3(0.0, 1.5, 0.0);\nEntSetDrawOffset(" + id + ", o);\n"
          "EntRotateBaseFrameYX(" + id + ", 0.0, 0.0);\nEntSetResAdjust(" + id + ", 2, 640, 480);\n"
          "EntSetAnimByName(" + id + ", \"run\", -1);\nvector3 v = MakeVector3(2.0, 3.0, 4.0);\nEntSetScale(" + id + ", v);\n"
          "vector3 s = EntGetScale(" + id + ");\nLogMsg(\"$h$ $s$\");\n");
    EXPECT_EQ(w.log.messages, Lines{"1 X: 2.0000 Y: 3.0000 Z: 4.0000"});
    EXPECT_EQ(w.log.errors, Lines{"Can't change to animation run because no animation has been loaded yet."});
    EXPECT_EQ(a->i_shadow_mode, 1);
    EXPECT_EQ(a->b_fade, 1);
    EXPECT_EQ(a->v_offset, Vector3(0, 1.5f, 0));
    EXPECT_EQ(a->i_anchor, 2);
    EXPECT_EQ(a->i_design_width, 640);

    // A template item scales by its class's base scale (1, 3, 1): the y part for all three.
    w.Run("int g = CreateEntityFromTemplate(\"Garden\", \"Gnome\");\nEntSetUniformScale(g, 2.0);\n"
          "vector3 s = EntGetScale(g);\nLogMsg(\"$g$ $s$\");\n");
    ASSERT_EQ(w.log.messages.size(), 1u);
    // The message starts with the gnome's id, which stoi reads up to the first space.
    auto* gnome = w.Find<CEntItem>(std::stoi(w.log.messages[0]));
    ASSERT_NE(gnome, nullptr);
    // The stored scale is the base y of 3 times 2 in every part, yet EntGetScale reports a y of 2
    // and x and z of 6.
    EXPECT_EQ(gnome->v_scale, Vector3(6, 6, 6));
    EXPECT_EQ(w.log.messages[0], std::to_string(gnome->i_id) + " X: 6.0000 Y: 2.0000 Z: 6.0000");
    // Any other visual takes the plain value.
    w.Run("EntSetUniformScale(" + Id(w.camera) + ", 2.0);\n");
    EXPECT_EQ(w.camera->v_scale, Vector3(2, 2, 2));
}

TEST(ItemScriptFunctions, RunFunctionWithAndWithoutAScript) {
    LibraryEntWorld w;
    CEntItem* bare = w.AddPlainItem("Bare");
    w.Run("int t = CreateEntityFromTemplate(\"Garden\", \"Talker\");\nLogMsg(\"$t$\");\n");
    const int talker = w.LoggedInt(0);
    ASSERT_NE(w.Find<CEntItem>(talker), nullptr);
    w.Steps(1);  // the talker's own first step
    const std::string t = std::to_string(talker);
    // The talker's greet writes its line before the caller's next line. Then come a function the
    // script lacks, an item with no script, and an int where the name should go; the on-hit value
    // 3 is given for a flag.
    w.Run("EntRunFunction(" + t + ", \"greet\");\nLogMsg(\"caller goes on\");\nEntRunFunction(" + t +
          ", \"nothing\");\nEntRunFunction(" + Id(bare) + ", \"greet\");\nEntRunFunction(" + t + ", 5);\n"
          "SetOnHit(" + t + ", 3);\nSetOnTouch(" + t + ", 1);\n");
    EXPECT_EQ(w.log.messages, (Lines{"hello from " + t, "caller goes on"}));
    // (The int given for the name was logged when the script was parsed.)
    ASSERT_EQ(w.log.errors.size(), 3u);
    // Only the start of the line is compared (rfind at 0), because the script's name follows it.
    EXPECT_EQ(w.log.errors[0].rfind("Unable to locate function NOTHING in script ", 0), 0u) << w.log.errors[0];
    EXPECT_EQ(w.log.errors[1], "Um, Bare doesn't have a script loaded, why would it run greet?");
    EXPECT_EQ(w.log.errors[2], "EntRunFunction - Cannot run Talker's script, was sent NULL for the func name.");
    auto* item = w.Find<CEntItem>(talker);
    // The flag stores 1 for the 3 that was given.
    EXPECT_EQ(item->b_on_hit, 1);
    EXPECT_EQ(item->b_on_touch, 1);
    // The wait inside the function belongs to the item's script, which its own steps resume.
    w.ClearLog();
    w.Steps(11);
    EXPECT_EQ(w.log.messages, Lines{"greeted " + t});
}
