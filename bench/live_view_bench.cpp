// The live view and the map under load: 1,000 sensors repainted as the
// live view's tiles, as markers on a plan in the live view, and as the map
// window's plan with labels. Each figure is the median and the worst of
// Repeats repaints into a window-sized image, in milliseconds; the live
// view repaints once per tick (a second), so 20 ms is the mark.
//   QT_QPA_PLATFORM=offscreen build/bench/live_view_bench [SENSORS]
// Run it on a quiet machine.

#include "outputs/MapPainting.h"
#include "windows/main/LiveView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int Repeats = 50;

template <typename TPaint>
void Measure(const char* what, std::size_t sensors, TPaint paint)
{
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int i = 0; i < Repeats + 1; ++i) {
        QPainter painter(&image);
        const auto start = std::chrono::steady_clock::now();
        paint(painter, image.rect());
        painter.end();
        const auto end = std::chrono::steady_clock::now();
        // The first paint warms the font caches.
        if (i > 0)
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s %5zu sensors: median %6.2f ms, worst %6.2f ms (mark 20 ms)\n", what, sensors,
                times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::size_t count = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 1000;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 1.0);
    std::vector<TLiveSensor> sensors;
    TSurveyMap map;
    map.Plans.push_back({1, "plan.png", "Plan"});
    for (std::size_t i = 0; i < count; ++i) {
        TLiveSensor sensor;
        sensor.ID = static_cast<std::int32_t>(1000 + i);
        sensor.Shade = static_cast<TMarkerShade>(i % MarkerShadeCount);
        sensor.RSSI = static_cast<int>(i % 120);
        sensor.EverHeard = true;
        sensors.push_back(sensor);
        map.Sensors[sensor.ID] = {1, place(random), place(random)};
    }
    TMapPlanImage plan; // blank: the image's own drawing is no part of the markers' cost

    TLiveBoard tiles;
    tiles.SetSensors(&sensors);
    Measure("live view, tiles", count, [&](QPainter& painter, const QRect& rect) { tiles.PaintBoard(painter, rect); });
    tiles.SetLarge(true);
    Measure("live view, tiles, large type", count,
            [&](QPainter& painter, const QRect& rect) { tiles.PaintBoard(painter, rect); });
    TLiveBoard onPlan;
    onPlan.SetSensors(&sensors);
    onPlan.SetPlan(&plan, &map, 1);
    Measure("live view, markers on the plan", count,
            [&](QPainter& painter, const QRect& rect) { onPlan.PaintBoard(painter, rect); });
    TSurveyVerdicts verdicts;
    const TMapScene scene = MapSceneOf(map, 1, plan, verdicts, TMapColouring::Verdict);
    Measure("map window's plan, markers and labels", count,
            [&](QPainter& painter, const QRect& rect) { PaintMap(painter, rect, scene); });
    return 0;
}
