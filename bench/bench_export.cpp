// Publishing normal maps and exporting the lit animation, each against its
// parts alone, measured in the same run (counter "ratio" = operation / parts):
// - publish: eight 2048 x 2048 bodies written as PNG normal maps by the
//   controller, against converting their slopes to normal-map colours,
//   clearing the transparency and encoding the PNGs;
// - animation: a 36-frame lit GIF of a 1024 x 1024 sprite, against rendering
//   the frames and writing them with the GIF writer (quantising and
//   encoding; quantising alone is reported too).
#include "control/imageexporter.h"
#include "control/projectcontroller.h"
#include "imaging/normalmapper.h"
#include "project/body.h"
#include "project/gifwriter.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/qimagequant.h"
#include "project/sprite.h"
#include "properties/values/propertystring.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;
using Pixel = AngleImage::Pixel;

// Runs f once and returns its wall time in seconds. The clock is steady, so a change of the system
// time can't distort a reading. Whatever f returns is dropped, so callers keep their results alive
// with DoNotOptimize inside the lambda.
template <class F>
double seconds(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seed makes the sprites differ: it turns the hues by 40 degrees a step and moves the
// ellipse's left edge in while the right edge stays. At size 2048 and seed 3 the ellipse starts at
// x = 67 and is 1840.2 wide, ending at 1907.2, as it does with seed 0.
QImage makeSprite(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(size / 2.0, size / 2.0, size / 2.0);
    // The remainder keeps the hue within the 0 to 359 that fromHsv accepts: seed 7 gives 280 here
    // and 400 % 360 = 40 at the rim.
    gradient.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 200, 250));
    gradient.setColorAt(1, QColor::fromHsv((seed * 40 + 120) % 360, 255, 90));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size / 32.0 + seed, size / 32.0, size * 0.9 - seed, size * 0.9));
    return image;
}

// A dome: slopes that grow towards the rim, as painted maps look.
AngleImage makeSlopes(int size)
{
    // Slopes run linearly from -300 at the first column or row to 0 in the middle. The cast cuts
    // towards zero, so at size 2048 the last column gets 1023 * 300 / 1024 = 299.7, stored as 299,
    // well inside qint16.
    AngleImage slopes(size, size, Pixel(0, 0));
    const double c = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            slopes.setPixel(x, y, Pixel(qint16((x - c) * 300 / c), qint16((y - c) * 300 / c)));
    }
    return slopes;
}

// Holds the same work in two forms: a project that the controller can publish, and its sprites and
// slopes as plain lists for the reference. Entry i of both lists belongs to body i.
struct PublishFixture
{
    static constexpr int kBodies = 8;
    static constexpr int kSize = 2048;

    // Declared before the controller and so destroyed after it: the sprite files outlive the
    // project that was loaded from them.
    QTemporaryDir dir;
    ProjectController controller;
    QList<QImage> sprites;
    QList<AngleImage> slopes;

    PublishFixture()
    {
        controller.newProject();
        QStringList paths;
        const AngleImage dome = makeSlopes(kSize);
        for (int i = 0; i < kBodies; ++i) {
            const QString path = dir.filePath(QStringLiteral("sprite%1.png").arg(i));
            const QImage sprite = makeSprite(kSize, i);
            // The bodies are added by path, so the file has to be on disk before addBodies() is
            // called.
            sprite.save(path);
            paths.append(path);
        }
        controller.addBodies(paths);
        Project* project = controller.project().data();
        for (int i = 0; i < project->bodies()->count(); ++i) {
            Body* body = project->bodies()->at(i);
            body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(dome);
            // Taken from the body rather than from makeSprite(), so the reference works on the
            // image as the project holds it. Filling both lists in this loop keeps them as long as
            // the list of bodies.
            sprites.append(body->sprite()->image());
            slopes.append(dome);
        }
        project->publishNormalmapPostfix()->setValueWithoutUndoAndAnnounceChange(QStringLiteral("_n"));
    }
};

void BM_Publish(benchmark::State& state)
{
    // Static, so the costly set-up happens once even if the library calls this function again, and
    // it stays outside the timings.
    static PublishFixture f;
    const auto parts = [&] {
        for (int i = 0; i < f.sprites.size(); ++i) {
            QImage normals(f.sprites[i].size(), QImage::Format_RGB32);
            NormalMapper::angleImageToNormalMap(f.slopes[i], normals, QRect(), false, false);
            NormalMapper::clearTransparency(f.sprites[i], normals, false);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(normals);
            benchmark::DoNotOptimize(buffer.data().constData());
        }
    };
    // The faster of two runs counts, so first-use costs such as touching new memory weigh less.
    // The operation below is averaged instead, which makes the ratio lean slightly against
    // publishing.
    const double reference = std::min(seconds(parts), seconds(parts));
    // Publishing writes files, and every file is synced to disk before it
    // replaces the old one: measured apart, with PNGs of the same size.
    QList<QByteArray> encoded;
    // Encoded ahead of the timer, so files_ms holds the writing alone.
    for (int i = 0; i < f.sprites.size(); ++i) {
        QImage normals(f.sprites[i].size(), QImage::Format_RGB32);
        NormalMapper::angleImageToNormalMap(f.slopes[i], normals, QRect(), false, false);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(normals);
        encoded.append(buffer.data());
    }
    const double files = seconds([&] {
        for (int i = 0; i < encoded.size(); ++i) {
            // The copies go to the directory of the sprites, hence to the same disk, under names
            // that don't overwrite them.
            QSaveFile file(f.dir.filePath(QStringLiteral("copy%1.png").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(encoded[i]);
            // QSaveFile writes to a temporary file; without commit() the target would never
            // appear.
            file.commit();
        }
    });
    double total = 0;
    for (auto _ : state)
        total += seconds([&] { f.controller.publish(); });
    const double perIteration = total / double(state.iterations());
    state.counters["parts_ms"] = reference * 1e3;
    state.counters["files_ms"] = files * 1e3;
    state.counters["op_ms"] = perIteration * 1e3;
    state.counters["ratio"] = perIteration / reference;
    // With 1200 ms for the operation, 800 for the parts and 200 for the files, ratio is 1.5 and
    // this one 1.2.
    state.counters["ratio_with_files"] = perIteration / (reference + files);
}

// The steps build on each other: rendering fills frames, which writing and quantising then read,
// so rendering has to be timed first.
void BM_LitAnimation(benchmark::State& state)
{
    constexpr int kSize = 1024;
    ImageExporter::AnimationParams params;
    params.spriteImage = makeSprite(kSize, 3);
    params.normalMap = makeSlopes(kSize);
    params.lightColor = Qt::white;
    params.brightness = 100;
    params.lightOffset = QPointF(200, 0);
    params.lightHeight = 64;
    params.ambientColor = QColor(64, 64, 64);
    params.backgroundColor = QColor(128, 128, 128);
    params.numFrames = 36;
    params.speed = 5;
    params.numColors = 256;
    // Uses the exporter's own delay calculation, so the reference isn't written with a made-up
    // delay.
    const int delay = ImageExporter::frameDelay(params.speed, params.numFrames);

    QList<QImage> frames;
    const double render = seconds([&] {
        // Keeps the list at numFrames entries should the lambda be timed more than once.
        frames.clear();
        for (int i = 0; i < params.numFrames; ++i) {
            const QPointF offset = ImageExporter::rotatedOffset(params.lightOffset, i, params.numFrames);
            const QImage lit = ImageExporter::renderLitSprite(params.spriteImage, params.normalMap,
                                                              params.lightColor, params.brightness, offset,
                                                              params.lightHeight, params.ambientColor);
            frames.append(ImageExporter::addBackgroundColor(lit, params.backgroundColor));
        }
    });
    const double write = seconds([&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        GifWriter writer(&buffer, kSize, kSize, params.numColors, 1.0f, 3, true);
        for (const QImage& frame : frames)
            writer.addFrame(frame, delay);
        writer.write();
        benchmark::DoNotOptimize(buffer.data().constData());
    });
    const double quantise = seconds([&] {
        // One strip with room for the frames side by side: 36 * 1024 = 36864 pixels wide and 1024
        // high, 144 MiB at four bytes a pixel.
        QImage compound(kSize * params.numFrames, kSize, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, and drawImage blends over what is there.
        compound.fill(0);
        QPainter painter(&compound);
        for (int i = 0; i < frames.size(); ++i)
            painter.drawImage(kSize * i, 0, frames[i]);
        // Painting has to be finished before the quantiser reads the strip.
        painter.end();
        QImageQuant quant(compound, 1.0f, 3, 255);
        benchmark::DoNotOptimize(quant.compress().constBits());
    });
    // Quantising is left out because writing already includes it; adding it would count it twice.
    const double reference = render + write;

    double total = 0;
    for (auto _ : state) {
        total += seconds([&] {
            // A new buffer per iteration, so no output lands behind that of an earlier one.
            QBuffer buffer;
            ImageExporter::exportLitAnimation(params, buffer);
            benchmark::DoNotOptimize(buffer.data().constData());
        });
    }
    const double perIteration = total / double(state.iterations());
    state.counters["render_ms"] = render * 1e3;
    state.counters["quantise_ms"] = quantise * 1e3;
    state.counters["write_ms"] = write * 1e3;
    state.counters["parts_ms"] = reference * 1e3;
    state.counters["op_ms"] = perIteration * 1e3;
    state.counters["ratio"] = perIteration / reference;
}

} // namespace

// The fixed count stops the library from repeating these slow jobs until its minimum time is
// reached. Real time matters because CPU time would miss work done on other threads and waiting
// for the disk.
BENCHMARK(BM_Publish)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LitAnimation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Sprite icons are pixmaps, which need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin here, so the variable has to be set before. The constructor
    // also removes Qt's own options from argv, which would otherwise be reported as unrecognised
    // below.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
