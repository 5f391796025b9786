/*
 * Tests Uni's Windows-1252 conversions between single bytes, narrow strings and UTF-16, and
 * CUniString, which holds text and hands it out as wide or ANSI. A character outside the code page
 * becomes one question mark, whether it is a whole surrogate pair or a lone surrogate. Null inputs
 * convert to null. CUniString copies deeply, accepts its own text, moves, and logs once when asked
 * for ANSI text it does not hold.
 */
#include "shell/uni_string.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"

namespace {

TEST(Uni, Windows1252RoundTripsEveryByte) {
    // The loop starts at 1, so byte 0 is left out; every other byte must come back unchanged after
    // a trip through UTF-16.
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(Uni::AnsiFromWideChar(Uni::WideFromAnsiChar(static_cast<uint8_t>(b))), c) << b;
    }
    const struct {
        uint8_t byte;
        char16_t wide;
    } pins[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x9F, 0x0178},
                {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0x41, u'A'}, {0x81, 0x0081}};
    for (const auto& p : pins) EXPECT_EQ(Uni::WideFromAnsiChar(p.byte), p.wide) << int(p.byte);
}

TEST(Uni, UnmappedCharactersBecomeQuestionMarks) {
    const std::u16string wide = u"a\u20AC\u0100\u4E2D\U0001F600z";
    EXPECT_EQ(Uni::WideToAnsi(wide), "a\x80???z");  // the surrogate pair is one character
    EXPECT_EQ(Uni::AnsiToWide("\x80" "caf\xE9"), u"\u20ACcaf\u00E9");
    EXPECT_EQ(Uni::WideToAnsi(u"\xD800x"), "?x");  // a lone surrogate
}

TEST(Uni, ConversionsOfNullGiveNull) {
    // The output pointers are preset to a non-null dummy, so the test sees that a null input
    // writes null back rather than leaving the pointer alone.
    char16_t* wide = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(Uni::MultiByteToWideChar(nullptr, &wide), Uni::S_OK);
    EXPECT_EQ(wide, nullptr);
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(Uni::WideCharToMultiByte(nullptr, &text), Uni::S_OK);
    EXPECT_EQ(text, nullptr);

    ASSERT_EQ(Uni::MultiByteToWideChar("\x80x", &wide), Uni::S_OK);
    EXPECT_EQ(std::u16string(wide), u"\u20ACx");
    ASSERT_EQ(Uni::WideCharToMultiByte(wide, &text), Uni::S_OK);
    EXPECT_STREQ(text, "\x80x");
    delete[] wide;
    delete[] text;
}

TEST(CUniString, NullTextIsNoTextUntilGetAsciiFixesIt) {
    LogCapture log;
    CUniString s(static_cast<const char*>(nullptr));
    EXPECT_FALSE(s.HasText());
    // GetAscii on a string built from null substitutes the text NULL, logs one error and keeps the
    // text, so later calls log nothing more.
    EXPECT_STREQ(s.GetAscii(), "NULL");
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(log.HasError("US_data equaled NULL in uni, trying to fix."));
    EXPECT_EQ(std::u16string(s.Wide()), u"NULL");
    EXPECT_STREQ(s.GetAscii(), "NULL");
    EXPECT_EQ(log.errors.size(), 1u);

    CUniString w(static_cast<const char16_t*>(nullptr));
    EXPECT_FALSE(w.HasText());
    EXPECT_EQ(w.SetWide(nullptr), nullptr);
}

TEST(CUniString, ConversionsAndDeepCopies) {
    CUniString a("Caf\xE9 \x80");
    EXPECT_EQ(std::u16string(a.Wide()), u"Caf\u00E9 \u20AC");
    EXPECT_STREQ(a.SetWide(u"\u4E2Dx"), "?x");

    CUniString b(a);
    CUniString c;
    c = a;
    a.SetAscii("changed");
    EXPECT_EQ(std::u16string(b.Wide()), u"\u4E2Dx");
    EXPECT_EQ(std::u16string(c.Wide()), u"\u4E2Dx");
    // Copy and assignment must own separate buffers: the pointers differ, and neither copy follows
    // the later SetAscii on the source.
    EXPECT_NE(b.Wide(), c.Wide());

    // Setting a string from its own text.
    EXPECT_STREQ(a.SetWide(a.Wide()), "changed");

    CUniString moved(std::move(a));
    EXPECT_EQ(a.Wide(), nullptr);
    EXPECT_STREQ(moved.GetAscii(), "changed");

    CUniString room(4);
    ASSERT_TRUE(room.HasText());
    EXPECT_EQ(room.Wide()[0], 0);
    EXPECT_FALSE(CUniString(0).HasText());
}

TEST(Scanners, SkipSpacesAndNumberStarts) {
    const char16_t* blanks = u"   ";
    EXPECT_EQ(SkipSpaces(blanks), blanks + 3);
    const char16_t* tab = u" \tx";
    EXPECT_EQ(SkipSpaces(tab), tab + 1);  // tabs are not blanks here
    for (char16_t c : std::u16string(u"-0123456789")) EXPECT_TRUE(IsNumberStart(c));
    for (char16_t c : std::u16string(u"+.a \u0660")) EXPECT_FALSE(IsNumberStart(c));
}

}  // namespace
