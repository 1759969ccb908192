// The painting half of telmora-cli timeline: the PNG and the one-page PDF,
// painted by the report window's own timeline painting.

#include "tools/cli/Commands.h"
#include "tools/cli/PaintingSession.h"
#include "tools/cli/TimelineCommand.h"

#include "outputs/TimelinePainting.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"

#include <QPrinter>
#include <QString>

#include <cstdio>
#include <functional>

namespace {


int PaintFiles(const TTimeline& timeline, const std::vector<std::size_t>& rows,
               const TTimelineFiles& files)
{
    const TPaintingSession session;
    TTimelineView view;
    view.Rows = rows;
    view.Title = QString::fromLocal8Bit(NameOf(files.RecordFile).c_str());
    int status = ExitOk;
    const auto write = [&](const std::string& name, const std::function<void()>& writeFile) {
        try {
            RefuseRecordFileTarget(name, files.RecordFile);
            writeFile();
        } catch (const EInOutError& error) {
            TellWriteFailure(name, error);
            status = ExitFailure;
        }
    };
    if (!files.Png.empty())
        write(files.Png, [&] {
            WriteWholeFile(files.Png, TimelinePng(timeline, view, TimelinePngWidth, TimelinePngHeight));
        });
    if (!files.Pdf.empty())
        write(files.Pdf, [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setCreator(QStringLiteral("Telmora"));
            printer.setDocName(view.Title);
            PrintTimelineToPdf(printer, timeline, view, files.Pdf);
        });
    return status;
}

const bool Paints = (TimelinePainter = PaintFiles, true);

} // namespace
