#pragma once
// A one-line text field: it collects the characters typed (thing message 5), shows them with a
// blinking caret, and on Enter stores the text in the script variable "G_ST_LAST_STRING", runs
// the trigger function of its scripted item and removes itself.
#include <cstdint>

#include "ui/pic.h"

class CPicInput : public CPic {
public:
    static constexpr int32_t kDefaultMaxLength = 16;
    static constexpr int32_t kCaretBlinkMs = 500;
    static constexpr int32_t kDefaultLayer = 10;

    CPicInput();
    ~CPicInput() override;

    void Think() override {}
    void Render() override;
    void HandleMessage(int* msg, void* param) override;
    void OnChar(uint8_t character);

    // The text holds at most i_max_length - 1 characters.
    int32_t i_max_length = kDefaultMaxLength;
    CTimer timer_caret;
    uint8_t b_caret_shown = 1;
};
