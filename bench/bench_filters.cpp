// The bevel and emboss filters' whole jobs on one sprite (sprite to added
// slopes), each against the same steps done with OpenCV alone in the same run
// (counter "ratio" = job / OpenCV steps); the bevel slider's whole update
// against a parallel copy of the map's bytes (counter "ratio" = update / copy).
// --keep-freed-buffers: the allocator settings the program makes at start-up.
#include "benchsupport.h"

#include "base/asyncupdatethread.h"
#include "imaging/blur.h"
#include "imaging/parallelrows.h"
#include "project/body.h"
#include "project/normalmapprocessor.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "tools/filters/bevelfilter.h"
#include "tools/filters/embossfilter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRimWidth = 16;
constexpr int kSmoothness = 8;
constexpr float kEmbossHeight = 4.0f;

// A sprite shaped like a real one: an irregular anti-aliased outline with a
// hole, coloured bands and transparent surroundings.
QImage makeSprite(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    const double c = n / 2.0;
    for (int i = 0; i <= 360; i += 3) {
        const double a = i * M_PI / 180.0;
        const double r = n * (0.36 + 0.06 * std::sin(5 * a) + 0.03 * std::cos(11 * a));
        const QPointF point(c + r * std::cos(a), c + r * std::sin(a));
        if (i == 0)
            outline.moveTo(point);
        else
            outline.lineTo(point);
    }
    outline.addEllipse(QPointF(c + n * 0.08, c - n * 0.05), n * 0.07, n * 0.05);
    QLinearGradient bands(0, 0, n / 8.0, n / 5.0);
    bands.setSpread(QGradient::RepeatSpread);
    bands.setColorAt(0, QColor(220, 170, 90));
    bands.setColorAt(1, QColor(60, 90, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(bands);
    p.drawPath(outline);
    return image;
}

template <class F>
double bestMs(int runs, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

cv::Mat alphaInside(const QImage& image)
{
    cv::Mat inside(image.height() + 2, image.width() + 2, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = inside.ptr<uchar>(y + 1) + 1;
        for (int x = 0; x < image.width(); ++x)
            out[x] = qAlpha(line[x]) > 0 ? 255 : 0;
    }
    return inside;
}

// Slopes of the heights added onto a 16-bit two-channel map, as the jobs do.
void addSlopes(const cv::Mat& heights, cv::Mat& map)
{
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(heights, dx, CV_32F, 1, 0, 3, -256.0 / 8, 0, cv::BORDER_REPLICATE);
    cv::Sobel(heights, dy, CV_32F, 0, 1, 3, -256.0 / 8, 0, cv::BORDER_REPLICATE);
    cv::Mat slopes;
    cv::merge(std::vector<cv::Mat>{dx, dy}, slopes);
    cv::Mat slopes16;
    slopes.convertTo(slopes16, CV_16SC2);
    cv::add(map, slopes16, map);
}

// The bevel's steps in OpenCV: exact distance transform, quarter-circle
// profile, Gaussian blur, Sobel, add.
void openCvBevel(const cv::Mat& inside, cv::Mat& map)
{
    cv::Mat dist;
    cv::distanceTransform(inside, dist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    const float w = float(kRimWidth);
    const float h = float(kRimWidth);
    cv::Mat t = cv::min(dist, w) / w;
    cv::Mat heights = 1.0f - t;
    heights = heights.mul(heights);
    cv::sqrt(1.0f - heights, heights);
    heights *= h;
    const int k = Blur::kernelSizeForRadius(kSmoothness);
    cv::GaussianBlur(heights, heights, cv::Size(k, k), kSmoothness / 2.0, kSmoothness / 2.0, cv::BORDER_REPLICATE);
    addSlopes(heights(cv::Rect(1, 1, map.cols, map.rows)), map);
}

// The emboss's steps in OpenCV: luminance, Gaussian blur, Sobel, add.
void openCvEmboss(const cv::Mat& bgra, cv::Mat& map)
{
    cv::Mat heights;
    const float f = kEmbossHeight / 256.0f;
    const cv::Matx14f weights(0.0722f * f, 0.7152f * f, 0.2126f * f, 0.0f);
    cv::transform(bgra, heights, weights);
    const int k = Blur::kernelSizeForRadius(kSmoothness);
    cv::GaussianBlur(heights, heights, cv::Size(k, k), kSmoothness / 2.0, kSmoothness / 2.0, cv::BORDER_REPLICATE);
    addSlopes(heights, map);
}

// A bevel over the whole sprite, all of it selected, rim height 100.
FilterCreateRim::RimParams rimParams(const QImage& sprite, const AngleImage& map, int smoothness)
{
    FilterCreateRim::RimParams p;
    p.image = sprite;
    p.boundingBox = sprite.rect();
    p.normalMap = map;
    p.mask = FloatImage(sprite.width(), sprite.height(), 1.0f);
    p.rimWidth = kRimWidth;
    p.rimHeight = 100;
    p.smoothness = smoothness;
    p.bodyIndex = 0;
    return p;
}

void BM_BevelJob(benchmark::State& state)
{
    const int n = int(state.range(0));
    FilterCreateRim::RimParams p = rimParams(makeSprite(n), AngleImage(n, n, AngleImage::Pixel()), kSmoothness);

    const cv::Mat inside = alphaInside(p.image);
    const double referenceMs = bestMs(3, [&] {
        cv::Mat map(n, n, CV_16SC2, cv::Scalar(0, 0));
        openCvBevel(inside, map);
        benchmark::DoNotOptimize(map.data);
    });

    double total = 0;
    for (auto _ : state) {
        // A fresh algorithm: no cached distance field, the whole job.
        FilterCreateRimAlgorithm algorithm;
        const auto t0 = Clock::now();
        AngleImage result = algorithm.run(p);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(result);
    }
    const double jobMs = total / double(state.iterations());
    state.counters["job_ms"] = jobMs;
    state.counters["opencv_ms"] = referenceMs;
    state.counters["ratio"] = jobMs / referenceMs;
}
BENCHMARK(BM_BevelJob)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A slider move: the distance field comes from the cache.
void BM_BevelJobCached(benchmark::State& state)
{
    const int n = int(state.range(0));
    FilterCreateRim::RimParams p = rimParams(makeSprite(n), AngleImage(n, n, AngleImage::Pixel()), kSmoothness);
    FilterCreateRimAlgorithm algorithm;
    algorithm.run(p);
    for (auto _ : state) {
        ++p.rimHeight;
        AngleImage result = algorithm.run(p);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_BevelJobCached)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bevel slider move as the program shows it: the job on the filter's worker,
// its distance field from the cache, then the body's processor laying the
// result over the stored map and turning it into colours. Arguments: size,
// smoothness (0 leaves the height blur out).
void BM_BevelSliderUpdate(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int smoothness = int(state.range(1));
    Project project;
    auto* body = new Body(&project);
    body->sprite()->setLoadedImage(makeSprite(n));
    body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(AngleImage(n, n, AngleImage::Pixel(300, -200)));
    project.bodies()->addWithoutUndo(body);
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();

    FilterCreateRim::RimParams p = rimParams(body->sprite()->image(), body->paintedNormalMap()->image(), smoothness);
    FilterCreateRimAlgorithm algorithm;
    AsyncUpdateThread<FilterCreateRim::RimParams, AngleImage> worker(&algorithm, false);
    auto move = [&] {
        p.rimHeight = p.rimHeight >= 400 ? 25 : p.rimHeight + 1;
        worker.startUpdate(p);
        worker.waitForCompletion();
        const AngleImage result = worker.lastResult();
        processor.setTemporaryNormalMap(result, worker.lastResultParameters().boundingBox,
                                        algorithm.changesOf(result));
        processor.waitForCompletion();
    };
    // The first moves compute the distance field and fill the kept buffers.
    for (int i = 0; i < 4; ++i)
        move();

    const double copyMs = 1000.0 * bandedCopySeconds(size_t(n) * size_t(n) * sizeof(AngleImage::Pixel));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        move();
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(processor.normalMap().constBits());
    }
    const double updateMs = total / double(state.iterations());
    state.counters["update_ms"] = updateMs;
    state.counters["copy_ms"] = copyMs;
    state.counters["ratio"] = updateMs / copyMs;
}
BENCHMARK(BM_BevelSliderUpdate)
    ->Args({1024, kSmoothness})
    ->Args({4096, kSmoothness})
    ->Args({4096, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_EmbossJob(benchmark::State& state)
{
    const int n = int(state.range(0));
    FilterEmboss::EmbossParams p;
    p.image = makeSprite(n);
    p.boundingBox = p.image.rect();
    p.normalMap = AngleImage(n, n, AngleImage::Pixel());
    p.embossHeight = kEmbossHeight;
    p.smoothness = kSmoothness;
    p.bodyIndex = 0;

    const cv::Mat bgra(n, n, CV_8UC4, const_cast<uchar*>(p.image.constBits()), size_t(p.image.bytesPerLine()));
    const double referenceMs = bestMs(3, [&] {
        cv::Mat map(n, n, CV_16SC2, cv::Scalar(0, 0));
        openCvEmboss(bgra, map);
        benchmark::DoNotOptimize(map.data);
    });

    FilterEmbossAlgorithm algorithm;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        AngleImage result = algorithm.run(p);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(result);
    }
    const double jobMs = total / double(state.iterations());
    state.counters["job_ms"] = jobMs;
    state.counters["opencv_ms"] = referenceMs;
    state.counters["ratio"] = jobMs / referenceMs;
}
BENCHMARK(BM_EmbossJob)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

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
