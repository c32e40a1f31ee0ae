// Opening and saving a project of eight 2048 x 2048 sprites with painted
// maps, each against its parts alone, measured in the same run (counter
// "ratio" = operation / parts):
// - open: reading the bundle and loading every sprite, against decoding the
//   sprites and unpacking the maps;
// - save: writing the bundle, against compressing the maps alone the way
//   the writer does (on all cores).
#include "base/gparalleldeflate.h"
#include "imageio/imageloader.h"
#include "project/body.h"
#include "project/datamodelreader.h"
#include "project/datamodelwriter.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/values/propertyfilename.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using Pixel = AngleImage::Pixel;

constexpr int kSprites = 8;
constexpr int kSize = 2048;

// A sprite as artists make them: a shape with soft colours on transparency.
QImage makeSprite(int seed)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(kSize / 2.0, kSize / 2.0, kSize / 2.0);
    gradient.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 200, 250));
    gradient.setColorAt(1, QColor::fromHsv((seed * 40 + 120) % 360, 255, 90));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(64 + seed * 8, 64, kSize - 128 - seed * 16, kSize - 128));
    painter.end();
    QRandomGenerator rng(seed);
    auto* p = reinterpret_cast<QRgb*>(image.bits());
    for (qsizetype i = 0, n = qsizetype(kSize) * kSize; i < n; ++i) {
        if (qAlpha(p[i]) == 255) {
            const int d = int(rng.bounded(9)) - 4;
            p[i] = qRgba(qBound(0, qRed(p[i]) + d, 255), qBound(0, qGreen(p[i]) + d, 255), qBlue(p[i]), 255);
        }
    }
    return image;
}

// A painted map: smooth slopes with brush noise.
AngleImage makeMap(int seed)
{
    AngleImage map(kSize, kSize, Pixel());
    QRandomGenerator rng(seed + 100);
    Pixel* p = map.data();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            p[qsizetype(y) * kSize + x] = Pixel(qint16((x - kSize / 2) / 2 + int(rng.bounded(16))),
                                                qint16((y - kSize / 2) / 2 + int(rng.bounded(16))));
    return map;
}

struct Fixture
{
    QTemporaryDir dir;
    QString projectPath;
    QList<QString> spritePaths;
    QList<QByteArray> mapBytes;
    QList<QByteArray> compressedMaps;
    std::unique_ptr<Project> project;

    Fixture()
    {
        projectPath = dir.filePath(QStringLiteral("bench.lmp"));
        project = std::make_unique<Project>();
        project->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(projectPath));
        for (int i = 0; i < kSprites; ++i) {
            const QString path = dir.filePath(QStringLiteral("sprite%1.png").arg(i));
            makeSprite(i).save(path, "PNG");
            spritePaths.append(path);
            const AngleImage map = makeMap(i);
            mapBytes.append(map.toByteArray());
            compressedMaps.append(qCompress(mapBytes.last()));
            auto* body = new Body(project.get());
            body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
            body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(map);
            project->bodies()->addWithoutUndo(body);
        }
        DataModelWriter(project.get()).writeToFile();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

template <class F>
double seconds(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the loop body, and the parts (best of two) in the same run.
template <class Op, class Parts>
void timeAgainstParts(benchmark::State& state, Parts&& parts, Op&& op)
{
    const double reference = std::min(seconds(parts), seconds(parts));
    double total = 0;
    for (auto _ : state)
        total += seconds(op);
    const double perIteration = total / double(state.iterations());
    state.counters["parts_ms"] = reference * 1e3;
    state.counters["op_ms"] = perIteration * 1e3;
    state.counters["ratio"] = perIteration / reference;
}

void BM_OpenProject(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAgainstParts(
        state,
        [&] {
            for (const QString& path : f.spritePaths) {
                const QImage image =
                    QtUniversalImageLoader::ImageLoader::instance()->read(path, {}, nullptr);
                benchmark::DoNotOptimize(image.constBits());
            }
            for (const QByteArray& compressed : f.compressedMaps) {
                const QByteArray bytes = qUncompress(compressed);
                benchmark::DoNotOptimize(bytes.constData());
            }
        },
        [&] {
            DataModelReader reader;
            std::unique_ptr<Project> project(reader.readFromFile(f.projectPath));
            for (int i = 0; i < project->bodies()->count(); ++i) {
                Body* body = project->bodies()->at(i);
                body->sprite()->load(body->paintedNormalMap()->image().size(), false);
            }
            benchmark::DoNotOptimize(project.get());
        });
}

void BM_SaveProject(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAgainstParts(
        state,
        [&] {
            const QList<QByteArray> compressed = GParallelDeflate::qCompressedAll(f.mapBytes);
            benchmark::DoNotOptimize(compressed.constData());
        },
        [&] { DataModelWriter(f.project.get()).writeToFile(); });
}

} // namespace

BENCHMARK(BM_OpenProject)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveProject)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Sprite icons are pixmaps, which need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
