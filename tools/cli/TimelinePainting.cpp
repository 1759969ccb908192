// The painting half of telmora-cli timeline: the PNG and the one-page PDF,
// painted by the report window's own timeline painting.

#include "tools/cli/Commands.h"
#include "tools/cli/PaintingSession.h"
#include "tools/cli/TimelineCommand.h"

#include "analysis/SurveyDetails.h"
#include "outputs/TimelinePainting.h"
#include "support/ProductInfo.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"

#include <QPrinter>
#include <QString>

#include <cstdio>
#include <functional>

namespace {


} // namespace

int PaintTimelineFiles(const TTimeline& timeline, const std::vector<std::size_t>& rows,
               const TTimelineFiles& files)
{
    // The session is held until the return, so both pictures below are painted while it lives.
    const TPaintingSession session;
    TTimelineView view;
    view.Rows = rows;
    // The site from the record file's own survey details, when it has them.
    std::string site;
    // A stream name gives no file name to derive a survey-details file from, so the title then
    // goes without a site.
    if (!TRecordInput::IsStreamName(files.RecordFile))
        site = ReadSurveyDetails(SurveyDetailsFileName(files.RecordFile)).Site;
    view.Title = TimelineTitle(files.RecordFile, site);
    int status = ExitOk;
    // Each output is tried on its own: an EInOutError from one is told on standard error and turns
    // the status to a failure, but the other file is still written. Other exceptions pass to the
    // caller.
    const auto write = [&](const std::string& name, const std::function<void()>& writeFile) {
        try {
            // Called first, so that when it throws the file is never written.
            RefuseRecordFileTarget(name, files.RecordFile);
            writeFile();
        } catch (const EInOutError& error) {
            TellWriteFailure(name, error);
            status = ExitFailure;
        }
    };
    if (!files.Png.empty())
        write(files.Png, [&] {
            WriteWholeFile(files.Png, TimelinePng(timeline, view, TimelinePngWidth));
        });
    if (!files.Pdf.empty())
        write(files.Pdf, [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setCreator(QString::fromLatin1(ProductShortName));
            printer.setDocName(view.Title);
            PrintTimelineToPdf(printer, timeline, view, files.Pdf);
        });
    // ExitOk when every file asked for was written. An empty name asks for nothing.
    return status;
}
