// Speed of the brush tools: one dab of size 30 on sprites of 1024 and 4096 pixels
// square (the cost must follow the brush, not the sprite), and a 200-dab stroke
// with its previews against the same dabs written straight into the map.
// Counter "ratio" = tool / reference measured in the same run.

#include "imaging/angleimagepainter.h"
#include "imaging/capsulebrushprojector.h"
#include "imaging/normalmapper.h"
#include "tools/brushshapes.h"
#include "tools/painttoolheightbrush.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps what a preview hands over, as the editor would, without further work.
struct PreviewSink
{
    AngleImage last;
    QRect area;
    int count = 0;
};

void connectSink(PaintToolHeightBrush& tool, PreviewSink& sink)
{
    QObject::connect(&tool, &PaintTool::temporaryNormalMapChanged, [&sink](const AngleImage& map, const QRect& area) {
        sink.last = map;
        sink.area = area;
        ++sink.count;
    });
}

QPointF dabPoint(int step, int size)
{
    const int span = size - 64;
    return QPointF(32.5 + (step * 37) % span, 32.5 + (step * 53) % span);
}

// The same dab with the imaging core alone: stamp, slopes, added into the map.
double referenceDab(AngleImage& map, FloatImage& canvas, CircularBrushRamp& brush, const QVector2D& at)
{
    const auto start = Clock::now();
    const QRect area = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(brush, at, at, canvas);
    const QRect source = area.adjusted(-2, -2, 2, 2) & canvas.rect();
    AngleImage snippet(source.size(), AnglePixel());
    NormalMapper::heightMapToAngleImage(canvas.subImage(source), snippet, QRect());
    AngleImagePainter painter(&map);
    painter.blit<AngleBlendMode::Add>(source.topLeft(), snippet, snippet.rect());
    // Clear what the dab touched so the next one starts from zero, as a new stroke does.
    FloatImage zero(area.size(), 0.0f);
    FloatPainter(&canvas).blit<FloatBlendMode::Set>(area.topLeft(), zero, zero.rect());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Dab(benchmark::State& state)
{
    const int size = int(state.range(0));
    PaintToolHeightBrush tool;
    PreviewSink sink;
    connectSink(tool, sink);
    tool.activate(QImage(), AngleImage(size, size, AnglePixel()), FloatImage());

    AngleImage refMap(size, size, AnglePixel());
    FloatImage refCanvas(size, size, 0.0f);
    CircularBrushRamp brush;
    brush.setSize(QSizeF(30, 30));
    brush.setRimWidthRel(1.0f);
    brush.setMagnitude(1.5f);

    double toolTime = 0, refTime = 0;
    int step = 0;
    for (auto _ : state) {
        const QPointF at = dabPoint(step++, size);
        const auto start = Clock::now();
        tool.mousePress(at, 1.0f, Qt::LeftButton, Qt::NoModifier);
        tool.mouseRelease(at, 1.0f, Qt::NoButton, Qt::NoModifier);
        toolTime += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(sink.last.constData());
        state.PauseTiming();
        refTime += referenceDab(refMap, refCanvas, brush, QVector2D(float(at.x() - 0.5), float(at.y() - 0.5)));
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["dab_us"] = toolTime / n * 1e6;
    state.counters["reference_us"] = refTime / n * 1e6;
    state.counters["ratio"] = toolTime / refTime;
}

void BM_Stroke200(benchmark::State& state)
{
    const int size = int(state.range(0));
    PaintToolHeightBrush tool;
    PreviewSink sink;
    connectSink(tool, sink);
    tool.activate(QImage(), AngleImage(size, size, AnglePixel()), FloatImage());

    AngleImage refMap(size, size, AnglePixel());
    FloatImage refCanvas(size, size, 0.0f);
    CircularBrushRamp brush;
    brush.setSize(QSizeF(30, 30));
    brush.setRimWidthRel(1.0f);
    brush.setMagnitude(1.5f);

    double toolTime = 0, refTime = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            const QPointF at(40.5 + i * 3, 40.5 + i);
            if (i == 0)
                tool.mousePress(at, 1.0f, Qt::LeftButton, Qt::NoModifier);
            else
                tool.mouseMove(at, 1.0f, Qt::LeftButton, Qt::NoModifier);
        }
        tool.mouseRelease(QPointF(), 1.0f, Qt::NoButton, Qt::NoModifier);
        toolTime += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(sink.last.constData());
        state.PauseTiming();
        for (int i = 0; i < 200; ++i)
            refTime += referenceDab(refMap, refCanvas, brush, QVector2D(40.0f + i * 3, 40.0f + i));
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["stroke_ms"] = toolTime / n * 1e3;
    state.counters["reference_ms"] = refTime / n * 1e3;
    state.counters["ratio"] = toolTime / refTime;
}

} // namespace

BENCHMARK(BM_Dab)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Stroke200)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
