#pragma once
// The console: the most recent log lines in a ring, shown on demand in a text box over the
// game; the grave key opens and closes it. While it lives it is CAppContext::p_console and the
// log listener, and it hands every line on to the listener that was there before it.
#include <cstdint>

#include "scene/thing.h"
#include "shell/log.h"

class CTextBox;

class CConsole : public CThing, public CLogListener {
public:
    static constexpr int kRingLines = 100;
    static constexpr int kLineSize = 255;  // with the terminator
    static constexpr int32_t kSortLevel = 1;
    static constexpr uint8_t kKeyGrave = 41;
    static constexpr int32_t kBoxPauseLevel = 300;
    static constexpr int32_t kBoxLayer = 80;

    CConsole();
    ~CConsole() override;

    void Think() override;
    void Render() override {}
    void OnDeviceRestored() override {}
    void OnDeviceCreated() override {}
    void OnDeviceDestroyed() override;
    void OnDeviceLost() override {}

    void OnLogLine(LogKind kind, const char* text, const char* line) override;

    // Lines longer than a ring line are cut.
    void AddLine(const char* text);
    void Show();
    // -1 (the box is closed afterwards).
    int32_t Hide();
    void Refresh();

    // The open box, or null when closed or gone.
    CTextBox* Box() const;
    bool IsOpen() const { return Box() != nullptr; }

    int32_t i_box = -1;
    char lines[kRingLines][kLineSize] = {};
    int32_t i_oldest = 0;
    int32_t i_next = 1;
    uint8_t b_changed = 0;

private:
    CLogListener* p_previous_listener;
};
