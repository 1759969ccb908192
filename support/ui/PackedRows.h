#pragma once

// A grid row's cells packed into one string: every cell as its length (7
// bits a byte, high bit set when more follow) and its bytes, trailing
// empty cells left out. A million rows of short numbers then cost little
// more than one small string each.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace packedrows {

// Reads the length in front of a cell's bytes and moves pos past it.
inline std::size_t ReadLength(std::string_view packed, std::size_t& pos)
{
    std::size_t length = 0;
    int shift = 0;
    unsigned char byte = 0;
    do {
        byte = static_cast<unsigned char>(packed[pos++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        shift += 7;
    } while ((byte & 0x80) != 0 && pos < packed.size());
    return length;
}

inline std::string_view CellInRow(std::string_view packed, int col)
{
    std::size_t pos = 0;
    for (int index = 0; pos < packed.size(); ++index) {
        const std::size_t length = ReadLength(packed, pos);
        if (index == col)
            return packed.substr(pos, length);
        pos += length;
    }
    return {};
}

inline std::vector<std::string_view> SplitRow(std::string_view packed, int count)
{
    std::vector<std::string_view> cells(static_cast<std::size_t>(std::max(count, 0)));
    std::size_t pos = 0;
    for (auto& cell : cells) {
        if (pos >= packed.size())
            break;
        const std::size_t length = ReadLength(packed, pos);
        cell = packed.substr(pos, length);
        pos += length;
    }
    return cells;
}

inline void AppendCell(std::string& packed, std::string_view text)
{
    std::size_t length = text.size();
    do {
        unsigned char byte = length & 0x7F;
        length >>= 7;
        if (length != 0)
            byte |= 0x80;
        packed.push_back(static_cast<char>(byte));
    } while (length != 0);
    packed.append(text);
}

// Takes std::string or std::string_view texts.
template <typename Text>
std::string PackRow(std::span<const Text> texts)
{
    // Trailing empty cells are implied, so an empty row needs no memory of
    // its own beyond the string object.
    std::size_t used = texts.size();
    while (used > 0 && texts[used - 1].empty())
        --used;
    std::string packed;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < used; ++i)
        bytes += texts[i].size() + 1;
    packed.reserve(bytes);
    for (std::size_t i = 0; i < used; ++i)
        AppendCell(packed, texts[i]);
    return packed;
}

} // namespace packedrows
