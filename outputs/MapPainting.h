#pragma once

// A survey's floor plan painted with its sensors: the plan's image scaled
// into a rectangle with its aspect kept and nothing cut off, a marker per
// sensor placed on it (its colour from MarkerShadeOf, its ID beside it), the
// receiver's position, and the legend below. A plan whose image cannot be
// read is painted blank with the positions on it and a line naming the
// file. One routine for the map window, telmora-cli map and the survey
// report's map pages.

#include "analysis/SurveyMap.h"
#include "analysis/Verdicts.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QSvgRenderer;

// A plan's image: a PNG or JPEG picture, or an SVG drawing.
class TMapPlanImage {
public:
    // Reads fileName; Error() tells why it could not. An empty name is no
    // image without an error.
    void Load(const std::string& fileName);
    bool Valid() const { return !FImage.isNull() || FSvg != nullptr; }
    const QString& Error() const { return FError; }
    // Its own size; a blank plan's (4:3) without an image.
    QSizeF Size() const;
    // Draws it into target (which has its aspect); white without an image.
    void Paint(QPainter& painter, const QRectF& target) const;

private:
    QImage FImage;
    std::shared_ptr<QSvgRenderer> FSvg;
    QString FError;
};

struct TMapMarker {
    std::int32_t SensorID = 0;
    // Fractions of the plan, from its left and top edges.
    double X = 0;
    double Y = 0;
    TMarkerShade Shade = TMarkerShade::Grey;
    bool Selected = false;
};

// What one plan's picture holds.
struct TMapScene {
    QString Title;
    const TMapPlanImage* Plan = nullptr;
    std::vector<TMapMarker> Markers;
    bool HaveReceiver = false;
    double ReceiverX = 0;
    double ReceiverY = 0;
    std::vector<TMapLegendEntry> Legend;
    // Said above the plan: why its image is missing ("" when it is there).
    QString Message;
};

// The scene of plan number plan of map: every sensor placed on it coloured
// by colouring from verdicts (a sensor they do not judge grey), the
// receiver when it stands there, the legend, and a message naming the
// image when image could not be read.
TMapScene MapSceneOf(const TSurveyMap& map, int plan, const TMapPlanImage& image, const TSurveyVerdicts& verdicts,
                     TMapColouring colouring);
// The same message: "Plan 1 "Ground floor": cannot read ground.png: ...;
// the positions are shown on a blank plan"; "" when image is valid.
QString MapPlanMessage(const TSurveyMap& map, int plan, const TMapPlanImage& image);

// The fill of a shade: green, amber, red, grey.
QColor MarkerColour(TMarkerShade shade);
// The marker of the receiver: a blue diamond.
QColor ReceiverColour();

// The largest rectangle of planSize's aspect in area, centred.
QRectF MapPlanRect(const QSizeF& planSize, const QRectF& area);
// The radius of markers on a plan drawn in planRect.
double MapMarkerRadius(const QRectF& planRect);

// The plan and its markers in planRect (from MapPlanRect), markers of the
// given radius, labels in the painter's font.
void PaintMapPlan(QPainter& painter, const QRectF& planRect, const TMapScene& scene, double markerRadius);
// The legend in one row (or more when it does not fit) from the top left
// of area; returns the height it took.
double PaintMapLegend(QPainter& painter, const QRectF& area, const std::vector<TMapLegendEntry>& legend,
                      bool paint = true);
// The whole picture in area: title and message lines at the top, the
// legend at the foot, the plan in between.
void PaintMap(QPainter& painter, const QRectF& area, const TMapScene& scene);

// The size of a picture of the whole map for a plan of planSize: the plan
// scaled to at most maxWidth wide, with room for the lines and legend.
QSize MapPictureSize(const QSizeF& planSize, int maxWidth = 1600);
