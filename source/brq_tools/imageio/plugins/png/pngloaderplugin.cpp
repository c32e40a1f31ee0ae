#include "imageio/plugins/png/pngloaderplugin.h"

#include "base/error.h"
#include "base/filetools.h"
#include "imageio/gto8bitlossless.h"
#include "imageio/plugins/png/pngencoder.h"
#include "imageio/plugins/png/zopflipng.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdlib>
#include <memory>

namespace QtUniversalImageLoader {

namespace {

// zopfli hands out its result from malloc.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

QByteArray encodeWithQt(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setCompression(100);
    writer.write(image);
    return bytes;
}

} // namespace

PNGLoaderPlugin::PNGLoaderPlugin(ImageLoader* loader)
    : ImageLoaderPlugin(loader, {QStringLiteral("png")}, QStringLiteral("PNG"))
{
}

PNGLoaderPlugin::~PNGLoaderPlugin() = default;

QImage PNGLoaderPlugin::read(const QString& /*fileName*/, const ReadOptions& /*options*/, FileDetails* /*details*/)
{
    throw Error(QStringLiteral("This plugin only supports writing PNG files."));
}

void PNGLoaderPlugin::write(const QString& fileName, const QImage& image, const QString& /*format*/,
                            const WriteOptions& options)
{
    const int level = options.pngOptimizationLevel;
    QImage work = image;
    if (level > 0 && work.format() != QImage::Format_Indexed8)
        work = GTo8BitLossless::convertTo8BitLossLess(work);

    if (level <= 1 && PNGEncoder::canEncode(work)) {
        // Large maps are filtered and deflated on all cores.
        FileTools::writeAll(fileName, PNGEncoder::encode(work), FileTools::Binary);
        return;
    }
    if (level <= 1) {
        QSaveFile file(fileName);
        bool ok = file.open(QIODevice::WriteOnly);
        if (ok) {
            QImageWriter writer(&file, "PNG");
            writer.setCompression(100);
            ok = writer.write(work) && file.commit();
        }
        if (!ok)
            throw Error(QStringLiteral("%1: Failed to write file").arg(fileName));
        return;
    }

    const QByteArray qtBytes = encodeWithQt(work);
    const QByteArray bytes = recompress(qtBytes, level, work.format() == QImage::Format_Indexed8, fileName);
    // Creates the folder; written beside the target and renamed over it.
    FileTools::writeAll(fileName, bytes, FileTools::Binary);
}

QByteArray PNGLoaderPlugin::recompress(const QByteArray& png, int level, bool keepColorType, const QString& fileName)
{
    CZopfliPNGOptions options;
    CZopfliPNGSetDefaults(&options);
    char pHYs[] = "pHYs";
    char* keep[] = {pHYs};
    options.keepchunks = keep;
    options.num_keepchunks = 1;
    ZopfliPNGFilterStrategy zero[] = {kStrategyZero};
    if (level == 2) {
        options.use_zopfli = 0;
        options.auto_filter_strategy = 0;
        options.filter_strategies = zero;
        options.num_filter_strategies = 1;
    } else if (level == 3) {
        options.use_zopfli = 0;
    } else if (level >= 4 && level <= 7) {
        options.num_iterations = 3 * (level - 3);
        options.num_iterations_large = level - 3;
    }

    unsigned char* output = nullptr;
    size_t resultSize = 0;
    const int error = CZopfliPNGOptimize(reinterpret_cast<const unsigned char*>(png.constData()), size_t(png.size()),
                                         &options, 0, &output, &resultSize);
    const std::unique_ptr<unsigned char[], FreeDeleter> result(output);
    if (error != 0)
        throw Error(QStringLiteral("%1: PNG compression error").arg(fileName));
    // zopfli 1.0.3 has no switch to keep the colour type, and lodepng turns a
    // black-and-white palette into grey: such a result is not taken.
    constexpr qsizetype kColorTypeOffset = 25; // in IHDR, after signature, length, type, size, depth
    const bool colorTypeKept = !keepColorType
        || (resultSize > size_t(kColorTypeOffset) && png.size() > kColorTypeOffset
            && result[kColorTypeOffset] == uchar(png[kColorTypeOffset]));
    QByteArray bytes = png;
    if (result && resultSize < size_t(png.size()) && colorTypeKept)
        bytes = QByteArray(reinterpret_cast<const char*>(result.get()), qsizetype(resultSize));
    return bytes;
}

QMap<QString, QString> PNGLoaderPlugin::description() const
{
    return {{QStringLiteral("png"), QStringLiteral("PNG file format")}};
}

} // namespace QtUniversalImageLoader
