// Script functions given the extremes of their number types (the ends of the int range, NaN and
// infinity, which reach them from files and from other functions' results) give defined results
// instead of overflowing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "library_world.h"
#include "scriptlib/function_index.h"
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

// A setter given NaN or infinity keeps the thing's old position, heading, tilt, scale or force,
// and says so once; the same call with finite values sets them. Where a position is asked
// about, no NaN or infinite one is valid.
TEST(ExtremeNumbers, SettersKeepTheOldValueForOneThatIsNotFinite) {
    LibraryWorld world;
    CEntItem* item = world.Add<CEntItem>();
    CCamera* camera = world.camera;
    ASSERT_NE(camera, nullptr);
    auto call = [](const char* function, int32_t id, std::vector<float> floats, bool vector) {
        const ScriptFunctionInfo* info = FindScriptFunctionInfo(function);
        ASSERT_TRUE(info && info->handler) << function;
        CScriptPassVars pv;
        int k = 0;
        if (id >= 0) pv.var[k++].SetNumber(VAR_INT, id);
        if (vector) {
            pv.var[k++].SetVector(floats[0], floats[1], floats[2]);
        } else {
            for (float f : floats) {
                pv.var[k].SetNumber(VAR_FLOAT, 0);
                pv.var[k++].SetFloat(f);
            }
        }
        info->handler(&pv);
    };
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
        {"EntSetDirection", camera, false, 1, [&] { return std::vector<float>{camera->f_direction}; }},
        {"EntSetTargetDirection", item, false, 1, [&] { return std::vector<float>{item->f_target_dir}; }},
        {"EntSetTilt", camera, false, 1, [&] { return std::vector<float>{camera->f_tilt, camera->f_target_tilt}; }},
        {"EntSetTargetTilt", camera, false, 1, [&] { return std::vector<float>{camera->f_target_tilt}; }},
        {"EntSetUniformScale", item, false, 1, [&] { return std::vector<float>{item->GetScale().x}; }},
        {"EntSetScale", item, true, 3, [&] { return std::vector<float>{item->GetScale().x, item->GetScale().z}; }},
        {"EntForceSet", item, true, 3, [&] { return std::vector<float>{item->v_force.x, item->v_force.y}; }},
        {"EntForceMod", item, false, 3, [&] { return std::vector<float>{item->v_force.x, item->v_force.z}; }},
    };
    float finite = 0.25f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        finite += 0.125f;  // a value no row before has set
        for (float bad : {kNaN, kInf, -kInf}) {
            const std::vector<float> before = row.state();
            for (size_t at = 0; at < row.floats; ++at) {
                std::vector<float> given(row.floats, 2.0f);
                given[at] = bad;
                world.log.errors.clear();
                call(row.function, row.thing->i_id, given, row.vector);
                EXPECT_EQ(row.state(), before) << "value " << bad << " at " << at;
                ASSERT_EQ(world.log.errors.size(), 1u);
                const size_t parm = row.vector ? 2 : 2 + at;
                EXPECT_EQ(world.log.errors[0], std::string(row.function) + "> parm " + std::to_string(parm) +
                                                   " is not a finite number; nothing is changed.");
            }
        }
        world.log.errors.clear();
        const std::vector<float> before = row.state();
        call(row.function, row.thing->i_id, std::vector<float>(row.floats, finite), row.vector);
        EXPECT_NE(row.state(), before);
        EXPECT_TRUE(world.log.errors.empty());
    }
    for (const Vector3& where : {Vector3(kNaN, 0, 0), Vector3(0, kInf, 0), Vector3(0, 0, -kInf)}) {
        CScriptPassVars pv;
        pv.var[0].SetVector(where.x, where.y, where.z);
        const char16_t all[] = u"ALL";
        pv.var[1].SetText(all, 3);
        pv.var[2].SetNumber(VAR_INT, 0);
        FindScriptFunctionInfo("IsPositionValid")->handler(&pv);
        EXPECT_EQ(pv.var_return.GetInt(), 0);
    }
}
