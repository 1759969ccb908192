/*
 * Turns a command's option declarations into entries of a name, whether a value follows, a
 * description and a callback, then reads the arguments once against them. Each registering call
 * keeps a pointer or reference into the caller's variables, and Parse writes through those
 * callbacks and pointers, so every such variable must outlive Parse and every registration must
 * come before it. Parse matches options and fills the record files from the plain arguments. It
 * then reads the settings file and lays any --gap and --ignore-repeats values over it. Last, it
 * checks every given output file and standard output against the files the command reads, and
 * ParseStatus then says which exit status a false result calls for.
 */
#include "tools/cli/CommandOptions.h"

#include "analysis/ReportTable.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "tools/cli/Commands.h"

#include <cstdio>
#include <utility>

TCommandOptions::TCommandOptions(std::string command)
    : FCommand(std::move(command))
{
}

void TCommandOptions::RecordFile(std::string& fileName)
{
    // Only the pointer is kept, so Parse can fill the caller's string directly. The file also
    // joins the inputs that every output is checked against.
    FRecordFile = &fileName;
    FInputs.push_back({&fileName, "the record file"});
}

void TCommandOptions::SecondRecordFile(std::string& fileName)
{
    FSecondRecordFile = &fileName;
    FInputs.push_back({&fileName, "the record file"});
}

void TCommandOptions::OutputFile(std::string name, std::string& fileName)
{
    Text(std::move(name), "a file name", fileName);
    // Besides the option itself, the name is remembered so that Parse checks it against the inputs
    // once it is given; an output declared with plain Text is never checked.
    FOutputs.push_back(&fileName);
}

void TCommandOptions::InputFile(std::string name, std::string what, std::string& fileName)
{
    Text(std::move(name), "a file name", fileName);
    FInputs.push_back({&fileName, std::move(what)});
}

void TCommandOptions::ReadsStandardInput(std::string what)
{
    FStandardInput = std::move(what);
}

// Each input is tried in turn, then the settings file and then standard input. The first refusal
// ends the check: it is told once on standard error and the result is false.
bool TCommandOptions::CheckOutput(const std::string& target) const
{
    // Standard output, a file of the shell's choosing, is checked the same way.
    const bool standardOutput = target.empty();
    const auto refuse = [&](const std::string& input, const std::string& what) {
        if (standardOutput)
            RefuseInputAsStandardOutput(input, what);
        else
            RefuseInputTarget(target, input, what);
    };
    try {
        for (const TInput& input : FInputs)
            refuse(*input.FileName, input.What);
        // The settings file counts as an input only for commands that registered GapOptions.
        if (FGapSettings != nullptr)
            refuse(FSettingsFile, "the settings file");
        if (!FStandardInput.empty())
            refuse(StandardInputName, FStandardInput);
    } catch (const EInOutError& refused) {
        TellWriteFailure(standardOutput ? "standard output" : target, refused);
        return false;
    }
    return true;
}

void TCommandOptions::GapOptions(TGapSettings& settings)
{
    FGapSettings = &settings;
    Text("--settings", "a file name", FSettingsFile);
    // The values go into optionals, not straight into settings, because Parse reads the settings
    // file after all the arguments. The options given then win over the file whatever their order
    // on the command line.
    Value("--gap", "whole seconds", [this](const std::string& value) -> std::string {
        std::int32_t seconds = 0;
        if (!ParseGapSeconds(value, seconds))
            return "--gap wants whole seconds from " + std::to_string(MinGapSeconds) + " to "
                   + std::to_string(MaxGapSeconds) + ", not '" + value + "'";
        FGapSeconds = seconds;
        return {};
    });
    Value("--ignore-repeats", "on or off", [this](const std::string& value) -> std::string {
        bool ignore = false;
        if (!ParseOnOff(value, ignore))
            return "--ignore-repeats wants on or off, not '" + value + "'";
        FIgnoreRepeats = ignore;
        return {};
    });
}

void TCommandOptions::SortOptions(std::int32_t& column, bool& ascending)
{
    Value("--sort", "a column number", [&column](const std::string& value) -> std::string {
        if (TryStrToInt(value, column) && column >= 0 && column < SortableReportColumns)
            return {};
        return "--sort wants a column from 0 to 7, not '" + value + "'";
    });
    // Pushed as a flag entry with no value. ascending keeps whatever the caller set when
    // --descending is absent.
    FOptions.push_back({"--descending", false, "", [&ascending](const std::string&) -> std::string {
                            ascending = false;
                            return {};
                        }});
}

void TCommandOptions::SensorOption(std::int32_t& sensorID, bool& given)
{
    Value("--sensor", "a sensor ID", [&sensorID, &given](const std::string& value) -> std::string {
        if (!TryStrToInt(value, sensorID))
            return "--sensor wants a sensor ID, a whole number, not '" + value + "'";
        given = true;
        return {};
    });
}

void TCommandOptions::Text(std::string name, std::string wanted, std::string& value)
{
    // name and wanted are captured by copy because the callback outlives this call. The value is
    // stored before the check, so an empty value is rejected with "NAME needs WANTED".
    Value(name, wanted, [name, wanted, &value](const std::string& text) -> std::string {
        value = text;
        return text.empty() ? name + " needs " + wanted : std::string();
    });
}

void TCommandOptions::Flag(std::string name, bool& flag)
{
    FOptions.push_back({std::move(name), false, "", [&flag](const std::string&) -> std::string {
                            flag = true;
                            return {};
                        }});
}

void TCommandOptions::Value(std::string name, std::string wanted,
                            std::function<std::string(const std::string& value)> take)
{
    // Entries keep their registration order. Parse takes the first with a matching name, so a
    // later duplicate is never reached.
    FOptions.push_back({std::move(name), true, std::move(wanted), std::move(take)});
}

int TCommandOptions::ParseStatus() const
{
    // FStatus starts at 2, the usage status, and is raised to ExitFailure only for a settings file
    // or output problem. After --help the status is ExitOk.
    return FHelpShown ? ExitOk : FStatus;
}

bool TCommandOptions::Parse(const std::vector<std::string>& args)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const TOption* option = nullptr;
        if (!optionsEnded) {
            // After "--" nothing is matched as an option, so a record file named "-x" can be given
            // as "-- -x".
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            // Help is tested before the option table and ends the reading at once, even with bad
            // arguments still to come.
            if (arg == "--help" || arg == "-h") {
                PrintHelp();
                FHelpShown = true;
                return false;
            }
            for (const TOption& candidate : FOptions) {
                if (candidate.Name == arg) {
                    option = &candidate;
                    break;
                }
            }
        }
        if (option != nullptr) {
            // A value-taking option as the last argument is a usage error. For args {"--gap"}, i
            // is 0 and i + 1 equals the size of 1.
            if (option->TakesValue && i + 1 >= args.size()) {
                PrintUsage(option->Name + " needs " + option->Wanted);
                return false;
            }
            // ++i consumes the value so the loop does not read it as an argument of its own. The
            // value is taken as it stands, even when it starts with '-': "--csv -x" names the file
            // "-x".
            const std::string problem = option->Take(option->TakesValue ? args[++i] : std::string());
            if (!problem.empty()) {
                PrintUsage(problem);
                return false;
            }
        } else if (FRecordFile != nullptr && FRecordFile->empty() && !arg.empty()
                   && (optionsEnded || arg == "-" || arg.front() != '-')) {
            *FRecordFile = arg;
        } else if (FSecondRecordFile != nullptr && FSecondRecordFile->empty() && !arg.empty()
                   && (optionsEnded || arg == "-" || arg.front() != '-')) {
            *FSecondRecordFile = arg;
        } else {
            // This catches a third plain argument, an unknown "-x" before "--", and an empty
            // argument.
            PrintUsage(FCommand + ": unexpected argument '" + arg + "'");
            return false;
        }
    }
    // The record files are required, so their absence is only known after every argument has been
    // seen.
    if (FRecordFile != nullptr && FRecordFile->empty()) {
        PrintUsage(FCommand + ": no record file given");
        return false;
    }
    if (FSecondRecordFile != nullptr && FSecondRecordFile->empty()) {
        PrintUsage(FCommand + ": no second record file given");
        return false;
    }
    if (FGapSettings != nullptr) {
        // The file is read only when --settings was given. Without it the caller's settings keep
        // their defaults, and the option overrides go on top of those.
        if (!FSettingsFile.empty()) {
            // A mistyped name must not quietly give the defaults.
            if (const int error = FileReadError(FSettingsFile); error != 0) {
                std::fprintf(stderr, "telmora-cli: --settings: cannot read %s: %s\n",
                             FSettingsFile.c_str(), SystemErrorText(error).c_str());
                FStatus = ExitFailure;
                return false;
            }
            *FGapSettings = ReadGapSettings(FSettingsFile);
        }
        if (FGapSeconds)
            FGapSettings->GapSeconds = *FGapSeconds;
        if (FIgnoreRepeats)
            FGapSettings->IgnoreRepeats = *FIgnoreRepeats;
    }
    // Output options that were not given stay empty and are skipped.
    for (const std::string* output : FOutputs) {
        if (!output->empty() && !CheckOutput(*output)) {
            FStatus = ExitFailure;
            return false;
        }
    }
    // Whatever the command prints goes to standard output.
    if (!CheckOutput({})) {
        FStatus = ExitFailure;
        return false;
    }
    return true;
}
