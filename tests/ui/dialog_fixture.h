#pragma once
// The interface world of the dialog tests: the fonts running as in the game, an input object on
// the test source as the context's, "G_I_LAST_CHOICE" in script 0, the working directory in the
// test's data tree with the interface images the dialogs use, and steps that run as the game's
// (input polled, things think, re-sorted ones re-inserted).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_source.h"
#include "shell/input.h"
#include "support/scoped_state.h"
#include "ui_fixture.h"

class CEntItem;

// Every interface image the dialogs name, with its size and colour.
struct InterfaceImage {
    const char* name;
    int width, height;
    uint32_t argb;
};
extern const std::vector<InterfaceImage> kInterfaceImages;

class DialogWorld : public UiWorld {
public:
    explicit DialogWorld(int screen_width = 800, int screen_height = 600);
    ~DialogWorld();

    // One game step of 10 ms.
    void Step(int count = 1);
    // The key goes down for one step and is let go for the next; it is pressed in the first.
    void Tap(uint8_t dik);
    // The left button goes down for one step and is let go for the next; the cursor (which
    // must exist) sees the click in the second, as the input object reports button edges one
    // reading late.
    void ClickMouse();
    // A scripted item that logs "waiting", waits for an event, then logs "woken" and the value
    // of G_I_LAST_CHOICE; its wait, to hand to the thing that is to end it.
    ScriptWaitToken WaitingScript();
    // The value of "G_I_LAST_CHOICE".
    int32_t LastChoice() const;
    // The device is lost, destroyed, made again and restored, as at a display change: the
    // things and the manager hear each event in the game's order.
    void ResetDevice();

    CInput input;
    platform::TestInputSource* source = nullptr;

private:
    CInput* previous_input_;
    std::optional<ScopedWorkingDir> in_files_;
};
