#include "analysis/loader/LoadSinks.h"

#include <string>
#include <utility>

namespace loader {

void TLoadSink::LastLine(std::string_view text)
{
    TLastLineUndo undo;
    undo.Span = FTable.Span;
    TLineValues values;
    // The text may lie anywhere: read it from a copy with room after it.
    std::string copy(text.size() + LineReadAhead, '\0');
    text.copy(copy.data(), text.size());
    ReadLine(std::string_view(copy.data(), text.size()), LineMasks(copy.data()), FTimeDigits,
             Lines + 1, values, FTable.Span);
    undo.Index = FTable.IndexOf(values.ID);
    undo.WasNew = undo.Index == NoEntry;
    if (!undo.WasNew)
        undo.Before = FTable.At(undo.Index);
    undo.Active = true;
    AddLine<false>(FTable, values, FSettings);
    FLastLineUndo = std::move(undo);
}

} // namespace loader
