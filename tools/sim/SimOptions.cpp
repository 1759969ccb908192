/*
 * Turns telmora-sim's argument list into a TSimOptions, in two passes over the same data. The
 * first pass reads each option as "--name=value" or "--name value", checks that value's range on
 * its own, and records which options were seen. The second pass, after the loop, checks the
 * combinations: --write-survey against live traffic, the 255-sensor limit, the options that pair
 * up, and the device-only options under --stdout. SimUsage holds the help text that goes with
 * these rules.
 */
#include "tools/sim/SimOptions.h"

#include "acquisition/PortNames.h"
#include "support/KestrixBasicLibrary.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Returns nullopt whenever TryStrToDecimal rejects the text, so callers only have to check the
// range of a value that was read.
std::optional<double> ParseSeconds(const std::string& text)
{
    double value = 0;
    if (!TryStrToDecimal(text, value))
        return std::nullopt;
    return value;
}

// Reads a whole unsigned 64-bit number, with no sign and nothing before or after it. For example,
// "42" gives 42, while "42s", "-1" and "" give nullopt.
std::optional<std::uint64_t> ParseSeed(const std::string& text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars reports a value past the uint64 range as an error, and it stops at the first
    // non-digit. That is why both the error and the end position are checked.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

} // namespace

// The text is a string literal, so the pointer stays valid for the whole run and the caller must
// not free it.
const char* SimUsage()
{
    return
        "usage: telmora-sim [options]\n"
        "Stands in for the receiver: opens a pseudo-terminal, prints \"Receiver on PATH\"\n"
        "and, once a program has opened PATH, writes receiver lines (fourteen\n"
        "characters, CR, LF) for simulated sensors. While nobody has PATH open the\n"
        "lines wait: none is skipped.\n"
        "\n"
        "Traffic:\n"
        "  --sensors N            number of sensors, 1 to 255 (default 20)\n"
        "  --interval SECONDS     mean time between one sensor's transmissions, at most\n"
        "                         a day, 86400 (default 30)\n"
        "  --rate LINES           a steady LINES lines per second instead of real time;\n"
        "                         at most 60, the full speed of the 9600-baud line;\n"
        "                         0 is the same as --fast\n"
        "  --fast                 no pacing: each line as soon as the output takes it\n"
        "  --seed S               the same seed gives the same lines (default: a new\n"
        "                         seed, shown on standard error)\n"
        "  --lines N              stop after N lines delivered\n"
        "  --seconds SECONDS      stop SECONDS after the start\n"
        "\n"
        "Output:\n"
        "  --stdout               write the lines to standard output instead of a\n"
        "                         pseudo-terminal, without waiting for a reader\n"
        "  --link LINK            also make LINK a symbolic link to the device\n"
        "  --log FILE             append every line delivered to FILE (its fourteen\n"
        "                         characters and a line feed)\n"
        "  --register N --settings FILE\n"
        "                         write COM<N>=LINK (the device's path without --link)\n"
        "                         in section [Ports] of the settings file FILE, and\n"
        "                         Port=N in section [Comms], so that Telmora opens\n"
        "                         with port number N selected (N is 1 to 999)\n"
        "  --start-delay SECONDS  pause between a reader opening the device and the\n"
        "                         first line (default 0.5), so that the reader's own\n"
        "                         flush at open cannot swallow that line\n"
        "\n"
        "Testing a reader:\n"
        "  --unplug-after N       once, after N lines delivered: close the device, remove\n"
        "  --unplug-for SECONDS   the link, wait SECONDS (default 2), make a new device,\n"
        "                         point the link at it, print \"Receiver on PATH\" again\n"
        "                         and go on\n"
        "\n"
        "Survey files (nothing sent):\n"
        "  --write-survey FILE --hours H [--sensors N] [--seed S]\n"
        "                         write a record file FILE of a survey H hours long\n"
        "                         (above 0, at most 336) in simulated time, in moments,\n"
        "                         with N expected sensors (1 to 10000, default 150),\n"
        "                         its survey details beside it (FILE's name with\n"
        "                         .survey.ini) and the truth (.truth.csv): what each\n"
        "                         sensor sent and the faults planted: weak, lossy,\n"
        "                         late, lost and never heard sensors, a low battery,\n"
        "                         outages, neighbours' sensors, one receiver silence\n"
        "                         of some 20 minutes, repeats, periods of 60, 300 and\n"
        "                         900 s with a jitter of 3 %. The same seed (default\n"
        "                         1), hours and sensors give the same files.\n"
        "\n"
        "  --help                 this text\n"
        "\n"
        "While it runs, Telmora's receiver picker lists its device as \"Simulator\".\n"
        "Ctrl+C or SIGTERM ends it and removes the link and the announcement.\n"
        "Exit status: 0 done, 1 failure, 2 bad option.\n"
        "Example: telmora-sim --stdout --lines 1000 --fast | telmora-cli decode\n";
}

// Options are applied in the order given, so a later repeat of an option overwrites the earlier
// one. The function returns on the first bad option, and by then some fields of options may
// already be set.
TParseOutcome ParseSimOptions(const std::vector<std::string>& args, TSimOptions& options,
                              std::string& problem)
{
    // Every rejection goes through this helper, so problem is set exactly when the outcome is
    // Usage.
    const auto fail = [&](const std::string& why) {
        problem = why;
        return TParseOutcome::Usage;
    };
    // These flags record that an option was given even where its value matches the default, such
    // as --start-delay 0.5. The checks after the loop need that distinction, because the field
    // alone cannot show it.
    bool unplugForGiven = false;
    bool hoursGiven = false;
    bool trafficGiven = false;
    bool startDelayGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // The split is made only on arguments that start with "--", and at the first '='. So
        // "--link=a=b" gives the value "a=b", and "-h=x" stays whole and is rejected as unknown.
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0
                                                      && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }

        if (name == "--help" || name == "-h") {
            if (inlineValue)
                return fail("--help takes no value");
            return TParseOutcome::Help;
        }
        // These two switches take no value. --fast sets Rate to 0, the same value that "--rate 0"
        // sets.
        if (name == "--stdout" || name == "--fast") {
            if (inlineValue)
                return fail(name + " takes no value");
            if (name == "--stdout")
                options.ToStdout = true;
            else
                options.Rate = 0;
            continue;
        }

        static const char* const valueOptions[] = {
            "--sensors", "--interval", "--rate", "--seed", "--lines", "--seconds", "--link",
            "--log", "--register", "--settings", "--start-delay", "--unplug-after",
            "--unplug-for", "--write-survey", "--hours"};
        // Every remaining name must be one of the value options; anything else is rejected here,
        // before any value is read.
        bool known = false;
        for (const char* option : valueOptions)
            known = known || name == option;
        if (!known)
            return fail("unknown option '" + args[i] + "'");
        if (!inlineValue && i + 1 >= args.size())
            return fail(name + " needs a value");
        // The next argument is taken as the value even if it starts with "--". For example,
        // "--link --fast" sets Link to "--fast".
        const std::string value = inlineValue ? *inlineValue : args[++i];

        std::int32_t number = 0;
        const auto wholeNumber = [&](std::int32_t low, std::int32_t high) {
            return TryStrToInt(value, number) && number >= low && number <= high;
        };
        // This is parsed for every option, but it is read only by the options that take seconds or
        // hours.
        const std::optional<double> seconds = ParseSeconds(value);

        // Every value option other than the four that --write-survey accepts counts as traffic.
        // That includes --link, --log and --settings, which lets the check after the loop reject
        // them together with --write-survey.
        if (name != "--sensors" && name != "--seed" && name != "--write-survey" && name != "--hours")
            trafficGiven = true;
        if (name == "--sensors") {
            // The upper bound here is the survey limit. The tighter limit of 255 for live traffic
            // is checked after the loop, once it is known whether --write-survey is present.
            if (!wholeNumber(1, MaxSurveySensors))
                return fail("--sensors wants 1 to 255 (1 to " + std::to_string(MaxSurveySensors)
                            + " with --write-survey), not '" + value + "'");
            // The same count goes to both the live traffic and the survey settings, so the option
            // works in either mode.
            options.Traffic.Sensors = number;
            options.Survey.Sensors = number;
        } else if (name == "--write-survey") {
            if (value.empty())
                return fail("--write-survey wants a file name");
            options.SurveyFile = value;
        } else if (name == "--hours") {
            if (!seconds || *seconds <= 0 || *seconds > MaxSurveyHours)
                return fail("--hours wants hours above 0, at most 336, not '" + value + "'");
            options.Survey.Hours = *seconds;
            hoursGiven = true;
        } else if (name == "--interval") {
            if (!seconds || *seconds <= 0 || *seconds > 86400)
                return fail("--interval wants seconds above 0, at most 86400, not '" + value
                            + "'");
            options.Traffic.IntervalSeconds = *seconds;
        } else if (name == "--rate") {
            // Only negative rates are rejected here. Zero means no pacing, the same as --fast.
            if (!seconds || *seconds < 0)
                return fail("--rate wants lines per second (0 or more), not '" + value + "'");
            options.Rate = *seconds;
        } else if (name == "--seed") {
            const std::optional<std::uint64_t> seed = ParseSeed(value);
            if (!seed)
                return fail("--seed wants a whole number 0 or more, not '" + value + "'");
            // Like the sensor count, the seed feeds both modes. SeedGiven records that the user
            // chose the seed, rather than a new one being made.
            options.Traffic.Seed = *seed;
            options.Survey.Seed = *seed;
            options.SeedGiven = true;
        } else if (name == "--lines") {
            if (!wholeNumber(1, INT32_MAX))
                return fail("--lines wants a whole number above 0, not '" + value + "'");
            options.Lines = number;
        } else if (name == "--seconds") {
            if (!seconds || *seconds <= 0)
                return fail("--seconds wants a number above 0, not '" + value + "'");
            options.Seconds = *seconds;
        } else if (name == "--link") {
            if (value.empty())
                return fail("--link wants a path");
            options.Link = value;
        } else if (name == "--log") {
            if (value.empty())
                return fail("--log wants a file name");
            options.LogFile = value;
        } else if (name == "--register") {
            if (!wholeNumber(MinPortNumber, MaxPortNumber))
                return fail("--register wants a port number " + std::to_string(MinPortNumber)
                            + " to " + std::to_string(MaxPortNumber) + ", not '" + value + "'");
            options.RegisterPort = number;
        } else if (name == "--settings") {
            if (value.empty())
                return fail("--settings wants a file name");
            options.SettingsFile = value;
        } else if (name == "--start-delay") {
            if (!seconds || *seconds < 0)
                return fail("--start-delay wants seconds (0 or more), not '" + value + "'");
            options.StartDelay = *seconds;
            startDelayGiven = true;
        } else if (name == "--unplug-after") {
            if (!wholeNumber(1, INT32_MAX))
                return fail("--unplug-after wants a whole number above 0, not '" + value + "'");
            options.UnplugAfter = number;
        } else if (name == "--unplug-for") {
            if (!seconds || *seconds < 0)
                return fail("--unplug-for wants seconds (0 or more), not '" + value + "'");
            options.UnplugFor = *seconds;
            unplugForGiven = true;
        }
    }

    // Survey mode returns Run here, so the live-mode checks below never apply to it.
    if (!options.SurveyFile.empty()) {
        if (!hoursGiven)
            return fail("--write-survey needs --hours");
        // --stdout and --fast do not set trafficGiven, so they are caught here through their own
        // fields. Rate == 0 matches --fast, and it also matches --rate 0.
        if (trafficGiven || options.ToStdout || options.Rate == 0)
            return fail("--write-survey takes only --hours, --sensors and --seed");
        return TParseOutcome::Run;
    }
    if (hoursGiven)
        return fail("--hours needs --write-survey");
    // Here the live mode's limit applies. For example, "--sensors 300" is rejected here, although
    // the same count would be valid with --write-survey.
    if (options.Traffic.Sensors > 255)
        return fail("--sensors wants 1 to 255, not '" + std::to_string(options.Traffic.Sensors) + "'");
    // The two sides are compared with inequality, so exactly one of the two being present fails.
    // Both present, or neither, passes.
    if ((options.RegisterPort != 0) != !options.SettingsFile.empty())
        return fail("--register and --settings go together");
    // A pause without an unplug count would never be used, so it is refused.
    if (unplugForGiven && options.UnplugAfter == 0)
        return fail("--unplug-for needs --unplug-after");
    if (options.ToStdout) {
        // Only the first offending option is named, in this order: --link, then --register, then
        // --unplug-after, then --start-delay.
        const char* deviceOption = !options.Link.empty()      ? "--link"
                                   : options.RegisterPort != 0 ? "--register"
                                   : options.UnplugAfter != 0  ? "--unplug-after"
                                   : startDelayGiven           ? "--start-delay"
                                                               : nullptr;
        if (deviceOption)
            return fail(std::string(deviceOption) + " needs the pseudo-terminal, not --stdout");
    }
    return TParseOutcome::Run;
}
