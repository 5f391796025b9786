// Every by-id function of the sound, world, camera, picture, dialog and particle families,
// called through a script with an id that no thing has: its own message, and nothing else
// (a getter's variable keeps its value).
#include <gtest/gtest.h>

#include "library_world.h"

using Lines = std::vector<std::string>;

namespace {

// One script statement that is called with 99 as its id, and what it must log. A row with a
// refusal is a getter: the none result is refused on assignment, so two errors are expected in
// order.
struct BadIdCase {
    // The statement is placed between the declarations of r and t and the final LogMsg. Only the
    // getter rows assign to r or t.
    const char* call;     // with 99 for the id
    // This is compared as the whole first error. It does not always carry the called name:
    // WaitForPicTimer expects the DialogWaitForOk prefix, and EntGetPicTime and EntSetPicTime
    // expect the EntSetPicTimer prefix.
    const char* message;  // the error logged
    // Getters: the assignment then refuses the none result, and the variable keeps its value.
    const char* refusal = nullptr;
};

// This is expected after getters whose result is assigned to the int r, such as SoundEntPlay and
// ConversationGetDialog.
constexpr const char* kIntRefusal = "Don't know how to SET int to a none.";
// This is expected after getters whose result is assigned to the float t, such as EntGetPicTime
// and EntMeterGet.
constexpr const char* kFloatRefusal = "Don't know how to SET float to a none.";

// Every row runs in the same world, one after another. Each row's text is matched exactly,
// including prefixes that differ from the called name, such as EnteLightningSetFollow logging
// EntLightningSetFollow.
const BadIdCase kCases[] = {
    {"r = SoundEntPlay(99, \"x.wav\");", "SoundEntPlay> Int 99 is invalid.", kIntRefusal},
    {"EntWeatherLoad(99, \"x.wth\");", "EntWeatherLoadr> first parm 99 is invalid."},
    {"EntWeatherFade(99, \"x.wth\", 100, 1.0);", "EntWeatherFade> Int 99 is invalid."},
    {"EntWeatherFlash(99, 100);", "EntWeatherFlash> Int 99 is invalid."},
    {"EnteLightningSetFollow(99, 1);", "EntLightningSetFollow> Int 99 is invalid."},
    {"CameraSetFollow(99);", "CameraSetFollow> first parm 99 is invalid."},
    {"ParticleSetPause(99, 1);", "ParticleSetPause> Int 99 is invalid."},
    {"ParticleKillTimer(99, 0);", "ParticleKillTimer> Int 99 is invalid."},
    {"ParticleSetFrameFollow(99, 1);", "ParticleSetFrameFollow> Int 99 is invalid."},
    {"EntPicSetTrigger(99, 0, 1.0, 1, \"F\");", "EntPicSetTrigger> first parm 99 is invalid."},
    {"EntSetFastText(99, 0, \"text\");", "EntSetFastText> first parm 99 is invalid."},
    {"EntSetPicTimer(99, 0.0, 1.0, 1000, 1);", "EntSetPicTimer> first parm 99 is invalid."},
    {"WaitForPicTimer(99, 1.0);", "DialogWaitForOk> first parm 99 is invalid."},
    {"t = EntGetPicTime(99);", "EntSetPicTimer> first parm 99 is invalid.", kFloatRefusal},
    {"EntSetPicTime(99, 1.0);", "EntSetPicTimer> first parm 99 is invalid."},
    {"EntSetPicTextColor(99, 1, 2, 3, 4);", "EntSetPicTextColor> first parm 99 is invalid."},
    {"EntMeterMod(99, 0.5);", "EntMeterMod> first parm 99 is invalid."},
    {"EntMeterSet(99, 0.5);", "EntMeterSet> first parm 99 is invalid."},
    {"t = EntMeterGet(99);", "EntMeterGet> first parm 99 is invalid.", kFloatRefusal},
    {"EntPicInputSetTrigger(99, 1, \"F\");", "EntPicInputSetTrigger> first parm 99 is invalid."},
    {"EntSetLayer(99, 3);", "EntSetLayer> first parm 99 is invalid."},
    {"DialogSetStyleDefault(99);", "DialogSetStyleDefault got a bad id."},
    {"DialogSetFont(99, 2);", "DialogSetFont> first parm 99 is invalid."},
    {"DialogSetBG(99, \"bg.dds\");", "DialogSetBG> first parm 99 is invalid."},
    {"DialogClear(99);", "DialogClear> first parm 99 is invalid."},
    {"DialogAdd(99, \"text\");", "DialogAdd> first parm 99 is invalid."},
    {"DialogSet(99, \"text\");", "DialogSet> first parm 99 is invalid."},
    {"DialogWaitForOk(99);", "DialogWaitForOk> first parm 99 is invalid."},
    {"EntSetFadeUp(99, 1.0);", "EntSetFadeUp> first parm 99 is invalid."},
    {"EntSetFadeDown(99, 1.0);", "EntSetFadeDown> first parm 99 is invalid."},
    {"DialogChoiceAdd(99, 1, \"text\");", "DialogChoiceAdd> first parm 99 is invalid."},
    {"DialogChoiceClear(99);", "DialogChoiceClear> first parm 99 is invalid."},
    {"DialogChoiceSetCurrent(99, 1);", "DialogChoiceSetCurrent> first parm 99 is invalid."},
    {"DialogChoiceWait(99);", "DialogChoiceWait> first parm 99 is invalid."},
    {"r = ConversationGetDialog(99);", "ConversationGetDialog> first parm 99 is invalid.", kIntRefusal},
    {"r = ConversationGetChoice(99);", "ConversationGetChoice> first parm 99 is invalid.", kIntRefusal},
    {"ConversationSetPic(99, \"face.dds\");", "ConversationSetPic> first parm 99 is invalid."},
};

}  // namespace

// Each row must log its own error (plus the refusal for getters), and must leave both variables
// unchanged and log no other message.
TEST(FamilyBadIds, EachFunctionLogsItsOwnMessageAndChangesNothing) {
    LibraryWorld world;
    // Sound is started once for the world that every row shares.
    world.StartSound();
    for (const BadIdCase& c : kCases) {
        // Both logs are cleared for each row, so the expectations see only what this row's script
        // logged.
        world.log.errors.clear();
        world.log.messages.clear();
        // For example, the row "t = EntMeterGet(99);" runs with r = 5 and t = 2.5. The failed
        // getter leaves t at 2.5, so the LogMsg line still reads "5 2.500000", with the float
        // printed to six places.
        world.Run(std::string("int r = 5;\nfloat t = 2.5;\n") + c.call + "\nLogMsg(\"$r$ $t$\");\n");
        // The expected errors are the row's message first, then the refusal, which comes only for
        // getters.
        Lines expected{c.message};
        if (c.refusal) expected.push_back(c.refusal);
        // The call text is streamed with any failure so the failing row can be told apart inside
        // the loop.
        EXPECT_EQ(world.log.errors, expected) << c.call;
        // A single message equal to the starting values shows that no variable changed and nothing
        // else was logged.
        EXPECT_EQ(world.log.messages, Lines{"5 2.500000"}) << c.call;
    }
}
