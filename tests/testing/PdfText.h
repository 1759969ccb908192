#pragma once

// The text of a PDF file as poppler's pdftotext reads it (poppler-utils is
// installed with everything else), whole or page by page. pdftotext reads a
// run of blanks as one.

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Empty when the file cannot be read or pdftotext is missing.
inline std::string PdfText(const std::string& path, bool layout = false)
{
    std::string text;
    const std::string command =
        std::string("pdftotext ") + (layout ? "-layout '" : "'") + path + "' - 2>/dev/null";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// One text per page, in the file's order, each laid out as on the page.
inline std::vector<std::string> PdfPages(const std::string& path)
{
    const std::string text = PdfText(path, true);
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    if (start < text.size() && text.find_first_not_of(" \n", start) != std::string::npos)
        pages.push_back(text.substr(start));
    return pages;
}

} // namespace testsupport
