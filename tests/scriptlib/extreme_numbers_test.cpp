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
