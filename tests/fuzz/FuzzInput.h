#pragma once

// Shared by the fuzz targets: reading choices out of the fuzzer's bytes, a
// small deterministic generator for choices that need more bits than the
// input spares, and a check that stops the run with a message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Stops the run (libFuzzer keeps the input as a crash) when cond is false.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)

// Takes bytes from the front of the input; past its end every read gives
// zeros and empty texts, so any input is a valid one.
class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size)
        : FData(reinterpret_cast<const char*>(data), size)
    {
    }

    std::uint8_t Byte()
    {
        if (FData.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(FData.front());
        FData.remove_prefix(1);
        return value;
    }

    template <typename T> T Value()
    {
        T value{};
        auto* bytes = reinterpret_cast<unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = Byte();
        return value;
    }

    // Up to maxLength bytes, ended early by the byte terminator (dropped).
    std::string Text(std::size_t maxLength, char terminator = '\0')
    {
        std::string text;
        while (!FData.empty() && text.size() < maxLength) {
            const char c = FData.front();
            FData.remove_prefix(1);
            if (c == terminator)
                break;
            text += c;
        }
        return text;
    }

    std::string_view Rest()
    {
        const std::string_view rest = FData;
        FData = {};
        return rest;
    }

private:
    std::string_view FData;
};

// xorshift64*: the same choices for the same seed on every machine.
class TFuzzChoices {
public:
    explicit TFuzzChoices(std::uint64_t seed) : FState(seed | 1) {}

    std::uint64_t Next()
    {
        FState ^= FState >> 12;
        FState ^= FState << 25;
        FState ^= FState >> 27;
        return FState * 0x2545F4914F6CDD1Dull;
    }

    // 0 .. limit - 1; limit must be at least 1.
    std::size_t Below(std::size_t limit) { return static_cast<std::size_t>(Next() % limit); }

private:
    std::uint64_t FState;
};
