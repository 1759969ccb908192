/*
 * Paints one map page per plan number of the survey map, each plan image with its sensors coloured
 * by verdict. The caller's newPage opens each page and returns the room left on it. With a null
 * painter the loop still calls newPage once per plan, so a counting pass sees as many pages as the
 * drawing pass.
 */
#include "outputs/SurveyMapPage.h"

#include "outputs/MapPainting.h"
#include "outputs/SurveyReport.h"
#include "support/ui/Fonts.h"

#include <QFont>
#include <QPainter>

void PaintSurveyMapPages(const TSurveyReport& report, QPainter* painter,
                         const std::function<QRect()>& newPage)
{
    const TSurveyMap& map = report.Details.Map;
    if (!report.Details.HaveMap)
        return;
    for (const int plan : map.PlanNumbers()) {
        const QRect body = newPage();
        if (painter == nullptr)
            continue;
        TMapPlanImage image;
        image.Load(MapPlanPath(map, plan, report.RecordFileName));
        TMapScene scene = MapSceneOf(map, plan, image, report.Snapshot.Verdicts(), TMapColouring::Verdict);
        scene.Title = QStringLiteral("Map: ") + scene.Title;
        QFont font;
        font.setFamilies(SansFontFamilies());
        font.setPointSizeF(9);
        painter->save();
        // The font is rebuilt for the painter's device so its point size follows that device's
        // resolution; save and restore keep it from reaching later pages.
        painter->setFont(QFont(font, painter->device()));
        PaintMap(*painter, body, scene);
        painter->restore();
    }
}
