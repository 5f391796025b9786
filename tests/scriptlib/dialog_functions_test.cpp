// The dialog functions through scripts on a running interface: the default look on two screen
// sizes, texts and fonts, the waits for OK and for a choice driven by keys, fades, choice lists,
// conversations, the message banner, layers and the key wait.
#include <gtest/gtest.h>

#include <utility>

#include "library_world.h"
#include "ui/conversation.h"
#include "ui/message.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"
#include "ui/thing_input.h"
#include "world/ent_item.h"

using Lines = std::vector<std::string>;

namespace {

// DirectInput key codes.
constexpr uint8_t kDikEnter = 28;
constexpr uint8_t kDikDown = 208;
constexpr uint8_t kDikK = 0x25;

// Each test using this fixture gets a fresh LibraryWorld. Tests that need widgets still call
// StartInterface themselves.
class DialogFunctions : public ::testing::Test {
protected:
    LibraryWorld world;
};

}  // namespace

// The default style puts each piece of the box at fixed offsets on 800x600. At 1024x768 every
// piece shifts by half the extra size: (1024-800)/2 = 112 across and (768-600)/2 = 84 down, so the
// box stays centred.
TEST(DialogStyle, DefaultStylePlacesTheBoxForTheScreen) {
    struct Screen {
        uint32_t width, height;
        float dx, dy;
    };
    for (const Screen screen : {Screen{800, 600, 0, 0}, Screen{1024, 768, 112, 84}}) {
        LibraryWorld world;
        world.StartInterface(screen.width, screen.height);
        auto* box = world.Add<CTextBox>();
        world.Run("DialogSetStyleDefault(" + std::to_string(box->i_id) + ");\n");
        EXPECT_FLOAT_EQ(box->v_pos.x, 144 + screen.dx);
        EXPECT_FLOAT_EQ(box->v_pos.y, 188 + screen.dy);
        ASSERT_NE(box->TextPic(), nullptr);
        EXPECT_FLOAT_EQ(box->TextPic()->v_pos.x, 164 + screen.dx);
        EXPECT_FLOAT_EQ(box->TextPic()->v_pos.y, 203 + screen.dy);
        ASSERT_NE(box->OkIcon(), nullptr);
        EXPECT_FLOAT_EQ(box->OkIcon()->v_pos.x, 360 + screen.dx);
        EXPECT_FLOAT_EQ(box->OkIcon()->v_pos.y, 353 + screen.dy);
        // The default style also sets font 2 and gives the box a background.
        EXPECT_EQ(box->i_font, 2);
        ASSERT_NE(box->Background(), nullptr);
    }
}

// The text is set before the script blocks on DialogWaitForOk. Twenty steps log nothing, and a
// single Enter lets the script reach LogMsg.
TEST_F(DialogFunctions, WaitForOkBlocksTheScriptUntilEnter) {
    world.StartInterface();
    CTextBox* box = world.Add<CTextBox>();
    world.log.messages.clear();
    world.Run("DialogSetStyleDefault(" + Id(box) + ");\nDialogSet(" + Id(box) +
              ", \"Mow the lawn.\");\nDialogWaitForOk(" + Id(box) + ");\nLogMsg(\"ok\");\n");
    EXPECT_EQ(box->s_text, u"Mow the lawn.");
    world.Steps(20);
    EXPECT_FALSE(world.log.HasMessage("ok"));
    world.Press(kDikEnter);
    // No Steps call follows Press, so the press itself must carry the script past its wait.
    EXPECT_TRUE(world.log.HasMessage("ok"));
}

// With three choices, Down then Enter picks the second one. Its value, 20, is stored in
// g_i_last_choice, which LastChoice reads and the script logs.
TEST_F(DialogFunctions, ChoiceWaitStoresTheChosenValue) {
    world.StartInterface();
    CTextChoice* choice = world.Add<CTextChoice>();
    world.log.messages.clear();
    world.Run("DialogSetStyleDefault(" + Id(choice) + ");\nDialogChoiceAdd(" + Id(choice) + ", 10, \"Yes\");\n"
              "DialogChoiceAdd(" + Id(choice) + ", 20, \"No\");\nDialogChoiceAdd(" + Id(choice) +
              ", 30, \"Maybe\");\nDialogChoiceWait(" + Id(choice) + ");\nLogMsg(\"chose $g_i_last_choice$\");\n");
    EXPECT_EQ(choice->ChoiceCount(), 3);
    // Five steps with an empty log show the script is still waiting on the list.
    world.Steps(5);
    EXPECT_TRUE(world.log.messages.empty());
    world.Press(kDikDown);
    world.Press(kDikEnter);
    world.Steps(2);
    EXPECT_EQ(world.LastChoice(), 20);
    EXPECT_EQ(world.log.messages, Lines{"chose 20"});
}

// Each wait used as the value of an assignment logs two errors: its own refusal and the "SET int
// to a wait" line. The script then goes on, with no wait set on the box or the list and no
// key-wait thing added.
TEST_F(DialogFunctions, WaitsInAnAssignmentHandNoScriptOver) {
    world.StartInterface();
    CTextBox* box = world.Add<CTextBox>();
    CTextChoice* choice = world.Add<CTextChoice>();
    world.log.errors.clear();
    world.Run("int w = 0;\nw = DialogWaitForOk(" + Id(box) + ");\nw = DialogChoiceWait(" + Id(choice) +
              ");\nw = WaitForKey(0);\nLogMsg(\"went on\");\n");
    EXPECT_FALSE(box->script_wait.IsSet());
    EXPECT_FALSE(choice->script_wait.IsSet());
    EXPECT_TRUE(world.log.HasMessage("went on"));
    const std::string tail = " waits only as a statement of its own; in an assignment nothing would wake the script.";
    const std::string wait = "Don't know how to SET int to a wait.";
    EXPECT_EQ(world.log.errors,
              (Lines{"DialogWaitForOk" + tail, wait, "DialogChoiceWait" + tail, wait, "WaitForKey" + tail, wait}));
    int key_waits = 0;
    world.list.ResetIterator();
    while (CThing* t = world.list.GetNext()) key_waits += dynamic_cast<CThingInput*>(t) != nullptr;
    EXPECT_EQ(key_waits, 0);
}

// WaitForKey stores the key's name in g_st_last_string. Holding K for two steps must wake the
// script exactly once, so "key k" appears a single time.
TEST_F(DialogFunctions, WaitForKeyStoresTheKeysName) {
    world.log.messages.clear();
    world.Run("WaitForKey(0);\nLogMsg(\"key $g_st_last_string$\");\n");
    world.Steps(3);
    EXPECT_TRUE(world.log.messages.empty());
    world.keys->Hold(kDikK);
    world.Steps(2);
    EXPECT_EQ(world.LastString(), "k");
    EXPECT_EQ(std::count(world.log.messages.begin(), world.log.messages.end(), "key k"), 1);
}

TEST_F(DialogFunctions, TextsFontsAndBackgrounds) {
    world.StartInterface();
    CTextBox* box = world.Add<CTextBox>();
    // DialogSet replaces the text and DialogAdd appends to it, giving "one two".
    world.Run("DialogSetStyleDefault(" + Id(box) + ");\nDialogSet(" + Id(box) + ", \"one\");\nDialogAdd(" + Id(box) +
              ", \" two\");\nDialogSetFont(" + Id(box) + ", 3);\n");
    EXPECT_EQ(box->s_text, u"one two");
    EXPECT_EQ(box->i_font, 3);
    // Setting a new background gives the box a new background thing; the old one is gone from the
    // list after a step.
    const int32_t old_background = box->i_background;
    world.Run("DialogSetBG(" + Id(box) + ", \"interface\\\\other.dds\");\n");
    EXPECT_NE(box->i_background, old_background);
    world.Steps(1);
    EXPECT_EQ(world.list.FindById(old_background), nullptr);  // the old background went
    // An empty path removes the background. DialogClear empties the text and puts i_first_line
    // back to 1.
    world.Run("DialogSetBG(" + Id(box) + ", \"\");\nDialogClear(" + Id(box) + ");\n");
    EXPECT_EQ(box->Background(), nullptr);
    EXPECT_TRUE(box->s_text.empty());
    EXPECT_EQ(box->i_first_line, 1);
}

// Fades take effect on the box and the choice list. The picture and the conversation each log the
// unsupported-fade line, which makes two errors.
TEST_F(DialogFunctions, FadesAreForBoxesAndChoiceListsOnly) {
    world.StartInterface();
    CTextBox* box = world.Add<CTextBox>();
    CTextChoice* choice = world.Add<CTextChoice>();
    CPic* pic = world.Add<CPic>();
    CConversation* talk = world.Add<CConversation>();
    world.log.errors.clear();
    world.Run("EntSetFadeUp(" + Id(box) + ", 2.0);\nEntSetFadeDown(" + Id(choice) + ", 0.5);\nEntSetFadeUp(" + Id(pic) +
              ", 1.0);\nEntSetFadeDown(" + Id(talk) + ", 1.0);\n");
    EXPECT_EQ(box->i_fade_mode, CTextBox::kFadeIn);
    EXPECT_FLOAT_EQ(box->f_fade_speed, 2.0f);
    EXPECT_EQ(choice->i_fade_mode, CTextBox::kFadeOut);
    const std::string fade = "Don't know how to fade with this kind of object.  Support not implemented yet.";
    EXPECT_EQ(world.log.errors, (Lines{fade, fade}));
}

// DialogSet on a list and DialogChoiceAdd on a box are both refused as an invalid first parm. The
// list's text stays empty and it keeps its two choices.
TEST_F(DialogFunctions, ChoiceListsAreFilledClearedAndPointedAt) {
    world.StartInterface();
    CTextChoice* choice = world.Add<CTextChoice>();
    CTextBox* box = world.Add<CTextBox>();
    world.log.errors.clear();
    world.Run("DialogChoiceAdd(" + Id(choice) + ", 1, \"a\");\nDialogChoiceAdd(" + Id(choice) + ", 2, \"b\");\n"
              "DialogChoiceSetCurrent(" + Id(choice) + ", 2);\nDialogSet(" + Id(choice) + ", \"not for lists\");\n"
              "DialogChoiceAdd(" + Id(box) + ", 1, \"not for boxes\");\n");
    EXPECT_EQ(choice->ChoiceCount(), 2);
    EXPECT_TRUE(choice->s_text.empty());
    EXPECT_EQ(world.log.errors, (Lines{"DialogSet> first parm " + Id(choice) + " is invalid.",
                                       "DialogChoiceAdd> first parm " + Id(box) + " is invalid."}));
    world.Run("DialogChoiceClear(" + Id(choice) + ");\n");
    EXPECT_EQ(choice->ChoiceCount(), 0);
}

// Asking twice for the dialog returns the same id, so the conversation's box is made once. A path
// to ConversationSetPic makes the portrait, and an empty path removes it.
TEST_F(DialogFunctions, ConversationsMakeTheirBoxesOnce) {
    world.StartInterface();
    CConversation* talk = world.Add<CConversation>();
    world.log.messages.clear();
    world.Run("int d = ConversationGetDialog(" + Id(talk) + ");\nint e = ConversationGetDialog(" + Id(talk) +
              ");\nint c = ConversationGetChoice(" + Id(talk) + ");\nLogMsg(\"$d$ $e$ $c$\");\nConversationSetPic(" +
              Id(talk) + ", \"interface\\\\face.dds\");\n");
    ASSERT_NE(talk->Dialog(), nullptr);
    ASSERT_NE(talk->ChoiceList(), nullptr);
    EXPECT_EQ(world.log.messages.back(), Id(talk->Dialog()) + " " + Id(talk->Dialog()) + " " + Id(talk->ChoiceList()));
    EXPECT_NE(talk->Portrait(), nullptr);
    world.Run("ConversationSetPic(" + Id(talk) + ", \"\");\n");
    EXPECT_EQ(talk->Portrait(), nullptr);
}

// With no CMessage in the list, ShowMessage logs the not-initted error.
TEST_F(DialogFunctions, ShowMessageNeedsTheBanner) {
    world.StartInterface();
    world.Run("ShowMessage(\"Hello\");\n");
    EXPECT_EQ(world.log.errors,
              Lines{"CMessage handler not initted.  This needs to be done in the program, not the script."});
    CPic* impostor = world.Add<CPic>();
    impostor->SetName("cmessage");
    world.log.errors.clear();
    world.Run("ShowMessage(\"Hello\");\n");
    EXPECT_EQ(world.log.errors.size(), 1u);  // a picture of that name is no banner
    // The impostor is killed and a step is run so it is gone before the real banner is added.
    impostor->b_kill = 1;
    world.Steps(1);
    CMessage* banner = world.Add<CMessage>();
    world.log.errors.clear();
    world.Run("ShowMessage(\"Hello\");\n");
    EXPECT_TRUE(world.log.errors.empty());
    EXPECT_NE(banner->Banner(), nullptr);
}

// A picture's sort level is 200000 plus the layer (5 gives 200005), while an item's sort level is
// the layer as given. A box keeps the layer in i_layer and sorts its pieces from 200000 plus that
// layer upward.
TEST_F(DialogFunctions, LayersByKindOfThing) {
    world.StartInterface();
    CPic* pic = world.Add<CPic>();
    CTextBox* box = world.Add<CTextBox>();
    CTextChoice* choice = world.Add<CTextChoice>();
    CEntItem* item = world.Run("");
    world.Run("DialogSetStyleDefault(" + Id(box) + ");\nDialogSetStyleDefault(" + Id(choice) + ");\nEntSetLayer(" +
              Id(pic) + ", 5);\nEntSetLayer(" + Id(item) + ", 5);\nEntSetLayer(" + Id(box) + ", 30);\nEntSetLayer(" +
              Id(choice) + ", 40);\n");
    EXPECT_EQ(pic->i_sort_level, 200005);
    EXPECT_EQ(item->i_sort_level, 5);
    EXPECT_EQ(box->i_layer, 30);
    // Each dialog's pieces: panel at the layer, text above it, arrows and OK icon above both.
    for (const auto& [dialog, layer] : {std::pair<CTextBox*, int32_t>{box, 30}, {choice, 40}}) {
        EXPECT_EQ(dialog->Background()->i_sort_level, 200000 + layer);
        EXPECT_EQ(dialog->TextPic()->i_sort_level, 200001 + layer);
        EXPECT_EQ(dialog->DownArrow()->i_sort_level, 200002 + layer);
        EXPECT_EQ(dialog->UpArrow()->i_sort_level, 200002 + layer);
        EXPECT_EQ(dialog->OkIcon()->i_sort_level, 200002 + layer);
    }
    world.Steps(2);  // the choice list lays itself out again at its redraw
    // 200042 is 200000 plus layer 40 plus 2 for the OK icon, the same as before the redraw.
    EXPECT_EQ(choice->OkIcon()->i_sort_level, 200042);
    CConversation* talk = world.Add<CConversation>();
    const int32_t talk_level = talk->i_sort_level;
    world.log.errors.clear();
    world.Run("EntSetLayer(" + Id(talk) + ", 3);\n");  // a conversation is no box
    // The conversation's sort level is unchanged, and one invalid-parm error is logged.
    EXPECT_EQ(talk->i_sort_level, talk_level);
    EXPECT_EQ(world.log.errors, Lines{"EntSetLayer> first parm " + Id(talk) + " is invalid."});
}
