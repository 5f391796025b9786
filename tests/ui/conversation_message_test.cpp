// Conversations (their parts at the panel's offsets, made once, the dialog cleared after an
// answer, the portrait) and the message banner (its slide and hold, texts that follow one
// another, the 99-character rule, larger screens).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scene/resource_tex.h"
#include "ui/conversation.h"
#include "ui/message.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/text_choice.h"
#include "dialog_fixture.h"

namespace {

// The size and the colour of the texture a picture shows: its first texel, and 0 when any
// other texel differs from it.
struct Shown {
    uint32_t width = 0, height = 0;
    // The one colour every texel has, or 0 when they differ; a picture with no texture gives all
    // zeros.
    uint32_t argb = 0;
    bool operator==(const Shown&) const = default;
    // Lets gtest print a Shown in failure messages, with the colour in hex.
    friend void PrintTo(const Shown& s, std::ostream* out) {
        *out << s.width << "x" << s.height << " of " << std::hex << s.argb << std::dec;
    }
};

Shown ShownBy(CPic* pic) {
    CResourceTex* texture = pic ? pic->GetSpriteTexture() : nullptr;
    if (!texture || !texture->p_resource) return {};
    Shown shown{texture->surface_desc.width, texture->surface_desc.height, 0};
    const std::vector<uint8_t>& level = texture->p_resource->LevelData(0);
    // Texels are read as four little-endian bytes, so bytes 80 80 80 FF make 0xFF808080; a tail
    // shorter than four bytes is ignored.
    for (size_t i = 0; i + 3 < level.size(); i += 4) {
        const uint32_t p = uint32_t(level[i]) | uint32_t(level[i + 1]) << 8 | uint32_t(level[i + 2]) << 16 |
                           uint32_t(level[i + 3]) << 24;
        if (i == 0) shown.argb = p;
        // The first texel that differs ends the scan, keeping the size but not the colour.
        if (p != shown.argb) return {shown.width, shown.height, 0};
    }
    return shown;
}

TEST(Conversation, PartsSitAtTheirOffsetsRecentredOnLargerScreens) {
    struct Case {
        int width, height;
        float dx, dy;
    } cases[] = {{800, 600, 0, 0}, {1024, 768, 112, 84}};
    for (const Case& c : cases) {
        DialogWorld w(c.width, c.height);
        CConversation* conversation = w.Add<CConversation>();
        EXPECT_STREQ(conversation->GetName(), "Conversation");
        EXPECT_EQ(conversation->i_type, kThingTextBox);
        const int32_t dialog = conversation->GetDialog();
        const int32_t choice = conversation->GetChoice();
        // Asked again, the dialog and the choice list give the ids they already have instead of
        // making new parts.
        EXPECT_EQ(conversation->GetDialog(), dialog);
        EXPECT_EQ(conversation->GetChoice(), choice);
        ASSERT_NE(conversation->SetPic(w.SolidImage("face.tga", 64, 64, 0xFF808080).c_str()), 0);
        CTextBox* box = conversation->Dialog();
        CTextChoice* list = conversation->ChoiceList();
        CPic* portrait = conversation->Portrait();
        ASSERT_TRUE(box && list && portrait);
        EXPECT_EQ(box->i_id, dialog);
        EXPECT_EQ(list->i_id, choice);
        // Where each part stands on an 800x600 screen; the case's offsets are added for larger
        // ones.
        const struct {
            CPic* pic;
            float x, y;
        } expected[] = {{box->Background(), 184, 43},  {box->TextPic(), 199, 58},      {box->UpArrow(), 606, 157},
                        {box->DownArrow(), 606, 204}, {list->Background(), 207, 310}, {list->TextPic(), 219, 322},
                        {list->UpArrow(), 579, 323},  {list->DownArrow(), 579, 439}, {portrait, 589, 22}};
        for (const auto& e : expected) {
            ASSERT_NE(e.pic, nullptr);
            EXPECT_EQ(e.pic->v_pos.x, e.x + c.dx) << c.width << " at " << e.x;
            EXPECT_EQ(e.pic->v_pos.y, e.y + c.dy) << c.width << " at " << e.x;
        }
        EXPECT_EQ(box->f_text_width, 395.0f);
        EXPECT_EQ(box->f_text_height, 168.0f);
        // A portrait of another size stands at the same place and leaves the text and the
        // arrows where they are.
        ASSERT_EQ(conversation->SetPic(w.SolidImage("tall.tga", 128, 160, 0xFF808080).c_str()), portrait->i_id);
        EXPECT_EQ(portrait->v_pos.x, 589 + c.dx);
        EXPECT_EQ(portrait->v_pos.y, 22 + c.dy);
        EXPECT_EQ(box->f_text_width, 395.0f);
        EXPECT_EQ(box->UpArrow()->v_pos.x, 606 + c.dx);
        EXPECT_EQ(box->DownArrow()->v_pos.y, 204 + c.dy);
        EXPECT_EQ(box->i_font, 1);
        EXPECT_EQ(list->i_font, 2);
        EXPECT_EQ(box->Background()->i_sort_level, 200020);
        EXPECT_EQ(list->TextPic()->i_sort_level, 200021);
        EXPECT_EQ(portrait->i_sort_level, 200021);
        EXPECT_STREQ(portrait->GetName(), "PanelPic");
        EXPECT_EQ(box->OkIcon(), nullptr) << "a conversation waits on its choice list";
        // gtest builds the message after << only when the expectation fails, so front() is read
        // only when there is an error.
        EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
    }
}

TEST(Conversation, AnswerClearsTheDialogInTheStepAfterTheChoice) {
    DialogWorld w;
    CConversation* conversation = w.Add<CConversation>();
    auto* box = dynamic_cast<CTextBox*>(w.list.FindById(conversation->GetDialog()));
    auto* list = dynamic_cast<CTextChoice*>(w.list.FindById(conversation->GetChoice()));
    ASSERT_TRUE(box && list);
    // Six lines are more than a page, so Page Down can move the first line past 1.
    box->SetText(u"One\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSix");
    list->AddChoice(7, u"Yes");
    list->AddChoice(8, u"No");
    list->Wait(w.WaitingScript());
    w.Step();
    w.Tap(CTextBox::kKeyPageDown);
    ASSERT_GT(box->i_first_line, 1);
    w.source->Hold(CTextBox::kKeyEnter);
    w.Step();
    w.source->ReleaseAll();
    EXPECT_FALSE(box->s_text.empty());
    w.Step();
    EXPECT_TRUE(box->s_text.empty());
    EXPECT_EQ(box->i_first_line, 1);
    // The answer given is the first choice, 7, reported once, and the list's answered flag is not
    // left set.
    EXPECT_EQ(w.Count("choice 7"), 1);
    EXPECT_FALSE(list->b_answered);
}

TEST(Conversation, PortraitComesAndGoesAndPartsGoWithTheConversation) {
    DialogWorld w;
    CConversation* conversation = w.Add<CConversation>();
    const std::string face = w.SolidImage("face.tga", 64, 64, 0xFF808080);
    const int32_t portrait = conversation->SetPic(face.c_str());
    // ShownBy checks that the portrait shows the file's own size and colour, not only that a
    // picture exists.
    EXPECT_EQ(ShownBy(conversation->Portrait()), (Shown{64, 64, 0xFF808080}));
    EXPECT_EQ(conversation->SetPic(w.SolidImage("other.tga", 32, 32, 0xFF8080FF).c_str()), portrait)
        << "one portrait picture, showing the new file";
    char name[32];
    // The portrait's resource name is Panel followed by the conversation's id, whatever file it
    // shows.
    snprintf(name, sizeof name, "Panel%d", conversation->i_id);
    EXPECT_STREQ(conversation->Portrait()->st_resource_name, name);
    EXPECT_EQ(ShownBy(conversation->Portrait()), (Shown{32, 32, 0xFF8080FF}));
    // An empty name removes the portrait: SetPic returns 0 and marks it killed; with no portrait
    // left, a second empty name also returns 0.
    EXPECT_EQ(conversation->SetPic(""), 0);
    EXPECT_TRUE(w.list.FindById(portrait)->b_kill);
    EXPECT_EQ(conversation->SetPic(""), 0);
    w.Step();
    // A killed thing leaves the list in the next step.
    EXPECT_EQ(w.list.FindById(portrait), nullptr);

    // A part killed by a script is made again on demand.
    const int32_t dialog = conversation->GetDialog();
    w.list.FindById(dialog)->b_kill = 1;
    w.Step();
    EXPECT_EQ(conversation->Dialog(), nullptr);
    // Layout makes the missing dialog again, under a new id.
    conversation->Layout();
    const int32_t again = conversation->GetDialog();
    EXPECT_NE(again, dialog);

    const int32_t choice = conversation->GetChoice();
    const int32_t text_pic = conversation->ChoiceList()->i_text_pic;
    conversation->SetPic(face.c_str());
    const int32_t portrait2 = conversation->i_portrait;
    conversation->b_kill = 1;
    // Killing the conversation takes its dialog, its choice list, the list's text picture and the
    // portrait with it within two steps.
    w.Step(2);
    for (int32_t id : {again, choice, text_pic, portrait2}) EXPECT_EQ(w.list.FindById(id), nullptr) << id;
}

CMessage* AddBanner(DialogWorld& w) {
    auto* message = w.Add<CMessage>();
    // Pause level 500: the banner keeps running under game pauses below it, such as 100.
    message->SetPauseLevel(500);
    return message;
}

// 20 steps down, 2 s held and 20 steps up, whatever else is on the screen: a dialog or a choice
// list waiting for the player, under a pause the banner's own level is above.
TEST(Message, SlidesDownInTwentyStepsHoldsTwoSecondsAndLeavesInTwentyWhateverIsOnTheScreen) {
    enum class Beside { kNothing, kDialogWaiting, kChoiceListWaiting };
    for (Beside beside : {Beside::kNothing, Beside::kDialogWaiting, Beside::kChoiceListWaiting}) {
        // Labels failures with the case's number: 0 for nothing, 1 for a dialog, 2 for a choice
        // list.
        SCOPED_TRACE(int(beside));
        DialogWorld w;
        CMessage* message = AddBanner(w);
        EXPECT_STREQ(message->GetName(), "CMESSAGE");
        if (beside == Beside::kDialogWaiting) w.Add<CTextBox>()->WaitForOk(w.WaitingScript());
        if (beside == Beside::kChoiceListWaiting) w.Add<CTextChoice>()->Wait(w.WaitingScript());
        EXPECT_TRUE(message->SetMessageByText(u"Lawn mowed!"));
        // Set after the text and before the first step, so the banner starts under a pause of 100,
        // below its own 500.
        g_app.i_pause_level = 100;  // the banner goes on under ordinary pauses
        w.Step();
        CPic* banner = message->Banner();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->i_sort_level, 200060);
        EXPECT_EQ(banner->i_pause_level, 500);
        // Centred across: the 1024-wide texture on an 800-wide screen starts at (800 - 1024) / 2 =
        // -112, and it starts above the screen at -20.
        EXPECT_EQ(banner->v_pos.x, -112.0f);
        EXPECT_EQ(banner->v_pos.y, -20.0f);
        // White text with a black outline in the banner's texture.
        CResourceTex* texture = banner->GetSpriteTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->surface_desc.width, 1024u);
        int white = 0, black = 0;
        const std::vector<uint8_t>& level = texture->p_resource->LevelData(0);
        // Counts opaque white and opaque black texels, read little-endian as in ShownBy.
        for (size_t i = 0; i + 3 < level.size(); i += 4) {
            const uint32_t p = uint32_t(level[i]) | uint32_t(level[i + 1]) << 8 | uint32_t(level[i + 2]) << 16 |
                               uint32_t(level[i + 3]) << 24;
            white += p == 0xFFFFFFFFu;
            black += p == 0xFF000000u;
        }
        EXPECT_GT(white, 20);
        EXPECT_GT(black, 20);

        // With the first step that makes 19 steps: still sliding, at 160; the 20th reaches 170 and
        // holds.
        w.Step(18);
        EXPECT_EQ(message->i_state, CMessage::kSlidingIn);
        EXPECT_EQ(banner->v_pos.y, 160.0f);
        w.Step();
        EXPECT_EQ(message->i_state, CMessage::kHolding) << "down in 20 steps";
        EXPECT_EQ(banner->v_pos.y, 170.0f);
        // The hold lasts 200 steps: after 199 it is still holding, and the next starts the slide
        // out from 170.
        w.Step(199);
        EXPECT_EQ(message->i_state, CMessage::kHolding);
        w.Step();
        EXPECT_EQ(message->i_state, CMessage::kSlidingOut) << "held 2 s";
        EXPECT_EQ(banner->v_pos.y, 170.0f);
        // After 19 steps up it is back at -20 with the banner still there; the 20th hides it and
        // drops the banner, and the step after removes it from the list.
        w.Step(19);
        EXPECT_EQ(banner->v_pos.y, -20.0f);
        EXPECT_NE(message->Banner(), nullptr);
        w.Step();
        EXPECT_EQ(message->i_state, CMessage::kHidden) << "up in 20 steps";
        EXPECT_EQ(message->Banner(), nullptr);
        const int32_t id = banner->i_id;
        w.Step();
        EXPECT_EQ(w.list.FindById(id), nullptr);
        EXPECT_TRUE(w.log.errors.empty()) << w.log.errors.front();
    }
}

TEST(Message, ANewTextSendsTheBannerAwayAndFollowsIt) {
    DialogWorld w;
    CMessage* message = AddBanner(w);
    message->SetMessageByText(u"one");
    message->SetMessageByText(u"two");
    w.Step();
    EXPECT_EQ(std::u16string(message->st_text), u"two") << "only the last text of a step";
    w.Step(30);
    ASSERT_EQ(message->i_state, CMessage::kHolding);
    const int32_t first = message->i_banner;
    // A new text while holding starts the slide out at once, without waiting for the hold to end.
    message->SetMessageByText(u"three");
    EXPECT_EQ(message->i_state, CMessage::kSlidingOut);
    w.Step();
    EXPECT_EQ(message->Banner()->v_pos.y, 160.0f) << "up from 170 at once";
    w.Step(19);
    // The old banner goes after 20 steps up, as at the end of a hold; the next step makes a new
    // banner for the new text and slides it in.
    EXPECT_EQ(message->Banner(), nullptr);
    w.Step();
    ASSERT_NE(message->Banner(), nullptr);
    EXPECT_NE(message->i_banner, first);
    EXPECT_EQ(message->i_state, CMessage::kSlidingIn);
    EXPECT_EQ(std::u16string(message->st_text), u"three");
}

TEST(Message, TheBannerShowsItsTextAgainAfterADeviceReset) {
    DialogWorld w;
    CMessage* message = AddBanner(w);
    message->SetMessageByText(u"The Front Lawn");
    w.Step(30);
    ASSERT_EQ(message->i_state, CMessage::kHolding);
    CResourceTex* texture = message->Banner()->GetSpriteTexture();
    ASSERT_NE(texture, nullptr);
    const std::vector<uint8_t> shown = texture->p_resource->LevelData(0);
    ASSERT_NE(shown, std::vector<uint8_t>(shown.size(), 0)) << "the text is drawn";
    // A device reset gives the texture its text back at once, before any step redraws it, and the
    // next step keeps it the same.
    w.ResetDevice();
    ASSERT_NE(texture->p_resource, nullptr);
    EXPECT_EQ(texture->p_resource->LevelData(0), shown);
    w.Step();
    EXPECT_EQ(texture->p_resource->LevelData(0), shown);
}

TEST(Message, TakesUpTo99Characters) {
    DialogWorld w;
    CMessage* message = AddBanner(w);
    const std::u16string ninety_nine(99, u'm'), hundred(100, u'x');
    EXPECT_TRUE(message->SetMessageByText(ninety_nine.c_str()));
    EXPECT_EQ(std::u16string(message->st_text), ninety_nine);
    w.Step();
    // One character too many: refused with an error, yet the shown banner starts leaving; the
    // earlier text stays and no new text is pending, so no banner follows.
    EXPECT_FALSE(message->SetMessageByText(hundred.c_str()));
    EXPECT_TRUE(w.log.HasError("Um, SetMessageByText can only handle a message up to 99 chars."));
    EXPECT_EQ(message->i_state, CMessage::kSlidingOut) << "the banner leaves all the same";
    EXPECT_EQ(std::u16string(message->st_text), ninety_nine);
    EXPECT_FALSE(message->b_new_text);
}

TEST(Message, StaysCentredOnALargerScreen) {
    DialogWorld w(1024, 768);
    CMessage* message = AddBanner(w);
    message->SetMessageByText(u"centred");
    w.Step(20);
    CPic* banner = message->Banner();
    ASSERT_NE(banner, nullptr);
    // The banner's 1024-wide texture fills a 1024-wide screen, so its x is 0; y is the 170 of
    // 800x600 plus 84, half the larger screen's extra height.
    EXPECT_EQ(banner->v_pos.x + 512.0f, 512.0f) << "the texture's centre on the screen's";
    EXPECT_EQ(banner->v_pos.y, 170.0f + 84.0f);
}

}  // namespace
