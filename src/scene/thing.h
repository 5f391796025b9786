#pragma once
// The base object of the running game: everything that thinks, draws or follows device events is
// a CThing kept in the one sorted thing list.
#include <cstdint>

class CThing;
class CThingList;

// A thing's link in the thing list. Every thing carries its own, beside the fields the list's
// walks read, so a step over the list meets each thing's node and its kill flag together.
struct ThingNode {
    ThingNode* p_next = nullptr;
    CThing* p_thing = nullptr;
};

// Thing types; the filter of CThingList::KillType and BroadcastMessage.
enum ThingType : int32_t {
    kThingOther = 0,
    kThingPlayerMower = 1,
    kThingTileGrid = 3,
    kThingScriptedItem = 4,
    kThingPicture = 5,
    kThingTextBox = 6,  // text boxes and conversations
    kThingConsole = 7,
    kThingChoiceList = 8,
    kThingCamera = 9,
    kThingParticleEmitter = 10,
    kThingPicInput = 11,
};

// Thing message codes; the parameter's meaning depends on the code.
enum ThingMessage : int {
    kMsgSave = 1,
    kMsgKill = 2,       // obeyed when the thing's pause level is at or below the current one
    kMsgPickQuery = 3,  // parameter: PickRayQuery*
    kMsgTouched = 4,    // parameter: TouchInfo*
    kMsgTypedChar = 5,  // parameter: the character byte
    kMsgToggleWireFrame = 6,
};

class CThing {
public:
    static constexpr int kMaxName = 31;

    CThing();
    CThing(const CThing&) = delete;
    CThing& operator=(const CThing&) = delete;

    virtual void SetPauseLevel(int level);
    virtual void Think();
    virtual void Render();
    virtual void OnDeviceRestored();
    virtual void OnDeviceCreated();
    virtual void OnDeviceDestroyed();
    virtual void OnDeviceLost();
    // The default obeys only the kill message, and only when the current pause level has not
    // dropped below the thing's own (so a dialog opened during a pause survives a mass kill).
    virtual void HandleMessage(int* msg, void* param);
    virtual const char* GetName();
    virtual ~CThing();

    // Names longer than kMaxName characters are cut, never overrun.
    void SetName(const char* name);
    // Marks the thing for re-insertion at the end of the step only when the level changes.
    void SetSortLevel(int level);

    // The list's node of this thing; owned by the list once the thing is listed.
    ThingNode list_node;
    int32_t i_sort_level = 0;
    int32_t i_id = 0;
    int32_t i_type = kThingOther;
    uint8_t b_kill = 0;
    uint8_t b_resort = 1;
    int32_t i_pause_level = 0;
    CThingList* p_list = nullptr;
    char st_name[kMaxName + 1] = {};
};
