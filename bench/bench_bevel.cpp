// The bevel chain at 4096² from PNG in to PNG out, as tools/bevelnormalmap runs
// it, each step against its reference in the same run:
//   FreshPlane   a new 64 MiB plane filled, against refilling one kept buffer
//                (what a pool would give) and a parallel memcpy of the bytes;
//   PngWrite     our encoder against Qt's writer on the same normal map;
//   PngRead      Qt's reader on the sprite and the map (the input side's floor);
//   BevelCore    the chain's core against OpenCV's distance transform and blur;
//   WholeTool    read + core + write in one go against the sum of each alone.
// Run it twice, once with --keep-freed-buffers, to see what the allocator
// settings the tools make at start-up are worth.

#include "benchsupport.h"

#include "imageio/plugins/png/pngencoder.h"
#include "imaging/bevelchain.h"
#include "imaging/blur.h"
#include "imaging/samplesprite.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 4096;
constexpr int kRim = 60;
constexpr int kSmoothness = 8;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tool's chain from sprite to normal map.
QImage bevelNormalMap(const QImage& sprite)
{
    BevelChain::Settings settings;
    settings.rimWidth = kRim;
    settings.smoothness = kSmoothness;
    return BevelChain::normalMap(sprite, settings);
}

QByteArray writeWithQt(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return bytes;
}

struct Fixture
{
    Fixture()
    {
        sprite = SampleSprite::ring(kSide);
        spritePath = dir.filePath(QStringLiteral("sprite.png"));
        sprite.save(spritePath);
        normals = bevelNormalMap(sprite);
    }
    QTemporaryDir dir;
    QString spritePath;
    QImage sprite;
    QImage normals;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

template <class F>
double bestOf(int runs, F&& body)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// A copy of the bytes on as many threads as the machine has, between buffers already touched.
double parallelCopySeconds(size_t bytes)
{
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes, 2);
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return bestOf(5, [&] {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                const size_t begin = bytes * size_t(t) / size_t(threads);
                const size_t end = bytes * size_t(t + 1) / size_t(threads);
                std::memcpy(target.data() + begin, source.data() + begin, end - begin);
            });
        }
        for (std::thread& w : workers)
            w.join();
        benchmark::DoNotOptimize(target.data());
    });
}

QImage readSprite(const QString& path)
{
    return QImageReader(path).read().convertToFormat(QImage::Format_ARGB32);
}

void BM_FreshPlane(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * sizeof(float);
    const double copy = parallelCopySeconds(bytes);
    std::vector<float> kept(size_t(kSide) * kSide, 0.0f);
    // The fastest of the runs: the first fresh plane is new to the process either way.
    double fresh = 1e9;
    double reuse = 1e9;
    for (auto _ : state) {
        fresh = std::min(fresh, bestOf(1, [&] {
            FloatImage plane(kSide, kSide, 0.5f);
            benchmark::DoNotOptimize(plane.constData());
        }));
        reuse = std::min(reuse, bestOf(1, [&] {
            std::fill(kept.begin(), kept.end(), 0.5f);
            benchmark::DoNotOptimize(kept.data());
        }));
    }
    state.counters["fresh_ms"] = fresh * 1e3;
    state.counters["reuse_ms"] = reuse * 1e3;
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["fresh_over_reuse"] = fresh / reuse;
    state.counters["fresh_over_copy"] = fresh / copy;
}

void BM_PngWrite(benchmark::State& state)
{
    const QImage& normals = fixture().normals;
    qsizetype oursSize = 0;
    qsizetype qtSize = 0;
    double ours = 0;
    double qt = 0;
    for (auto _ : state) {
        ours += bestOf(1, [&] { oursSize = QtUniversalImageLoader::PNGEncoder::encode(normals).size(); });
        qt += bestOf(1, [&] { qtSize = writeWithQt(normals).size(); });
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["qt_ms"] = qt / n * 1e3;
    state.counters["speedup"] = qt / ours;
    state.counters["size_ratio"] = double(oursSize) / double(qtSize);
}

// Qt's reader on the sprite and the map. libspng (Debian's, inflating with
// the same zlib) measured 0.92 times Qt's speed here, so Qt's reader stays.
void BM_PngRead(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString mapPath = f.dir.filePath(QStringLiteral("map.png"));
    QtUniversalImageLoader::PNGEncoder::save(f.normals, mapPath);
    for (auto _ : state) {
        for (const QString& path : {f.spritePath, mapPath})
            benchmark::DoNotOptimize(QImageReader(path).read().constBits());
    }
}

void BM_BevelCore(benchmark::State& state)
{
    const QImage& sprite = fixture().sprite;
    // OpenCV's exact Euclidean transform of the alpha outline and a Gaussian
    // blur of the same radius, on eight threads.
    cv::setNumThreads(8);
    cv::Mat alpha(sprite.height(), sprite.width(), CV_8U);
    for (int y = 0; y < sprite.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sprite.constScanLine(y));
        for (int x = 0; x < sprite.width(); ++x)
            alpha.at<uchar>(y, x) = qAlpha(line[x]) >= 128 ? 255 : 0;
    }
    const double opencv = bestOf(3, [&] {
        cv::Mat bordered;
        cv::copyMakeBorder(alpha, bordered, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
        cv::Mat distances;
        cv::distanceTransform(bordered, distances, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
        cv::Mat blurred;
        const int kernel = Blur::kernelSizeForRadius(kSmoothness) | 1;
        cv::GaussianBlur(distances, blurred, cv::Size(kernel, kernel), 0);
        benchmark::DoNotOptimize(blurred.data);
    });
    double ours = 0;
    for (auto _ : state) {
        ours += bestOf(1, [&] { benchmark::DoNotOptimize(bevelNormalMap(sprite).constBits()); });
    }
    state.counters["ours_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["opencv_ms"] = opencv * 1e3;
    state.counters["ratio"] = ours / double(state.iterations()) / opencv;
}

void BM_WholeTool(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("normals.png"));
    const double read = bestOf(3, [&] { benchmark::DoNotOptimize(readSprite(f.spritePath).constBits()); });
    const double core = bestOf(3, [&] { benchmark::DoNotOptimize(bevelNormalMap(f.sprite).constBits()); });
    const double write = bestOf(3, [&] { QtUniversalImageLoader::PNGEncoder::save(f.normals, out); });
    double whole = 0;
    double best = 1e9;
    for (auto _ : state) {
        const double run = bestOf(1, [&] {
            const QImage sprite = readSprite(f.spritePath);
            QtUniversalImageLoader::PNGEncoder::save(bevelNormalMap(sprite), out);
        });
        whole += run;
        best = std::min(best, run);
    }
    const double perRun = whole / double(state.iterations());
    // The parts are each at their best; so is the whole in the second ratio.
    state.counters["whole_best_ms"] = best * 1e3;
    state.counters["ratio_best"] = best / (read + core + write);
    state.counters["read_ms"] = read * 1e3;
    state.counters["core_ms"] = core * 1e3;
    state.counters["write_ms"] = write * 1e3;
    state.counters["whole_ms"] = perRun * 1e3;
    state.counters["ratio"] = perRun / (read + core + write);
}

} // namespace

BENCHMARK(BM_FreshPlane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PngRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BevelCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    takeKeepFreedBuffersFlag(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
