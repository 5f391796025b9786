// The blocking functions end their script's wait through the widget they hand it to, driven the
// way the game drives them: a text box's OK keys, a choice list's keys, a picture's timer and a
// key wait. Each wakes the wait it was handed once: not a later wait of the same script (a
// conversation reuses one box and one list), and not a wait of a script that takes the slot of a
// script killed while it waited.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "library_world.h"
#include "scene/thing_list.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "ui/text_choice.h"
#include "world/ent_item.h"

namespace {

// DirectInput key codes.
constexpr uint8_t kDikEnter = 28;
constexpr uint8_t kDikDown = 208;
constexpr uint8_t kDikK = 0x25;

int Count(const LibraryWorld& world, const std::string& message) {
    return int(std::count(world.log.messages.begin(), world.log.messages.end(), message));
}

// A widget made for a script to wait on: the blocking statement that waits on it, and the
// player's event that ends the wait.
struct Armed {
    std::string block;
    std::function<void()> event;
};

struct Waker {
    const char* name;
    std::function<Armed(LibraryWorld&)> make;
};

const std::vector<Waker> kWakers = {
    {"text box OK",
     [](LibraryWorld& w) {
         auto* box = w.Add<CTextBox>();
         ApplyTextBoxStyle(box, kDialogStyleDefault);
         return Armed{"DialogWaitForOk(" + Id(box) + ");", [&w] { w.Press(kDikEnter); }};
     }},
    {"choice list",
     [](LibraryWorld& w) {
         auto* choice = w.Add<CTextChoice>();
         ApplyTextBoxStyle(choice, kDialogStyleDefault);
         for (int32_t value : {10, 20, 30}) choice->AddChoice(value, u"A choice");
         // Nothing is highlighted after a choice is reported: Down highlights one again.
         return Armed{"DialogChoiceWait(" + Id(choice) + ");", [&w] {
                          w.Press(kDikDown);
                          w.Press(kDikEnter);
                          w.Steps(1);
                      }};
     }},
    {"picture timer",
     [](LibraryWorld& w) {
         auto* pic = w.Add<CPic>();
         pic->SetTimer(kPicTimerNumber, 0, 1, 100);
         // The value counts up to 3, and again from 0 each time.
         return Armed{"WaitForPicTimer(" + Id(pic) + ", 3.0);", [&w, pic] {
                          pic->SetTimer(kPicTimerNumber, 0, 1, 100);
                          w.Steps(35);
                      }};
     }},
    {"key wait",
     [](LibraryWorld& w) { return Armed{"WaitForKey(0);", [&w] { w.Press(kDikK); }}; }},
};

}  // namespace

TEST(BlockingWake, AWidgetWakesTheWaitItWasHandedOnce) {
    for (const Waker& waker : kWakers) {
        if (std::string(waker.name) == "key wait") continue;  // it goes once it has woken
        LibraryWorld world;
        world.StartInterface();
        const Armed armed = waker.make(world);
        world.Run(armed.block + "\nLogMsg(\"woken\");\nWait(6000);\nLogMsg(\"waited\");\n");
        world.Steps(3);
        EXPECT_EQ(Count(world, "woken"), 0) << waker.name;
        armed.event();
        EXPECT_EQ(Count(world, "woken"), 1) << waker.name;
        world.Steps(200);
        // The same widget's event again, two seconds into the script's next wait.
        armed.event();
        EXPECT_EQ(Count(world, "waited"), 0) << waker.name << ": the later wait was cut short";
        world.Steps(450);
        EXPECT_EQ(Count(world, "waited"), 1) << waker.name << ": the wait ends by its time";
    }
}

TEST(BlockingWake, AScriptKilledWhileItWaitsIsForgottenByItsWaker) {
    for (const Waker& waker : kWakers) {
        LibraryWorld world;
        world.StartInterface();
        const Armed armed = waker.make(world);
        CEntItem* killed = world.Run(armed.block + "\nLogMsg(\"killed one woken\");\n");
        const int32_t slot = killed->i_script;
        killed->b_kill = 1;
        world.Steps(1);
        ASSERT_FALSE(world.engine.IsScriptActive(slot)) << waker.name;
        CEntItem* next = world.Run("LogMsg(\"next waits\");\nWait(60000);\nLogMsg(\"next woken\");\n");
        ASSERT_EQ(next->i_script, slot) << waker.name << ": the new script takes the freed slot";
        armed.event();
        world.Steps(5);
        EXPECT_EQ(Count(world, "next waits"), 1) << waker.name;
        EXPECT_EQ(Count(world, "next woken"), 0) << waker.name;
        EXPECT_EQ(Count(world, "killed one woken"), 0) << waker.name;
    }
}

// A dialog stays up while the script goes on to a choice list: the Enter meant for the choice
// reaches the dialog too, and only the choice may end the script's wait, with its value.
TEST(BlockingWake, TheEnterOfAChoiceWakesTheScriptWithThatChoice) {
    LibraryWorld world;
    world.StartInterface();
    auto* box = world.Add<CTextBox>();
    ApplyTextBoxStyle(box, kDialogStyleDefault);
    world.Run("DialogWaitForOk(" + Id(box) + ");\nint list = CreateDialogChoice(\"Answers\");\n"
              "DialogSetStyleDefault(list);\nDialogChoiceAdd(list, 10, \"Yes\");\nDialogChoiceAdd(list, 20, \"No\");\n"
              "DialogChoiceWait(list);\nLogMsg(\"chose $g_i_last_choice$\");\n");
    world.Press(kDikEnter);
    world.Press(kDikDown);
    world.Press(kDikEnter);
    world.Steps(2);
    std::vector<std::string> chosen;
    for (const std::string& m : world.log.messages)
        if (m.rfind("chose", 0) == 0) chosen.push_back(m);
    EXPECT_EQ(chosen, std::vector<std::string>{"chose 20"});
}
