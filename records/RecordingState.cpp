/*
 * Builds the one-line summary of a test in progress from a TRecordingState.
 */
#include "records/RecordingState.h"

std::string RecordingStateText(const TRecordingState& state)
{
    if (!state.Recording)
        return "No test in progress";
    std::string text = "Recording to " + state.FileName + " - " + std::to_string(state.LinesRecorded)
                       + (state.LinesRecorded == 1 ? " line recorded" : " lines recorded");
    // A LastLine of 0 means no line yet, so the time is left out; the receiver's and the writer's
    // problems follow in that order, each only when not empty.
    if (state.LastLine != 0)
        text += ", the last at " + FormatDateTime("hh:nn:ss", state.LastLine);
    if (!state.ReceiverLost.empty())
        text += "; " + state.ReceiverLost;
    if (!state.WritesFailing.empty())
        text += "; " + state.WritesFailing;
    return text;
}
