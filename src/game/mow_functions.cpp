#include "game/mow_functions.h"

#include <string>

#include "game/ent_mower.h"
#include "game/game_info.h"
#include "game/mod_list.h"
#include "game/player_data.h"
#include "platform/url.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "script/script_native.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "world/ent_item.h"

namespace {

// The maker's home page, opened by LaunchKestruneSite (written without its scheme).
constexpr const char* kMakerHomePage = "www.example.org/pellovar/";

CPlayerData& Player() { return *g_game_info.p_player_data; }


}  // namespace

void AddMowFunctions() {
    if (!g_app.p_script_engine) {
        LogError("Scripting engine not initted, can't add mow functions.");
        return;
    }
    RegisterIndexedFunctions(7);
}

namespace {

// The text box a call names gets the look; anything else is a bad id.
void StyleTextBox(CScriptPassVars* pv, const char* function_name, const TextBoxStyle& style) {
    if (CTextBox* box = FindThingOfClassForCall<CTextBox>(pv, function_name)) ApplyTextBoxStyle(box, style);
}

}  // namespace

void func_DialogSetStyleMow(CScriptPassVars* pv) { StyleTextBox(pv, "DialogSetStyleMow", kDialogStyleMow); }

void func_DialogSetStyleLoad(CScriptPassVars* pv) { StyleTextBox(pv, "DialogSetStyleLoad", kDialogStyleLoad); }

void func_CreateEntMower(CScriptPassVars* pv) {
    CEntMower* mower = AddCreatedThing(pv, new CEntMower);
    if (!mower) return;
    // A name too long is logged and the mower stays "Player", with its effects all the same.
    NameCreatedThing(mower, pv->var[0]);
    mower->CreateEngineSmoke();
    mower->SetClippings("script\\grass.pss");
    if (g_app.b_engine_running) mower->OnDeviceCreated();
}

void func_EntMowerSetPower(CScriptPassVars* pv) {
    if (CEntMower* mower = FindThingOfClassForCall<CEntMower>(pv, "EntMowerSetPower")) mower->SetPower(pv->var[1].GetInt() != 0);
}

void func_EntMowerSetHealth(CScriptPassVars* pv) {
    if (CEntMower* mower = FindThingOfClassForCall<CEntMower>(pv, "EntMowerSetHealth")) mower->UpdateHealth(pv->var[1].GetFloat());
}

void func_EntMowerSetSpeed(CScriptPassVars* pv) {
    if (CEntMower* mower = FindThingOfClassForCall<CEntMower>(pv, "EntMowerSetSpeed")) mower->SetSpeed(pv->var[1].GetFloat());
}

void func_MowSetHeightBlowUp(CScriptPassVars* pv) {
    if (!g_app.p_player_mower) {
        LogError("Player not initted right now, can't set height blow up stuff.");
        return;
    }
    g_app.p_player_mower->ArmHeightBlowUp(pv->var[0].GetInt() != 0, pv->var[1].GetFloat());
}

void func_MoneySet(CScriptPassVars* pv) { Player().i_money = pv->var[0].GetInt(); }

void func_MoneyGet(CScriptPassVars* pv) { SetIntResult(pv, Player().i_money); }

void func_MoneyMod(CScriptPassVars* pv) {
    Player().ModMoney(pv->var[0].GetInt());
    SetIntResult(pv, Player().i_money);
}

void func_ReputationSet(CScriptPassVars* pv) { Player().f_reputation = pv->var[0].GetFloat(); }

void func_ReputationGet(CScriptPassVars* pv) { SetFloatResult(pv, Player().f_reputation); }

void func_ReputationMod(CScriptPassVars* pv) {
    Player().ModReputation(pv->var[0].GetFloat());
    SetFloatResult(pv, Player().f_reputation);
}

void func_SaveGame(CScriptPassVars* pv) {
    Player().SetDescription(NarrowParm(pv->var[0]).c_str());
    Player().Save(NarrowParm(pv->var[1]).c_str());
}

void func_LoadGame(CScriptPassVars* pv) { Player().Load(NarrowParm(pv->var[0]).c_str()); }

void func_GetSaveDescription(CScriptPassVars* pv) {
    char description[CPlayerData::kDescriptionSize];
    CPlayerData::ReadSaveDescription(description, NarrowParm(pv->var[0]).c_str());
    SetNarrowTextResult(pv, description);
}

void func_LaunchKestruneSite(CScriptPassVars*) {
    WriteInternetShortcut(kMakerHomePage);
    const int result = platform::OpenUrl(std::string("http://") + kMakerHomePage);
    ShowShellExecuteError(nullptr, result, "temp.url", kMakerHomePage);
    // The page takes the screen: the game holds still until the player is back in its window.
    // Without a page there is nothing to wait for.
    const bool page_opened = result > 32 && !platform::BrowserDisabled();
    if (page_opened && g_app.p_application) g_app.p_application->PauseUntilFocus();
}

void func_GetVersionFloat(CScriptPassVars* pv) { SetFloatResult(pv, g_game_info.f_version); }

void func_EntPicBrandVersion(CScriptPassVars* pv) {
    if (!FindThingForCall(pv, "EntPicBrandVersion")) return;
    auto* pic = new CPic;
    if (!g_app.p_thing_list || g_app.p_thing_list->AddThing(pic) == -1) {
        delete pic;
        return;
    }
    pic->SetSpriteBlank("PICVersion", 128, 64, 0);
    pic->SetScreenPosInt(672, 574);
    pic->SetLayer(40);
    if (g_app.b_engine_running)
        pic->OnDeviceCreated();
    else
        LogError("Shouldn't init a text box when the engine isn't running yet.. :/");
    const std::string version = g_game_info.st_version;
    pic->SetTextureTexts({{0, 0xE3FFFFFF, 0x11, {0, 0, 128, 64}, std::u16string(version.begin(), version.end())}});
}

void func_GetModCount(CScriptPassVars* pv) {
    SetIntResult(pv, int32_t(g_game_info.mod_listing.ReadAfresh().size()));
}

void func_GetModName(CScriptPassVars* pv) {
    SetNarrowTextResult(pv, ModNameOf(g_game_info.mod_listing.Current(), pv->var[0].GetInt()).c_str());
}

void func_ModRun(CScriptPassVars* pv) {
    // A mod starts as the game does: its start script in a scripted item of its own. Only an
    // item whose script loaded bears the name, so the script that called can tell whether the
    // mod came up. The number is that of the names GetModName shows: the listing of the last
    // count, whatever has changed in the folder since.
    const int32_t n = pv->var[0].GetInt();
    const std::vector<std::string>& mods = g_game_info.mod_listing.Current();
    if (n < 1 || size_t(n) > mods.size()) {
        LogError("ModRun> there is no mod %d.", n);
        return;
    }
    CThingList* list = g_app.p_thing_list;
    auto* item = new CEntItem;
    if (!list || list->AddThing(item) == -1) {
        delete item;
        return;
    }
    const std::string script = ModStartScript(mods[size_t(n) - 1]);
    // From its ONCREATE on, what the mod binds is its own; an item that does not start ends
    // the session on the next step.
    g_game_info.mod_session.Begin(item->i_id);
    if (item->LoadScript(script.c_str()) == -1) {
        item->b_kill = 1;
        LogError("ModRun> mod %d did not start: its start script %s did not load.", n, script.c_str());
        return;
    }
    item->SetName(kModStartItem);
    item->b_reports_main_return = 1;
}

void func_MowNothing(CScriptPassVars*) {}
