/*
 * Tests where settings, records and the trace file go, and how files from older locations are
 * taken over. ChooseFileLocations turns TLocationFacts into paths. AdoptOldSettings copies an old
 * settings file into the new place once, and RecordsFolderToOpen picks the folder that holds
 * record files. Facts builds fixed input folders, and the later tests point them at a temporary
 * home so that real files can be copied and found.
 */
#include "support/FileLocations.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Every folder ends in a slash. The expected paths show file and folder names joined straight on,
// as in "/opt/telmora/bin/tm.ini".
TLocationFacts Facts(bool installed, bool writable)
{
    TLocationFacts facts;
    facts.ProgramFolder = "/opt/telmora/bin/";
    facts.InstalledLayout = installed;
    facts.ProgramFolderWritable = writable;
    facts.ConfigHome = "/home/tech/.config/";
    facts.DocumentsFolder = "/home/tech/Documents/";
    facts.OldDataFolder = "/home/tech/.local/share/Kestrix/Telmora/";
    return facts;
}

void WriteText(const fs::path& file, const std::string& text)
{
    // Parent folders are made first so old-location files can be placed in folders that do not
    // exist yet.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(FileLocations, OnlyAWritableFolderOfItsOwnKeepsTheFilesBesideTheProgram)
{
    struct TCase {
        bool Installed;
        bool Writable;
        bool Beside;
    };
    // An installed program writes in the user's folders even when it could
    // write beside itself (run as root).
    for (const TCase& c : {TCase{false, true, true}, TCase{false, false, false},
                           TCase{true, true, false}, TCase{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.Installed) + std::to_string(c.Writable));
        const TFileLocations l = ChooseFileLocations(Facts(c.Installed, c.Writable));
        EXPECT_EQ(l.BesideProgram, c.Beside);
        if (c.Beside) {
            EXPECT_EQ(l.SettingsFile, "/opt/telmora/bin/tm.ini");
            EXPECT_EQ(l.RecordsFolder, "/opt/telmora/bin/Reports");
            EXPECT_EQ(l.TraceFile, "/opt/telmora/bin/APRO.TRC");
            EXPECT_TRUE(l.OldSettingsFiles.empty());
        } else {
            EXPECT_EQ(l.SettingsFile, "/home/tech/.config/Telmora/tm.ini");
            EXPECT_EQ(l.RecordsFolder, "/home/tech/Documents/Telmora");
            EXPECT_EQ(l.TraceFile, "/home/tech/.config/Telmora/APRO.TRC");
            // Old locations are listed with the user's old data folder first and the program
            // folder second. The records folders use the same order.
            EXPECT_EQ(l.OldSettingsFiles,
                      (std::vector<std::string>{"/home/tech/.local/share/Kestrix/Telmora/tm.ini",
                                                "/opt/telmora/bin/tm.ini"}));
            EXPECT_EQ(l.OldRecordsFolders,
                      (std::vector<std::string>{"/home/tech/.local/share/Kestrix/Telmora/Reports",
                                                "/opt/telmora/bin/Reports"}));
        }
    }
}

TEST(FileLocations, OldSettingsAreCopiedOnceTheUsersOwnFirstAndNeverOverANewFile)
{
    TTempFolder home;
    ASSERT_TRUE(home.IsValid());
    TLocationFacts facts = Facts(true, false);
    // Every folder that AdoptOldSettings reads or writes is moved under the temporary home.
    facts.ProgramFolder = home.Path() + "/usr/bin/";
    facts.ConfigHome = home.Path() + "/.config/";
    facts.OldDataFolder = home.Path() + "/.local/share/Kestrix/Telmora/";
    const TFileLocations l = ChooseFileLocations(facts);

    // Nothing old: nothing copied, nothing made.
    EXPECT_EQ(AdoptOldSettings(l), "");
    EXPECT_FALSE(fs::exists(l.SettingsFile));

    WriteText(facts.ProgramFolder + "tm.ini", "[Comms]\r\nPort=7\r\n");
    WriteText(facts.OldDataFolder + "tm.ini", "[Comms]\r\nPort=4\r\n");
    // With both old files present, the user's old data folder wins, and its bytes are copied
    // exactly.
    EXPECT_EQ(AdoptOldSettings(l), facts.OldDataFolder + "tm.ini");
    EXPECT_EQ(ReadFileBytes(l.SettingsFile), "[Comms]\r\nPort=4\r\n");
    // No ".part" file is left beside the new settings after the copy.
    EXPECT_FALSE(fs::exists(l.SettingsFile + ".part"));
    // The old files stay as they were.
    EXPECT_EQ(ReadFileBytes(facts.ProgramFolder + "tm.ini"), "[Comms]\r\nPort=7\r\n");

    // The new file is the user's from now on.
    WriteText(l.SettingsFile, "[Comms]\r\nPort=2\r\n");
    // Once a settings file exists at the new place, nothing is copied over it and its content
    // stays.
    EXPECT_EQ(AdoptOldSettings(l), "");
    EXPECT_EQ(ReadFileBytes(l.SettingsFile), "[Comms]\r\nPort=2\r\n");

    // Without the user's own old file, the one beside the program counts.
    fs::remove(l.SettingsFile);
    fs::remove(facts.OldDataFolder + "tm.ini");
    // Without the new file and without the user's old file, the one beside the program is copied.
    EXPECT_EQ(AdoptOldSettings(l), facts.ProgramFolder + "tm.ini");
    EXPECT_EQ(ReadFileBytes(l.SettingsFile), "[Comms]\r\nPort=7\r\n");
}

TEST(FileLocations, AnOldRecordFolderIsOpenedWhileTheNewOneHoldsNoRecordFile)
{
    TTempFolder home;
    ASSERT_TRUE(home.IsValid());
    TLocationFacts facts = Facts(true, false);
    facts.DocumentsFolder = home.Path() + "/Documents/";
    facts.OldDataFolder = home.Path() + "/old/";
    facts.ProgramFolder = home.Path() + "/bin/";
    const TFileLocations l = ChooseFileLocations(facts);

    // With no record file anywhere, the new folder is chosen even though it does not exist.
    EXPECT_EQ(RecordsFolderToOpen(l), l.RecordsFolder);
    // Other files do not count; nor does a folder named like a record file.
    WriteText(facts.OldDataFolder + "Reports/notes.txt", "x");
    fs::create_directories(facts.ProgramFolder + "Reports/dir.crf");
    // Only ordinary files ending in .crf count: a text file does not, and neither does a folder
    // named dir.crf.
    EXPECT_EQ(RecordsFolderToOpen(l), l.RecordsFolder);
    WriteText(facts.ProgramFolder + "Reports/site.crf", "");
    // Even an empty .crf file makes the program's old folder the one to open.
    EXPECT_EQ(RecordsFolderToOpen(l), facts.ProgramFolder + "Reports");
    WriteText(facts.OldDataFolder + "Reports/day.crf", "");
    // The user's old data folder outranks the program folder, as in the order of
    // OldRecordsFolders.
    EXPECT_EQ(RecordsFolderToOpen(l), facts.OldDataFolder + "Reports");
    WriteText(l.RecordsFolder + "/new.crf", "");
    // A record file in the new folder makes it the one to open again, whatever the old folders
    // hold.
    EXPECT_EQ(RecordsFolderToOpen(l), l.RecordsFolder);
}
