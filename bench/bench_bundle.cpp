// Saving and opening a project bundle with four 4096x4096 painted normal maps:
// the tree writer compresses the payloads (in parallel on the global thread
// pool), the bundle writes each one while the next is compressed; the reader
// unpacks them again. Run with --keep-freed-buffers, as the program runs:
// otherwise every save pays for first touching fresh memory.

#include "base/gparalleldeflate.h"
#include "benchsupport.h"
#include "imaging/angleimage.h"
#include "properties/io/filebundlereader.h"
#include "properties/io/filebundlewriter.h"
#include "properties/values/gproject.h"
#include "properties/values/propertybytearray.h"
#include "properties/io/propertyfactory.h"
#include "properties/io/propertyfilereadvisitor.h"
#include "properties/io/propertyfilesourcexmldom.h"
#include "properties/io/propertyserializer.h"
#include "properties/io/propertyxmlwriter.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kSide = 4096;
constexpr int kMaps = 4;

// A painted-looking slope image: a dome per map, some strokes of noise.
QByteArray paintedMap(int seed)
{
    AngleImage image(kSide, kSide, AngleImage::Pixel());
    QRandomGenerator gen{quint32(seed)};
    const float c = kSide / 2.0f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = (x - c) / c;
            const float dy = (y - c) / c;
            const bool inside = dx * dx + dy * dy < 1.0f;
            qint16 sx = inside ? qint16(std::lround(dx * 96 * 256)) : 0;
            qint16 sy = inside ? qint16(std::lround(dy * 96 * 256)) : 0;
            if (inside && ((x + seed * 31) / 64 + y / 64) % 7 == 0) {
                sx = qint16(sx + int(gen.bounded(512)) - 256);
                sy = qint16(sy + int(gen.bounded(512)) - 256);
            }
            image.setPixel(x, y, AngleImage::Pixel(sx, sy));
        }
    }
    return image.toByteArray();
}

class Document : public GProject
{
public:
    Document() : GProject({})
    {
        for (int i = 0; i < kMaps; ++i)
            addProperty(QStringLiteral("map%1").arg(i), new PropertyByteArray(this));
    }
    PropertyByteArray* map(int i) const { return property<PropertyByteArray>(QStringLiteral("map%1").arg(i)); }
};

class Serializer : public PropertySerializer
{
public:
    explicit Serializer(FileBundleWriter* bundle) : mBundle(bundle) {}
    void saveBinaryLargeObject(const QString& id, const QByteArray& compressed) override
    {
        mBundle->addDataFile(id, compressed);
    }

private:
    FileBundleWriter* mBundle;
};

class Factory : public PropertyFactory
{
public:
    explicit Factory(const FileBundleReader* bundle) : mBundle(bundle) {}
    Property* createProperty(const QString&, const Property*) const override { return nullptr; }
    PropertyEnumElement createEnumElem(const PropertyDescriptionEnum*, const QString&) const override { return {}; }
    QByteArray loadBinaryLargeObject(const QString& id) const override { return mBundle->dataFile(id); }

private:
    const FileBundleReader* mBundle;
};

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < kMaps; ++i) {
            doc.map(i)->setValueWithoutUndoAndAnnounceChange(paintedMap(i));
            doc.map(i)->setUniqueId(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        }
        path = dir.filePath(QStringLiteral("bench.lmp"));
    }
    QTemporaryDir dir;
    Document doc;
    QString path;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void save(Document& doc, const QString& path)
{
    FileBundleWriter bundle(QStringLiteral(".lmxml"), QStringLiteral(".lmp"));
    bundle.open(path);
    Serializer serializer(&bundle);
    PropertyXMLWriter writer(QFileInfo(path).absolutePath(), &serializer);
    bundle.setProjectFileContent(writer.writeToXML(&doc, QStringLiteral("doc")).toString(4));
    bundle.close();
}

void load(const QString& path)
{
    FileBundleReader bundle(QStringLiteral(".lmxml"), QStringLiteral(".lmp"));
    bundle.open(path);
    QDomDocument dom;
    dom.setContent(bundle.projectFileContent());
    Document doc;
    Factory factory(&bundle);
    PropertyFileSourceXmlDom source(dom.documentElement());
    PropertyFileReadVisitor reader(&doc, &factory);
    reader.readFrom(source, &doc, QFileInfo(path).absolutePath());
    benchmark::DoNotOptimize(doc.map(kMaps - 1)->value().size());
}

// CPU seconds of every thread of the process.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 rawBytes()
{
    return qint64(kMaps) * fixture().doc.map(0)->value().size();
}

// One libdeflate stream per map, the maps shared out over the threads; the
// bytes it gives.
qint64 wholeStreams(const QList<QByteArray>& maps)
{
    std::vector<qint64> sizes(size_t(maps.size()), 0);
    GParallelDeflate::forEachJob(int(maps.size()), [&](int i) {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(2);
        const QByteArray& map = maps.at(i);
        const size_t bound = libdeflate_zlib_compress_bound(compressor, size_t(map.size()));
        QByteArray out(qsizetype(bound), Qt::Uninitialized);
        sizes[size_t(i)] = qint64(libdeflate_zlib_compress(compressor, map.constData(), size_t(map.size()), out.data(), bound));
        libdeflate_free_compressor(compressor);
    });
    return std::accumulate(sizes.cbegin(), sizes.cend(), qint64(0));
}

// Arg: threads of the global pool that help the calling thread compress.
void BM_WriteBundle(benchmark::State& state)
{
    Fixture& f = fixture();
    const int saved = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    double saveSeconds = 1e9;
    for (auto _ : state) {
        QElapsedTimer one;
        one.start();
        save(f.doc, f.path);
        saveSeconds = std::min(saveSeconds, one.nsecsElapsed() / 1e9);
    }
    // How many cores the save kept busy on average; on a loaded machine this
    // says why more threads did or did not help.
    state.counters["cores_busy"] = (processCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
    // The references, with the same threads: the maps compressed alone as
    // one libdeflate stream per map on every thread, and in zlib bands (the
    // way the save does it when there are fewer maps than threads), the
    // faster of the two counting; and what one core did before: zlib's
    // default level, one map after the other.
    QList<QByteArray> maps;
    for (int i = 0; i < kMaps; ++i)
        maps.append(f.doc.map(i)->value());
    double whole = 1e9;
    double bands = 1e9;
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(wholeStreams(maps));
        whole = std::min(whole, timer.nsecsElapsed() / 1e9);
        timer.restart();
        for (const QByteArray& map : maps)
            benchmark::DoNotOptimize(GParallelDeflate::qCompressed(map, 2).size());
        bands = std::min(bands, timer.nsecsElapsed() / 1e9);
    }
    const double alone = std::min(whole, bands);
    QElapsedTimer timer;
    timer.start();
    qint64 beforeBytes = 0;
    for (const QByteArray& map : maps)
        beforeBytes += qCompress(map).size();
    const double before = timer.nsecsElapsed() / 1e9;
    QThreadPool::globalInstance()->setMaxThreadCount(saved);
    state.counters["save_ms"] = saveSeconds * 1e3;
    state.counters["alone_whole_ms"] = whole * 1e3;
    state.counters["alone_bands_ms"] = bands * 1e3;
    state.counters["ratio_to_alone"] = saveSeconds / alone;
    state.counters["single_core_default_ms"] = before * 1e3;
    state.counters["speedup"] = before / saveSeconds;
    state.SetBytesProcessed(state.iterations() * rawBytes());
    const qint64 bundleBytes = QFileInfo(f.path).size();
    state.counters["bundle_MB"] = double(bundleBytes) / (1024.0 * 1024.0);
    state.counters["default_MB"] = double(beforeBytes) / (1024.0 * 1024.0);
    state.counters["size_ratio"] = double(bundleBytes) / double(beforeBytes);
    state.counters["raw_MB"] = double(rawBytes()) / (1024.0 * 1024.0);
}
// The maps compressed alone at each zlib level: single-threaded with qCompress
// (what one core did before), and in bands on all cores.
void BM_CompressMaps(benchmark::State& state)
{
    Fixture& f = fixture();
    const int level = int(state.range(0));
    QList<QByteArray> maps;
    for (int i = 0; i < kMaps; ++i)
        maps.append(f.doc.map(i)->value());
    double single = 1e9;
    double bands = 1e9;
    qsizetype singleBytes = 0;
    qsizetype bandBytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        singleBytes = 0;
        for (const QByteArray& map : maps)
            singleBytes += qCompress(map, level).size();
        single = std::min(single, timer.nsecsElapsed() / 1e9);
        timer.restart();
        bandBytes = 0;
        for (const QByteArray& map : maps)
            bandBytes += GParallelDeflate::qCompressed(map, level).size();
        bands = std::min(bands, timer.nsecsElapsed() / 1e9);
    }
    state.counters["single_ms"] = single * 1e3;
    state.counters["bands_ms"] = bands * 1e3;
    state.counters["speedup"] = single / bands;
    state.counters["single_MB"] = double(singleBytes) / (1024.0 * 1024.0);
    state.counters["bands_MB"] = double(bandBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CompressMaps)->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_WriteBundle)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ReadBundle(benchmark::State& state)
{
    Fixture& f = fixture();
    save(f.doc, f.path);
    // The references: the payloads as stored, inflated alone with libdeflate
    // (what the reader uses) and with qUncompress one after the other (zlib
    // on one core, as before).
    QList<QByteArray> payloads;
    {
        FileBundleReader bundle(QStringLiteral(".lmxml"), QStringLiteral(".lmp"));
        bundle.open(f.path);
        for (const QString& name : bundle.dataFileNames())
            payloads.append(bundle.dataFile(name));
    }
    // One payload per thread, as the reader unpacks them.
    const auto inflateAlone = [&payloads] {
        GParallelDeflate::forEachJob(int(payloads.size()), [&payloads](int i) {
            const QByteArray& payload = payloads.at(i);
            libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
            QByteArray out(qsizetype(qFromBigEndian<quint32>(payload.constData())), Qt::Uninitialized);
            libdeflate_zlib_decompress(inflater, payload.constData() + 4, size_t(payload.size() - 4), out.data(),
                                       size_t(out.size()), nullptr);
            benchmark::DoNotOptimize(out.constData());
            libdeflate_free_decompressor(inflater);
        });
    };
    double alone = 1e9;
    double zlibAlone = 1e9;
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer timer;
        timer.start();
        inflateAlone();
        alone = std::min(alone, timer.nsecsElapsed() / 1e9);
        timer.restart();
        for (const QByteArray& payload : std::as_const(payloads))
            benchmark::DoNotOptimize(qUncompress(payload).size());
        zlibAlone = std::min(zlibAlone, timer.nsecsElapsed() / 1e9);
    }
    double best = 1e9;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        load(f.path);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    state.counters["read_ms"] = best * 1e3;
    state.counters["inflate_alone_ms"] = alone * 1e3;
    state.counters["ratio_to_alone"] = best / alone;
    state.counters["qUncompress_ms"] = zlibAlone * 1e3;
    state.counters["speedup"] = zlibAlone / best;
    state.SetBytesProcessed(state.iterations() * rawBytes());
}
BENCHMARK(BM_ReadBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    takeKeepFreedBuffersFlag(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
