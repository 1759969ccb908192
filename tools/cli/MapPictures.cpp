// The painting half of telmora-cli map: each plan as a PNG and as a
// landscape PDF page, painted by the map window's own painting.

#include "tools/cli/Commands.h"
#include "tools/cli/MapCommand.h"
#include "tools/cli/PaintingSession.h"

#include "outputs/MapPainting.h"
#include "outputs/PdfFile.h"
#include "support/Errors.h"
#include "support/ProductInfo.h"
#include "support/WholeFile.h"
#include "support/ui/Fonts.h"
#include "support/ui/LocalText.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Text size is set in pixels, so the text in the PNG has the same size whatever the screen.
QFont PictureFont(int pixels)
{
    QFont font;
    font.setFamilies(SansFontFamilies());
    font.setPixelSize(pixels);
    return font;
}

// Margins around a picture, pixels.
constexpr int PictureMargin = 16;

// Paints one plan on a white RGB image sized by MapPictureSize from the plan's size, leaving
// PictureMargin pixels on each side, and returns the PNG bytes held in memory. A failed encoding
// throws EInOutError with EIO, so the caller reports it like a failed write.
QByteArray PlanPng(const TMapScene& scene)
{
    const QSize size = MapPictureSize(scene.Plan->Size());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(PictureFont(13));
    PaintMap(painter, QRectF(image.rect()).adjusted(PictureMargin, PictureMargin, -PictureMargin, -PictureMargin),
             scene);
    // The painter ends before the save, so all drawing is in the image that gets encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw EInOutError("Cannot write the map's picture: PNG encoding failed", EIO);
    return bytes;
}

// Puts every scene in one PDF, one landscape page per scene on the locale's paper with 12 mm
// margins. The page rectangle is the paintable area in device pixels, placed at the origin. Commit
// is reached only when nothing before it throws.
void WritePdf(const std::string& fileName, const std::vector<TMapScene>& scenes)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setCreator(QString::fromLatin1(ProductShortName));
    printer.setDocName(QStringLiteral("Survey map"));
    printer.setPageLayout(QPageLayout(QPageSize(LocalePaperSize()), QPageLayout::Landscape,
                                      QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    TPdfFile file(fileName, printer);
    QPdfWriter& writer = file.Writer();
    QPainter painter;
    if (!painter.begin(&writer))
        throw EInOutError("Cannot write " + fileName + ": the PDF could not be started", EIO);
    const QRect page(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());
    QFont font;
    font.setFamilies(SansFontFamilies());
    font.setPointSizeF(10);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (i > 0)
            writer.newPage();
        // The font is rebuilt for the writer's device on each page, so 10 points is measured at
        // the PDF's resolution.
        painter.setFont(QFont(font, &writer));
        PaintMap(painter, page, scenes[i]);
    }
    painter.end();
    file.Commit();
}

} // namespace

// Loads each plan's image and builds one scene per plan, printing any message a scene carries
// without stopping. Then it writes one PNG per plan and one PDF of all the plans. A failure on one
// file is reported and makes the status failure, but the other files are still written.
int PaintMapFiles(const TMapJob& job)
{
    const TPaintingSession session;
    const std::vector<int> plans = job.Map.PlanNumbers();
    std::map<int, TMapPlanImage> images;
    std::vector<TMapScene> scenes;
    for (const int plan : plans) {
        // std::map keeps each image at a fixed address while later plans are added, and all the
        // images stay alive until every file is written.
        TMapPlanImage& image = images[plan];
        image.Load(MapPlanPath(job.Map, plan, job.RecordFile));
        scenes.push_back(MapSceneOf(job.Map, plan, image, job.Verdicts, job.Colouring));
        if (!scenes.back().Message.isEmpty())
            std::fprintf(stderr, "telmora-cli: %s\n", ToLocal(scenes.back().Message).c_str());
    }
    int status = ExitOk;
    const auto write = [&](const std::string& name, const std::function<void()>& writeFile) {
        try {
            // RefuseRecordFileTarget runs before each write; an EInOutError from it or from the
            // write is reported under that file's name.
            RefuseRecordFileTarget(name, job.RecordFile);
            writeFile();
        } catch (const EInOutError& error) {
            TellWriteFailure(name, error);
            status = ExitFailure;
        }
    };
    if (!job.Png.empty()) {
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            // Plans 1 and 4 with --png map.png give map.png and map-4.png.
            const std::string name = MapPictureFile(job.Png, plans[i], plans.front());
            write(name, [&] { WriteWholeFile(name, PlanPng(scenes[i]).toStdString()); });
        }
    }
    if (!job.Pdf.empty())
        write(job.Pdf, [&] { WritePdf(job.Pdf, scenes); });
    return status;
}
