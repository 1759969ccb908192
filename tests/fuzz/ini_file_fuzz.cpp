// Any bytes as a settings file, then one write of the kind the program
// makes. Every other key reads as it did before the write, and the written
// key reads back as written.

#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two names differ from others here only in letter case, and "New Section" is a section the file
// may not hold yet, so writes can land in existing or new sections.
const char* const Sections[] = {"Comms", "SignalStrength", "Ports", "comms", "New Section"};
const char* const Keys[] = {"Port", "GapIntervalSecs", "IgnoreRepeats", "COM7", "port", "x"};

// Only ASCII A to Z are lowered; every other byte stays as it is, so SameName does no
// locale-dependent folding.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string_view Trimmed(std::string_view text)
{
    // Spaces, tabs and CRs go from both ends, so " \tPort\r" gives "Port", and an all-blank text
    // gives an empty view.
    constexpr std::string_view Blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Section and key names to read before and after the write: those the file
// seems to hold, and the program's own. Only used as questions, so a rough
// reading of the file is enough.
std::vector<std::pair<std::string, std::string>> Probes(std::string_view content)
{
    std::vector<std::pair<std::string, std::string>> probes;
    for (const char* section : Sections) {
        for (const char* key : Keys)
            probes.emplace_back(section, key);
    }
    std::string section;
    std::size_t start = 0;
    // The 30 fixed pairs plus at most 66 from the file: the cap of 96 bounds the reads made per
    // input.
    while (start < content.size() && probes.size() < 96) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view line = Trimmed(content.substr(start, end - start));
        start = end + 1;
        // A '[' line with a ']' anywhere sets the section to the trimmed text between them, so "[
        // Ports ]x" gives "Ports"; keys before any header get section "".
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string_view::npos) {
            section = Trimmed(line.substr(1, line.find(']') - 1));
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            probes.emplace_back(section, Trimmed(line.substr(0, equals)));
        }
    }
    return probes;
}

// The default for every read, so an absent key reads as this text both before and after the write.
const std::string Missing = "\x01(missing)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static: one scratch file for the process, rewritten for each input.
    static const TFuzzFile file;
    TFuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    // Past the input's end Byte gives 0, so an empty input writes "Comms" / "Port".
    const std::string section = Sections[input.Byte() % std::size(Sections)];
    const std::string key = Keys[input.Byte() % std::size(Keys)];
    const std::string value = input.Text(64);
    const std::string_view content = input.Rest();
    file.Write(content);

    const auto probes = Probes(content);
    std::vector<std::string> before;
    for (const auto& [s, k] : probes)
        before.push_back(IniReadString(file.Name(), s, k, Missing));

    std::string written;
    switch (mode % 3) {
    case 0:
        IniWriteString(file.Name(), section, key, value);
        // The expected text drops CR and LF, then trims, so a value of " a\rb " should read back
        // as "ab".
        for (const char c : value) {
            if (c != '\r' && c != '\n')
                written += c;
        }
        written = std::string(Trimmed(written));
        break;
    case 1: {
        // Size 0 to 64 minus 32, plus 1000 per step of mode >> 2 (0 to 63); size 10 with mode 9
        // gives 10 - 32 + 2000 = 1978.
        const int number = static_cast<int>(value.size()) - 32 + (mode >> 2) * 1000;
        IniWriteInteger(file.Name(), section, key, number);
        written = std::to_string(number);
        // The default is one more than the number written, so a pass shows the stored number was
        // read and not the default.
        FUZZ_CHECK(IniReadInteger(file.Name(), section, key, number + 1) == number);
        break;
    }
    default:
        IniWriteBool(file.Name(), section, key, (mode & 4) != 0);
        written = (mode & 4) != 0 ? "1" : "0";
        // The default is the opposite of the value written, so the check fails if the key is not
        // found.
        FUZZ_CHECK(IniReadBool(file.Name(), section, key, (mode & 4) == 0) == ((mode & 4) != 0));
        break;
    }

    FUZZ_CHECK(IniReadString(file.Name(), section, key, Missing) == written);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& [s, k] = probes[i];
        // Probes naming the written key under another case are skipped, since those read the new
        // value.
        if (SameName(s, section) && SameName(k, key))
            continue;
        FUZZ_CHECK(IniReadString(file.Name(), s, k, Missing) == before[i]);
    }
    return 0;
}
