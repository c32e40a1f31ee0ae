// Speed of the brush tools: one dab of size 30 on sprites of 1024 and 4096 pixels
// square (the cost must follow the brush, not the sprite), and a 200-dab stroke
// with its previews against the same dabs written straight into the map.
// Counter "ratio" = tool / reference measured in the same run. The *Shown and
// *Committed variants go the editor's whole road: the body's normal-map
// processor turns each preview into the image on screen, and the release
// commits through it as one undo step; "size_ratio" compares with the same
// road on a 1024² sprite measured in the same run.

#include "imaging/angleimagepainter.h"
#include "imaging/capsulebrushprojector.h"
#include "imaging/largebuffers.h"
#include "imaging/normalmapper.h"
#include "project/body.h"
#include "project/normalmapprocessor.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "tools/brushshapes.h"
#include "tools/painttoolheightbrush.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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

// The editor's road for one body, as the scene and its sprite item wire it:
// previews go to the body's processor, the release commits through it, and
// the stored map comes back to the tool.
struct Road
{
    explicit Road(int size)
    {
        body = new Body(&project);
        body->sprite()->setLoadedImage(QImage(size, size, QImage::Format_ARGB32));
        body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(AngleImage(size, size, AnglePixel()));
        project.bodies()->addWithoutUndo(body);
        processor = std::make_unique<NormalMapProcessor>(body, false, false);
        processor->waitForCompletion();
        QObject::connect(&tool, &PaintTool::temporaryNormalMapChanged,
                         [this](const AngleImage& map, const QRect& area) { processor->setTemporaryNormalMap(map, area); });
        QObject::connect(&tool, &PaintTool::commitNormalMap, [this](const QString& undoText) {
            processor->copyTemporaryNormalMapToBody(undoText);
            tool.updateNormalMap(body->paintedNormalMap()->image());
        });
        tool.activate(QImage(), body->paintedNormalMap()->image(), FloatImage());
    }

    // Press until the image shows the dab; returns seconds.
    double press(const QPointF& at)
    {
        const auto start = Clock::now();
        tool.mousePress(at, 1.0f, Qt::LeftButton, Qt::NoModifier);
        processor->waitForCompletion();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Release until the committed map is shown again; returns seconds.
    double release()
    {
        const auto start = Clock::now();
        tool.mouseRelease(QPointF(), 1.0f, Qt::NoButton, Qt::NoModifier);
        processor->waitForCompletion();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Undo steps hold the changed parts: dropped between measurements all the same.
    void dropUndo() { project.undoStack()->clear(); }

    Project project;
    Body* body = nullptr;
    std::unique_ptr<NormalMapProcessor> processor;
    PaintToolHeightBrush tool;
};

// Seconds of a dab on the road: shown (press) or shown and committed.
double roadDab(Road& road, int size, int& step, bool commit)
{
    const QPointF at = dabPoint(step++, size);
    double seconds = road.press(at);
    // Without a commit every dab is a new stroke over the same stored map.
    if (commit) {
        seconds += road.release();
        road.dropUndo();
    }
    return seconds;
}

template <bool Commit>
void BM_DabRoad(benchmark::State& state)
{
    const int size = int(state.range(0));
    Road road(size);
    Road small(1024);
    int step = 0;
    int smallStep = 0;
    // The first dabs fill the processor's spare buffers.
    for (int i = 0; i < 4; ++i) {
        roadDab(road, size, step, Commit);
        roadDab(small, 1024, smallStep, Commit);
    }
    double total = 0;
    double smallTotal = 0;
    for (auto _ : state) {
        total += roadDab(road, size, step, Commit);
        state.PauseTiming();
        smallTotal += roadDab(small, 1024, smallStep, Commit);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["dab_us"] = total / n * 1e6;
    state.counters["dab_1024_us"] = smallTotal / n * 1e6;
    state.counters["size_ratio"] = total / smallTotal;
}

void BM_DabShown(benchmark::State& state)
{
    BM_DabRoad<false>(state);
}

void BM_DabCommitted(benchmark::State& state)
{
    BM_DabRoad<true>(state);
}

// The 200-dab stroke on the road until it is shown, and its commit, against
// the same dabs written straight into the map.
void BM_Stroke200Committed(benchmark::State& state)
{
    const int size = int(state.range(0));
    Road road(size);
    AngleImage refMap(size, size, AnglePixel());
    FloatImage refCanvas(size, size, 0.0f);
    CircularBrushRamp brush;
    brush.setSize(QSizeF(30, 30));
    brush.setRimWidthRel(1.0f);
    brush.setMagnitude(1.5f);
    auto stroke = [&road] {
        const auto start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            const QPointF at(40.5 + i * 3, 40.5 + i);
            if (i == 0)
                road.tool.mousePress(at, 1.0f, Qt::LeftButton, Qt::NoModifier);
            else
                road.tool.mouseMove(at, 1.0f, Qt::LeftButton, Qt::NoModifier);
        }
        road.processor->waitForCompletion();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The first stroke fills the processor's spare buffers.
    stroke();
    road.release();
    road.dropUndo();
    double toolTime = 0, refTime = 0, commitTime = 0;
    for (auto _ : state) {
        toolTime += stroke();
        commitTime += road.release();
        state.PauseTiming();
        road.dropUndo();
        for (int i = 0; i < 200; ++i)
            refTime += referenceDab(refMap, refCanvas, brush, QVector2D(40.0f + i * 3, 40.0f + i));
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["stroke_ms"] = toolTime / n * 1e3;
    state.counters["commit_ms"] = commitTime / n * 1e3;
    state.counters["reference_ms"] = refTime / n * 1e3;
    state.counters["ratio"] = toolTime / refTime;
    state.counters["ratio_with_commit"] = (toolTime + commitTime) / refTime;
}

} // namespace

BENCHMARK(BM_Dab)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Stroke200)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DabShown)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DabCommitted)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Stroke200Committed)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // As the program does at start-up, before any thread starts.
    LargeBuffers::keepFreedBuffers();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
