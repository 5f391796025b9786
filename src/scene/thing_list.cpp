#include "scene/thing_list.h"

#include "platform/paths.h"
#include "scene/thing.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/log.h"

CThingList::~CThingList() { DeleteAll(); }

int32_t CThingList::AddThing(CThing* thing) {
    if (!thing) return -1;
    if (b_deleting) {
        // A destructor running during shutdown must not grow the chain being torn down.
        LogError("Thing list is being emptied; new thing refused.");
        return -1;
    }
    if (thing->p_list) {
        LogError("Thing %d is listed already; not added again.", thing->i_id);
        return -1;
    }
    // A thing is a row of the scripts' account: its making is charged to the script that
    // asked for it, and the account refuses it (with its line, once each time it fills) past
    // its bound, whoever asks.
    if (!ScriptAccountTake(ScriptRow::Things)) return -1;
    ++i_count;
    ++i_last_id;
    ThingNode* node = &thing->list_node;
    node->p_thing = thing;
    thing->i_id = i_last_id;
    thing->p_list = this;
    InsertSorted(node);
    return i_last_id;
}

void CThingList::InsertSorted(ThingNode* node) {
    CThing* thing = node->p_thing;
    thing->b_resort = 0;
    node->p_next = nullptr;
    ThingNode** link = &p_first;
    while (*link) {
        CThing* other = (*link)->p_thing;
        if (!other->b_resort && other->i_sort_level >= thing->i_sort_level) break;
        link = &(*link)->p_next;
    }
    node->p_next = *link;
    *link = node;
}

bool CThingList::GetFirstNode(ThingNode** node) {
    *node = p_first;
    return p_first != nullptr;
}

bool CThingList::RemoveNode(ThingNode* node) {
    ThingNode** link = &p_first;
    while (*link && *link != node) link = &(*link)->p_next;
    if (!*link) {
        LogMsg("Unable to find parent");
        return false;
    }
    *link = node->p_next;
    // The shared iterator must not be left on a freed node.
    if (p_iter_node == node) {
        p_iter_node = nullptr;
        b_iter_restart = 1;
    }
    delete node->p_thing;  // the node goes with its thing
    --i_count;
    ScriptAccountGive(ScriptRow::Things);
    return true;
}

void CThingList::PurgeKilled() {
    ThingNode* node = p_first;
    while (node) {
        ThingNode* next = node->p_next;
        if (node->p_thing->b_kill) {
            RemoveNode(node);
            // A destructor may have killed a child that stood right behind; the remembered
            // successor is still in the chain because nothing is deleted outside this walk.
        }
        node = next;
    }
}

void CThingList::ThinkAll() {
    // The things' think is where the game's step begins for its scripts: each gets its budget
    // of ops for the step afresh.
    if (g_app.p_script_engine) g_app.p_script_engine->BeginStep();
    PurgeKilled();
    for (ThingNode* node = p_first; node;) {
        node->p_thing->Think();
        node = node->p_next;
    }
}

void CThingList::Resort() {
    ThingNode* previous = nullptr;
    ThingNode* node = p_first;
    while (node) {
        if (!node->p_thing->b_resort) {
            previous = node;
            node = node->p_next;
            continue;
        }
        if (!previous) {
            p_first = node->p_next;
            InsertSorted(node);
            node = p_first;
        } else {
            previous->p_next = node->p_next;
            InsertSorted(node);
            node = previous->p_next;
        }
    }
}

void CThingList::RenderAll() {
    for (ThingNode* node = p_first; node; node = node->p_next) node->p_thing->Render();
}

void CThingList::OnDeviceRestoredAll() {
    for (ThingNode* node = p_first; node; node = node->p_next) node->p_thing->OnDeviceRestored();
}

void CThingList::OnDeviceCreatedAll() {
    for (ThingNode* node = p_first; node; node = node->p_next) node->p_thing->OnDeviceCreated();
}

void CThingList::OnDeviceDestroyedAll() {
    for (ThingNode* node = p_first; node; node = node->p_next) node->p_thing->OnDeviceDestroyed();
}

void CThingList::OnDeviceLostAll() {
    for (ThingNode* node = p_first; node; node = node->p_next) node->p_thing->OnDeviceLost();
}

void CThingList::BroadcastMessage(int* msg, void* param, int type) {
    for (ThingNode* node = p_first; node; node = node->p_next) {
        CThing* thing = node->p_thing;
        if (type == -1 || thing->i_type == type) thing->HandleMessage(msg, param);
    }
}

CThing* CThingList::FindById(int id) {
    for (ThingNode* node = p_first; node; node = node->p_next)
        if (node->p_thing->i_id == id) return node->p_thing;
    return nullptr;
}

CThing* CThingList::FindByName(const char* name) {
    if (!name) return nullptr;
    for (ThingNode* node = p_first; node; node = node->p_next)
        if (platform::EqualNoCase(node->p_thing->GetName(), name)) return node->p_thing;
    return nullptr;
}

int CThingList::KillType(int type) {
    // Its own walk, so a caller in the middle of the shared iterator is not disturbed.
    int count = 0;
    for (ThingNode* node = p_first; node; node = node->p_next) {
        if (node->p_thing->i_type == type) {
            node->p_thing->b_kill = 1;
            ++count;
        }
    }
    return count;
}

CThing* CThingList::GetNext() {
    if (b_iter_restart) {
        p_iter_node = p_first;
        b_iter_restart = 0;
    } else if (p_iter_node) {
        p_iter_node = p_iter_node->p_next;
    }
    if (!p_iter_node) {
        b_iter_restart = 1;
        return nullptr;
    }
    return p_iter_node->p_thing;
}

void CThingList::ResetIterator() { b_iter_restart = 1; }

void CThingList::DumpSortLevels() {
    for (ThingNode* node = p_first; node; node = node->p_next) {
        const char* name = node->p_thing->GetName();
        LogMsg("%s at sort level %d", (name && name[0]) ? name : "Unknown", node->p_thing->i_sort_level);
    }
}

void CThingList::DeleteAll() {
    b_deleting = 1;
    // Iterative, so a long chain needs no stack; the chain is detached first so nothing can
    // walk half-freed nodes.
    ThingNode* node = p_first;
    p_first = nullptr;
    p_iter_node = nullptr;
    b_iter_restart = 1;
    while (node) {
        ThingNode* next = node->p_next;
        delete node->p_thing;
        node = next;
    }
    ScriptAccountGive(ScriptRow::Things, i_count);
    i_count = 0;
    b_deleting = 0;
}

void KillThingIfListed(CThingList* list, CThing* child) {
    if (!list || list->b_deleting || !child) return;
    for (ThingNode* node = list->p_first; node; node = node->p_next) {
        if (node->p_thing == child) {
            child->b_kill = 1;
            return;
        }
    }
}
