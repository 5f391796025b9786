/*
 * Gives the scripted item its behaviour: it builds the entity from an item record and its class in
 * the item store, owns one script slot of the script engine, and answers thing messages.
 * InitFromItem picks the class, the resource by file extension and the scale, then loads the
 * class's script. LoadScript leaves the item hidden with b_first_run set, so the first Think runs
 * ONCREATE and MAIN and later Thinks resume the script. The class's base scale is folded into the
 * visual scale, and GetScale divides it back out so that SyncItemRecord writes the record's own
 * scale when the item is saved.
 */
#include "world/ent_item.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/byte_io.h"
#include "scene/resource.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "world/ent_step.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/item_manager.h"
#include "world/zone_item_file.h"

namespace {

constexpr const char* kUnknownSprite = "texture\\unknown.dds";

// Compares the last characters without regard to case; a suffix longer than the text never
// matches.
bool EndsWithNoCase(const char* text, const char* suffix) {
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    if (m > n) return false;
    for (size_t k = 0; k < m; ++k)
        if (std::tolower(static_cast<unsigned char>(text[n - m + k])) != std::tolower(static_cast<unsigned char>(suffix[k])))
            return false;
    return true;
}

// A base scale of 0 from a class file would divide by zero: that component is left as it is.
float DivideOrKeep(float v, float by) { return by != 0.0f ? v / by : v; }

}  // namespace

CEntItem::CEntItem() {
    i_type = kThingScriptedItem;
    f_skid = 0.3f;
    SetTurnSpeed(4.0f);
}

// ONKILL runs at shutdown too: the list being emptied has already detached its chain, so the
// script finds no thing by id or name, and it refuses new things, so the script cannot grow it.
CEntItem::~CEntItem() { KillScript(); }

int CEntItem::LoadScript(const char* file) {
    CScriptEngine* engine = g_app.p_script_engine;
    if (!engine) return -1;
    const int slot = engine->NewScript();
    CScript* script = engine->FindScript(slot);
    if (!script) return -1;
    // i_my_id is set before the file loads, so the script's code sees the item's id from its first
    // line.
    const int my_id = script->AddVar("i_my_id", VAR_INT);
    if (CScriptVar* var = script->GetVar(my_id)) var->SetInt(i_id);
    if (engine->LoadScript(file ? file : "", slot) == -1) {
        engine->KillScript(slot);
        return -1;
    }
    // The old script goes only now, so a failed load leaves the item as it was.
    KillScript();
    i_script = slot;
    b_first_run = 1;
    // The item stays hidden until the first Think runs ONCREATE and MAIN and shows it.
    b_hidden = 1;
    return slot;
}

void CEntItem::KillScript() {
    if (i_script == -1) return;
    const int slot = i_script;
    // Cleared first, so a call that reaches here again while the script ends finds -1 and returns.
    i_script = -1;
    CScriptEngine* engine = g_app.p_script_engine;
    if (engine && engine->IsScriptActive(slot)) engine->EndScript(slot);
}

void CEntItem::RunScriptFunction(const char* upper_name) {
    if (i_script == -1 || !g_app.p_script_engine) return;
    g_app.p_script_engine->RunFunction(i_script, upper_name);
}

void CEntItem::RunFunction(const char* name) {
    if (!name) name = "";
    if (i_script == -1) {
        LogError("Um, %s doesn't have a script loaded, why would it run %s?", GetName(), name);
        return;
    }
    char upper[256];
    // The name is cut to 255 characters and upper-cased, matching the upper-case names the item
    // itself runs, such as ONCREATE and MAIN.
    CopyText(upper, sizeof upper, name);
    for (char* p = upper; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    RunScriptFunction(upper);
}

void CEntItem::SetStatic(uint8_t on) {
    b_static = on;
    // The record gets the flag too, so a later save writes it.
    if (p_item) p_item->b_static = on;
}

void CEntItem::SyncItemRecord() {
    if (!p_item) return;
    p_item->v_pos = v_pos;
    p_item->f_heading = f_target_dir;
    // With a class, the record gets the scale without the base scale: a record scale of 2 with a
    // base of 3 makes a visual scale of 6, and GetScale gives back 6 / 3 = 2.
    p_item->v_scale = p_class ? GetScale() : v_scale;
}

void CEntItem::SetScale(float x, float y, float z) {
    if (p_class) {
        const Vector3& cs = p_class->v_base_scale;
        CVisual::SetScale(x * cs.x, y * cs.y, z * cs.z);
        // The size follows the x scale only.
        SetSize(x * cs.x);
    } else {
        CVisual::SetScale(x, y, z);
        SetSize(x);
    }
}

Vector3 CEntItem::GetScale() const {
    if (!p_class) return v_scale;
    return Vector3(DivideOrKeep(v_scale.x, v_base_scale.x), DivideOrKeep(v_scale.y, v_base_scale.y),
                   DivideOrKeep(v_scale.z, v_base_scale.z));
}

void CEntItem::SetUniformScale(float s) {
    if (p_class) {
        // A uniform scale uses the class's y base scale for all three axes and its x base scale
        // for the size.
        const float sy = s * p_class->v_base_scale.y;
        CVisual::SetScale(sy, sy, sy);
        SetSize(s * p_class->v_base_scale.x);
    } else {
        CVisual::SetScale(s, s, s);
        SetSize(s);
    }
}

void CEntItem::InitFromItem(std::unique_ptr<CItem> item) {
    if (item) {
        p_item = std::move(item);
    } else if (!p_item) {
        LogError("Can't reinit item, item not set!");
        return;
    }
    KillScript();
    CItem& record = *p_item;

    // These are reset before the resource is chosen, so a rebuild from the held record does not
    // keep the tint, fade, blink or shadow set before.
    i_alpha_class = 0;
    b_rebuild_matrix = 0;
    i_billboard = 0;
    u_tint = 0xFFFFFFFF;
    SetShadowMode(0);
    SetBlink(false);
    SetFade(0, 0);

    CItemManager* store = g_app.p_item_manager;
    ItemCategory* category = store ? store->GetCategory(record.i_class_id) : nullptr;
    CItemClass* found = nullptr;
    // A negative index, or one past the category's class count, leaves no class and falls to the
    // unknown sprite below.
    if (category && record.i_class_index >= 0 && size_t(record.i_class_index) < category->classes.size())
        found = category->classes[size_t(record.i_class_index)].get();
    p_class = found;
    if (found) {
        const char* path = found->st_file;
        // The file's extension picks the loader; any other file is taken as a sprite.
        if (EndsWithNoCase(path, ".x"))
            SetResource(path, kResXMesh);
        else if (EndsWithNoCase(path, ".md2"))
            SetResource(path, kResMD2);
        else if (EndsWithNoCase(path, ".kdl"))
            SetResource(path, kResKDL);
        else
            SetSprite(path, path);
        b_no_lighting = found->b_lit ? 0 : 1;
        b_ground_tilt = found->b_tilt;
        SetScale(record.v_scale.x, record.v_scale.y, record.v_scale.z);
        // Copied after SetScale, which read p_class's base scale directly; GetScale divides by
        // this copy.
        v_base_scale = found->v_base_scale;
        i_billboard = found->i_billboard;
    } else {
        if (category)
            LogError("Item index %d not found inside of class %s. skipping item %s.", record.i_class_index,
                     category->st_name, record.st_name);
        else
            LogError("Unable to locate class_id %u, skipping item %s.", record.i_class_id, record.st_name);
        // Without a class the item is the unknown texture, unlit and upright-billboarded, at
        // twelve times the record's scale.
        SetSprite(kUnknownSprite, kUnknownSprite);
        CVisual::SetScale(record.v_scale.x * 12.0f, record.v_scale.y * 12.0f, record.v_scale.z * 12.0f);
        b_no_lighting = 1;
        i_billboard = kBillboardUpright;
    }

    SetSpeed(0);
    b_static = record.b_static;
    // A static item gets collision mode 0, so its physics step only turns it.
    if (b_static) i_collision_mode = 0;
    v_pos = record.v_pos;
    SetTargetDirection(record.f_heading);
    // The reduced heading is taken as the current heading and facing, so the item does not turn on
    // its first step.
    f_dir = f_direction = f_target_dir;
    f_ground_friction = 0.06f;
    f_bounce = 0.1f;
    SetName(record.st_name);
    // The script loads last, once the name, position and heading are in place.
    if (found && g_app.p_script_engine && found->st_script[0]) LoadScript(found->st_script);
    b_moved = 1;
    i_alpha_class = 0;
    // Runs one entity step and skips the script part of CEntItem::Think, so the script first runs
    // on the next Think.
    CEnt::Think();
}

void CEntItem::ReportMainReturn() {
    // This applies only to a flagged item that still has a script. The flag is cleared once the
    // line is written, so it appears once, and not while the script is in a wait.
    if (!b_reports_main_return || b_kill || i_script == -1) return;
    const CScript* script = g_app.p_script_engine->FindScript(i_script);
    if (!script || script->b_waiting) return;
    b_reports_main_return = 0;
    LogMsg("The start script %s of %s has come to the end of its Main, and its item is still there: the game "
           "waits for the item to go (EntKill(i_my_id) ends the mod).",
           script->st_path, GetName());
}

void CEntItem::Think() {
    // An item whose pause level is below the app's stands still, with neither its script nor its
    // motion running.
    if (b_kill || i_pause_level < g_app.i_pause_level) return;
    if (i_script != -1 && g_app.p_script_engine) {
        if (b_first_run) {
            b_first_run = 0;
            b_hidden = 0;
            RunScriptFunction("ONCREATE");
            RunScriptFunction("MAIN");
        } else if (CScript* script = g_app.p_script_engine->FindScript(i_script)) {
            script->Update();
        }
        ReportMainReturn();
    }
    // The script may have killed the item or loaded another one; the motion still runs, as it
    // only touches this thing. Only an item that takes a physics step follows a parent: a
    // sprite, a static model and an item without a class stay where they are put.
    if (!p_class) {
        BillboardY();
    } else {
        switch (p_class->i_billboard) {
        case kBillboardNone:
            if (b_moved) {
                if (b_static)
                    UpdateWorldMatrix();
                else
                    PhysicsStep();
            }
            break;
        case kBillboardUpright: BillboardY(); break;
        case kBillboardFacing: Billboard(); break;
        default: break;
        }
    }
    UpdateVisibility();
}

float CEntItem::BumpRadius() {
    if (b_kill || b_hidden || !ReactsToTouch()) return 0;
    // For example, a box from x -2 to 3 and z -1 to 1 at scale (2, y, 1.5) gives 2 * 3 = 6.
    const float scale = std::max(std::fabs(v_scale.x), std::fabs(v_scale.z));
    // A mesh's box gives its foot: its bounding sphere also takes in its height, and a mower
    // kept off that would stop short of a gnome it plainly has not reached.
    Vector3 lo, hi;
    if (GetModelBox(&lo, &hi))
        return scale * std::max({std::fabs(lo.x), std::fabs(hi.x), std::fabs(lo.z), std::fabs(hi.z)});
    // A script's radius mod (EntSetRadiusMod) widens the reach of the mower's touch, not the
    // body the mower is kept off.
    return f_size_factor != 0 ? f_radius / std::fabs(f_size_factor) : f_radius;
}

bool CEntItem::ShowsModel() const {
    return i_resource_type == kResXMesh || i_resource_type == kResMD2 || i_resource_type == kResKDL;
}

void CEntItem::HandleMessage(int* msg, void* param) {
    if (!msg) return;
    switch (*msg) {
    case kMsgKill:
        // The kill takes only when the item's pause level is not below the app's.
        if (i_pause_level <= g_app.i_pause_level) b_kill = 1;
        break;
    case kMsgTouched: {
        const auto* touch = static_cast<const TouchInfo*>(param);
        if (!touch || !touch->p_position) return;
        if (!ReactsToTouch()) return;
        // An item that reacts only to hits ignores plain touches, whose f_hit is 0 or less.
        if (!b_on_touch && !(touch->f_hit > 0)) return;
        Vector3 d = *touch->p_position - v_pos;
        // A toucher above the item that uses flag 1 counts only its horizontal distance, so a
        // mower standing on top still reaches it.
        if (touch->i_height_flag == 1 && touch->p_position->y > v_pos.y) d.y = 0;
        // For example, a radius of 2 with a factor of 1.5 plus a touch radius of 1 gives a reach
        // of 4; a distance of 3 gives 9 < 16, which counts as a touch.
        const float reach = f_radius * touch->f_radius_factor + touch->f_radius;
        if (!(platform::Vec3LengthSq(d) < reach * reach)) return;
        if (b_on_hit && touch->f_hit > 0) RunScriptFunction("ONHIT");
        if (b_on_touch) RunScriptFunction("ONTOUCH");
        break;
    }
    case kMsgSave: {
        auto* file = static_cast<FILE*>(param);
        // Only items loaded from a zone file that still hold a record are saved; any other item
        // writes nothing.
        if (!file || !b_from_zone_file || !p_item) return;
        SyncItemRecord();
        platform::ByteWriter out;
        // The record tag goes ahead of the item's bytes. If Write fails, nothing at all reaches
        // the file.
        out.I32(kZoneRecordItem);
        if (!p_item->Write(out)) return;
        if (std::fwrite(out.bytes.data(), 1, out.bytes.size(), file) != out.bytes.size())
            LogError("Unable to save item %s.", GetName());
        break;
    }
    case kMsgPickQuery: PickByRay(static_cast<PickRayQuery*>(param)); break;
    default: break;
    }
}
