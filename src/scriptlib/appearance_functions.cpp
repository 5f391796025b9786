/*
 * Script handlers that change how a thing is drawn. Each looks the thing up from the id in its
 * first argument, returns quietly when that fails, and passes the other arguments to one visual or
 * item method. The model and sprite setters then call OnDeviceCreated on the visual.
 * PreloadGraphic instead goes through the global resource manager. ColourFromParts packs the four
 * colour arguments for EntSetColor.
 */
#include "scriptlib/appearance_functions.h"

#include <string>

#include "scene/manager.h"
#include "scene/resource.h"
#include "scene/visual.h"
#include "scene/visual_multi.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "world/ent_item.h"

namespace {

CVisualMulti* FindMulti(CScriptPassVars* pv, const char* function_name) {
    return FindThingOfClassForCall<CVisualMulti>(pv, function_name);
}

}  // namespace

// Each part is masked before shifting, so out-of-range values wrap rather than spill into a
// neighbouring byte. For example (255, 128, 0, 255) gives 0xFFFF8000, and a red of 300 contributes
// 300 & 0xFF = 44.
uint32_t ColourFromParts(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return (uint32_t(alpha) & 0xFFu) << 24 | (uint32_t(red) & 0xFFu) << 16 | (uint32_t(green) & 0xFFu) << 8 |
           (uint32_t(blue) & 0xFFu);
}

void func_EntSetModel(CScriptPassVars* pv) {
    CVisualMulti* visual = FindMulti(pv, "EntSetModel");
    if (!visual) return;
    const std::string file = NarrowParm(pv->var[1]);
    const char* name = file.c_str();
    // The extension alone picks the resource kind. Any other name, including one with no
    // extension, becomes a sprite, with the file name passed as both sprite arguments.
    if (HasExtension(name, ".x"))
        visual->SetResource(name, kResXMesh);
    else if (HasExtension(name, ".md2"))
        visual->SetResource(name, kResMD2);
    else if (HasExtension(name, ".kdl"))
        visual->SetResource(name, kResKDL);
    else
        visual->SetSprite(name, name);
    // Reached on every branch, after the resource or sprite has been set.
    visual->OnDeviceCreated();
}

void func_EntSetSprite(CScriptPassVars* pv) {
    CVisualMulti* visual = FindMulti(pv, "EntSetSprite");
    if (!visual) return;
    const std::string file = NarrowParm(pv->var[1]);
    // Unlike the sprite branch of EntSetModel, this path sets the mip count to 1 and releases the
    // current resource before setting the sprite.
    visual->i_sprite_mips = 1;
    visual->ReleaseResource();
    visual->SetSprite(file.c_str(), file.c_str());
    visual->OnDeviceCreated();
}

// The reference taken here is never given back: the graphic stays loaded for the whole run.
void func_PreloadGraphic(CScriptPassVars* pv) {
    CManager* manager = g_app.p_manager;
    if (!manager) return;
    const std::string file = NarrowParm(pv->var[0]);
    // Only ".x" is asked for as a mesh. Every other file, ".md2" included, is requested as a
    // texture.
    const int32_t type = HasExtension(file.c_str(), ".x") ? kResXMesh : kResTexture;
    const int32_t id = manager->GetResource(type, file.c_str());
    // An id of 0 means the manager returned no resource, so nothing is loaded.
    if (id) manager->EnsureLoaded(id);
}

void func_EntReplaceTexture(CScriptPassVars* pv) {
    CVisualMulti* visual = FindMulti(pv, "EntReplaceTexture");
    if (!visual) return;
    const std::string set = NarrowParm(pv->var[1]);
    const std::string texture = NarrowParm(pv->var[2]);
    const std::string file = NarrowParm(pv->var[3]);
    visual->ForceTexture(set.c_str(), texture.c_str(), file.c_str());
}

void func_EntSetUniformScale(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetUniformScale");
    if (!visual) return;
    const float scale = pv->var[1].GetFloat();
    // Items take the scale through their own SetUniformScale; any other visual takes it through
    // SetScaleUniform.
    if (auto* item = dynamic_cast<CEntItem*>(visual))
        item->SetUniformScale(scale);
    else
        visual->SetScaleUniform(scale);
}

void func_EntSetScale(CScriptPassVars* pv) {
    // Needs a CEntItem, while EntSetUniformScale accepts any CVisual.
    auto* item = FindThingOfClassForCall<CEntItem>(pv, "EntSetScale");
    if (!item) return;
    const float* v = pv->var[1].GetVector();
    item->SetScale(v[0], v[1], v[2]);
}

void func_EntGetScale(CScriptPassVars* pv) {
    auto* item = FindThingOfClassForCall<CEntItem>(pv, "EntGetScale");
    if (!item) return;
    const Vector3 scale = item->GetScale();
    SetVectorResult(pv, scale.x, scale.y, scale.z);
}

void func_EntSetNoDraw(CScriptPassVars* pv) {
    // Any nonzero argument hides the thing, and the flag is stored as exactly 1 or 0.
    if (CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetNoDraw")) visual->b_hidden = pv->var[1].GetInt() != 0 ? 1 : 0;
}

void func_EntGetNoDraw(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntGetNoDraw");
    // An id that does not name a visual reads back as 0, the same as a shown thing.
    SetIntResult(pv, visual ? visual->b_hidden : 0);
}

void func_EntSetShadow(CScriptPassVars* pv) {
    if (CVisualMulti* visual = FindMulti(pv, "EntSetShadow")) visual->SetShadowMode(pv->var[1].GetInt());
}

void func_EntSetColor(CScriptPassVars* pv) {
    CVisualMulti* visual = FindMulti(pv, "EntSetColor");
    if (!visual) return;
    // Arguments 1 to 4 are read in red, green, blue, alpha order, not in the ARGB order of the
    // packed result.
    visual->SetColor(ColourFromParts(pv->var[1].GetInt(), pv->var[2].GetInt(), pv->var[3].GetInt(), pv->var[4].GetInt()));
}

void func_EntSetSmartFade(CScriptPassVars* pv) {
    if (CVisualMulti* visual = FindMulti(pv, "EntSetSmartFade"))
        visual->SetFade(pv->var[1].GetFloat(), pv->var[2].GetFloat());
}

void func_EntSetResAdjust(CScriptPassVars* pv) {
    if (CVisualMulti* visual = FindMulti(pv, "EntSetResAdjust"))
        visual->SetScreenAnchor(pv->var[1].GetInt(), pv->var[2].GetInt(), pv->var[3].GetInt());
}

void func_EntSetAnimByName(CScriptPassVars* pv) {
    CVisualMulti* visual = FindMulti(pv, "EntSetAnimByName");
    if (!visual) return;
    const std::string name = NarrowParm(pv->var[1]);
    visual->SetAnimation(name.c_str(), pv->var[2].GetInt());
}

void func_EntSetAnimTexture(CScriptPassVars* pv) {
    CVisualMulti* visual = FindMulti(pv, "EntSetAnimTexture");
    if (!visual) return;
    const std::string file = NarrowParm(pv->var[1]);
    visual->SetAnimTexture(file.c_str());
}

void func_EntSetAnimSpeedMod(CScriptPassVars* pv) {
    if (CVisualMulti* visual = FindMulti(pv, "EntSetAnimSpeedMod")) visual->SetAnimSpeedMod(pv->var[1].GetFloat());
}

void func_EntRotateBaseFrameYX(CScriptPassVars* pv) {
    if (CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntRotateBaseFrameYX"))
        visual->SetBaseRotation(pv->var[1].GetFloat(), pv->var[2].GetFloat());
}

void func_EntSetDrawOffset(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetDrawOffset");
    if (!visual) return;
    // The vector argument is read as three consecutive floats.
    const float* v = pv->var[1].GetVector();
    visual->SetOffset(v[0], v[1], v[2]);
}
