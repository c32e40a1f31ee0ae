// Speed of the imaging core on whole maps, each against a copy of the same
// bytes in parallel rows (as the operations run) measured in the same run
// (counter "ratio" = operation / copy).
#include "benchsupport.h"

#include "imaging/angleimagepainter.h"
#include "imaging/bevelchain.h"
#include "imaging/blur.h"
#include "imaging/normalmapper.h"
#include "imaging/parallelrows.h"
#include "imaging/samplesprite.h"
#include "imaging/tilechanges.h"
#include "project/normalmapprocessor.h"
#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Pixel = AngleImage::Pixel;

// Times the loop body itself, then sets the counters against the copy.
template <class F>
void timeAgainstCopy(benchmark::State& state, size_t bytes, F&& body)
{
    const double copy = bandedCopySeconds(bytes);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perIteration = total / double(state.iterations());
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["op_ms"] = perIteration * 1e3;
    state.counters["ratio"] = perIteration / copy;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

AngleImage randomSlopes(int size)
{
    AngleImage image(size, size, Pixel());
    QRandomGenerator rng(1);
    Pixel* p = image.data();
    for (qsizetype i = 0, n = qsizetype(size) * size; i < n; ++i)
        p[i] = Pixel(qint16(rng.bounded(8192) - 4096), qint16(rng.bounded(8192) - 4096));
    return image;
}

void BM_SlopesToColours(benchmark::State& state)
{
    const int size = int(state.range(0));
    const AngleImage slopes = randomSlopes(size);
    QImage target(size, size, QImage::Format_RGB32);
    target.fill(0);
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        NormalMapper::angleImageToNormalMap(slopes, target, QRect(), false, false);
        benchmark::DoNotOptimize(target.constBits());
    });
}

// A height field with content in every row and column.
FloatImage rampHeights(int size)
{
    FloatImage heights(size, size, 0.0f);
    float* h = heights.data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            h[qsizetype(y) * size + x] = float((x * 7 + y * 13) % 97);
    return heights;
}

void BM_HeightsToSlopes(benchmark::State& state)
{
    const int size = int(state.range(0));
    FloatImage heights = rampHeights(size);
    AngleImage target(size, size, Pixel());
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        NormalMapper::heightMapToAngleImage(heights, target, QRect());
        benchmark::DoNotOptimize(target.constData());
    });
}

void BM_MaskedAngleOverlay(benchmark::State& state)
{
    const int size = int(state.range(0));
    const AngleImage source = randomSlopes(size);
    AngleImage target(size, size, Pixel(10, -10));
    FloatImage mask(size, size, 0.0f);
    float* m = mask.data();
    for (qsizetype i = 0, n = qsizetype(size) * size; i < n; ++i)
        m[i] = float(i % 101) / 100.0f;
    AngleImagePainter painter(&target);
    painter.setMask(mask);
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        painter.overlay<AngleBlendMode::Set>(source, QRect());
        benchmark::DoNotOptimize(target.constData());
    });
}

// A body of that size with a random painted map and its processor, past its first update.
struct ProcessedBody
{
    explicit ProcessedBody(int size)
    {
        body = new Body(&project);
        body->sprite()->setLoadedImage(QImage(size, size, QImage::Format_ARGB32));
        body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(randomSlopes(size));
        project.bodies()->addWithoutUndo(body);
        processor = std::make_unique<NormalMapProcessor>(body, false, false);
        processor->waitForCompletion();
    }

    Project project;
    Body* body = nullptr;
    std::unique_ptr<NormalMapProcessor> processor;
};

// A new stored map (an undo, another body's map): every pixel is converted.
void BM_ProcessorFullUpdate(benchmark::State& state)
{
    const int size = int(state.range(0));
    ProcessedBody processed(size);
    NormalMapProcessor& processor = *processed.processor;
    const AngleImage maps[2] = {randomSlopes(size), AngleImage(size, size, Pixel(100, -100))};
    int step = 0;
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        processor.worker()->startUpdate(NormalMapUpdateParams::fullUpdate(maps[step++ % 2], false, false));
        processor.waitForCompletion();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    });
}

// A full update from the map the processor already shows: what follows every
// commit of its own result.
void BM_ProcessorUpdateAfterCommit(benchmark::State& state)
{
    const int size = int(state.range(0));
    ProcessedBody processed(size);
    NormalMapProcessor& processor = *processed.processor;
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        processor.resetTemporaryNormalMap();
        processor.waitForCompletion();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    });
}

// A bevel or emboss slider move: a whole new temporary map over the body.
void BM_ProcessorWholeOverlay(benchmark::State& state)
{
    const int size = int(state.range(0));
    ProcessedBody processed(size);
    NormalMapProcessor& processor = *processed.processor;
    const AngleImage maps[2] = {randomSlopes(size), AngleImage(size, size, Pixel(100, -100))};
    int step = 0;
    // The first moves fill the processor's spare buffers.
    for (int i = 0; i < 4; ++i) {
        processor.setTemporaryNormalMap(maps[step++ % 2], QRect());
        processor.waitForCompletion();
    }
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        processor.setTemporaryNormalMap(maps[step++ % 2], QRect());
        processor.waitForCompletion();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    });
}

// A copy of base that differs from it only in a ring 40 px wide around the
// centre, filled with value, with the tiles of that ring marked.
std::pair<AngleImage, TileChanges> ringOver(const AngleImage& base, Pixel value)
{
    AngleImage map = base;
    TileChanges changes(base);
    Pixel* p = map.data();
    const int size = base.width();
    const double centre = size / 2.0;
    const double inner = size * 0.35 - 20;
    const double outer = size * 0.35 + 20;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            if (d >= inner && d < outer) {
                p[qsizetype(y) * size + x] = value;
                changes.markRow(y, x, x + 1);
            }
        }
    }
    return {map, changes};
}

// A bevel slider move that says where its map differs from the stored map:
// only the tiles along the sprite's edge are converted.
void BM_ProcessorWholeOverlayKnownChanges(benchmark::State& state)
{
    const int size = int(state.range(0));
    ProcessedBody processed(size);
    NormalMapProcessor& processor = *processed.processor;
    const AngleImage base = processed.body->paintedNormalMap()->image();
    const std::pair<AngleImage, TileChanges> maps[2] = {ringOver(base, Pixel(300, -300)),
                                                        ringOver(base, Pixel(-200, 100))};
    int step = 0;
    auto move = [&] {
        const auto& [map, changes] = maps[step++ % 2];
        processor.setTemporaryNormalMap(map, QRect(), changes);
        processor.waitForCompletion();
    };
    // The first moves fill the processor's spare buffers.
    for (int i = 0; i < 4; ++i)
        move();
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        move();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    });
}

// The first slider move after the dialog opens, a reset or a commit: a full
// update from the stored map, then a preview made from it (only the preview
// is timed), which converts only the tiles it changed.
void BM_ProcessorFirstPreview(benchmark::State& state)
{
    const int size = int(state.range(0));
    ProcessedBody processed(size);
    NormalMapProcessor& processor = *processed.processor;
    const std::pair<AngleImage, TileChanges> ring =
        ringOver(processed.body->paintedNormalMap()->image(), Pixel(300, -300));
    auto resetAndPreview = [&] {
        processor.resetTemporaryNormalMap();
        processor.waitForCompletion();
        const auto start = Clock::now();
        processor.setTemporaryNormalMap(ring.first, QRect(), ring.second);
        processor.waitForCompletion();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The first rounds fill the processor's spare buffers.
    for (int i = 0; i < 4; ++i)
        resetAndPreview();
    const double copy = bandedCopySeconds(size_t(size) * size * 4);
    double total = 0;
    for (auto _ : state) {
        total += resetAndPreview();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    }
    const double perIteration = total / double(state.iterations());
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["op_ms"] = perIteration * 1e3;
    state.counters["ratio"] = perIteration / copy;
}

// The colours of a ring of tiles along a sprite's edge, against as many
// pixels in whole rows, both timed in each iteration (ratio_rows = region /
// rows). Each turn uses other maps and images, as a processor's jobs do, so
// neither finds the last turn's pixels in the cache.
void BM_RegionToColours(benchmark::State& state)
{
    const int size = int(state.range(0));
    constexpr int kTurns = 3;
    std::vector<AngleImage> slopes;
    std::vector<QImage> targets;
    for (int i = 0; i < kTurns; ++i) {
        slopes.push_back(randomSlopes(size).subImage(QRect(0, 0, size, size)));
        targets.emplace_back(size, size, QImage::Format_RGB32);
        targets.back().fill(0);
    }
    const QRegion region = ringOver(slopes.front(), Pixel(300, -300)).second.region();
    qint64 area = 0;
    for (const QRect& r : region)
        area += qint64(r.width()) * r.height();
    const QRect rows(0, 0, size, int((area + size - 1) / size));
    double regionSeconds = 0;
    double rowsSeconds = 0;
    int turn = 0;
    for (auto _ : state) {
        const int k = turn++ % kTurns;
        auto start = Clock::now();
        NormalMapper::angleImageToNormalMap(slopes[k], targets[k], region, false, false);
        benchmark::DoNotOptimize(targets[k].constBits());
        regionSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        const int other = (k + 1) % kTurns;
        start = Clock::now();
        NormalMapper::angleImageToNormalMap(slopes[other], targets[other], rows, false, false);
        benchmark::DoNotOptimize(targets[other].constBits());
        rowsSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double iterations = double(state.iterations());
    state.counters["region_ms"] = regionSeconds / iterations * 1e3;
    state.counters["rows_ms"] = rowsSeconds / iterations * 1e3;
    state.counters["ratio_rows"] = regionSeconds / rowsSeconds;
}

// One brush dab: a 64 x 64 temporary map laid over the whole map, which must
// cost about the dab, not the map. Counter first_ms: the first dab over a
// new map, which fills the spare buffers.
void BM_ProcessorOverlayUpdate(benchmark::State& state)
{
    const int size = int(state.range(0));
    ProcessedBody processed(size);
    NormalMapProcessor& processor = *processed.processor;
    const AngleImage dab(64, 64, Pixel(300, -300));
    int step = 0;
    auto dabOnce = [&] {
        const int offset = (step++ * 37) % (size - 64);
        processor.setTemporaryNormalMap(dab, QRect(offset, offset, 64, 64));
        processor.waitForCompletion();
    };
    const auto start = Clock::now();
    dabOnce();
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (int i = 0; i < 4; ++i)
        dabOnce();
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        dabOnce();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    });
}

// The smoothing brush's blurred copy of the slopes.
void BM_SlopeBlur(benchmark::State& state)
{
    const int size = int(state.range(0));
    const AngleImage slopes = randomSlopes(size);
    AngleImage target = slopes;
    target.data();
    // Blurring the result again costs the same as blurring the original.
    timeAgainstCopy(state, size_t(size) * size * 4, [&] {
        Blur::gaussianBlur(target, 8.0);
        benchmark::DoNotOptimize(target.constData());
    });
}

// Blurs `heights` in place against a copy of its bytes, starting each time
// from `original` (restored outside the timed part, into the same block): a
// blurred field blurred again grows flat and would measure something else.
void timeHeightBlur(benchmark::State& state, const FloatImage& original, double radius)
{
    FloatImage heights = original;
    heights.data();
    const size_t bytes = size_t(original.width()) * size_t(original.height()) * sizeof(float);
    const double copy = bandedCopySeconds(bytes);
    double total = 0;
    for (auto _ : state) {
        std::memcpy(heights.data(), original.constData(), bytes);
        const auto start = Clock::now();
        Blur::gaussianBlur(heights, radius);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(heights.constData());
    }
    const double perIteration = total / double(state.iterations());
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["op_ms"] = perIteration * 1e3;
    state.counters["ratio"] = perIteration / copy;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The bevel's smoothing of its height field, with content everywhere (nothing flat).
void BM_HeightBlur(benchmark::State& state)
{
    const int size = int(state.range(0));
    timeHeightBlur(state, rampHeights(size), 8.0);
}

// The same blur on a real bevel's heights (rim 60): the rim's full height
// inside, 0 outside, a ramp between.
void BM_HeightBlurBevel(benchmark::State& state)
{
    const int size = int(state.range(0));
    BevelChain::Settings settings;
    settings.rimWidth = 60;
    settings.smoothness = 0;
    const FloatImage heights =
        BevelChain::heights(BevelChain::distanceField(SampleSprite::ring(size), FloatImage(), false), settings);
    timeHeightBlur(state, heights, 8.0);
}

} // namespace

BENCHMARK(BM_SlopesToColours)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightsToSlopes)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskedAngleOverlay)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorFullUpdate)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorUpdateAfterCommit)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorWholeOverlay)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorWholeOverlayKnownChanges)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorFirstPreview)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegionToColours)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorOverlayUpdate)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlopeBlur)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightBlur)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightBlurBevel)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    takeKeepFreedBuffersFlag(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
