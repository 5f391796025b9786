/*
 * Keeps the Select Device dialog's working choice apart from the adapter table until OK. The
 * constructor copies the current adapter's device, mode, windowed flag and multisample types into
 * work_ and keeps a copy as start_. Every command first stores the windowed button's state,
 * changes one part of work_ within range, and calls Refill, which rebuilds the four display lists
 * from the table and corrects the working multisample type to one the display accepts. Ok compares
 * work_ with start_, and only on a difference writes the choice into the adapter table and the
 * caller's adapter index.
 */
#include "shell/device_dialog_model.h"

#include <cstdio>

CDeviceDialogModel::CDeviceDialogModel(std::vector<AdapterEntry>& adapters, uint32_t current_adapter,
                                       const platform::DisplaySystem& display)
    : adapters_(adapters), display_(display) {
    // An out-of-range current adapter falls back to the first, and a stored device index past the
    // adapter's list falls back to the first device, so WorkingDevice stays inside the table.
    work_.adapter = current_adapter < adapters_.size() ? current_adapter : 0;
    if (!adapters_.empty()) {
        work_.device = adapters_[work_.adapter].i_current_device;
        if (work_.device >= adapters_[work_.adapter].devices.size()) work_.device = 0;
        const auto& device = WorkingDevice();
        work_.mode = device.i_current_mode;
        work_.windowed = device.b_windowed_choice;
        work_.multisample_windowed = device.multisample_windowed;
        work_.multisample_fullscreen = device.multisample_fullscreen;
    }
    // start_ is the baseline Ok compares against to tell an unchanged OK from a change.
    start_ = work_;
    Refill();
}

const DeviceTypeEntry& CDeviceDialogModel::WorkingDevice() const {
    return adapters_[work_.adapter].devices[work_.device];
}

bool CDeviceDialogModel::WindowedEnabled() const { return !adapters_.empty() && WorkingDevice().b_can_window; }

// Called after the adapter or device changes: it takes that device's own stored mode and windowed
// choice. The multisample types in work_ are kept, and the Refill that follows corrects them
// against the new device.
void CDeviceDialogModel::LoadDevice() {
    const auto& device = WorkingDevice();
    work_.mode = device.i_current_mode;
    work_.windowed = device.b_windowed_choice;
}

void CDeviceDialogModel::SetWindowed(bool windowed) {
    work_.windowed = windowed;
    Refill();
}

void CDeviceDialogModel::ChooseAdapter(uint32_t index, bool windowed_button) {
    // The button state is stored even when the index is out of range; then only the lists are
    // rebuilt.
    work_.windowed = windowed_button;
    if (index < adapters_.size()) {
        work_.adapter = index;
        work_.device = adapters_[index].i_current_device;
        if (work_.device >= adapters_[index].devices.size()) work_.device = 0;
        LoadDevice();
    }
    Refill();
}

void CDeviceDialogModel::ChooseDevice(uint32_t index, bool windowed_button) {
    work_.windowed = windowed_button;
    if (index < adapters_[work_.adapter].devices.size()) {
        work_.device = index;
        LoadDevice();
    }
    Refill();
}

void CDeviceDialogModel::ChooseMode(uint32_t index, bool windowed_button) {
    work_.windowed = windowed_button;
    if (index < WorkingDevice().modes.size()) work_.mode = index;
    Refill();
}

void CDeviceDialogModel::ChooseMultisample(uint32_t list_index, bool windowed_button) {
    work_.windowed = windowed_button;
    if (list_index < multisample_types_.size()) {
        (work_.windowed ? work_.multisample_windowed : work_.multisample_fullscreen) = multisample_types_[list_index];
    }
    Refill();
}

bool CDeviceDialogModel::Ok(bool windowed_button, uint32_t* current_adapter) {
    // Because the button state is stored before the comparison, toggling the radio alone counts as
    // a change.
    work_.windowed = windowed_button;
    if (work_ == start_) return false;
    auto& adapter = adapters_[work_.adapter];
    adapter.i_current_device = work_.device;
    auto& device = adapter.devices[work_.device];
    device.i_current_mode = work_.mode;
    device.b_windowed_choice = work_.windowed;
    device.multisample_windowed = work_.multisample_windowed;
    device.multisample_fullscreen = work_.multisample_fullscreen;
    *current_adapter = work_.adapter;
    return true;
}

// Each list is rebuilt from scratch. With no adapters all lists stay empty and work_ is left as it
// is.
void CDeviceDialogModel::Refill() {
    adapter_list_.clear();
    device_list_.clear();
    mode_list_.clear();
    multisample_list_.clear();
    multisample_types_.clear();
    if (adapters_.empty()) return;
    for (const auto& a : adapters_) adapter_list_.push_back(a.st_description);
    const auto& adapter = adapters_[work_.adapter];
    for (const auto& d : adapter.devices) device_list_.push_back(d.st_description);
    const auto& device = WorkingDevice();
    char text[64];
    for (const auto& m : device.modes) {
        std::snprintf(text, sizeof text, "%ld x %ld x %ld", long(m.i_width), long(m.i_height),
                      long(ModeBitsForDisplay(m.format)));
        mode_list_.push_back(text);
    }

    // Multisample support is asked for the desktop format when windowed (or when the device has no
    // modes), otherwise for the format of the selected full-screen mode.
    const platform::Format format = work_.windowed || device.modes.empty()
                                        ? adapter.desktop_mode.format
                                        : device.modes[work_.mode].format;
    // Type 1 is skipped. Type 0 is listed as "none" and types 2 to 16 as "N samples", each only
    // where CheckMultiSample accepts it for this adapter, device type, format and windowing.
    for (uint32_t type = 0; type <= 16; ++type) {
        if (type == 1) continue;
        if (!display_.CheckMultiSample(adapter.adapter_index, device.device_type, format, work_.windowed, type))
            continue;
        multisample_types_.push_back(type);
        if (type == 0) {
            multisample_list_.push_back("none");
        } else {
            std::snprintf(text, sizeof text, "%d samples", int(type));
            multisample_list_.push_back(text);
        }
    }
    // "none" first, then the working type where the list has it; the selection is read back.
    uint32_t& working_type = work_.windowed ? work_.multisample_windowed : work_.multisample_fullscreen;
    multisample_selection_ = 0;
    for (size_t i = 0; i < multisample_types_.size(); ++i)
        if (multisample_types_[i] == working_type) multisample_selection_ = int(i);
    // Writing the type back keeps work_ on what the list shows. With types {0, 2, 4} offered and a
    // working type of 8, the selection stays 0 and the working type becomes 0. With no types
    // offered it also becomes 0.
    working_type = multisample_types_.empty() ? 0 : multisample_types_[size_t(multisample_selection_)];
}
