#pragma once

// One scratch file per fuzzing process, rewritten for every input, for the
// targets whose code under test reads and writes files by name.

#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

class TFuzzFile {
public:
    TFuzzFile()
    {
        const char* folder = std::getenv("TMPDIR");
        FName = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp")
                + "/telmora-fuzz-XXXXXX";
        const int fd = ::mkstemp(FName.data());
        FUZZ_CHECK(fd >= 0);
        ::close(fd);
    }
    ~TFuzzFile() { ::unlink(FName.c_str()); }
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    const std::string& Name() const { return FName; }

    // Gives the file exactly these bytes.
    void Write(std::string_view content) const
    {
        FILE* file = std::fopen(FName.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(std::fwrite(content.data(), 1, content.size(), file) == content.size());
        FUZZ_CHECK(std::fclose(file) == 0);
    }

private:
    std::string FName;
};
