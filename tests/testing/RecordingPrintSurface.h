#pragma once

// A print surface that draws nothing and records every call, so tests can
// read back where each box, text, page break and job boundary went.

#include "outputs/ReportPrint.h"

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct TDrawCall {
    enum Kind { Text, Box, BeginDoc, NewPage, EndDoc, AbortDoc } What;
    int X = 0, Y = 0, Right = 0, Bottom = 0;
    std::string Content;
    TPrintFont Font;
};

class TRecordingPrintSurface : public TPrintSurface {
public:
    // A page of width x height device pixels whose font is textHeight
    // pixels high, each character charWidth pixels wide.
    TRecordingPrintSurface(int width = 4800, int height = 6800, int textHeight = 92,
                           int charWidth = 40)
        : FWidth(width), FHeight(height), FTextHeight(textHeight), FCharWidth(charWidth)
    {
    }

    int PageWidth() override { return FWidth; }
    int PageHeight() override { return FHeight; }
    void SetFont(const TPrintFont& font) override { FFont = font; }
    int TextWidth(std::string_view text) override
    {
        return static_cast<int>(text.size()) * FCharWidth;
    }
    int TextHeight(std::string_view) override { return FTextHeight; }
    void TextOut(int x, int y, std::string_view text) override
    {
        Calls.push_back({TDrawCall::Text, x, y, 0, 0, std::string(text), FFont});
    }
    void Rectangle(int left, int top, int right, int bottom) override
    {
        Calls.push_back({TDrawCall::Box, left, top, right, bottom, {}, FFont});
    }
    void BeginDoc() override { Mark(TDrawCall::BeginDoc); }
    void NewPage() override { Mark(TDrawCall::NewPage); }
    void EndDoc() override { Mark(TDrawCall::EndDoc); }
    void AbortDoc() override { Mark(TDrawCall::AbortDoc); }

    // The calls of each page, pages split at NewPage, BeginDoc and the end
    // of a job; job boundaries themselves are left out.
    std::vector<std::vector<TDrawCall>> Pages() const
    {
        std::vector<std::vector<TDrawCall>> pages;
        bool open = false;
        for (const TDrawCall& call : Calls) {
            if (call.What == TDrawCall::BeginDoc || call.What == TDrawCall::NewPage) {
                pages.emplace_back();
                open = true;
            } else if (call.What == TDrawCall::EndDoc || call.What == TDrawCall::AbortDoc) {
                open = false;
            } else if (open) {
                pages.back().push_back(call);
            }
        }
        return pages;
    }

    int Count(TDrawCall::Kind kind) const
    {
        int count = 0;
        for (const TDrawCall& call : Calls)
            count += call.What == kind ? 1 : 0;
        return count;
    }

    std::vector<TDrawCall> Calls;

private:
    void Mark(TDrawCall::Kind kind) { Calls.push_back({kind, 0, 0, 0, 0, {}, {}}); }

    int FWidth, FHeight, FTextHeight, FCharWidth;
    TPrintFont FFont;
};

} // namespace testsupport
