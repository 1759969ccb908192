#pragma once

// A program's output read back in a test: its lines, and the words of a
// line of a table whose columns are padded with blanks.

#include <sstream>
#include <string>
#include <vector>

// The lines of text, each without its '\n' (a CR before it stays).
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The blank-separated words of a line.
inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}
