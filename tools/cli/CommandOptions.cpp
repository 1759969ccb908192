#include "tools/cli/CommandOptions.h"

#include "analysis/ReportTable.h"
#include "support/KestrixBasicLibrary.h"
#include "tools/cli/Commands.h"

#include <utility>

TCommandOptions::TCommandOptions(std::string command)
    : FCommand(std::move(command))
{
}

void TCommandOptions::RecordFile(std::string& fileName)
{
    FRecordFile = &fileName;
}

void TCommandOptions::GapOptions(TGapSettings& settings)
{
    Value("--gap", [&settings](const std::string& value) -> std::string {
        if (ParseGapSeconds(value, settings.GapSeconds))
            return {};
        return "--gap wants whole seconds from " + std::to_string(MinGapSeconds) + " to "
               + std::to_string(MaxGapSeconds) + ", not '" + value + "'";
    });
    Value("--ignore-repeats", [&settings](const std::string& value) -> std::string {
        if (ParseOnOff(value, settings.IgnoreRepeats))
            return {};
        return "--ignore-repeats wants on or off, not '" + value + "'";
    });
}

void TCommandOptions::SortOptions(std::int32_t& column, bool& ascending)
{
    Value("--sort", [&column](const std::string& value) -> std::string {
        if (TryStrToInt(value, column) && column >= 0 && column < SortableReportColumns)
            return {};
        return "--sort wants a column from 0 to 7, not '" + value + "'";
    });
    FOptions.push_back({"--descending", false, [&ascending](const std::string&) -> std::string {
                            ascending = false;
                            return {};
                        }});
}

void TCommandOptions::SensorOption(std::int32_t& sensorID, bool& given)
{
    Value("--sensor", [&sensorID, &given](const std::string& value) -> std::string {
        if (!TryStrToInt(value, sensorID))
            return "--sensor wants a sensor ID, a whole number, not '" + value + "'";
        given = true;
        return {};
    });
}

void TCommandOptions::Text(std::string name, std::string wanted, std::string& value)
{
    Value(name, [name, wanted, &value](const std::string& text) -> std::string {
        value = text;
        return text.empty() ? name + " wants " + wanted : std::string();
    });
}

void TCommandOptions::Flag(std::string name, bool& flag)
{
    FOptions.push_back({std::move(name), false, [&flag](const std::string&) -> std::string {
                            flag = true;
                            return {};
                        }});
}

void TCommandOptions::Value(std::string name,
                            std::function<std::string(const std::string& value)> take)
{
    FOptions.push_back({std::move(name), true, std::move(take)});
}

bool TCommandOptions::Parse(const std::vector<std::string>& args) const
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const TOption* option = nullptr;
        for (const TOption& candidate : FOptions) {
            // An option whose value is missing is an unexpected argument.
            if (candidate.Name == arg && (!candidate.TakesValue || i + 1 < args.size())) {
                option = &candidate;
                break;
            }
        }
        if (option != nullptr) {
            const std::string problem = option->Take(option->TakesValue ? args[++i] : std::string());
            if (!problem.empty()) {
                PrintUsage(problem);
                return false;
            }
        } else if (FRecordFile != nullptr && !arg.empty() && arg.front() != '-'
                   && FRecordFile->empty()) {
            *FRecordFile = arg;
        } else {
            PrintUsage(FCommand + ": unexpected argument '" + arg + "'");
            return false;
        }
    }
    if (FRecordFile != nullptr && FRecordFile->empty()) {
        PrintUsage(FCommand + ": no record file given");
        return false;
    }
    return true;
}
