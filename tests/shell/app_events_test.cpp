// The window-message queue the shell's loop reads: typed text as Windows-1252 bytes, the
// characters key-downs give, and the order of posted messages.
#include <gtest/gtest.h>

#include <vector>

#include "platform/events.h"

namespace {

using platform::EventPump;
using platform::WindowMessage;

std::vector<WindowMessage> Drain() {
    std::vector<WindowMessage> out;
    WindowMessage m;
    while (EventPump::Peek(&m)) out.push_back(m);
    return out;
}

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override { EventPump::Clear(); }
    void TearDown() override { EventPump::Clear(); }
};

TEST_F(EventsTest, TypedTextBecomesWindows1252Bytes) {
    struct Case {
        const char* utf8;
        std::vector<uintptr_t> bytes;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"\xC3\xA9", {0xE9}},             // e acute
        {"\xE2\x82\xAC", {0x80}},         // euro sign
        {"\xE2\x80\x9C" "x", {0x93, 'x'}},  // left double quote
        {"\xC5\x93", {0x9C}},             // oe ligature
        {"\xE4\xB8\xAD", {'?'}},          // no Windows-1252 form
        {"\xC2\x81", {'?'}},              // a C1 control has none either
        {"\xFF" "b", {'?', 'b'}},         // not UTF-8
        {"\xE2\x82", {'?'}},              // cut short at the end of the text
    };
    for (const Case& c : cases) {
        EventPump::PostTypedText(c.utf8);
        std::vector<uintptr_t> got;
        for (const WindowMessage& m : Drain()) {
            EXPECT_EQ(m.message, platform::kWmChar);
            got.push_back(m.wparam);
        }
        EXPECT_EQ(got, c.bytes) << c.utf8;
    }
}

TEST_F(EventsTest, KeyDownsOfControlKeysAlsoGiveTheirCharacterNext) {
    using namespace platform;
    for (uintptr_t vk : {kVkBack, kVkTab, kVkReturn, kVkEscape}) {
        EventPump::Post({kWmKeyUp, 'Z', 0});
        EventPump::Translate({kWmKeyDown, vk, 1});
        std::vector<WindowMessage> got = Drain();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, kWmChar);  // ahead of what was already queued
        EXPECT_EQ(got[0].wparam, vk);
        EXPECT_EQ(got[1].message, kWmKeyUp);
    }
    // Other keys, and keys pressed with Alt, give no character.
    EventPump::Translate({kWmKeyDown, 'A', 1});
    EventPump::Translate({kWmSysKeyDown, kVkReturn, kKeyAltDown | 1});
    EventPump::Translate({kWmKeyUp, kVkReturn, 1});
    EXPECT_TRUE(Drain().empty());
}

TEST_F(EventsTest, PostedMessagesComeOutInOrderAndQuitCarriesItsCode) {
    using namespace platform;
    EventPump::Post({kWmPaint, 0, 0});
    EventPump::Post({kWmClose, 0, 0});
    EventPump::PostQuit(3);
    std::vector<WindowMessage> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, kWmPaint);
    EXPECT_EQ(got[1].message, kWmClose);
    EXPECT_EQ(got[2].message, kWmQuit);
    EXPECT_EQ(got[2].wparam, 3u);
}

TEST(MessageParameters, PackingMatchesTheWindowsLayout) {
    const intptr_t lparam = platform::MakeLParam(640, 480);
    EXPECT_EQ(platform::LowWord(uintptr_t(lparam)), 640);
    EXPECT_EQ(platform::HighWord(uintptr_t(lparam)), 480);
}

}  // namespace
