#pragma once
// The one list of every thing, kept in ascending sort level (newest first among equals). Its
// order is both the think order and the draw order.
#include <cstdint>

#include "scene/thing.h"

class CThingList {
public:
    CThingList() = default;
    ~CThingList();
    CThingList(const CThingList&) = delete;
    CThingList& operator=(const CThingList&) = delete;

    // Takes ownership and returns the new id (from 1, never reused), or -1 when the thing could
    // not be listed; then the caller still owns it. Refused while DeleteAll runs, and for a thing
    // listed already (its node is in use).
    int32_t AddThing(CThing* thing);
    void InsertSorted(ThingNode* node);
    bool GetFirstNode(ThingNode** node);
    bool RemoveNode(ThingNode* node);

    // One logic step: purge the killed things, then let every thing think.
    void ThinkAll();
    void PurgeKilled();
    // Re-inserts the things whose sort level changed during the step.
    void Resort();
    void RenderAll();

    void OnDeviceRestoredAll();
    void OnDeviceCreatedAll();
    void OnDeviceDestroyedAll();
    void OnDeviceLostAll();

    // type -1 reaches every thing; killed things are included.
    void BroadcastMessage(int* msg, void* param, int type);
    CThing* FindById(int id);
    CThing* FindByName(const char* name);
    // Kills regardless of pause levels; the number of things flagged.
    int KillType(int type);

    // The shared iterator: callers run it to the end or call ResetIterator when they stop early.
    CThing* GetNext();
    void ResetIterator();

    void DumpSortLevels();
    void DeleteAll();

    // Things listed now. How many there may be is a row of the scripts' account (see
    // CScriptAccount): a zone holds a few thousand, and a script making pictures in a loop
    // stops at its bound instead of taking all memory.
    int32_t i_count = 0;

    ThingNode* p_first = nullptr;
    uint8_t b_deleting = 0;
    int32_t i_last_id = 0;
    ThingNode* p_iter_node = nullptr;
    uint8_t b_iter_restart = 1;
};

// How a composite thing kills its children from its destructor; nothing while the list deletes
// everything, nothing when the child is no longer listed.
void KillThingIfListed(CThingList* list, CThing* child);

// The thing list of the game, defined by the game's source unit with its other static objects.
extern CThingList g_thing_list;
