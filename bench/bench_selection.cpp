// Speed of the selection tools on a 4096 x 4096 sprite, each against the
// library call that does the core of the work, measured in the same run
// (counter "ratio" = tool / reference).
#include "imaging/opencvimageconversion.h"
#include "tools/selection/painttoolselect.h"
#include "tools/selection/painttoolselectbycolor.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 4096;

double seconds(const std::function<void()>& body)
{
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times both in alternation, so both meet the same machine load.
void timeAgainst(benchmark::State& state, const std::function<void()>& tool, const std::function<void()>& reference)
{
    double toolTotal = 0;
    double referenceTotal = 0;
    for (auto _ : state) {
        referenceTotal += seconds(reference);
        toolTotal += seconds(tool);
    }
    const double n = double(state.iterations());
    state.counters["tool_ms"] = toolTotal / n * 1e3;
    state.counters["reference_ms"] = referenceTotal / n * 1e3;
    state.counters["ratio"] = toolTotal / referenceTotal;
}

// Grey with lighter vertical stripes that leave gaps, so one fill spreads over
// most of the sprite around the stripes.
QImage stripedSprite()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(qRgb(100, 100, 100));
    QPainter painter(&image);
    for (int x = 32; x < kSize; x += 64)
        painter.fillRect(x, (x / 64) % 2 ? 0 : 64, 8, kSize - 64, QColor(220, 220, 220));
    return image;
}

void BM_ColourSelection(benchmark::State& state)
{
    const QImage sprite = stripedSprite();
    PaintToolSelectByColor tool;
    tool.activate(sprite, AngleImage(), FloatImage());
    FloatImage last;
    QObject::connect(&tool, &PaintTool::selectionChanged, [&](const FloatImage& mask) { last = mask; });

    const cv::Mat rgb = OpenCVImageConversion::qImage2Mat888(sprite);
    cv::Mat mask = cv::Mat::zeros(kSize + 2, kSize + 2, CV_8UC1);
    const cv::Scalar diff(32, 32, 32, 32);
    // The tool in use, as in a drag or a tolerance change: the clicks before
    // have left it the masks that nobody holds any more to write into. The
    // very first click of a session also pays for fresh memory.
    for (int i = 0; i < 2; ++i)
        tool.mousePress(QPointF(1.5, 1.5), 1.0f, Qt::LeftButton, Qt::NoModifier);
    timeAgainst(
        state,
        [&] {
            tool.mousePress(QPointF(1.5, 1.5), 1.0f, Qt::LeftButton, Qt::NoModifier);
            benchmark::DoNotOptimize(last.constData());
        },
        [&] {
            mask.setTo(0);
            cv::Mat image = rgb; // floodFill wants a writable image even for the mask only
            cv::floodFill(image, mask, cv::Point(1, 1), cv::Scalar(0), nullptr, diff, diff,
                          4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
            benchmark::DoNotOptimize(mask.data);
        });
}

// The first click on a sprite, or any click whose previous mask an undo step
// still holds: the mask is fresh memory.
void BM_ColourSelectionFreshMask(benchmark::State& state)
{
    const QImage sprite = stripedSprite();
    PaintToolSelectByColor tool;
    FloatImage last;
    QObject::connect(&tool, &PaintTool::selectionChanged, [&](const FloatImage& mask) { last = mask; });

    const cv::Mat rgb = OpenCVImageConversion::qImage2Mat888(sprite);
    cv::Mat mask = cv::Mat::zeros(kSize + 2, kSize + 2, CV_8UC1);
    const cv::Scalar diff(32, 32, 32, 32);
    timeAgainst(
        state,
        [&] {
            tool.deactivate();
            tool.activate(sprite, AngleImage(), last);
            tool.mousePress(QPointF(1.5, 1.5), 1.0f, Qt::LeftButton, Qt::NoModifier);
            benchmark::DoNotOptimize(last.constData());
        },
        [&] {
            mask.setTo(0);
            cv::Mat image = rgb;
            cv::floodFill(image, mask, cv::Point(1, 1), cv::Scalar(0), nullptr, diff, diff,
                          4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
            benchmark::DoNotOptimize(mask.data);
        });
}

// A star-shaped outline of 100 vertices over most of the sprite.
QPainterPath polygonPath()
{
    QPolygonF polygon;
    QRandomGenerator rng(7);
    for (int i = 0; i < 100; ++i) {
        const double angle = 2 * M_PI * i / 100;
        const double radius = kSize * (0.25 + 0.2 * rng.generateDouble());
        polygon.append(QPointF(std::round(kSize / 2 + radius * std::cos(angle)),
                               std::round(kSize / 2 + radius * std::sin(angle))));
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// The outline rasterisation of the selection tools, with a replaced selection
// each time, as the editor keeps the old mask for undo.
class OutlineTool : public PaintToolSelect
{
public:
    OutlineTool() : PaintToolSelect(QIcon(), QStringLiteral("Outline"), QString(), QString()) {}
    void resetToolState() override {}
    void fill(const QPainterPath& path)
    {
        handleSelectionModifiers(Qt::NoModifier);
        addOrSubtractSelectionPath(path);
    }
};

void BM_PolygonMask(benchmark::State& state)
{
    const QPainterPath path = polygonPath();
    OutlineTool tool;
    tool.activate(QImage(kSize, kSize, QImage::Format_ARGB32), AngleImage(), FloatImage());
    FloatImage kept;
    QObject::connect(&tool, &PaintTool::selectionChanged, [&](const FloatImage& mask) { kept = mask; });
    timeAgainst(
        state, [&] { tool.fill(path); },
        [&] {
            QImage scratch(kSize, kSize, QImage::Format_ARGB32);
            scratch.fill(0);
            QPainter painter(&scratch);
            painter.setBrush(Qt::blue);
            painter.setPen(Qt::transparent);
            painter.drawPath(path);
            painter.end();
            benchmark::DoNotOptimize(scratch.constBits());
        });
}

} // namespace

BENCHMARK(BM_ColourSelection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourSelectionFreshMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolygonMask)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
