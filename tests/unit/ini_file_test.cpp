/*
 * Exercises the INI helpers on real files in a temporary folder. Reads cover section and key
 * lookup regardless of case, blanks around names and values, comment lines, decimal and 0x hex
 * integers, booleans, and the default for anything missing or unreadable. Writes are checked byte
 * for byte: they keep every other line, the file's own line breaks and a leading byte order mark,
 * go through a symlink without replacing it, keep permissions, and throw EIniFileException naming
 * the path when the file cannot be written.
 */
#include "testing/TempFolder.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder; path names tm.ini inside it, which does not exist until
// a test stores it.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        path = folder + "/tm.ini";
    }

    void Store(const std::string& bytes) const
    {
        // Binary mode writes the bytes exactly, with no line break translation; the temporary
        // stream closes at the end of the statement.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Stored() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TTempFolder temp{"telmora-ini"};
    // Members initialise in declaration order, so temp exists before its path is taken here.
    const std::string folder = temp.Path();
    std::string path;
};

// Each line drives a read case below: commented-out keys, a padded key and value, a second Port, a
// padded section header and a second [COMMS] section.
const char* const Settings =
    "; Telmora settings\r\n"
    "[Comms]\r\n"
    "; Port=3\r\n"
    "#hex=5\r\n"
    "  Port =  7  \r\n"
    "hex=0x1F\r\n"
    "minus=0xFFFFFFFF\r\n"
    "long=0x123456789\r\n"
    "bare=0x\r\n"
    "bad=abc\r\n"
    "lead=0010\r\n"
    "two=2\r\n"
    "zero=0\r\n"
    "yes=yes\r\n"
    "empty=\r\n"
    "Port=99\r\n"
    "[ signalstrength ]\r\n"
    "GapIntervalSecs=600\r\n"
    "[COMMS]\r\n"
    "late=5\r\n";

} // namespace

TEST_F(IniFileTest, ReadsIntegers)
{
    Store(Settings);
    struct Case { const char* section; const char* key; int expected; };
    // -42 is the default, so it marks each refused value: hex beyond 8 digits, a bare 0x, letters,
    // an empty value. 0xFFFFFFFF comes back as -1, and 0010 is read as decimal 10.
    const Case cases[] = {
        {"comms", "PORT", 7},          // case, blanks around '=', first key wins
        {"Comms", "hex", 31},          {"Comms", "minus", -1},
        {"Comms", "long", -42},        // more than 8 hex digits
        {"Comms", "bare", -42},        {"Comms", "bad", -42},
        {"Comms", "lead", 10},         {"Comms", "yes", -42},
        {"Comms", "empty", -42},
        {"SignalStrength", "GapIntervalSecs", 600},
        {"Comms", "late", -42},        // only the first [Comms] counts
        {"Comms", "missing", -42},     {"Missing", "Port", -42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniReadInteger(path, c.section, c.key, -42), c.expected)
            << c.section << "/" << c.key;
}

TEST_F(IniFileTest, ReadsBooleansAndStrings)
{
    Store(Settings);
    struct Case { const char* key; bool defaultValue; bool expected; };
    // Any non-zero number, decimal or hex, reads true and 0 reads false; yes is not a number and
    // yields the default either way.
    const Case cases[] = {
        {"two", false, true}, {"zero", true, false}, {"hex", false, true},
        {"yes", true, true},  {"yes", false, false}, {"missing", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniReadBool(path, "Comms", c.key, c.defaultValue), c.expected) << c.key;

    // The padded value comes back as 7 without its blanks; an empty value stays empty rather than
    // taking the default.
    EXPECT_EQ(IniReadString(path, "Comms", "Port", "d"), "7");
    EXPECT_EQ(IniReadString(path, "Comms", "empty", "d"), "");
    EXPECT_EQ(IniReadString(path, "Comms", "missing", "d"), "d");
}

TEST_F(IniFileTest, AByteOrderMarkBeforeTheFirstSectionIsReadAndKept)
{
    // The UTF-8 byte order mark.
    const std::string bom = "\xEF\xBB\xBF";
    Store(bom + "[Comms]\r\nPort=7\r\n");
    EXPECT_EQ(IniReadInteger(path, "Comms", "Port", 1), 7);
    IniWriteInteger(path, "Comms", "Port", 8);
    IniWriteInteger(path, "Other", "Key", 2);
    // The mark stays at the front after both an in-place change and an appended section.
    EXPECT_EQ(ReadFileBytes(path), bom + "[Comms]\r\nPort=8\r\n\r\n[Other]\r\nKey=2\r\n");
    // Elsewhere those bytes are no mark.
    Store("[Comms]\r\n" + bom + "Port=7\r\n");
    // Here the bytes stick to the key, so Port is not found and the default 1 comes back.
    EXPECT_EQ(IniReadInteger(path, "Comms", "Port", 1), 1);
}

TEST_F(IniFileTest, UnreadableFileGivesTheDefault)
{
    // Neither a path under a missing folder nor a directory standing at the path throws; both give
    // the default.
    EXPECT_EQ(IniReadInteger(folder + "/missing/tm.ini", "Comms", "Port", 4), 4);
    fs::create_directory(path);
    EXPECT_EQ(IniReadInteger(path, "Comms", "Port", 4), 4);
    EXPECT_TRUE(IniReadBool(path, "Comms", "Port", true));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine)
{
    const std::string crlf =
        "; Telmora settings\r\n[Comms]\r\nPort = 3\r\n\r\n# gaps\r\n[SignalStrength]\r\n"
        "GapIntervalSecs=600\r\n";
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // Each case gives the file before one write and the exact file after. A new key goes after the
    // section's last entry, before any blank or comment line that follows; a new section comes
    // after one blank line unless the file already ends with one; the file's LF or CRLF style and
    // a missing final break are kept; with two [A] sections only the first is touched.
    const Case cases[] = {
        {"existing key replaced in place", crlf, "comms", "PORT", "12",
         "; Telmora settings\r\n[Comms]\r\nPort = 12\r\n\r\n# gaps\r\n[SignalStrength]\r\n"
         "GapIntervalSecs=600\r\n"},
        {"key added after the section's last entry", crlf, "Comms", "Baud", "9600",
         "; Telmora settings\r\n[Comms]\r\nPort = 3\r\nBaud=9600\r\n\r\n# gaps\r\n"
         "[SignalStrength]\r\nGapIntervalSecs=600\r\n"},
        {"key added to the last section", crlf, "SignalStrength", "IgnoreRepeats", "0",
         crlf + "IgnoreRepeats=0\r\n"},
        {"new section appended", crlf, "Display", "Width", "800",
         crlf + "\r\n[Display]\r\nWidth=800\r\n"},
        {"no second blank line", "[A]\r\nx=1\r\n\r\n", "B", "y", "2",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"LF file stays LF", "[A]\nx=1\n\n[C]\n", "A", "y", "2", "[A]\nx=1\ny=2\n\n[C]\n"},
        {"no final break kept", "[A]\nx=1", "a", "Y", "2", "[A]\nx=1\nY=2"},
        {"final break added before a new section", "[A]\r\nx=1", "B", "y", "2",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"first of two sections", "[A]\r\nx=1\r\n[A]\r\ny=2\r\n", "A", "y", "3",
         "[A]\r\nx=1\r\ny=3\r\n[A]\r\ny=2\r\n"},
        {"line breaks dropped from the value", "[A]\r\n", "A", "x", "1\r\n[B]\n",
         "[A]\r\nx=1[B]\r\n"},
    };
    for (const Case& c : cases) {
        Store(c.before);
        IniWriteString(path, c.section, c.key, c.value);
        EXPECT_EQ(Stored(), c.after) << c.name;
        // The same write again must find what the first one wrote.
        IniWriteString(path, c.section, c.key, c.value);
        EXPECT_EQ(Stored(), c.after) << c.name << " (repeated)";
    }
}

TEST_F(IniFileTest, TypedWritesCreateTheFileAndReadBack)
{
    // Starting with no file: the first write creates it with CRLF breaks, a later section follows
    // a blank line, and booleans are stored as 1 and 0.
    IniWriteInteger(path, "SignalStrength", "GapIntervalSecs", -300);
    IniWriteBool(path, "SignalStrength", "IgnoreRepeats", false);
    IniWriteBool(path, "Comms", "Flag", true);
    EXPECT_EQ(Stored(),
              "[SignalStrength]\r\nGapIntervalSecs=-300\r\nIgnoreRepeats=0\r\n\r\n"
              "[Comms]\r\nFlag=1\r\n");
    EXPECT_EQ(IniReadInteger(path, "SignalStrength", "GapIntervalSecs", 600), -300);
    EXPECT_FALSE(IniReadBool(path, "SignalStrength", "IgnoreRepeats", true));
    EXPECT_TRUE(IniReadBool(path, "Comms", "Flag", false));
}

TEST_F(IniFileTest, WriteKeepsPermissionsAndLinks)
{
    const std::string real = folder + "/real.ini";
    std::ofstream(real, std::ios::binary) << "[A]\r\nx=1\r\n";
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // path becomes a relative symlink to real.ini in the same folder, which has mode 0640.
    fs::create_symlink("real.ini", path);

    IniWriteInteger(path, "A", "x", 2);

    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Stored(), "[A]\r\nx=2\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The target took the new value and kept its 0640 mode, and the link itself is still a link.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(IniFileTest, RefusedWriteNamesThePath)
{
    const std::string underMissingFolder = folder + "/missing/tm.ini";
    const std::string folderInPlace = folder + "/taken.ini";
    fs::create_directory(folderInPlace);
    // Two refused writes: the parent folder is missing, or a directory stands where the file would
    // be. The message must be Unable to write to followed by the exact path.
    for (const std::string& target : {underMissingFolder, folderInPlace}) {
        try {
            IniWriteBool(target, "Comms", "Port", true);
            ADD_FAILURE() << "no error for " << target;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + target);
        }
    }
    // The failed writes neither removed the directory nor created the missing folder.
    EXPECT_TRUE(fs::is_directory(folderInPlace));
    EXPECT_FALSE(fs::exists(folder + "/missing"));
}

TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced)
{
    // Root ignores file mode bits, so the write would succeed and the check would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write to a read-only file";
    Store("[A]\r\nx=1\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Mode 0444 must make the write throw and leave the bytes as they were.
    EXPECT_THROW(IniWriteInteger(path, "A", "x", 2), EIniFileException);
    EXPECT_EQ(Stored(), "[A]\r\nx=1\r\n");
}
