#pragma once
// Script functions that decide what a thing looks like: model or sprite, scale, colour,
// visibility, shadow, fading, textures, animation, base rotation, offset and screen anchoring.
#include <cstdint>

#include "script/script_pass_vars.h"

void func_EntSetModel(CScriptPassVars* pv);
void func_EntSetSprite(CScriptPassVars* pv);
void func_PreloadGraphic(CScriptPassVars* pv);
void func_EntReplaceTexture(CScriptPassVars* pv);
void func_EntSetUniformScale(CScriptPassVars* pv);
void func_EntSetScale(CScriptPassVars* pv);
void func_EntGetScale(CScriptPassVars* pv);
void func_EntSetNoDraw(CScriptPassVars* pv);
void func_EntGetNoDraw(CScriptPassVars* pv);
void func_EntSetShadow(CScriptPassVars* pv);
void func_EntSetColor(CScriptPassVars* pv);
void func_EntSetSmartFade(CScriptPassVars* pv);
void func_EntSetResAdjust(CScriptPassVars* pv);
void func_EntSetAnimByName(CScriptPassVars* pv);
void func_EntSetAnimTexture(CScriptPassVars* pv);
void func_EntSetAnimSpeedMod(CScriptPassVars* pv);
void func_EntRotateBaseFrameYX(CScriptPassVars* pv);
void func_EntSetDrawOffset(CScriptPassVars* pv);

// ARGB from the low 8 bits of each component.
uint32_t ColourFromParts(int32_t red, int32_t green, int32_t blue, int32_t alpha);
