#include "shell/text_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/mod_info.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Every ANSI line up to the false that ends the pass.
std::vector<std::string> ReadLines(CTextParse& parse) {
    std::vector<std::string> lines;
    const char* line = nullptr;
    while (parse.GetLine(&line)) lines.emplace_back(line);
    EXPECT_EQ(line, nullptr);
    return lines;
}

std::vector<std::u16string> ReadLinesW(CTextParse& parse) {
    std::vector<std::u16string> lines;
    const char16_t* line = nullptr;
    while (parse.GetLineW(&line)) lines.emplace_back(line);
    return lines;
}

// UTF-16 LE bytes with the byte-order mark.
std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(TextParse, AnsiLinesDropTheCharacterBeforeEachLineFeed) {
    LogCapture log;
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        // The two terminating zeros count as data: a final line feed gives one more empty line.
        {"crlf", "a|b\r\nc\r\n", {"a|b", "c", ""}},
        {"no final newline", "a|b\r\nc", {"a|b", "c"}},
        // Bare line feeds lose the last real character of each line they end.
        {"bare lf", "abc\nde\n\nf", {"ab", "d", "", "f"}},
        {"empty file", "", {""}},
        {"blank lines", "\r\n\r\n", {"", "", ""}},
    };
    for (const auto& c : cases) {
        log.dir().Write("t.txt", c.bytes);
        CTextParse parse;
        ASSERT_TRUE(parse.Open(log.dir().File("t.txt").c_str())) << c.name;
        EXPECT_FALSE(parse.b_unicode) << c.name;
        EXPECT_EQ(ReadLines(parse), c.lines) << c.name;
        // The false rewound the reader: a second pass reads the same lines.
        EXPECT_EQ(ReadLines(parse), c.lines) << c.name;
    }
}

TEST(TextParse, Utf16LinesSkipTheMarkAndTurnTabsIntoBlanks) {
    TempDir dir;
    dir.Write("s.c", Utf16File(u"x\ty\r\n\u20ACz\r\nlast"));
    CTextParse parse;
    ASSERT_TRUE(parse.Open(dir.File("s.c").c_str()));
    EXPECT_TRUE(parse.b_unicode);
    const std::vector<std::u16string> expected = {u"x y", u"\u20ACz", u"last"};
    EXPECT_EQ(ReadLinesW(parse), expected);
    EXPECT_EQ(ReadLinesW(parse), expected);

    parse.b_tabs_to_spaces = false;
    EXPECT_EQ(ReadLinesW(parse).front(), u"x\ty");
}

TEST(TextParse, Utf16FileOfOddLengthEndsSafely) {
    TempDir dir;
    std::string bytes = Utf16File(u"ab");
    bytes.push_back('c');  // a stray half unit at the end
    dir.Write("odd.c", bytes);
    CTextParse parse;
    ASSERT_TRUE(parse.Open(dir.File("odd.c").c_str()));
    const std::vector<std::u16string> lines = ReadLinesW(parse);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 2), u"ab");
}

TEST(TextParse, LongLinesAndFieldsGrowWhole) {
    LogCapture log;
    const std::string long_text(10000, 'x');
    log.dir().Write("long.txt", "key|" + long_text + "\r\nnext\r\n");
    log.dir().Write("long.c", Utf16File(u"k " + std::u16string(10000, u'y') + u"\r\nz"));

    CTextParse parse;
    ASSERT_TRUE(parse.Open(log.dir().File("long.txt").c_str()));
    const char* line = nullptr;
    ASSERT_TRUE(parse.GetLine(&line));
    EXPECT_EQ(std::string(line), "key|" + long_text);
    EXPECT_EQ(std::string(parse.GetField(2)), long_text);
    EXPECT_STREQ(parse.GetField(1), "key");
    ASSERT_TRUE(parse.GetLine(&line));
    EXPECT_STREQ(line, "next");
    EXPECT_TRUE(log.HasError("Line too big, let's realocate the buffer"));

    ASSERT_TRUE(parse.Open(log.dir().File("long.c").c_str()));
    const std::vector<std::u16string> wide = ReadLinesW(parse);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0], u"k " + std::u16string(10000, u'y'));
    EXPECT_EQ(wide[1], u"z");
}

TEST(TextParse, FailuresAreLoggedAndKeepTheLoadedText) {
    LogCapture log;
    CTextParse parse;
    const char* line = "untouched";
    EXPECT_FALSE(parse.GetLine(&line));
    EXPECT_TRUE(log.HasMessage("Can't get next line, no file was opened."));

    log.dir().Write("a.txt", "one\r\n");
    ASSERT_TRUE(parse.Open(log.dir().File("a.txt").c_str()));
    const std::string missing = log.dir().File("missing.txt");
    EXPECT_FALSE(parse.Open(missing.c_str()));
    EXPECT_TRUE(log.HasMessage("Couldn't open " + missing + ".."));
    ASSERT_TRUE(parse.GetLine(&line));
    EXPECT_STREQ(line, "one");

    const char16_t* wide = nullptr;
    EXPECT_FALSE(parse.GetLineW(&wide));
    EXPECT_TRUE(log.HasError("File isn't unicode, can't process."));

    // A first byte of 0xFF marks UTF-16, whatever the writer meant.
    log.dir().Write("ff.txt", "\xFF" "abc");
    ASSERT_TRUE(parse.Open(log.dir().File("ff.txt").c_str()));
    EXPECT_TRUE(parse.b_unicode);
}

TEST(GetField, Table) {
    const struct {
        const char* text;
        int n;
        char sep;
        const char* field;
        bool ended_by_separator;
    } cases[] = {
        {"a|b|c", 1, '|', "a", true},
        {"a|b|c", 2, '|', "b", true},
        {"a|b|c", 3, '|', "c", false},
        {"a|b|c", 4, '|', "", false},
        {"a||c", 2, '|', "", true},
        {"set_texture|7|x.dds\r", 3, '|', "x.dds\r", false},  // carriage returns stay
        {"a\nb|c", 1, '|', "ab", true},                       // line feeds go
        {"-debug -windowed", 2, ' ', "-windowed", false},
        {"", 1, '|', "", false},
    };
    for (const auto& c : cases) {
        char out[100];
        EXPECT_EQ(GetField(c.text, c.n, c.sep, out, sizeof out), c.ended_by_separator) << c.text << c.n;
        EXPECT_STREQ(out, c.field) << c.text << " " << c.n;
        std::string as_string;
        EXPECT_EQ(GetField(c.text, c.n, c.sep, as_string), c.ended_by_separator);
        EXPECT_EQ(as_string, c.field);
    }
}

TEST(GetField, TruncatesToTheOutputBuffer) {
    char out[4] = {'z', 'z', 'z', 'z'};
    EXPECT_TRUE(GetField("abcdef|g", 1, '|', out, sizeof out));
    EXPECT_STREQ(out, "abc");
}

TEST(ReplaceAll, Table) {
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a-b-c", "-", "--", "a--b--c"},  // resumes after the inserted text
        {"aaa", "a", "ba", "bababa"},
        {"hello", "", "x", "hello"},      // an empty find changes nothing
        {"hello", "l", "", "heo"},
        {"abc", "zz", "y", "abc"},
    };
    for (const auto& c : cases) {
        char text[64];
        snprintf(text, sizeof text, "%s", c.text);
        EXPECT_STREQ(ReplaceAll(c.find, c.replacement, text, sizeof text), c.result) << c.text;
    }
    char small[6] = "a-b-c";
    EXPECT_STREQ(ReplaceAll("-", "----", small, sizeof small), "a----");
}

TEST(ModInfo, ReadsTheModNameLine) {
    TempDir dir;
    dir.Write("mod_info.txt", "author|x\r\nMOD_NAME|Night Shift\r\n\r\n");
    std::string mod_dir = dir.path().substr(0, dir.path().size() - 1);
    CModInfo info;
    EXPECT_FALSE(info.Load((mod_dir + "/absent").c_str()));
    EXPECT_STREQ(info.st_mod_name, "(no mod_name in mod_info.txt?)");
    ASSERT_TRUE(info.Load(mod_dir.c_str()));
    EXPECT_STREQ(info.st_mod_name, "Night Shift");

    dir.Write("mod_info.txt", "author|x\r\n");
    CModInfo other;
    ASSERT_TRUE(other.Load(mod_dir.c_str()));
    EXPECT_STREQ(other.st_mod_name, "(no mod_name in mod_info.txt?)");
}

// A mod maker's editor ends lines with LF, CR LF or nothing at all on the last line: the name is
// read whole each way.
TEST(ModInfo, ReadsTheNameWhateverTheLinesEndWith) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"mod_name|Lab Tests\n", "Lab Tests"},
        {"author|me\nmod_name|Lab Tests\ndescription|x\n", "Lab Tests"},
        {"mod_name|Lab Tests\r\n", "Lab Tests"},
        {"mod_name|Lab Tests", "Lab Tests"},
        {"author|me\r\nmod_name|Lab Tests|extra\r\n", "Lab Tests"},
    };
    TempDir dir;
    const std::string mod_dir = dir.path().substr(0, dir.path().size() - 1);
    for (const auto& c : cases) {
        dir.Write("mod_info.txt", c.text);
        CModInfo info;
        ASSERT_TRUE(info.Load(mod_dir.c_str()));
        EXPECT_STREQ(info.st_mod_name, c.name) << c.text;
    }
}

}  // namespace

// A reader takes files up to its bound: a larger one is refused with one line before any of it is
// read, and the text loaded before stays.
TEST(TextParse, FileOverTheReadersBoundIsRefused) {
    LogCapture log;
    log.dir().Write("fits.txt", "abc|def\r\n");  // 9 bytes
    log.dir().Write("over.txt", "abc|defg\r\n");
    CTextParse parse(9);
    ASSERT_TRUE(parse.Open(log.dir().File("fits.txt").c_str()));
    EXPECT_FALSE(parse.Open(log.dir().File("over.txt").c_str()));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], log.dir().File("over.txt") + " is 10 bytes, more than the 9 bytes such a file may hold; it is not read.");
    EXPECT_EQ(ReadLines(parse), (std::vector<std::string>{"abc|def", ""}));
}

// A mod's information file is a few lines; one far larger is not read (it took memory of its
// own size, twice over for a single line), and the mod keeps the default name.
TEST(TextParse, ModInfoOverItsBoundIsNotRead) {
    LogCapture log;
    std::string big = "mod_name|Big Mod\r\n";
    big += std::string(CModInfo::kMaxFileBytes, 'x');
    log.dir().Write("big/mod_info.txt", big);
    log.dir().Write("small/mod_info.txt", "mod_name|Small Mod\r\n");
    CModInfo small;
    ASSERT_TRUE(small.Load(log.dir().File("small").c_str()));
    EXPECT_STREQ(small.st_mod_name, "Small Mod");
    CModInfo info;
    EXPECT_FALSE(info.Load(log.dir().File("big").c_str()));
    EXPECT_STREQ(info.st_mod_name, "(no mod_name in mod_info.txt?)");
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("more than the 65536 bytes such a file may hold; it is not read."), std::string::npos);
}
