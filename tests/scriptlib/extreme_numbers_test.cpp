// Script functions given the extremes of their number types (the ends of the int range, NaN and
// infinity, which reach them from files and from other functions' results) give defined results
// instead of overflowing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>

#include "library_world.h"
#include "scriptlib/function_index.h"
#include "scriptlib/registration.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "world/camera.h"
#include "world/ent_item.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A call record of these parameters: ints stay ints, everything else is a float.
struct Parm {
    bool is_int;
    double value;
};
Parm Int(int32_t v) { return {true, double(v)}; }
Parm Float(float v) { return {false, double(v)}; }

}  // namespace

TEST(ExtremeNumbers, FunctionsGiveDefinedResults) {
    LibraryWorld world;
    world.StartInterface(800, 600);
    CPic* pic = world.Add<CPic>();
    CTextBox* box = world.Add<CTextBox>();
    CEntItem* item = world.Add<CEntItem>();
    CEntItem* far = world.Add<CEntItem>();
    struct Row {
        const char* function;
        std::vector<Parm> parms;
        std::function<void()> before;
        std::function<void(const CScriptPassVars&)> check;
    } rows[] = {
        // Bottom-centre anchoring for a design width of INT_MIN: half the 64-bit difference.
        {"EntSetResAdjust", {Int(pic->i_id), Int(1), Int(INT_MIN), Int(1)}, [&] { pic->v_pos = Vector3(); },
         [&](const CScriptPassVars&) {
             EXPECT_EQ(pic->v_pos.x, float((800LL - INT_MIN) / 2));
             EXPECT_EQ(pic->v_pos.y, 599.0f);
         }},
        {"EntSetLayer", {Int(pic->i_id), Int(INT_MAX)}, [] {},
         [&](const CScriptPassVars&) { EXPECT_EQ(pic->i_sort_level, platform::ClampToInt(double(INT_MAX))); }},
        // A dialog's pieces stand up to two layers above it: the top of the range keeps room for them.
        {"EntSetLayer", {Int(box->i_id), Int(INT_MAX)}, [] {},
         [&](const CScriptPassVars&) { EXPECT_EQ(box->i_layer, INT_MAX - 2); }},
        {"EntSetLayer", {Int(pic->i_id), Int(INT_MIN)}, [] {},
         [&](const CScriptPassVars&) { EXPECT_EQ(pic->i_sort_level, INT_MIN + kPicLayerBase); }},
        {"EntDistance", {Int(item->i_id), Int(far->i_id)}, [&] { far->v_pos = Vector3(kNaN, 0, 0); },
         [](const CScriptPassVars& pv) { EXPECT_TRUE(std::isnan(pv.var_return.GetFloat())); }},
        {"EntDistance", {Int(item->i_id), Int(far->i_id)}, [&] { far->v_pos = Vector3(0, -kInf, 1); },
         [](const CScriptPassVars& pv) { EXPECT_EQ(pv.var_return.GetFloat(), kInf); }},
        // Beyond the integers the estimate goes on in floating point: largest + 11/32 middle.
        {"EntDistance", {Int(item->i_id), Int(far->i_id)}, [&] { far->v_pos = Vector3(1e30f, 0, -3.2e31f); },
         [](const CScriptPassVars& pv) { EXPECT_FLOAT_EQ(pv.var_return.GetFloat(), 3.2e31f + 11e30f / 32); }},
        // A fade distance that is not a number is reached at once; an infinite one never.
        {"EntSetSmartFade", {Int(item->i_id), Float(kNaN), Float(kInf)}, [] {},
         [&](const CScriptPassVars&) {
             world.Steps(1);
             EXPECT_EQ(item->u_tint, 0xFFFFFFFFu);
         }},
        {"EntSetSmartFade", {Int(item->i_id), Float(kInf), Float(0)}, [] {},
         [&](const CScriptPassVars&) {
             world.Steps(1);
             EXPECT_EQ(item->u_tint, 0x00FFFFFFu);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        const ScriptFunctionInfo* info = FindScriptFunctionInfo(row.function);
        ASSERT_TRUE(info && info->handler);
        row.before();
        CScriptPassVars pv;
        for (size_t k = 0; k < row.parms.size(); ++k) {
            if (row.parms[k].is_int) {
                pv.var[k].SetNumber(VAR_INT, int32_t(row.parms[k].value));
            } else {
                pv.var[k].SetNumber(VAR_FLOAT, 0);
                pv.var[k].SetFloat(float(row.parms[k].value));
            }
        }
        info->handler(&pv);
        row.check(pv);
    }
    EXPECT_TRUE(world.log.errors.empty());
}

namespace {

// Script lines that make a NaN and the infinities of both signs from finite literals, as numbers
// and in one component of a vector, through the language's own arithmetic: a script makes
// them so (and a save a script's variables are loaded from may hold them).
constexpr const char* kMakeNotFinite =
    "float bad_nan = 0.0;\nbad_nan /= 0.0;\nfloat bad_inf = 1.0e39;\nfloat bad_ninf = -1.0e39;\n"
    "vector3 bad_vinf = MakeVector3(0.0, 0.0, 3.0e38);\nbad_vinf += bad_vinf;\n"
    "vector3 bad_vninf = MakeVector3(-3.0e38, 0.0, 0.0);\nbad_vninf += bad_vninf;\n"
    "vector3 bad_vnan = MakeVector3(0.0, 3.0e38, 0.0);\nbad_vnan += bad_vnan;\nbad_vnan -= bad_vnan;\n";

std::string NotFiniteLine(const std::string& function, int parm) {
    return function + "> parm " + std::to_string(parm) + " is not a finite number; nothing is changed.";
}

}  // namespace

// Every native of the index that takes a number or a vector, given one that is not finite in
// any of those places, through a script's call: one line naming it and the place, the native
// not run (a by-id one would otherwise say that no thing has id 99; a creating one would make
// a thing) and the variable the result would go to kept.
TEST(ExtremeNumbers, EveryNativeRefusesANumberThatIsNotFinite) {
    LibraryWorld world;
    world.StartInterface(800, 600);
    world.StartSound();
    RegisterIndexedFunctions(7);
    const int32_t last_id = world.list.i_last_id;
    size_t calls = 0;
    for (size_t n = 0; n < ScriptFunctionIndexSize(); ++n) {
        const ScriptFunctionInfo& info = ScriptFunctionIndex()[n];
        for (int bad_at = 0; bad_at < info.parm_count; ++bad_at) {
            const int bad_type = info.parms[bad_at];
            if (bad_type != VAR_FLOAT && bad_type != VAR_VECTOR3) continue;
            const std::vector<const char*> bads = bad_type == VAR_FLOAT
                                                      ? std::vector<const char*>{"bad_nan", "bad_inf", "bad_ninf"}
                                                      : std::vector<const char*>{"bad_vnan", "bad_vinf", "bad_vninf"};
            for (const char* bad : bads) {
                std::string args;
                for (int p = 0; p < info.parm_count; ++p) {
                    if (p) args += ", ";
                    if (p == bad_at) args += bad;
                    else if (info.parms[p] == VAR_INT) args += "99";
                    else if (info.parms[p] == VAR_FLOAT) args += "1.5";
                    else if (info.parms[p] == VAR_VECTOR3) args += "v";
                    else args += "\"x\"";
                }
                const char* target = info.result == VAR_INT       ? "r = "
                                     : info.result == VAR_FLOAT   ? "t = "
                                     : info.result == VAR_WCHAR   ? "s = "
                                     : info.result == VAR_VECTOR3 ? "v = "
                                                                  : "";
                const std::string call = std::string(target) + info.name + "(" + args + ");";
                SCOPED_TRACE(call);
                world.log.errors.clear();
                world.log.messages.clear();
                world.Run(std::string("int r = 5;\nfloat t = 2.5;\nstring s = \"kept\";\n"
                                      "vector3 v = MakeVector3(1.0, 2.0, 3.0);\n") +
                          kMakeNotFinite + call + "\nLogMsg(\"$r$ $t$ $s$ $v$\");\n");
                EXPECT_EQ(world.log.errors, std::vector<std::string>{NotFiniteLine(info.name, bad_at + 1)});
                EXPECT_EQ(world.log.messages,
                          std::vector<std::string>{"5 2.500000 kept X: 1.0000 Y: 2.0000 Z: 3.0000"});
                ++calls;
            }
        }
    }
    // No thing but the scripted items the test ran was made.
    EXPECT_EQ(world.list.i_last_id - last_id, int32_t(calls));
    EXPECT_GT(calls, 150u);
}

// A number is checked whatever the place it is given in: an int's place given a float that is
// not finite refuses the call too (it would otherwise reach the native as some int).
TEST(ExtremeNumbers, ANotFiniteFloatInAnIntsPlaceIsRefused) {
    LibraryWorld world;
    CEntItem* item = world.Add<CEntItem>();
    item->i_sort_level = 7;
    world.log.messages.clear();
    world.Run(std::string(kMakeNotFinite) + "EntSetLayer(" + Id(item) + ", bad_inf);\nWait(bad_nan);\nLogMsg(\"on\");\n");
    // After the lines the parse gives for a float in an int's place.
    ASSERT_EQ(world.log.errors.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(world.log.errors.begin() + 2, world.log.errors.end()),
              (std::vector<std::string>{NotFiniteLine("EntSetLayer", 2), NotFiniteLine("Wait", 1)}));
    EXPECT_EQ(item->i_sort_level, 7);
    // The refused wait did not stop the script.
    EXPECT_EQ(world.log.messages, std::vector<std::string>{"on"});
}

// A setter given NaN or infinity by a script keeps the thing's old position, heading, tilt,
// scale, force, fade, radius or offset; the same call with finite values sets them.
TEST(ExtremeNumbers, SettersKeepTheOldValueForOneThatIsNotFinite) {
    LibraryWorld world;
    CEntItem* item = world.Add<CEntItem>();
    CCamera* camera = world.camera;
    ASSERT_NE(camera, nullptr);
    struct Row {
        const char* function;
        CThing* thing;
        bool vector;
        size_t floats;
        std::function<std::vector<float>()> state;
    } rows[] = {
        {"EntSetPosition", item, true, 3, [&] { return std::vector<float>{item->v_pos.x, item->v_pos.y, item->v_pos.z}; }},
        {"EntSetPosition", camera, true, 3, [&] { return std::vector<float>{camera->v_pos.x, camera->v_target.z}; }},
        {"EntSetTargetPosition", camera, true, 3, [&] { return std::vector<float>{camera->v_target.x, camera->v_target.y}; }},
        {"EntSetDirection", item, false, 1, [&] { return std::vector<float>{item->f_dir, item->f_target_dir}; }},
        // The camera turns towards its heading at every step the script runs in.
        {"EntSetDirection", camera, false, 1, [&] { return std::vector<float>{camera->f_target_heading}; }},
        {"EntSetTargetDirection", item, false, 1, [&] { return std::vector<float>{item->f_target_dir}; }},
        {"EntSetTilt", camera, false, 1, [&] { return std::vector<float>{camera->f_tilt, camera->f_target_tilt}; }},
        {"EntSetTargetTilt", camera, false, 1, [&] { return std::vector<float>{camera->f_target_tilt}; }},
        {"EntSetUniformScale", item, false, 1, [&] { return std::vector<float>{item->GetScale().x}; }},
        {"EntSetScale", item, true, 3, [&] { return std::vector<float>{item->GetScale().x, item->GetScale().z}; }},
        {"EntForceSet", item, true, 3, [&] { return std::vector<float>{item->v_force.x, item->v_force.y}; }},
        {"EntForceMod", item, false, 3, [&] { return std::vector<float>{item->v_force.x, item->v_force.z}; }},
        {"EntSetSmartFade", item, false, 2, [&] { return std::vector<float>{item->f_fade, item->f_fade_b}; }},
        {"EntSetRadiusMod", item, false, 1, [&] { return std::vector<float>{item->f_size_factor}; }},
        {"EntSetDrawOffset", item, true, 3, [&] { return std::vector<float>{item->v_offset.x, item->v_offset.z}; }},
    };
    auto run = [&](const Row& row, const std::string& args) {
        world.log.errors.clear();
        world.Run(std::string(kMakeNotFinite) + row.function + "(" + Id(row.thing) + args + ");\n");
    };
    float finite = 0.25f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        finite += 0.125f;  // a value no row before has set
        std::vector<std::pair<std::string, int>> refused;  // the arguments after the id, the place refused
        if (row.vector) {
            for (const char* bad : {"bad_vnan", "bad_vinf", "bad_vninf"}) refused.push_back({std::string(", ") + bad, 2});
        } else {
            for (const char* bad : {"bad_nan", "bad_inf", "bad_ninf"}) {
                for (size_t at = 0; at < row.floats; ++at) {
                    std::string args;
                    for (size_t k = 0; k < row.floats; ++k) args += std::string(", ") + (k == at ? bad : "2.0");
                    refused.push_back({args, int(2 + at)});
                }
            }
        }
        for (const auto& [args, place] : refused) {
            const std::vector<float> before = row.state();
            run(row, args);
            EXPECT_EQ(row.state(), before) << args;
            EXPECT_EQ(world.log.errors, std::vector<std::string>{NotFiniteLine(row.function, place)}) << args;
        }
        const std::vector<float> before = row.state();
        char value[32];
        std::snprintf(value, sizeof value, "%.4f", double(finite));
        std::string args;
        if (row.vector) {
            // Through a variable: a call's arguments are names and literals.
            world.log.errors.clear();
            world.Run(std::string("vector3 given = MakeVector3(") + value + ", " + value + ", " + value + ");\n" +
                      row.function + "(" + Id(row.thing) + ", given);\n");
        } else {
            for (size_t k = 0; k < row.floats; ++k) args += std::string(", ") + value;
            run(row, args);
        }
        EXPECT_NE(row.state(), before);
        EXPECT_TRUE(world.log.errors.empty()) << world.log.errors[0];
    }
}
