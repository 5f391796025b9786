#pragma once
// The statistics overlay "Stats", sorted after every other thing so its text is drawn last, with
// the debugging hot keys: F11 sound instances and scripts, F9 resources, F8 sort levels, Ctrl+H
// the tile grid overlay (host 1 only), Ctrl+F the overlay text on and off.
#include <cstdint>

#include "scene/thing.h"

class CThingStats : public CThing {
public:
    static constexpr int32_t kSortLevel = 20000000;
    static constexpr uint32_t kTextColor = 0xFFFFFF00;
    // DirectInput key codes of the hot keys.
    static constexpr uint8_t kKeyF11 = 87, kKeyF9 = 67, kKeyF8 = 66;
    static constexpr uint8_t kKeyH = 35, kKeyF = 33, kKeyLeftCtrl = 29;

    CThingStats();
    ~CThingStats() override = default;

    void Think() override;
    void Render() override;

    void SetFpsOnly(bool on) { b_fps_only = on ? 1 : 0; }
    // Kept for the start-up, which names one; the hot keys above are what flip the text.
    void SetToggleKey(int32_t key) { i_toggle_key = key; }

    uint8_t b_shown = 0;
    uint8_t b_fps_only = 0;
    int32_t i_toggle_key = 0;

private:
    void ToggleTileGrid();
};
