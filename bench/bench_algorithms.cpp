// Speed of the imaging algorithms on sprites of 1024, 2048 and 4096 pixels square:
// the bevel chain against OpenCV's exact Euclidean distance transform, blur,
// emboss, flood fill and point lighting.

#include "imaging/blur.h"
#include "imaging/distancefield.h"
#include "imaging/emboss.h"
#include "imaging/floodfill.h"
#include "imaging/normalmapper.h"
#include "imaging/pointlighting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

namespace {

// An opaque blob with a wavy, anti-aliased outline and a hole, on a transparent
// field, coloured in bands so that emboss and flood fill have something to find.
QImage makeSprite(int n)
{
    static std::map<int, QImage> cache;
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    const QPointF c(n * 0.5, n * 0.5);
    for (int k = 0; k <= 360; ++k) {
        const double a = k * M_PI / 180.0;
        const double r = n * (0.36 + 0.05 * std::sin(5 * a) + 0.03 * std::cos(11 * a));
        const QPointF q = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (k == 0)
            outline.moveTo(q);
        else
            outline.lineTo(q);
    }
    outline.addEllipse(c + QPointF(n * 0.08, -n * 0.1), n * 0.06, n * 0.04);
    outline.setFillRule(Qt::OddEvenFill);
    QLinearGradient bands(0, 0, n / 8.0, n / 8.0);
    bands.setSpread(QGradient::RepeatSpread);
    bands.setColorAt(0, QColor(200, 120, 40));
    bands.setColorAt(0.5, QColor(200, 120, 40));
    bands.setColorAt(0.51, QColor(60, 90, 160));
    bands.setColorAt(1, QColor(60, 90, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(bands);
    p.drawPath(outline);
    p.end();
    cache[n] = image;
    return image;
}

// Resident memory, in MiB; the peak is reset to the current size on request.
double readStatusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct BevelInput
{
    QImage image;
    FloatImage mask;
};

BevelInput bevelInput(int n)
{
    return {makeSprite(n), FloatImage(n, n, 1.0f)};
}

// The bevel filter's computation from sprite to slopes: fringe, frame, distances,
// rim profile, smoothing and slopes.
AngleImage bevelChain(const BevelInput& in, float width, float height, double smoothness)
{
    FloatImage distances;
    {
        // Intermediates go as soon as the next step has what it needs.
        QImage bordered = DistanceField::addBorder(DistanceField::reduceSemiTransparentParts(in.image),
                                                   DistanceField::BorderTransparent, 1);
        const FloatImage mask = in.mask.addBorder(1, true);
        distances = DistanceField::distanceField(bordered, mask);
    }
    FloatImage heights = DistanceField::distanceFieldToHeightField(distances, width, height);
    distances = FloatImage();
    Blur::gaussianBlur(heights, smoothness);
    AngleImage slopes(heights.size(), AngleImage::Pixel());
    NormalMapper::heightMapToAngleImage(heights, slopes, QRect());
    return slopes;
}

// OpenCV's exact Euclidean transform of the same outline, the yardstick.
double referenceTransformMs(const BevelInput& in)
{
    const QImage bordered = DistanceField::addBorder(in.image, DistanceField::BorderTransparent, 1);
    cv::Mat inside(bordered.height(), bordered.width(), CV_8UC1);
    for (int y = 0; y < bordered.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(bordered.constScanLine(y));
        uchar* out = inside.ptr<uchar>(y);
        for (int x = 0; x < bordered.width(); ++x)
            out[x] = qAlpha(line[x]) > 0 ? 255 : 0;
    }
    cv::Mat dist;
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::distanceTransform(inside, dist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

void BM_BevelChain(benchmark::State& state)
{
    const int n = int(state.range(0));
    const BevelInput in = bevelInput(n);
    const double referenceMs = referenceTransformMs(in);
    double totalMs = 0;
    int runs = 0;
    double peak = 0;
    double base = 0;
    for (auto _ : state) {
        base = readStatusMiB("VmRSS");
        resetPeakMemory();
        const auto t0 = std::chrono::steady_clock::now();
        AngleImage slopes = bevelChain(in, 16.0f, 16.0f, 8.0);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(slopes);
        peak = std::max(peak, readStatusMiB("VmHWM") - base);
        totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++runs;
    }
    state.counters["reference_ms"] = referenceMs;
    state.counters["ratio_to_reference"] = totalMs / runs / referenceMs;
    state.counters["peak_MiB_above_start"] = peak;
}
BENCHMARK(BM_BevelChain)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_DistanceFieldOnly(benchmark::State& state)
{
    const int n = int(state.range(0));
    const BevelInput in = bevelInput(n);
    const QImage bordered
        = DistanceField::addBorder(DistanceField::reduceSemiTransparentParts(in.image), DistanceField::BorderTransparent, 1);
    const FloatImage mask = in.mask.addBorder(1, true);
    for (auto _ : state) {
        FloatImage d = DistanceField::distanceField(bordered, mask);
        benchmark::DoNotOptimize(d);
    }
    state.counters["reference_ms"] = referenceTransformMs(in);
}
BENCHMARK(BM_DistanceFieldOnly)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a drag of the width, height or smoothness slider recomputes: the
// distance field is cached by the filter.
void BM_BevelSliderUpdate(benchmark::State& state)
{
    const int n = int(state.range(0));
    const BevelInput in = bevelInput(n);
    const FloatImage distances = DistanceField::distanceField(
        DistanceField::addBorder(DistanceField::reduceSemiTransparentParts(in.image), DistanceField::BorderTransparent, 1),
        in.mask.addBorder(1, true));
    for (auto _ : state) {
        FloatImage heights = DistanceField::distanceFieldToHeightField(distances, 16.0f, 16.0f);
        Blur::gaussianBlur(heights, 8.0);
        AngleImage slopes(heights.size(), AngleImage::Pixel());
        NormalMapper::heightMapToAngleImage(heights, slopes, QRect());
        benchmark::DoNotOptimize(slopes);
    }
}
BENCHMARK(BM_BevelSliderUpdate)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurHeights(benchmark::State& state)
{
    const int n = int(state.range(0));
    const double radius = double(state.range(1));
    FloatImage heights(n, n, 0.0f);
    QRandomGenerator rng(7);
    for (int i = 0; i < n * n; i += 97)
        heights.data()[i] = float(rng.bounded(10.0));
    for (auto _ : state) {
        Blur::gaussianBlur(heights, radius);
        benchmark::DoNotOptimize(heights);
    }
    state.counters["kernel"] = Blur::kernelSizeForRadius(radius);
}
BENCHMARK(BM_BlurHeights)
    ->ArgsProduct({{1024, 2048, 4096}, {1, 8, 50, 255}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BlurSlopes(benchmark::State& state)
{
    const int n = int(state.range(0));
    const double radius = double(state.range(1));
    AngleImage slopes(n, n, AngleImage::Pixel(100, -200));
    for (auto _ : state) {
        Blur::gaussianBlur(slopes, radius);
        benchmark::DoNotOptimize(slopes);
    }
}
BENCHMARK(BM_BlurSlopes)->ArgsProduct({{1024, 4096}, {3, 50}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Emboss(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QImage sprite = makeSprite(n);
    FloatImage out(n, n, 0.0f);
    for (auto _ : state) {
        Emboss::emboss(sprite, 4.0, out, QRect());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Emboss)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloodFill(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QImage sprite = makeSprite(n);
    for (auto _ : state) {
        FloatImage mask = FloodFill::floodFillMask(sprite, QPoint(n / 2, n / 2), 30, false);
        benchmark::DoNotOptimize(mask);
    }
}
BENCHMARK(BM_FloodFill)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PointLighting(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QImage sprite = makeSprite(n);
    const BevelInput in = bevelInput(n);
    const AngleImage slopes = bevelChain(in, 16.0f, 16.0f, 4.0);
    QImage normals(n + 2, n + 2, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, normals);
    PointLighting lighting;
    lighting.setLightColor(QColor(255, 240, 200), 1.2f);
    lighting.setAmbientLightColor(QColor(40, 40, 60));
    lighting.setLightPosition(QVector3D(n * 0.3f, n * 0.4f, 200.0f));
    for (auto _ : state) {
        QImage lit = lighting.render(sprite, normals);
        benchmark::DoNotOptimize(lit);
    }
}
BENCHMARK(BM_PointLighting)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
