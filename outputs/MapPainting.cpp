/*
 * Loads a plan's image and paints one plan of a survey map with its sensors. TMapPlanImage reads a
 * raster picture, or an SVG drawing when the extension says so, and reports why it could not.
 * MapSceneOf turns the map's positions and the verdicts for one plan into a TMapScene. PaintMap
 * lays that scene out in an area: it measures the legend first with paint off, fits the plan
 * between the title and the legend, and then paints the plan, its markers and the legend.
 * MapPictureSize gives the size of a picture that holds it all.
 */
#include "outputs/MapPainting.h"

#include "support/ui/LocalText.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// A plan without an image is drawn blank at this size.
const QSizeF BlankPlanSize(1000, 750);
const QColor PlanBorder(0x90, 0x90, 0x90);
const QColor MessageColour(0xa0, 0x10, 0x10);
const QColor SelectedRing(0x10, 0x40, 0xc0);

// Takes the text after the last dot anywhere in the name and lowercases it in ASCII, so
// "Plan.SVGZ" counts as SVG. A name with no dot never does.
bool IsSvgName(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension == "svg" || extension == "svgz";
}

// Pen widths grow with the radius but never fall below one pixel (radius 12 gives a 2-pixel
// outline). NeverHeard adds a cross whose arms reach 0.6 of the radius. Selected adds a ring at
// 1.6 times the radius, which lies outside the marker's own circle.
void PaintMarker(QPainter& painter, const QPointF& centre, double radius, const TMapMarker& marker)
{
    painter.setPen(QPen(Qt::black, std::max(1.0, radius / 6)));
    painter.setBrush(MarkerColour(marker.Shade));
    painter.drawEllipse(centre, radius, radius);
    if (marker.Shade == TMarkerShade::NeverHeard) {
        const double arm = radius * 0.6;
        painter.setPen(QPen(Qt::black, std::max(1.0, radius / 4)));
        painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    }
    if (marker.Selected) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(SelectedRing, std::max(2.0, radius / 3)));
        painter.drawEllipse(centre, radius * 1.6, radius * 1.6);
    }
}

// The ID right of the marker, on a white ground so that it reads on any plan.
void PaintLabel(QPainter& painter, const QPointF& centre, double radius, const QString& text)
{
    // Only the receiver's label comes through here; PaintMapPlan draws the sensor labels itself
    // with the same box geometry.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QRectF box(centre.x() + radius * 1.2, centre.y() - metrics.height() / 2,
                     metrics.horizontalAdvance(text) + 2, metrics.height());
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
}

void PaintDiamond(QPainter& painter, const QPointF& centre, double radius)
{
    // The diamond's half-diagonal is 1.4 times the radius. The legend passes radius/1.4 so that
    // its diamond spans the same width as a legend dot.
    const double r = radius * 1.4;
    QPainterPath diamond;
    diamond.moveTo(centre + QPointF(0, -r));
    diamond.lineTo(centre + QPointF(r, 0));
    diamond.lineTo(centre + QPointF(0, r));
    diamond.lineTo(centre + QPointF(-r, 0));
    diamond.closeSubpath();
    painter.setPen(QPen(Qt::black, std::max(1.0, radius / 6)));
    painter.setBrush(ReceiverColour());
    painter.drawPath(diamond);
}

void PaintReceiver(QPainter& painter, const QPointF& centre, double radius)
{
    PaintDiamond(painter, centre, radius);
    // Shifting the centre by 0.4 radius starts the label box at 1.6 radius from the diamond's
    // centre, clear of its 1.4-radius tip.
    PaintLabel(painter, centre + QPointF(radius * 0.4, 0), radius, QStringLiteral("Receiver"));
}

} // namespace

void TMapPlanImage::Load(const std::string& fileName)
{
    // Every field is reset first, so a failed or empty load never keeps the previous file's image
    // or error. An empty name leaves Valid() false with no error, and MapPlanMessage then says
    // that no image is given.
    FImage = QImage();
    FSvg.reset();
    FError.clear();
    if (fileName.empty())
        return;
    const QString name = FromLocal(fileName);
    if (IsSvgName(fileName)) {
        auto svg = std::make_shared<QSvgRenderer>(name);
        // An SVG with an empty default size is refused, because Size() takes the plan's aspect
        // from that size.
        if (svg->isValid() && !svg->defaultSize().isEmpty())
            FSvg = std::move(svg);
        else
            FError = QStringLiteral("cannot read %1: no SVG drawing could be read from it").arg(name);
        return;
    }
    QImageReader reader(name);
    // Applies the orientation stored in the picture, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    FImage = reader.read();
    if (FImage.isNull())
        FError = QStringLiteral("cannot read %1: %2").arg(name, reader.errorString());
}

QSizeF TMapPlanImage::Size() const
{
    // An SVG comes first, then a raster picture, then the blank 4:3 size.
    if (FSvg != nullptr)
        return FSvg->defaultSize();
    if (!FImage.isNull())
        return FImage.size();
    return BlankPlanSize;
}

void TMapPlanImage::Paint(QPainter& painter, const QRectF& target) const
{
    // The white fill shows through transparent parts of the image and stands in for a missing one.
    painter.fillRect(target, Qt::white);
    if (FSvg != nullptr)
        FSvg->render(&painter, target);
    else if (!FImage.isNull())
        painter.drawImage(target, FImage);
    // The frame just outside the plan: every pixel of the plan stays its own.
    painter.setPen(QPen(PlanBorder, 0));
    painter.setBrush(Qt::NoBrush);
    // Drawn with a cosmetic pen (width 0), so the frame stays one device pixel wide at any scale.
    painter.drawRect(target.adjusted(-1, -1, 1, 1));
}

QString MapPlanMessage(const TSurveyMap& map, int plan, const TMapPlanImage& image)
{
    if (image.Valid())
        return {};
    const QString title = QStringLiteral("Plan %1 \"%2\"").arg(plan).arg(FromStoredText(MapPlanTitle(map, plan)));
    const QString why = image.Error().isEmpty() ? QStringLiteral("no image is given for it") : image.Error();
    return title + QStringLiteral(": ") + why + QStringLiteral("; the positions are shown on a blank plan");
}

TMapScene MapSceneOf(const TSurveyMap& map, int plan, const TMapPlanImage& image, const TSurveyVerdicts& verdicts,
                     TMapColouring colouring)
{
    TMapScene scene;
    scene.Title = FromStoredText(MapPlanTitle(map, plan));
    scene.Plan = &image;
    scene.Message = MapPlanMessage(map, plan, image);
    scene.Legend = MapLegend(colouring, verdicts.Criteria);
    // Indexes the verdicts by sensor ID. When an ID appears twice, emplace keeps the first one.
    std::unordered_map<std::int32_t, const TSurveySensor*> judged;
    for (const TSurveySensor& sensor : verdicts.Sensors)
        judged.emplace(sensor.SensorID, &sensor);
    for (const auto& [id, position] : map.Sensors) {
        if (position.Plan != plan)
            continue;
        const auto found = judged.find(id);
        const TSurveySensor* sensor = found == judged.end() ? nullptr : found->second;
        // Markers follow the iteration order of map.Sensors and start unselected; sensors on other
        // plans were skipped above. An unjudged sensor hands MarkerShadeOf a null pointer.
        scene.Markers.push_back({id, position.X, position.Y, MarkerShadeOf(sensor, colouring, verdicts.Criteria), false});
    }
    if (map.HaveReceiver && map.Receiver.Plan == plan) {
        scene.HaveReceiver = true;
        scene.ReceiverX = map.Receiver.X;
        scene.ReceiverY = map.Receiver.Y;
    }
    return scene;
}

QColor MarkerColour(TMarkerShade shade)
{
    switch (shade) {
    case TMarkerShade::Green: return QColor(0x2e, 0xa0, 0x43);
    case TMarkerShade::Amber: return QColor(0xf0, 0xa0, 0x00);
    case TMarkerShade::Red: return QColor(0xd0, 0x20, 0x20);
    case TMarkerShade::Grey:
    // NeverHeard shares the grey fill; PaintMarker tells it apart by its cross.
    case TMarkerShade::NeverHeard: break;
    }
    return QColor(0xa0, 0xa0, 0xa0);
}

QColor ReceiverColour()
{
    return QColor(0x20, 0x60, 0xe0);
}

QRectF MapPlanRect(const QSizeF& planSize, const QRectF& area)
{
    // An empty plan size or area returns the area unchanged. For example, a 1000×750 plan in an
    // 800×800 area at (0,0) scales to 800×600 and gets the rectangle (0,100,800,600).
    if (planSize.isEmpty() || area.isEmpty())
        return area;
    const QSizeF scaled = planSize.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.left() + (area.width() - scaled.width()) / 2, area.top() + (area.height() - scaled.height()) / 2,
                  scaled.width(), scaled.height());
}

double MapMarkerRadius(const QRectF& planRect)
{
    // One seventieth of the shorter side, kept between 5 and 14: a short side of 700 gives 10, one
    // of 210 gives 5.
    return std::clamp(std::min(planRect.width(), planRect.height()) / 70, 5.0, 14.0);
}

void PaintMapPlan(QPainter& painter, const QRectF& planRect, const TMapScene& scene, double markerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (scene.Plan != nullptr)
        scene.Plan->Paint(painter, planRect);
    else
        TMapPlanImage().Paint(painter, planRect);
    // Marker and receiver positions are fractions of the plan, so they map onto planRect at any
    // scale.
    const auto at = [&planRect](double x, double y) {
        return QPointF(planRect.left() + x * planRect.width(), planRect.top() + y * planRect.height());
    };
    // On the screen and into pictures each shade's marker is drawn once and
    // stamped at every place: a thousand markers in a few milliseconds. A
    // PDF or a printer gets them drawn, as vectors.
    const bool stamped = painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster
                         && painter.transform().isIdentity();
    std::array<QImage, MarkerShadeCount> stamps;
    // The stamp's side leaves two pixels around the circle for the outline; radius 10 gives 24.
    const int side = static_cast<int>(std::ceil(markerRadius * 2 + 4));
    if (stamped) {
        for (int shade = 0; shade < MarkerShadeCount; ++shade) {
            // Stamps are indexed by the shade's integer value, which must run from 0 to
            // MarkerShadeCount - 1.
            QImage& stamp = stamps[static_cast<std::size_t>(shade)];
            stamp = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            stamp.fill(Qt::transparent);
            QPainter on(&stamp);
            on.setRenderHint(QPainter::Antialiasing, true);
            PaintMarker(on, QPointF(side / 2.0, side / 2.0), markerRadius,
                        {0, 0, 0, static_cast<TMarkerShade>(shade), false});
        }
    }
    for (const TMapMarker& marker : scene.Markers) {
        const QPointF centre = at(marker.X, marker.Y);
        // A selected marker is always drawn directly, because its ring at 1.6 radius does not fit
        // the stamp (radius 10 gives a ring of 16, but the stamp's half-side is 12). Stamps are
        // placed on whole pixels.
        if (stamped && !marker.Selected)
            painter.drawImage(QPointF(std::round(centre.x() - side / 2.0), std::round(centre.y() - side / 2.0)),
                              stamps[static_cast<std::size_t>(marker.Shade)]);
        else
            PaintMarker(painter, centre, markerRadius, marker);
    }
    // The receiver comes after the sensor markers, so it lies on top of them.
    if (scene.HaveReceiver)
        PaintReceiver(painter, at(scene.ReceiverX, scene.ReceiverY), markerRadius);
    // Labels after every marker, so that none hides behind another marker.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double height = metrics.height();
    const double ascent = metrics.ascent();
    painter.setPen(Qt::black);
    for (const TMapMarker& marker : scene.Markers) {
        const QPointF centre = at(marker.X, marker.Y);
        const QString text = QString::number(marker.SensorID);
        const QRectF box(centre.x() + markerRadius * 1.2, centre.y() - height / 2, metrics.horizontalAdvance(text) + 2,
                         height);
        painter.fillRect(box, QColor(255, 255, 255, 200));
        // Text is drawn at its baseline, which is ascent below the box top, with a pixel of left
        // padding.
        painter.drawText(QPointF(box.left() + 1, box.top() + ascent), text);
    }
    painter.restore();
}

double PaintMapLegend(QPainter& painter, const QRectF& area, const std::vector<TMapLegendEntry>& legend, bool paint)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double line = metrics.height() * 1.4;
    const double radius = metrics.height() * 0.35;
    double x = area.left();
    double y = area.top();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    std::vector<std::pair<TMarkerShade, QString>> entries;
    for (const TMapLegendEntry& entry : legend)
        entries.emplace_back(entry.Shade, FromLocal(entry.Text));
    // The receiver is always added as the last entry, whatever the legend holds.
    entries.emplace_back(TMarkerShade::Grey, QStringLiteral("Receiver"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool receiver = i + 1 == entries.size();
        // Each entry is three radii for its symbol, the text's advance, and one font height of gap
        // before the next entry.
        const double width = radius * 3 + metrics.horizontalAdvance(entries[i].second) + metrics.height();
        // A row only wraps when something is already in it, so an entry wider than the area takes
        // a row to itself instead of looping.
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            y += line;
        }
        if (paint) {
            const QPointF centre(x + radius, y + line / 2);
            if (receiver)
                PaintDiamond(painter, centre, radius / 1.4);
            else
                PaintMarker(painter, centre, radius, {0, 0, 0, entries[i].first, false});
            painter.setPen(Qt::black);
            painter.drawText(QRectF(x + radius * 3, y, width, line), Qt::AlignVCenter | Qt::AlignLeft,
                             entries[i].second);
        }
        x += width;
    }
    painter.restore();
    // Bottom of the last row relative to area.top(); one row gives 1.4 font heights. With paint
    // false nothing is drawn, which is how PaintMap reserves room.
    return y + line - area.top();
}

void PaintMap(QPainter& painter, const QRectF& area, const TMapScene& scene)
{
    painter.save();
    const QFontMetricsF metrics(painter.font(), painter.device());
    double top = area.top();
    QFont bold = painter.font();
    bold.setBold(true);
    // The title alone is bold; the restore that follows returns the message and labels to the
    // caller's font.
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), top, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     scene.Title);
    painter.restore();
    painter.save();
    top += metrics.height() * 1.3;
    if (!scene.Message.isEmpty()) {
        painter.setPen(MessageColour);
        // The message gets up to three lines; the height it actually used moves the plan down.
        const QRectF box(area.left(), top, area.width(), metrics.height() * 3);
        QRectF used;
        painter.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, scene.Message, &used);
        top += used.height() + metrics.height() * 0.3;
    }
    const double legendHeight = PaintMapLegend(painter, area, scene.Legend, false);
    const double bottom = area.bottom() - legendHeight - metrics.height() * 0.3;
    // Room around the plan for the markers at its edges and their labels.
    // Markers as large as the type, whatever the device's resolution.
    const double radius = std::max(MapMarkerRadius(QRectF(0, 0, area.width(), bottom - top)), metrics.height() * 0.45);
    const double side = radius * 1.8;
    // Three more font heights on the right leave room for the labels of markers at the plan's
    // right edge.
    const QRectF planArea(area.left() + side, top + side, area.width() - side * 2 - metrics.height() * 3,
                          bottom - top - side * 2);
    QRectF planRect = MapPlanRect(scene.Plan != nullptr ? scene.Plan->Size() : BlankPlanSize, planArea);
    // Under the title, not in the middle of the room left.
    planRect.moveTop(planArea.top());
    // Markers are kept between 0.45 and 1 font height, so they stay legible and in proportion to
    // the labels on any device.
    PaintMapPlan(painter, planRect, scene,
                 std::clamp(std::min(planRect.width(), planRect.height()) / 70, metrics.height() * 0.45,
                            metrics.height()));
    // The legend right under the plan.
    const double legendTop = std::min(planRect.bottom() + side + metrics.height() * 0.3, area.bottom() - legendHeight);
    PaintMapLegend(painter, QRectF(area.left(), legendTop, area.width(), legendHeight), scene.Legend);
    painter.restore();
}

QSize MapPictureSize(const QSizeF& planSize, int maxWidth)
{
    const QSizeF plan = planSize.isEmpty() ? BlankPlanSize : planSize;
    // The width is at least 600 (or the plan's own width) and at most maxWidth, and the height
    // keeps the plan's aspect. A blank 1000×750 plan gives 1080×880; a 3000×1500 plan gives
    // 1600×800, so the picture is 1680×930.
    const double width = std::min<double>(std::max(plan.width(), 600.0), maxWidth);
    const double height = plan.height() * width / plan.width();
    // Title, a message, the legend's two rows and the margins.
    return QSize(static_cast<int>(std::ceil(width + 80)), static_cast<int>(std::ceil(height + 130)));
}
