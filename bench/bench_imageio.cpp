// Image input and output: reading 4096 x 4096 sprites through the loader against
// Qt's own QImage load of the same file, and writing a 36-frame 1024 x 1024 GIF
// against libimagequant alone on the same frames.
#include "imageio/imageloader.h"
#include "imageio/plugins/webp/webpwrapper.h"
#include "project/gifwriter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <libimagequant.h>

#include <chrono>
#include <vector>

namespace {

// Built on the first call and shared from then on. QGuiApplication keeps a reference to argc and
// the argv pointer, so both are static and outlive this call.
QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_imageio";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        // The constructor on the next line picks the platform plugin, so the variable has to be
        // set before it runs.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// A sprite-like picture: a shaded disc on a transparent background.
QImage sprite(int size, double phase = 0.0)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; filling with 0 makes everything outside the disc
    // fully transparent.
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The phase moves only the shading, on a circle of radius 0.3 * size, while the disc stays
    // put. Phase 0 centres the gradient at (0.65, 0.35) of the size, phase pi at (0.05, 0.35).
    QRadialGradient gradient(size * (0.35 + 0.3 * std::cos(phase)), size * (0.35 + 0.3 * std::sin(phase)), size * 0.6);
    gradient.setColorAt(0, QColor(255, 240, 200));
    gradient.setColorAt(0.5, QColor(200, 90, 40));
    gradient.setColorAt(1, QColor(40, 10, 60));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9));
    return image;
}

// Writes one picture as PNG and WebP into a temporary directory, which is deleted with this
// object, so the paths are good only while it lives.
struct SpriteFiles
{
    QTemporaryDir dir;
    QString png;
    QString webp;
    SpriteFiles()
    {
        application();
        const QImage image = sprite(4096);
        png = dir.filePath("sprite.png");
        webp = dir.filePath("sprite.webp");
        image.save(png, "PNG");
        WebPWrapper::write(webp, image, 90);
    }
};

// The first call paints and saves the sprite. The benchmarks call this while passing their
// arguments, before their timed loop starts, so that work is not measured.
SpriteFiles& files()
{
    static SpriteFiles f;
    return f;
}

// The image is destroyed inside the loop body, so freeing its pixels counts as part of each read.
// constBits() is used because bits() could detach and copy.
void readThroughLoader(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        const QImage image = QtUniversalImageLoader::ImageLoader::instance()->read(path, {}, nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void readThroughQImage(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        const QImage image(path);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Both reads in turn, reported as the loader's time over Qt's.
void overheadRatio(benchmark::State& state, const QString& path)
{
    using Clock = std::chrono::steady_clock;
    double loader = 0;
    double qt = 0;
    for (auto _ : state) {
        // t1 ends the first read and starts the second. Both images live until after t2, so
        // freeing them falls into neither sum.
        auto t0 = Clock::now();
        const QImage a = QtUniversalImageLoader::ImageLoader::instance()->read(path, {}, nullptr);
        auto t1 = Clock::now();
        const QImage b(path);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(a.constBits());
        benchmark::DoNotOptimize(b.constBits());
        loader += std::chrono::duration<double>(t1 - t0).count();
        qt += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of totals, not a mean of ratios: 0.30 s against 0.20 s gives 1.5. The guard avoids
    // dividing by zero.
    state.counters["loader_over_qt"] = qt > 0 ? loader / qt : 0;
}

void BM_ReadPng_Loader(benchmark::State& state) { readThroughLoader(state, files().png); }
void BM_ReadPng_QImage(benchmark::State& state) { readThroughQImage(state, files().png); }
void BM_ReadPng_Ratio(benchmark::State& state) { overheadRatio(state, files().png); }
void BM_ReadWebp_Loader(benchmark::State& state) { readThroughLoader(state, files().webp); }
void BM_ReadWebp_QImage(benchmark::State& state) { readThroughQImage(state, files().webp); }
void BM_ReadWebp_Ratio(benchmark::State& state) { overheadRatio(state, files().webp); }

// Painted once and shared by both GIF benchmarks. The 36 phases are 10 degrees apart, from 0 to
// 350, so the last frame does not repeat the first.
const QList<QImage>& animation()
{
    static const QList<QImage> frames = [] {
        application();
        QList<QImage> list;
        for (int i = 0; i < 36; ++i)
            list.append(sprite(1024, i * 2 * 3.14159265 / 36));
        return list;
    }();
    return frames;
}

void BM_GifWrite36x1024(benchmark::State& state)
{
    const QList<QImage>& frames = animation();
    for (auto _ : state) {
        // A fresh buffer each time keeps the output from piling up across iterations. It is
        // declared before the writer, which holds its address, and so outlives it.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        GifWriter writer(&buffer, 1024, 1024, 256, 1.0f, 3, true);
        for (const QImage& frame : frames)
            writer.addFrame(frame, 3);
        writer.write();
        benchmark::DoNotOptimize(buffer.data().constData());
        state.counters["bytes"] = double(buffer.size());
    }
}

// The floor: one libimagequant quantisation and remap of all frames side by side.
void BM_LibimagequantAlone36x1024(benchmark::State& state)
{
    const QList<QImage>& frames = animation();
    // The strip is 36 * 1024 = 36864 pixels wide, so a single palette has to serve all frames.
    const int width = 1024 * int(frames.size());
    std::vector<unsigned char> rgba(size_t(width) * 1024 * 4);
    for (int f = 0; f < frames.size(); ++f) {
        for (int y = 0; y < 1024; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frames[f].constScanLine(y));
            // Start of row y of frame f within the strip. For f = 2, y = 1 that is (36864 + 2048)
            // * 4 = 155648 bytes in.
            unsigned char* out = rgba.data() + (size_t(y) * width + size_t(f) * 1024) * 4;
            for (int x = 0; x < 1024; ++x) {
                *out++ = uchar(qRed(line[x]));
                *out++ = uchar(qGreen(line[x]));
                *out++ = uchar(qBlue(line[x]));
                *out++ = uchar(qAlpha(line[x]));
            }
        }
    }
    std::vector<unsigned char> indices(size_t(width) * 1024);
    for (auto _ : state) {
        liq_attr* attr = liq_attr_create();
        liq_set_speed(attr, 3);
        // At most 255 colours, so the indices stay within 0 to 254.
        liq_set_max_colors(attr, 255);
        // The image refers to the rgba pixels without copying them, so that vector must stay alive
        // and unchanged until liq_image_destroy.
        liq_image* image = liq_image_create_rgba(attr, rgba.data(), width, 1024, 0);
        liq_result* result = nullptr;
        // The result exists only after LIQ_OK, hence its destruction inside this branch; image and
        // attributes are released either way.
        if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
            liq_set_dithering_level(result, 1.0f);
            liq_write_remapped_image(result, image, indices.data(), indices.size());
            liq_result_destroy(result);
        }
        liq_image_destroy(image);
        liq_attr_destroy(attr);
        benchmark::DoNotOptimize(indices.data());
    }
}

} // namespace

BENCHMARK(BM_ReadPng_Loader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPng_QImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPng_Ratio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWebp_Loader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWebp_QImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWebp_Ratio)->Unit(benchmark::kMillisecond);
// A fixed two iterations replace the library's own search for a long enough run.
BENCHMARK(BM_GifWrite36x1024)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LibimagequantAlone36x1024)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
