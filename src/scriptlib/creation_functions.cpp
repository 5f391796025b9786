#include "scriptlib/creation_functions.h"

#include <memory>
#include <string>

#include "particles/particle_emitter.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/conversation.h"
#include "ui/mouse.h"
#include "ui/pic.h"
#include "ui/pic_input.h"
#include "ui/pic_meter.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"
#include "world/ent_item.h"
#include "world/item.h"
#include "world/item_class.h"
#include "world/item_manager.h"
#include "world/lightning.h"
#include "world/weather.h"

namespace {

// The record a template item is built from: a deep copy of the class's base item, or (for a
// class without one) a blank record that still names the class.
std::unique_ptr<CItem> TemplateRecord(const CItemClass& item_class, uint32_t category_id, int index) {
    std::unique_ptr<CItem> record;
    if (item_class.p_base_item) item_class.p_base_item->Clone(&record);
    if (!record) {
        record = std::make_unique<CItem>();
        record->i_class_id = category_id;
        record->i_class_index = index;
        record->SetName(item_class.st_name);
    }
    return record;
}

}  // namespace

void func_CreateEntPic(CScriptPassVars* pv) {
    CPic* pic = AddCreatedThing(pv, new CPic());
    if (!pic) return;
    NameCreatedThing(pic, pv->var[0]);
    pic->OnDeviceCreated();
}

void func_CreateEntPicMeter(CScriptPassVars* pv) {
    CPicMeter* meter = AddCreatedThing(pv, new CPicMeter());
    if (!meter) return;
    NameCreatedThing(meter, pv->var[0]);
    meter->SetKind(pv->var[1].GetInt());
    meter->SetValue(pv->var[2].GetFloat());
    meter->OnDeviceCreated();
}

// The click sprite is named from the picture's id, which exists once the list has it.
void func_CreateEntButton(CScriptPassVars* pv) {
    CPic* button = AddCreatedThing(pv, new CPic());
    if (!button) return;
    NameCreatedThing(button, pv->var[0]);
    const std::string normal = NarrowParm(pv->var[1]);
    const std::string click = NarrowParm(pv->var[2]);
    const std::string script = NarrowParm(pv->var[3]);
    button->SetButton(normal.c_str(), click.c_str());
    button->b_clickable = 1;
    button->SetClickSound("sound\\click.wav");
    if (!script.empty()) button->LoadScript(script.c_str());
    button->OnDeviceCreated();
}

// The third argument is accepted and not read.
void func_CreatePicInput(CScriptPassVars* pv) {
    CPicInput* input = AddCreatedThing(pv, new CPicInput());
    if (!input) return;
    NameCreatedThing(input, pv->var[0]);
    const std::string text = NarrowParm(pv->var[1]);
    input->SetText(pv->var[3].GetInt(), text.c_str());
    input->SetLayer(CPicInput::kDefaultLayer);
    input->OnDeviceCreated();
}

// The given name replaces the cursor's own ("Mouse").
void func_CreateEntMouse(CScriptPassVars* pv) {
    CMouse* mouse = AddCreatedThing(pv, new CMouse());
    if (!mouse) return;
    NameCreatedThing(mouse, pv->var[0]);
    mouse->OnDeviceCreated();
}

void func_CreateDialog(CScriptPassVars* pv) {
    CTextBox* box = AddCreatedThing(pv, new CTextBox());
    if (!box) return;
    NameCreatedThing(box, pv->var[0]);
    box->OnDeviceCreated();
}

void func_CreateDialogChoice(CScriptPassVars* pv) {
    CTextChoice* choice = AddCreatedThing(pv, new CTextChoice());
    if (!choice) return;
    NameCreatedThing(choice, pv->var[0]);
    choice->OnDeviceCreated();
}

// The conversation makes its parts later, so it has no device objects to create yet.
void func_CreateConversation(CScriptPassVars* pv) {
    CConversation* conversation = AddCreatedThing(pv, new CConversation());
    if (!conversation) return;
    NameCreatedThing(conversation, pv->var[0]);
}

// The argument is the particle script; the emitter keeps its own name.
void func_CreateParticle(CScriptPassVars* pv) {
    CParticleEmitter* emitter = AddCreatedThing(pv, new CParticleEmitter());
    if (!emitter) return;
    const std::string file = NarrowParm(pv->var[0]);
    emitter->LoadScript(file.c_str());
    emitter->OnDeviceCreated();
}

// The first argument is accepted and not read.
void func_CreateLightning(CScriptPassVars* pv) {
    CLightning* bolt = AddCreatedThing(pv, new CLightning());
    if (!bolt) return;
    const float* start = pv->var[1].GetVector();
    const float* end = pv->var[2].GetVector();
    bolt->v_start = Vector3(start[0], start[1], start[2]);
    bolt->v_end = Vector3(end[0], end[1], end[2]);
    bolt->OnDeviceCreated();
}

void func_CreateEntWeather(CScriptPassVars* pv) {
    CWeather* weather = AddCreatedThing(pv, new CWeather());
    if (!weather) return;
    if (NameCreatedThing(weather, pv->var[0])) weather->RemoveSky();
    SetIntResult(pv, weather->i_id);
}

// The item joins the list before its script loads, so the script's i_my_id is its id. A script
// that fails to load leaves an item without one (the loader says why).
void func_CreateEntScript(CScriptPassVars* pv) {
    CEntItem* item = AddCreatedThing(pv, new CEntItem());
    if (!item) return;
    const std::string file = NarrowParm(pv->var[1]);
    item->LoadScript(file.c_str());
    NameCreatedThing(item, pv->var[0]);
    SetIntResult(pv, item->i_id);
}

void func_CreateScriptFunction(CScriptPassVars* pv) {
    CEntItem* item = AddCreatedThing(pv, new CEntItem());
    if (!item) return;
    const std::string file = NarrowParm(pv->var[0]);
    if (item->LoadScript(file.c_str()) == -1) {
        item->b_kill = 1;
        SetIntResult(pv, -1);
        return;
    }
    item->SetName("FUNCTION");
    SetIntResult(pv, item->i_id);
    const std::string function = NarrowParm(pv->var[1]);
    item->RunFunction(function.c_str());
}

void func_CreateEntityFromTemplate(CScriptPassVars* pv) {
    SetIntResult(pv, -1);
    const std::string category = NarrowParm(pv->var[0]);
    const std::string class_name = NarrowParm(pv->var[1]);
    CItemManager* store = g_app.p_item_manager;
    const uint32_t id = CItemManager::NameToId(category.c_str());
    if (!store || !store->HasCategory(id)) {
        LogError("CreateEntityFromTemplate> No class of %s found.", category.c_str());
        return;
    }
    const int index = store->FindClassIndex(id, class_name.c_str());
    CItemClass* item_class = index >= 0 ? store->GetClass(id, index) : nullptr;
    if (!item_class) {
        LogError("CreateEntityFromTemplate> No entity with a name of %s exists in class %s.", class_name.c_str(),
                 category.c_str());
        return;
    }
    CEntItem* item = AddCreatedThing(pv, new CEntItem());
    if (!item) return;
    item->InitFromItem(TemplateRecord(*item_class, id, index));
    item->OnDeviceCreated();
    SetIntResult(pv, item->i_id);
}
