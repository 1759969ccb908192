/*
 * Checks the support library's text helpers against tables of inputs and expected outputs: field
 * extraction and splitting, UTF-8 validation, joining and padding, hex and path helpers, strict
 * number parsing, and ShownText, which makes every byte visible and cuts long texts. The
 * conversion errors raised by StrToInt are checked too, including that their message quotes the
 * bad text through the same cutting.
 */
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <limits>

TEST(TextHelpers, GetFieldOneCharacterSeparator)
{
    // Indexes are zero-based. An index past the last field, a negative index or an empty field
    // gives an empty string, and a trailing separator ends the text with an empty field.
    struct Case { const char* text; int index; const char* expected; };
    const Case cases[] = {
        {"a,b", 1, "b"},      {"a,b", 2, ""},       {",b", 0, ""},
        {"a,,c", 1, ""},      {"a,,c", 2, "c"},     {"", 0, ""},
        {"", 3, ""},          {"12,345,-60", 0, "12"}, {"12,345,-60", 2, "-60"},
        {"12,345,-60", 3, ""}, {"a,b,", 2, ""},     {"abc", 0, "abc"},
        {"a,b", -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetField(c.text, ",", c.index), c.expected) << c.text << " #" << c.index;
}

TEST(TextHelpers, Utf8IsToldFromOtherEncodings)
{
    // Empty text counts as UTF-8, and one bad sequence anywhere makes the whole text fail.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA1", true}, // two, three and four bytes
        {"Caf\xE9", false},                                      // Latin-1
        {"\xC3", false},                                         // cut short
        {"\xC0\xAF", false},                                     // overlong
        {"\xE0\x80\xAF", false},                                 // overlong
        {"\xED\xA0\x80", false},                                 // a surrogate
        {"\xF4\x90\x80\x80", false},                             // past U+10FFFF
        {"\x80", false},                                         // a stray continuation
    };
    // ShownText keeps the raw bytes readable in the message when a case fails.
    for (const auto& [text, utf8] : cases)
        EXPECT_EQ(IsUtf8(text), utf8) << ShownText(text);
}

TEST(TextHelpers, GetFieldPathsAgree)
{
    // The multi-character path must give what the one-character path gives.
    const char* texts[] = {"a,b,c", ",a,,b,", "", ",", "x"};
    // Each comma becomes two colons, so both paths see the same fields; indexes up to 5 also reach
    // past the last field.
    for (const char* text : texts) {
        std::string wide;
        for (const char* p = text; *p; ++p)
            wide += *p == ',' ? std::string("::") : std::string(1, *p);
        for (int index = 0; index < 6; ++index)
            EXPECT_EQ(GetField(wide, "::", index), GetField(text, ",", index))
                << text << " #" << index;
    }
    EXPECT_EQ(GetField("a::b::c", "::", 2), "c");
    // An empty separator yields nothing here, while SplitString returns the whole text for it.
    EXPECT_EQ(GetField("abc", "", 0), "");
}

TEST(TextHelpers, SplitStringAndFirstField)
{
    // A separator at the end adds no empty field but one at the start does. Empty text gives an
    // empty list, and a lone separator gives one empty field.
    EXPECT_EQ(SplitString("a,,b,", ","), (TStringList{"a", "", "b"}));
    EXPECT_EQ(SplitString(",a", ","), (TStringList{"", "a"}));
    EXPECT_EQ(SplitString("x", ""), (TStringList{"x"}));
    EXPECT_TRUE(SplitString("", ",").empty());
    EXPECT_EQ(SplitString(",", ","), (TStringList{""}));
    EXPECT_EQ(SplitString("a\r\nb\r\n", "\r\n"), (TStringList{"a", "b"}));
    EXPECT_EQ(FirstField("abc", ","), "abc");
    EXPECT_EQ(FirstField(",abc", ","), "");
    EXPECT_EQ(FirstField("", ","), "");
    EXPECT_EQ(FirstField("12,3", ","), "12");
}

TEST(TextHelpers, JoinAppendAndPad)
{
    EXPECT_EQ(JoinStrings({"only"}, ","), "only");
    EXPECT_EQ(JoinStrings({}, ","), "");
    EXPECT_EQ(JoinStrings({"a", "", "b"}, "\r\n"), "a\r\n\r\nb");
    EXPECT_EQ(AppendDelimited("", ",", ""), "");
    // The delimiter is added only when the text so far is not empty: "a" gains a comma, the empty
    // first call stays empty, and the nested call yields x alone.
    EXPECT_EQ(AppendDelimited("a", ",", ""), "a,");
    EXPECT_EQ(AppendDelimited(AppendDelimited("", ",", ""), ",", "x"), "x");
    // Whole copies of the pad are appended while the text is shorter than the width, so a long pad
    // can overshoot: "a" padded to 2 with xyz is axyz. An empty pad leaves the text as it is.
    EXPECT_EQ(PadRight("12345", 3, " "), "12345");
    EXPECT_EQ(PadRight("", 2, "ab"), "ab");
    EXPECT_EQ(PadRight("a", 2, "xyz"), "axyz");
    EXPECT_EQ(PadRight("7", 3, " "), "7  ");
    EXPECT_EQ(PadRight("7", 3, ""), "7");
}

TEST(TextHelpers, HexBoolMinAndPaths)
{
    // Giving the length 2 keeps the NUL, which would otherwise end the literal; each byte comes
    // out as two uppercase hex digits.
    EXPECT_EQ(StringToHex(std::string("\x00\xff", 2)), "00FF");
    EXPECT_EQ(StringToHex("A"), "41");
    EXPECT_EQ(StringToHex(""), "");
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
    EXPECT_EQ(MinInt(250, 199), 199);
    EXPECT_EQ(MinInt(-5, 199), -5);
    EXPECT_EQ(ChooseInt(true, 1, 2), 1);
    // A separator is added only when the folder does not already end in one, forward slash or
    // backslash; an empty part yields the other unchanged.
    EXPECT_EQ(JoinPath("/data/", "f.csv"), "/data/f.csv");
    EXPECT_EQ(JoinPath("/data", "f.csv"), "/data/f.csv");
    EXPECT_EQ(JoinPath("C:\\data\\", "f.csv"), "C:\\data\\f.csv");
    EXPECT_EQ(JoinPath("", "f.csv"), "f.csv");
    EXPECT_EQ(JoinPath("/data", ""), "/data");
}

TEST(TextHelpers, PlainDecimalParsing)
{
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"2", true, 2.0},   {"0.25", true, 0.25}, {"-1.5", true, -1.5}, {"007.5", true, 7.5},
        {"", false, 0},     {"1e3", false, 0},    {" 1", false, 0},     {"1 ", false, 0},
        {"1,5", false, 0},  {"inf", false, 0},    {"nan", false, 0},    {".", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // The -99 start shows that a failed parse leaves the value untouched. Only plain decimals
        // with an optional sign pass: no exponent, spaces, comma, hex or special names.
        double value = -99;
        EXPECT_EQ(TryStrToDecimal(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

TEST(TextHelpers, StrictIntegerParsing)
{
    struct Case { const char* text; bool ok; std::int32_t value; };
    const Case cases[] = {
        {"007", true, 7},          {"-60", true, -60},       {"+5", true, 5},
        {"2147483647", true, std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
        {"2147483648", false, 0},  {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0},            {"-", false, 0},          {" 5", false, 0},
        {"5 ", false, 0},          {"0x1F", false, 0},       {"abc", false, 0},
        {"1.5", false, 0},
    };
    for (const Case& c : cases) {
        // The full 32-bit range with a sign parses; anything beyond it, spaces, hex or a fraction
        // fails. The value is checked only on success.
        std::int32_t value = 0;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // StrToInt raises EConvertError with the bad text quoted in its message.
    try {
        StrToInt("abc");
        FAIL() << "no error raised";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
}

TEST(TextHelpers, FolderAndNameOfAPath)
{
    struct Case { const char* path; const char* folder; const char* name; };
    const Case cases[] = {
        {"/data/Reports/day1.crf", "/data/Reports/", "day1.crf"},
        {"Reports/day1.crf", "Reports/", "day1.crf"},
        {"/day1.crf", "/", "day1.crf"},
        // A bare name lies in the current folder.
        {"day1.crf", "./", "day1.crf"},
        {"/data/Reports/", "/data/Reports/", ""},
        {"", "./", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(NameOf(c.path), c.name) << c.path;
        // Joined again they give the path back.
        if (*c.name != '\0' && std::string(c.path).find('/') != std::string::npos) {
            EXPECT_EQ(JoinPath(FolderOf(c.path), NameOf(c.path)), c.path) << c.path;
        }
    }
}

TEST(TextHelpers, ShownTextMakesEveryByteVisibleAndCutsLongTexts)
{
    const std::string sixty(60, 'x');
    struct Case {
        std::string text;
        std::string shown;
    };
    // The limit is 60 shown characters. Sixty x's stay whole and a 61st brings the dots; 56 a's
    // plus one escape is exactly 60, while 58 a's would reach 62, so the escape is dropped whole;
    // 100 NULs show 15 escapes. The literal is split after \0 so the 01 after it is not read as
    // part of an octal escape.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {" 1.5 ~", " 1.5 ~"},
        {sixty, sixty},
        {sixty + "y", sixty + "..."},
        {std::string("1\0" "01", 4), "1\\x0001"},
        {"\t\r\n\x7F\x80\xFF", "\\x09\\x0D\\x0A\\x7F\\x80\\xFF"},
        // An escape is never cut in half.
        {std::string(58, 'a') + '\x01', std::string(58, 'a') + "..."},
        {std::string(56, 'a') + '\x01', std::string(56, 'a') + "\\x01"},
        {std::string(100, '\0'), [] {
             std::string shown;
             for (int i = 0; i < 15; ++i)
                 shown += "\\x00";
             return shown + "...";
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
    // The second argument sets the limit, here 3 characters followed by the dots.
    EXPECT_EQ(ShownText("abcdef", 3), "abc...");
}

TEST(TextHelpers, ConversionErrorOfAHugeFieldIsShort)
{
    // A million digits followed by x: the message quotes only the first 60 characters of the
    // field, then the dots.
    const std::string huge(1'000'000, '7');
    try {
        StrToInt(huge + "x");
        FAIL() << "no error raised";
    } catch (const EConvertError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'" + std::string(60, '7') + "...' is not a valid integer value");
    }
    // Bytes inside the quotes are shown as ShownText shows them, so the NUL appears as \x00.
    EXPECT_EQ(InvalidIntegerMessage(std::string("5\0x", 3)), "'5\\x00x' is not a valid integer value");
}
