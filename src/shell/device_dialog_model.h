#pragma once
// The model of the "Select Device" dialog: a working copy of the adapter, device, mode,
// windowed flag and multisample types, the lists the dialog offers for it, and what OK writes
// back. Kept apart from its view so it can be driven without a window.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/device_enumeration.h"

class CDeviceDialogModel {
public:
    CDeviceDialogModel(std::vector<AdapterEntry>& adapters, uint32_t current_adapter,
                       const platform::DisplaySystem& display);

    // The lists as the dialog shows them, with the working entry of each.
    const std::vector<std::string>& AdapterList() const { return adapter_list_; }
    const std::vector<std::string>& DeviceList() const { return device_list_; }
    const std::vector<std::string>& ModeList() const { return mode_list_; }
    const std::vector<std::string>& MultisampleList() const { return multisample_list_; }
    uint32_t SelectedAdapter() const { return work_.adapter; }
    uint32_t SelectedDevice() const { return work_.device; }
    uint32_t SelectedMode() const { return work_.mode; }
    int SelectedMultisample() const { return multisample_selection_; }
    bool Windowed() const { return work_.windowed; }

    // Which controls are enabled.
    bool MultisampleEnabled() const { return multisample_list_.size() > 1; }
    bool WindowedEnabled() const;
    bool ModeListEnabled() const { return !work_.windowed; }

    // Commands. Each first takes the windowed radio button's state, as every command does.
    void SetWindowed(bool windowed);
    void ChooseAdapter(uint32_t index, bool windowed_button);
    void ChooseDevice(uint32_t index, bool windowed_button);
    void ChooseMode(uint32_t index, bool windowed_button);
    void ChooseMultisample(uint32_t list_index, bool windowed_button);

    // OK: false (ends as Cancel) when nothing differs from the start; otherwise writes the working
    // copy back into the adapter table and *current_adapter and returns true.
    bool Ok(bool windowed_button, uint32_t* current_adapter);

private:
    struct Working {
        uint32_t adapter = 0, device = 0, mode = 0;
        bool windowed = false;
        uint32_t multisample_windowed = 0, multisample_fullscreen = 0;
        bool operator==(const Working&) const = default;
    };

    const DeviceTypeEntry& WorkingDevice() const;
    void LoadDevice();
    void Refill();

    std::vector<AdapterEntry>& adapters_;
    const platform::DisplaySystem& display_;
    Working work_, start_;
    std::vector<std::string> adapter_list_, device_list_, mode_list_, multisample_list_;
    std::vector<uint32_t> multisample_types_;
    int multisample_selection_ = 0;
};
