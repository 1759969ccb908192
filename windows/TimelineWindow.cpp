/*
 * Draws a zoomable, scrollable reception timeline and wraps it in a window with zoom, fit, print
 * and PNG or PDF buttons. TTimelineCanvas holds a shared TTimeline and a TTimelineView, FView: the
 * shown stretch From..To, the row order, the first visible row and the selection. Changes go
 * through SetStretch, Fit or SetFirstRow, which clamp them and repaint. Layout, painting, hit
 * tests and tooltips are handed to LayoutTimeline, PaintTimeline, TimelineHitAt and
 * TimelineCellText on the current view. TfrmTimeline keeps a vertical scroll bar in step with the
 * canvas through RowsMoved, and prints or saves a copy of the view that starts at row 0 and is
 * titled from the survey's site.
 */
#include "windows/TimelineWindow.h"

#include "analysis/SurveyDetails.h"
#include "outputs/PdfFile.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/ApplicationPrinter.h"
#include "support/ui/LocalText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The stretch shown is never shorter than this many seconds.
constexpr std::int64_t MinShownSeconds = 60;
// Each zoom step divides or multiplies the shown length by this factor; one wheel notch of 120
// units is one step.
constexpr double ZoomStep = 1.5;

// "<record name without extension>Timeline", the start of the names proposed.
std::string TimelineFileStem(const std::string& recordFile)
{
    // A dot at position 0 is kept so a name that starts with a dot is not emptied; "data.csv"
    // gives "dataTimeline".
    std::string name = NameOf(recordFile);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + "Timeline";
}

} // namespace

// StrongFocus lets the canvas take keys after a tab or click. WA_OpaquePaintEvent tells Qt not to
// erase the background first, so paintEvent paints over the widget itself, in white when there is
// no timeline. RowHeight matches the RowPixels that RowsInView divides by.
TTimelineCanvas::TTimelineCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName("TimelineCanvas");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
    FView.RowHeight = RowPixels;
}

// Rows come from TimelineRowsFor in the order of sensors; no timeline means no rows. The stretch
// is refitted when the whole span was shown or the stretch is empty, so a zoomed view keeps its
// place. SetFirstRow then clamps the first row to the new row count.
void TTimelineCanvas::SetTimeline(std::shared_ptr<const TTimeline> timeline,
                                  const std::vector<std::int32_t>& sensors)
{
    FTimeline = std::move(timeline);
    FView.Rows = FTimeline ? TimelineRowsFor(*FTimeline, sensors) : std::vector<std::size_t>{};
    if (FWhole || FView.To <= FView.From)
        Fit();
    SetFirstRow(FView.FirstRow);
    update();
}

void TTimelineCanvas::SetOrder(const std::vector<std::int32_t>& sensors)
{
    FView.Rows = FTimeline ? TimelineRowsFor(*FTimeline, sensors) : std::vector<std::size_t>{};
    SetFirstRow(FView.FirstRow);
    update();
}

// Takes only the periods, never-heard set and criteria from view; the stretch, rows and selection
// stay as they are.
void TTimelineCanvas::SetJudged(const TTimelineView& view)
{
    FView.Periods = view.Periods;
    FView.NeverHeard = view.NeverHeard;
    FView.Criteria = view.Criteria;
    SetFirstRow(FView.FirstRow);
    update();
}

// Selecting the sensor already selected returns early, so it neither scrolls nor repaints.
void TTimelineCanvas::SetSelectedSensor(std::int32_t sensorID)
{
    if (FView.HasSelection && FView.SelectedSensor == sensorID)
        return;
    FView.HasSelection = true;
    FView.SelectedSensor = sensorID;
    EnsureSelectedVisible();
    update();
}

std::int64_t TTimelineCanvas::ShownFrom() const
{
    return FView.From;
}

std::int64_t TTimelineCanvas::ShownTo() const
{
    return FView.To;
}

// The length is clamped to at least MinShownSeconds, or to the whole span when that is shorter,
// and to at most the whole span. From is then clamped so the end stays within last. With span
// 0..1000, a request for 980..1030 gets length 60 and from 940, giving 940..1000. FWhole records
// whether the whole span is shown.
void TTimelineCanvas::SetStretch(std::int64_t from, std::int64_t to)
{
    if (!FTimeline)
        return;
    std::int64_t first = 0;
    std::int64_t last = 0;
    TimelineSpan(*FTimeline, first, last);
    const std::int64_t whole = last - first;
    std::int64_t length = std::clamp(to - from, std::min(MinShownSeconds, whole), whole);
    from = std::clamp(from, first, last - length);
    FView.From = from;
    FView.To = from + length;
    FWhole = FView.From == first && FView.To == last;
    update();
}

// Keeps the time at the same fraction of the width. With 0..100 shown, factor 2 at 25 gives share
// 0.25 and length 50, so from is llround(12.5) = 13 and the stretch becomes 13..63. The length
// passed is at least 1 before SetStretch clamps it.
void TTimelineCanvas::Zoom(double factor, std::int64_t at)
{
    const double length = static_cast<double>(FView.To - FView.From) / factor;
    const double share = FView.To > FView.From ? static_cast<double>(at - FView.From)
                                                     / static_cast<double>(FView.To - FView.From)
                                               : 0.5;
    const auto from = static_cast<std::int64_t>(std::llround(at - share * length));
    SetStretch(from, from + std::max<std::int64_t>(1, std::llround(length)));
}

void TTimelineCanvas::ZoomAtCentre(double factor)
{
    Zoom(factor, FView.From + (FView.To - FView.From) / 2);
}

// Moves by share of the shown length, later for positive share. At either end of the span,
// SetStretch holds the stretch in place at its length.
void TTimelineCanvas::Pan(double share)
{
    const auto by = static_cast<std::int64_t>(std::llround(share * static_cast<double>(FView.To - FView.From)));
    SetStretch(FView.From + by, FView.To + by);
}

void TTimelineCanvas::Fit()
{
    if (!FTimeline)
        return;
    std::int64_t from = 0;
    std::int64_t to = 0;
    TimelineSpan(*FTimeline, from, to);
    FView.From = from;
    FView.To = to;
    FWhole = true;
    update();
}

// Lays the timeline out at the current size to get the height of the cell area and divides it by
// RowPixels. Never less than 1, and 1 without a timeline.
std::size_t TTimelineCanvas::RowsInView() const
{
    if (!FTimeline)
        return 1;
    const TTimelineLayout layout = LayoutTimeline(fontMetrics(), 1.0, rect(), *FTimeline, FView);
    return static_cast<std::size_t>(std::max(1, layout.Cells.height() / RowPixels));
}

// Clamps so the last page is full: with 50 rows and 20 in view, the first row is at most 30.
// RowsMoved is emitted on every call, changed or not, so the window's scroll bar is set again.
void TTimelineCanvas::SetFirstRow(std::size_t row)
{
    const std::size_t rows = TimelineViewRowCount(FView);
    const std::size_t inView = RowsInView();
    const std::size_t last = rows > inView ? rows - inView : 0;
    FView.FirstRow = std::min(row, last);
    update();
    emit RowsMoved();
}

// Scrolls as little as needed: a row above the view becomes the first row, one below it becomes
// the last. A sensor not among the shown rows leaves the view alone.
void TTimelineCanvas::EnsureSelectedVisible()
{
    if (!FTimeline || !FView.HasSelection)
        return;
    const std::size_t row = FTimeline->RowOf(FView.SelectedSensor);
    const auto at = std::find(FView.Rows.begin(), FView.Rows.end(), row);
    if (at == FView.Rows.end())
        return;
    const auto position = static_cast<std::size_t>(at - FView.Rows.begin());
    const std::size_t inView = RowsInView();
    if (position < FView.FirstRow)
        SetFirstRow(position);
    else if (position >= FView.FirstRow + inView)
        SetFirstRow(position + 1 - inView);
}

// position indexes FView.Rows, the shown order, and one out of range does nothing. SensorClicked
// is emitted for keyboard moves as well as clicks.
void TTimelineCanvas::SelectRowAt(std::size_t position)
{
    if (!FTimeline || position >= FView.Rows.size())
        return;
    const std::int32_t sensor = FTimeline->RowSensor(FView.Rows[position]);
    SetSelectedSensor(sensor);
    emit SensorClicked(sensor);
}

TTimelineLayout TTimelineCanvas::CurrentLayout() const
{
    if (!FTimeline)
        return {};
    return LayoutTimeline(fontMetrics(), 1.0, rect(), *FTimeline, FView);
}

void TTimelineCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FTimeline) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    PaintTimeline(painter, rect(), *FTimeline, FView);
}

// angleDelta comes in 120 units per notch, so smaller deltas truncate to zero steps and the event
// is ignored. Ctrl zooms about the time under the pointer. Shift, or a horizontal wheel, pans by a
// tenth of the stretch per notch. A plain vertical wheel scrolls three rows per notch, kept at 0
// or above before SetFirstRow clamps the bottom.
void TTimelineCanvas::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    const int steps = (angle.y() != 0 ? angle.y() : angle.x()) / 120;
    if (steps == 0 || !FTimeline) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        const TTimelineLayout layout = CurrentLayout();
        const std::int64_t at = TimelineTimeAt(layout, static_cast<int>(event->position().x()));
        Zoom(std::pow(ZoomStep, steps), at);
    } else if ((event->modifiers() & Qt::ShiftModifier) || angle.y() == 0) {
        Pan(-0.1 * steps);
    } else {
        const long long row = static_cast<long long>(FView.FirstRow) - 3LL * steps;
        SetFirstRow(static_cast<std::size_t>(std::max(0LL, row)));
    }
    event->accept();
}

// A press on a row selects it, whatever the button. A left press also records the x and the
// stretch, and mouseMoveEvent drags from these.
void TTimelineCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (!FTimeline)
        return;
    const TTimelineLayout layout = CurrentLayout();
    TTimelineHit hit;
    if (TimelineHitAt(layout, FView.Rows.size(), event->position().toPoint(), hit))
        SelectRowAt(hit.RowPosition);
    if (event->button() == Qt::LeftButton) {
        FDragX = static_cast<int>(event->position().x());
        FDragFrom = FView.From;
        FDragTo = FView.To;
    }
}

// Converts pixels to seconds with the stretch as it was at the press, so the drag follows the
// pointer. With 600 s over 600 px of cells, moving 10 px left shows 10 s later.
void TTimelineCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragX < 0 || !(event->buttons() & Qt::LeftButton) || !FTimeline)
        return;
    const TTimelineLayout layout = CurrentLayout();
    const double perPixel = static_cast<double>(FDragTo - FDragFrom) / std::max(1, layout.Cells.width());
    const auto by = static_cast<std::int64_t>(std::llround((FDragX - event->position().x()) * perPixel));
    SetStretch(FDragFrom + by, FDragTo + by);
}

// selected is the selected sensor's position among the shown rows, or Rows.size() when nothing
// shown is selected. Up and Down with no such row pick the first visible row. Up at position 0 and
// Down at the last row stay put, the latter because SelectRowAt refuses the position. Unhandled
// keys go to QWidget.
void TTimelineCanvas::keyPressEvent(QKeyEvent* event)
{
    std::size_t selected = FView.Rows.size();
    if (FTimeline && FView.HasSelection) {
        const auto at = std::find(FView.Rows.begin(), FView.Rows.end(), FTimeline->RowOf(FView.SelectedSensor));
        selected = static_cast<std::size_t>(at - FView.Rows.begin());
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAtCentre(ZoomStep);
        break;
    case Qt::Key_Minus:
        ZoomAtCentre(1 / ZoomStep);
        break;
    case Qt::Key_Left:
        Pan(-0.25);
        break;
    case Qt::Key_Right:
        Pan(0.25);
        break;
    case Qt::Key_Home:
    case Qt::Key_0:
        Fit();
        break;
    case Qt::Key_Up:
        if (selected < FView.Rows.size() && selected > 0)
            SelectRowAt(selected - 1);
        else if (selected >= FView.Rows.size())
            SelectRowAt(FView.FirstRow);
        break;
    case Qt::Key_Down:
        SelectRowAt(selected < FView.Rows.size() ? selected + 1 : FView.FirstRow);
        break;
    case Qt::Key_PageUp:
        SetFirstRow(FView.FirstRow > RowsInView() ? FView.FirstRow - RowsInView() : 0);
        break;
    case Qt::Key_PageDown:
        SetFirstRow(FView.FirstRow + RowsInView());
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// RowsInView depends on the height, so the first row is clamped again and the scroll bar is told.
void TTimelineCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetFirstRow(FView.FirstRow);
}

// Shows the text of the cell under the pointer when it covers a non-empty time range; otherwise
// any tooltip is hidden. True is returned either way, so QWidget does not handle the tooltip
// itself.
bool TTimelineCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && FTimeline) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TTimelineLayout layout = CurrentLayout();
        TTimelineHit hit;
        if (TimelineHitAt(layout, FView.Rows.size(), help->pos(), hit) && hit.To > hit.From) {
            QToolTip::showText(help->globalPos(),
                               FromLocal(TimelineCellText(*FTimeline, FView.Rows[hit.RowPosition], hit.From, hit.To)),
                               this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// ------------------------------------------------------------ window ----

TfrmTimeline::TfrmTimeline(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // The base is built with Qt::Window, so the timeline is a top-level window even when it has a
    // parent.
    setObjectName("frmTimeline");
    setWindowTitle("Reception timeline");
    resize(1000, 600);

    Canvas = new TTimelineCanvas(this);
    sbRows = new QScrollBar(Qt::Vertical, this);
    sbRows->setObjectName("sbRows");
    // The buttons take no auto-default and focus only by tab, so clicking one leaves keyboard
    // focus on the canvas for its keys.
    const auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    btnZoomIn = button("Zoom &in", "btnZoomIn");
    btnZoomOut = button("Zoom &out", "btnZoomOut");
    btnFit = button("&Fit", "btnFit");
    btnPrint = button("&Print", "btnPrint");
    btnSavePng = button("Save P&NG", "btnSavePng");
    btnSavePdf = button("Save P&DF", "btnSavePdf");

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnZoomIn, btnZoomOut, btnFit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {btnPrint, btnSavePng, btnSavePdf})
        buttons->addWidget(b);
    auto* canvasRow = new QHBoxLayout;
    canvasRow->setSpacing(0);
    canvasRow->addWidget(Canvas, 1);
    canvasRow->addWidget(sbRows);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addLayout(canvasRow, 1);

    connect(btnZoomIn, &QPushButton::clicked, Canvas, [this] { Canvas->ZoomAtCentre(ZoomStep); });
    connect(btnZoomOut, &QPushButton::clicked, Canvas, [this] { Canvas->ZoomAtCentre(1 / ZoomStep); });
    connect(btnFit, &QPushButton::clicked, Canvas, [this] { Canvas->Fit(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { Print(); }); });
    connect(btnSavePng, &QPushButton::clicked, this, [this] { RunHandler([this] { SavePng(); }); });
    connect(btnSavePdf, &QPushButton::clicked, this, [this] { RunHandler([this] { SavePdf(); }); });
    // The canvas and scroll bar drive each other: RowsMoved resets the bar, and the bar's
    // valueChanged moves the canvas.
    connect(Canvas, &TTimelineCanvas::RowsMoved, this, [this] { SyncScrollBar(); });
    connect(sbRows, &QScrollBar::valueChanged, Canvas,
            [this](int value) { Canvas->SetFirstRow(static_cast<std::size_t>(std::max(0, value))); });
    Canvas->setFocus();
}

void TfrmTimeline::SetRecordFile(const std::string& fileName)
{
    FRecordFile = fileName;
    setWindowTitle(QStringLiteral("Reception timeline - %1").arg(FromLocal(NameOf(fileName))));
}

// The range ends at rows minus the rows in view, matching SetFirstRow's clamp, and one page is one
// screen of rows. Blocking the bar's signals keeps setValue from calling SetFirstRow back.
void TfrmTimeline::SyncScrollBar()
{
    const std::size_t rows = TimelineViewRowCount(Canvas->View());
    const std::size_t inView = Canvas->RowsInView();
    const QSignalBlocker quiet(sbRows);
    sbRows->setRange(0, rows > inView ? static_cast<int>(rows - inView) : 0);
    sbRows->setPageStep(static_cast<int>(inView));
    sbRows->setValue(static_cast<int>(Canvas->FirstRow()));
}

// A copy of the shown view that starts at row 0 and has RowHeight 0. The title is built from the
// record file and the site read afresh from its survey file.
TTimelineView TfrmTimeline::PrintedView() const
{
    TTimelineView view = Canvas->View();
    view.FirstRow = 0;
    view.RowHeight = 0;
    view.Title = TimelineTitle(FRecordFile, ReadSurveyDetails(SurveyDetailsFileName(FRecordFile)).Site);
    return view;
}

// When the application printer has no output file, the timeline is printed on it. Otherwise it is
// saved as a PDF through a save dialog of its own.
void TfrmTimeline::Print()
{
    if (Canvas->Timeline() == nullptr)
        return;
    QPrinter& printer = ApplicationPrinter();
    if (PrinterOutputFile(printer).empty()) {
        PrintTimeline(printer, *Canvas->Timeline(), PrintedView());
        return;
    }
    // A file chosen for the report is the report's: the timeline gets its
    // own, beside it.
    SavePdf();
}

// Proposes "<record name>Timeline.png" in the record file's folder, and a cancelled dialog writes
// nothing. The chosen name goes to RefuseRecordFileTarget with the record file before the picture
// is written.
void TfrmTimeline::SavePng()
{
    if (Canvas->Timeline() == nullptr)
        return;
    std::string fileName = TimelineFileStem(FRecordFile) + ".png";
    if (!ExecuteSaveDialog(dlgSave, "png", FolderOf(FRecordFile), fileName, {ofOverwritePrompt},
                           "Save the timeline as a picture", "PNG pictures|*.png"))
        return;
    RefuseRecordFileTarget(fileName, FRecordFile);
    WriteWholeFile(fileName,
                   TimelinePng(*Canvas->Timeline(), PrintedView(), TimelinePngWidth));
}

// Like SavePng, but with a ".pdf" name; the file is written through the application printer's
// settings.
void TfrmTimeline::SavePdf()
{
    if (Canvas->Timeline() == nullptr)
        return;
    std::string fileName = TimelineFileStem(FRecordFile) + ".pdf";
    if (!ExecuteSaveDialog(dlgSave, "pdf", FolderOf(FRecordFile), fileName, {ofOverwritePrompt},
                           "Save the timeline as PDF", PdfFileFilter))
        return;
    RefuseRecordFileTarget(fileName, FRecordFile);
    PrintTimelineToPdf(ApplicationPrinter(), *Canvas->Timeline(), PrintedView(), fileName);
}
