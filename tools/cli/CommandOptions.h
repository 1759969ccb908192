#pragma once

// The options of one telmora-cli command, declared before the arguments are
// read: each option knows its name, whether it takes a value and where the
// value goes, so that every command reads its arguments by the same rules
// and complains in the same words.

#include "analysis/GapSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TCommandOptions {
public:
    // command names the command in the complaints
    // ("report: unexpected argument '-x'").
    explicit TCommandOptions(std::string command);

    // The record file: the first argument that is no option ("-" for
    // standard input; after "--" any argument). Required.
    void RecordFile(std::string& fileName);
    // A second record file, the next argument that is no option after the
    // first. Required.
    void SecondRecordFile(std::string& fileName);
    // "--settings TM.INI", "--gap SECONDS" and "--ignore-repeats on|off":
    // the settings file's values (ReadGapSettings: the window's keys and
    // defaults), or the defaults without one, then the options given.
    void GapOptions(TGapSettings& settings);
    // "--sort COLUMN" (0 to 7) and "--descending".
    void SortOptions(std::int32_t& column, bool& ascending);
    // "--sensor ID"; given is set when it is there.
    void SensorOption(std::int32_t& sensorID, bool& given);
    // "name VALUE", where VALUE must not be empty; wanted says what it
    // names ("a file name": "--csv needs a file name" when it is missing).
    void Text(std::string name, std::string wanted, std::string& value);
    // "name FILE": a file the command writes. Parse refuses one that is a
    // file the command reads (see CheckOutput).
    void OutputFile(std::string name, std::string& fileName);
    // "name FILE": a file the command reads besides the record files; what
    // names it in messages ("the survey details").
    void InputFile(std::string name, std::string what, std::string& fileName);
    // The command reads standard input (what names it, as above).
    void ReadsStandardInput(std::string what);
    // "name" alone sets flag.
    void Flag(std::string name, bool& flag);
    // "name VALUE", where take keeps VALUE and returns "", or returns the
    // complaint; wanted says what VALUE is, for when it is missing.
    void Value(std::string name, std::string wanted,
               std::function<std::string(const std::string& value)> take);

    // Reads args. A bad or unknown argument, or a missing record file,
    // prints the usage with the complaint to standard error: false then,
    // and the command ends with ExitUsage. "--help" prints the usage to
    // standard output: false, with HelpShown() true (ExitOk). A settings
    // file that cannot be read, or an output file that is one of the
    // inputs, is told in one line: false, and the command ends with
    // ExitFailure.
    bool Parse(const std::vector<std::string>& args);
    // Whether target may be written: false, after telling standard error
    // "could not write TARGET: it is the record file FILE", when it is a
    // file the command reads (by device and inode, whatever the spelling;
    // "-" as the file standard input comes from). An empty target is
    // standard output, which Parse checks too.
    bool CheckOutput(const std::string& target) const;
    bool HelpShown() const { return FHelpShown; }
    // The file given with --settings; "" without one.
    const std::string& SettingsFile() const { return FSettingsFile; }
    // What the command ends with when Parse gave false.
    int ParseStatus() const;

private:
    struct TOption {
        std::string Name;
        bool TakesValue = false;
        std::string Wanted;
        // Returns "" or the complaint; value is empty for a flag.
        std::function<std::string(const std::string& value)> Take;
    };

    struct TInput {
        const std::string* FileName;
        std::string What;
    };

    std::string FCommand;
    std::vector<TOption> FOptions;
    std::vector<TInput> FInputs;
    std::vector<const std::string*> FOutputs;
    std::string FStandardInput;
    int FStatus = 2;
    std::string* FRecordFile = nullptr;
    std::string* FSecondRecordFile = nullptr;
    TGapSettings* FGapSettings = nullptr;
    std::string FSettingsFile;
    std::optional<std::int32_t> FGapSeconds;
    std::optional<bool> FIgnoreRepeats;
    bool FHelpShown = false;
};
