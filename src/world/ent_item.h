#pragma once
// The scripted item: an entity that may own one script of the script engine and may be built
// from an item record of the item store. Its script runs "ONCREATE" and "MAIN" on the item's
// first step, is resumed when a timed wait has run out, runs "ONHIT" and "ONTOUCH" when the
// mower touches the item and "ONKILL" when the item goes. The script holds "i_my_id".
#include <cstdint>
#include <memory>

#include "world/ent.h"

class CItem;
class CItemClass;

// The parameter of thing message 4 (touched by the mower).
struct TouchInfo {
    const Vector3* p_position = nullptr;
    float f_hit = 0;
    int32_t i_toucher_data = 0;  // the mower's collision type; items do not read it
    int32_t i_height_flag = 0;   // 1: a toucher above the item counts only its horizontal distance
    float f_radius = 0;
    float f_radius_factor = 1.0f;
};

class CEntItem : public CEnt {
public:
    CEntItem();
    ~CEntItem() override;

    void Think() override;
    void HandleMessage(int* msg, void* param) override;
    void SetScale(float x, float y, float z) override;

    // The new script's index, or -1 (a script held before is kept then). A script held before is
    // killed, with its "ONKILL", once the new one has loaded.
    int LoadScript(const char* file);
    void KillScript();
    // Runs a function of the item's script by any-case name.
    void RunFunction(const char* name);
    void SetStatic(uint8_t on);
    void SyncItemRecord();
    Vector3 GetScale() const;
    void SetUniformScale(float s);
    // Whether the mower's touch reaches the item's script: it reacts to a touch or a hit, and
    // shows a model to be touched.
    bool ReactsToTouch() const { return (b_on_hit || b_on_touch) && ShowsModel(); }
    // How far the item stands out round its position over the ground, at its scale: the mower
    // keeps this far off its middle. 0 for an item the mower does not bump (one that does not
    // react to a touch, or is hidden or going). The radius mod, which widens the touch's reach,
    // leaves it as it is.
    float BumpRadius();
    // Builds the entity from the record (owned from then on); null rebuilds from the one held.
    void InitFromItem(std::unique_ptr<CItem> item);
    CItem* Item() const { return p_item.get(); }

    int32_t i_script = -1;
    uint8_t b_first_run = 0;
    uint8_t b_on_hit = 0;
    uint8_t b_on_touch = 0;
    std::unique_ptr<CItem> p_item;
    uint8_t b_from_zone_file = 0;
    // A mod's start item: the mod has the game until the item goes, so a Main that returns
    // while the item stays leaves the player on a still lawn. One line says so when it does.
    uint8_t b_reports_main_return = 0;
    CItemClass* p_class = nullptr;
    Vector3 v_base_scale{1, 1, 1};

private:
    // The line for b_reports_main_return, once the script no longer waits.
    void ReportMainReturn();
    void RunScriptFunction(const char* upper_name);
    bool ShowsModel() const;
};
