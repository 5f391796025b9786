#include "shell/input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/events.h"
#include "platform/keyboard_map.h"
#include "support/log_capture.h"

namespace {

constexpr uint8_t kDikW = 17;
constexpr uint8_t kDikUp = 200;

// An input object on the test source, as the game sets it up.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto source = std::make_unique<platform::TestInputSource>();
        source_ = source.get();
        input_.SetMouseExclusive(true);
        ASSERT_EQ(input_.Init(nullptr, std::move(source)), platform::Result::Ok);
    }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) input_.Poll();
    }

    LogCapture log_;
    CInput input_;
    platform::TestInputSource* source_ = nullptr;
};

TEST_F(InputTest, KeysArePressedInTheFirstStepHeldOnly) {
    source_->Hold(kDikW);
    Step();
    EXPECT_TRUE(input_.KeyHeld(kDikW));
    EXPECT_TRUE(input_.KeyPressed(kDikW));
    EXPECT_TRUE(input_.VKHeld(kVKForward));
    EXPECT_TRUE(input_.VKPressed(kVKForward));
    for (int i = 0; i < 9; ++i) {
        Step();
        EXPECT_TRUE(input_.KeyHeld(kDikW));
        EXPECT_FALSE(input_.KeyPressed(kDikW)) << i;
        EXPECT_TRUE(input_.VKHeld(kVKForward));
        EXPECT_FALSE(input_.VKPressed(kVKForward)) << i;
    }
    source_->Hold(kDikW, false);
    Step();
    EXPECT_FALSE(input_.KeyHeld(kDikW));
    EXPECT_FALSE(input_.VKHeld(kVKForward));
    source_->Hold(kDikW);
    Step();
    EXPECT_TRUE(input_.KeyPressed(kDikW));
    EXPECT_TRUE(input_.VKPressed(kVKForward));
}

TEST_F(InputTest, UpArrowHoldsForwardAfterTheEntryRebinds) {
    BindEntryKeys(input_);
    source_->Hold(kDikUp);
    Step();
    EXPECT_TRUE(input_.VKHeld(kVKForward));
    EXPECT_TRUE(input_.VKHeld(kVKForward2));
    source_->ReleaseAll();
    source_->Hold(kDikW);
    Step();
    EXPECT_FALSE(input_.VKHeld(kVKForward));  // W no longer drives FORWARD
}

TEST_F(InputTest, LosingTheFocusFreezesVirtualKeysAndReadsKeysAsUp) {
    source_->Hold(kDikW);
    Step();
    input_.HandleWindowMessage(nullptr, platform::kWmLButtonDown, 0, platform::MakeLParam(5, 6));
    EXPECT_EQ(input_.HandleWindowMessage(nullptr, platform::kWmKillFocus, 0, 0), 0);
    EXPECT_TRUE(log_.HasMessage("Lost focus.."));
    EXPECT_FALSE(source_->focused);
    Step(3);
    EXPECT_FALSE(input_.KeyHeld(kDikW));
    EXPECT_FALSE(input_.KeyPressed(kDikW));
    EXPECT_TRUE(input_.VKHeld(kVKForward));  // bindings are not updated without focus
    EXPECT_FALSE(input_.VKPressed(kVKForward));
    EXPECT_EQ(input_.mouse_held[0], 0);

    source_->Move(40, 50);
    input_.HandleWindowMessage(nullptr, platform::kWmSetFocus, 0, 0);
    EXPECT_TRUE(log_.HasMessage("Got focus.."));
    Step();
    // The movement that piled up while away is dropped; the key was held all along.
    EXPECT_EQ(input_.i_mouse_dx, 0);
    EXPECT_EQ(input_.i_mouse_dy, 0);
    EXPECT_TRUE(input_.KeyHeld(kDikW));
    EXPECT_FALSE(input_.KeyPressed(kDikW));
    source_->Move(3, -4);
    Step();
    EXPECT_EQ(input_.i_mouse_dx, 3);
    EXPECT_EQ(input_.i_mouse_dy, -4);
}

// A key that goes down and up between two readings (the keyboard is read as it is at the
// reading) is held and pressed in the next one, once.
TEST_F(InputTest, AKeyTappedBetweenTwoReadingsIsHeldAndPressedInTheNextOnly) {
    BindEntryKeys(input_);
    const auto key = [&](uint32_t message, uint8_t dik, intptr_t flags = 0) {
        input_.HandleWindowMessage(nullptr, message, 0, 1 | intptr_t(platform::KeyMessageScanBits(dik)) | flags);
    };
    const auto tap = [&](uint8_t dik) {
        key(platform::kWmKeyDown, dik);
        key(platform::kWmKeyUp, dik, platform::kKeyWasDown);
    };
    tap(kDikUp);
    tap(kDikUp);  // twice between the same two readings: one press
    Step();
    EXPECT_TRUE(input_.KeyHeld(kDikUp));
    EXPECT_TRUE(input_.KeyPressed(kDikUp));
    EXPECT_TRUE(input_.VKHeld(kVKForward));
    EXPECT_TRUE(input_.VKPressed(kVKForward));
    Step();
    EXPECT_FALSE(input_.KeyHeld(kDikUp));
    EXPECT_FALSE(input_.KeyPressed(kDikUp));
    EXPECT_FALSE(input_.VKHeld(kVKForward));

    // A tap between each two readings is a press in each, though the reading before found the
    // key held (by the tap before it); so is a key let go and pressed again while a reading found it held.
    for (int i = 0; i < 2; ++i) {
        tap(kDikUp);
        Step();
        EXPECT_TRUE(input_.KeyPressed(kDikUp)) << "tap " << i + 1;
    }
    Step();
    EXPECT_FALSE(input_.KeyHeld(kDikUp));
    source_->Hold(kDikW);
    Step();
    key(platform::kWmKeyUp, kDikW, platform::kKeyWasDown);
    key(platform::kWmKeyDown, kDikW);
    Step();
    EXPECT_TRUE(input_.KeyPressed(kDikW));
    source_->ReleaseAll();
    Step();

    // The repeats of a held key add no press.
    source_->Hold(kDikW);
    Step();
    key(platform::kWmKeyDown, kDikW, platform::kKeyWasDown);
    Step();
    EXPECT_FALSE(input_.KeyPressed(kDikW));
    source_->ReleaseAll();

    // A tap before the focus went and came back is no key of this window's.
    tap(kDikUp);
    input_.HandleWindowMessage(nullptr, platform::kWmKillFocus, 0, 0);
    input_.HandleWindowMessage(nullptr, platform::kWmSetFocus, 0, 0);
    Step();
    EXPECT_FALSE(input_.KeyHeld(kDikUp));

    // A failed reading is no reading: the tap shows in the next one that succeeds.
    tap(kDikUp);
    source_->keyboard_result = platform::Result::DeviceLost;
    Step();
    EXPECT_FALSE(input_.KeyHeld(kDikUp));
    source_->keyboard_result = platform::Result::Ok;
    Step();
    EXPECT_TRUE(input_.KeyPressed(kDikUp));
}

TEST_F(InputTest, FailedKeyboardReadReadsEveryKeyUp) {
    source_->Hold(kDikW);
    Step();
    ASSERT_TRUE(input_.KeyPressed(kDikW));
    source_->keyboard_result = platform::Result::DeviceLost;
    const int acquires = source_->keyboard_acquires;
    Step();
    EXPECT_FALSE(input_.KeyHeld(kDikW));
    EXPECT_FALSE(input_.KeyPressed(kDikW));
    EXPECT_EQ(source_->keyboard_acquires, acquires + 1);
    source_->keyboard_result = platform::Result::Ok;
    Step();
    EXPECT_TRUE(input_.KeyHeld(kDikW));
    EXPECT_FALSE(input_.KeyPressed(kDikW));  // the press was already counted
}

TEST_F(InputTest, MouseMovementAndButtons) {
    source_->Move(10, 10);
    Step();
    EXPECT_EQ(input_.i_mouse_dx, 0);  // the first read after going exclusive reports none
    source_->Move(7, 2);
    source_->mouse.buttons[0] = 0x80;
    source_->mouse.buttons[1] = 0x80;
    Step();
    EXPECT_EQ(input_.i_mouse_dx, 7);
    EXPECT_EQ(input_.i_mouse_dy, 2);
    EXPECT_EQ(input_.mouse_held[0], 1);
    EXPECT_EQ(input_.mouse_held[1], 1);
    EXPECT_EQ(input_.mouse_held[2], 0);
    Step();
    // Exclusive buttons are read after the edges: the press shows one step later, once.
    EXPECT_TRUE(input_.mouse_edge[0].pressed);
    Step();
    EXPECT_FALSE(input_.mouse_edge[0].pressed);

    source_->mouse_result = platform::Result::DeviceLost;
    source_->Move(5, 5);
    Step();
    EXPECT_EQ(input_.i_mouse_dx, 0);
    EXPECT_EQ(source_->mouse_acquires, 1);
    EXPECT_TRUE(log_.errors.empty());
    source_->mouse_acquire_result = platform::Result::Fail;
    Step();
    EXPECT_TRUE(log_.HasError("Failed to aquire mouse."));
    source_->mouse_result = platform::Result::Fail;
    Step();
    EXPECT_TRUE(log_.HasError("Mouse error."));
}

TEST_F(InputTest, WindowMessagesGivePositionAndButtons) {
    input_.SetMouseExclusive(false);
    EXPECT_FALSE(source_->exclusive);
    const struct {
        uint32_t message;
        int result;
        int button;
        uint8_t held;
    } cases[] = {
        {platform::kWmLButtonDown, 1, 0, 1}, {platform::kWmLButtonUp, 1, 0, 0},
        {platform::kWmMButtonDown, 1, 1, 1}, {platform::kWmMButtonUp, 1, 1, 0},
        {platform::kWmRButtonDown, 1, 2, 1}, {platform::kWmRButtonUp, 1, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(input_.HandleWindowMessage(nullptr, c.message, 0, platform::MakeLParam(640, 480)), c.result);
        EXPECT_EQ(input_.mouse_held[c.button], c.held) << c.message;
    }
    EXPECT_EQ(input_.HandleWindowMessage(nullptr, platform::kWmMouseMove, 0, platform::MakeLParam(65535, 12)), 0);
    EXPECT_EQ(input_.i_mouse_x, 65535);
    EXPECT_EQ(input_.i_mouse_y, 12);
    EXPECT_EQ(input_.HandleWindowMessage(nullptr, platform::kWmPaint, 0, 0), 0);

    input_.HandleWindowMessage(nullptr, platform::kWmLButtonDown, 0, 0);
    Step();
    EXPECT_TRUE(input_.mouse_edge[0].pressed);
    Step();
    EXPECT_FALSE(input_.mouse_edge[0].pressed);
    EXPECT_EQ(input_.mouse_held[0], 1);  // outside exclusive mode the buttons come from messages only
}

// The device dialog and the File menu run loops of their own, which take the keys pressed
// meanwhile; a key they closed on (Esc, Enter) may still be down, or come up, once the game reads
// its keys again.
TEST_F(InputTest, KeysHeldWhenAModalLoopEndsAreItsOwnUntilLetGo) {
    constexpr uint8_t kDikEscape = 1;
    for (const uint32_t loop_end : {platform::kWmExitModalLoop, platform::kWmExitMenuLoop}) {
        SCOPED_TRACE(loop_end);
        source_->Hold(kDikW);  // down before the loop, and the game's
        Step();
        source_->Hold(kDikEscape);  // went down in the loop
        source_->Move(30, 30);
        EXPECT_EQ(input_.HandleWindowMessage(nullptr, loop_end, 0, 0), 0);
        for (int i = 0; i < 3; ++i) {
            Step();
            EXPECT_FALSE(input_.KeyHeld(kDikEscape));
            EXPECT_FALSE(input_.KeyPressed(kDikEscape));
            EXPECT_FALSE(input_.KeyHeld(kDikW));
            EXPECT_FALSE(input_.VKHeld(kVKForward));
            EXPECT_EQ(input_.i_mouse_dx, 0) << "the movement over the loop is its own";
        }
        // Let go and pressed again: the game's.
        source_->Hold(kDikEscape, false);
        Step();
        source_->Hold(kDikEscape);
        Step();
        EXPECT_TRUE(input_.KeyPressed(kDikEscape));
        // Let go and pressed again between two readings: a key-down message says so.
        input_.HandleWindowMessage(nullptr, platform::kWmKeyDown, 0, 1 | intptr_t(platform::KeyMessageScanBits(kDikW)));
        Step();
        EXPECT_TRUE(input_.KeyPressed(kDikW));
        EXPECT_TRUE(input_.VKPressed(kVKForward));
        source_->ReleaseAll();
        Step();
    }
    // A key held while no loop ran is read as ever.
    source_->Hold(kDikW);
    Step();
    EXPECT_TRUE(input_.KeyPressed(kDikW));
}

// A button pressed and let go between two readings of the mouse is pressed in the next step,
// once, under the index its reading gives it: DirectInput's (left, right, middle) in exclusive
// mode, the messages' (left, middle, right) outside it.
TEST_F(InputTest, AClickBetweenTwoReadingsIsPressedInTheNextStepOnly) {
    const struct {
        bool exclusive;
        uint32_t down, up;
        int index;
    } cases[] = {
        {true, platform::kWmLButtonDown, platform::kWmLButtonUp, 0},
        {true, platform::kWmRButtonDown, platform::kWmRButtonUp, 1},
        {true, platform::kWmMButtonDown, platform::kWmMButtonUp, 2},
        {false, platform::kWmLButtonDown, platform::kWmLButtonUp, 0},
        {false, platform::kWmMButtonDown, platform::kWmMButtonUp, 1},
        {false, platform::kWmRButtonDown, platform::kWmRButtonUp, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "exclusive " << c.exclusive << ", button " << c.index);
        input_.SetMouseExclusive(c.exclusive);
        Step();
        for (int click = 0; click < 2; ++click) {
            input_.HandleWindowMessage(nullptr, c.down, 0, platform::MakeLParam(10, 20));
            input_.HandleWindowMessage(nullptr, c.up, 0, platform::MakeLParam(10, 20));
            Step();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(input_.mouse_edge[i].pressed != 0, i == c.index) << i;
        }
        Step();
        EXPECT_FALSE(input_.mouse_edge[c.index].pressed);
    }

    // A click held across readings is one press.
    input_.SetMouseExclusive(true);
    Step();
    input_.HandleWindowMessage(nullptr, platform::kWmLButtonDown, 0, 0);
    source_->mouse.buttons[0] = 0x80;
    Step();
    EXPECT_TRUE(input_.mouse_edge[0].pressed);
    Step(3);
    EXPECT_FALSE(input_.mouse_edge[0].pressed);
    EXPECT_EQ(input_.mouse_held[0], 1);
    source_->mouse.buttons[0] = 0;
    input_.HandleWindowMessage(nullptr, platform::kWmLButtonUp, 0, 0);
    Step(2);

    // A click before the focus went and came back is no click of this window's.
    input_.HandleWindowMessage(nullptr, platform::kWmLButtonDown, 0, 0);
    input_.HandleWindowMessage(nullptr, platform::kWmLButtonUp, 0, 0);
    input_.HandleWindowMessage(nullptr, platform::kWmKillFocus, 0, 0);
    input_.HandleWindowMessage(nullptr, platform::kWmSetFocus, 0, 0);
    Step();
    EXPECT_FALSE(input_.mouse_edge[0].pressed);
}

// Where the window system reports the pointer (every mouse message) is where it is in the step
// after, once.
TEST_F(InputTest, AReportedPointerPositionPlacesThePointerInTheNextStep) {
    Step();
    EXPECT_FALSE(input_.b_mouse_placed);
    for (const uint32_t message : {platform::kWmMouseMove, platform::kWmLButtonDown, platform::kWmRButtonUp}) {
        SCOPED_TRACE(message);
        input_.HandleWindowMessage(nullptr, message, 0, platform::MakeLParam(300, 200));
        EXPECT_FALSE(input_.b_mouse_placed) << "not before the step reads it";
        Step();
        EXPECT_TRUE(input_.b_mouse_placed);
        EXPECT_EQ(input_.i_mouse_x, 300);
        EXPECT_EQ(input_.i_mouse_y, 200);
        Step();
        EXPECT_FALSE(input_.b_mouse_placed);
    }
}

TEST_F(InputTest, AnyKeyNameSkipsModifiersAndTheMenuKeys) {
    char name[kKeyNameSize] = "old";
    for (uint8_t code : {1, 29, 157, 42, 54, 56, 184, 59, 60}) source_->Hold(code);
    Step();
    EXPECT_FALSE(input_.AnyKeyName(name, sizeof name));
    EXPECT_STREQ(name, "old");
    source_->Hold(30);  // a
    Step();
    ASSERT_TRUE(input_.AnyKeyName(name, sizeof name));
    EXPECT_STREQ(name, "a");
    EXPECT_TRUE(log_.HasMessage("Hit key 30."));
    source_->Hold(63);  // f5: the higher code's name wins
    Step();
    ASSERT_TRUE(input_.AnyKeyName(name, sizeof name));
    EXPECT_STREQ(name, "f5");
    source_->ReleaseAll();
    source_->Hold(219);  // a held key without a name
    Step();
    EXPECT_FALSE(input_.AnyKeyName(name, sizeof name));
}

TEST(Input, VirtualKeyTable) {
    LogCapture log;
    CInput input;
    EXPECT_TRUE(log.HasMessage("Initting base VK's"));
    const char* names[] = {"FORWARD", "BACKWARD", "STRAFE_LEFT", "STRAFE_RIGHT", "RIGHT", "LEFT",
                           "JUMP", "ACTION1", "ACTION2", "FORWARD2", "BACKWARD2", "START"};
    ASSERT_EQ(input.vkeys.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(input.vkeys[size_t(i)].st_name, names[i]);
    EXPECT_EQ(input.FindVK("forward"), 0);
    EXPECT_EQ(input.FindVK("Start"), 11);
    EXPECT_EQ(input.FindVK("SPRINT"), -1);
    EXPECT_TRUE(log.HasError("Unable to find virtual key SPRINT."));
    EXPECT_EQ(input.AddVK(std::string(40, 'x').c_str()), 12);
    EXPECT_EQ(std::string(input.vkeys[12].st_name), std::string(31, 'x'));

    // Out-of-range indexes do nothing.
    input.SetVKState(-1, true);
    input.SetVKState(99, true);
    EXPECT_FALSE(input.VKHeld(99));
    EXPECT_FALSE(input.VKPressed(-1));
    input.SetVKState(3, true);
    EXPECT_TRUE(input.VKPressed(3));
    input.SetVKState(3, true);
    EXPECT_TRUE(input.VKHeld(3));

    // Without devices a step still updates the bindings from an empty keyboard.
    input.Poll();
    EXPECT_FALSE(input.VKHeld(3));
    EXPECT_FALSE(input.VKPressed(3));
}

TEST(Input, InitFailsWithoutAWindowSystem) {
    CInput input;
    auto source = std::make_unique<platform::TestInputSource>();
    source->open_result = platform::Result::NotAvailable;
    EXPECT_EQ(input.Init(nullptr, std::move(source)), platform::Result::NotAvailable);
    EXPECT_FALSE(input.HasKeyboard());
    EXPECT_FALSE(input.HasMouse());
}

}  // namespace
