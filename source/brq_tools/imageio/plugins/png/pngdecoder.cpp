#include "imageio/plugins/png/pngdecoder.h"

#include <QFile>
#include <QImageReader>

#include <spng.h>

#include <cstring>
#include <memory>

namespace QtUniversalImageLoader {

namespace {

struct ContextDeleter
{
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// True where a chunk is present from which Qt's reader makes more than pixels.
bool hasChunksQtInterprets(spng_ctx* ctx)
{
    uint32_t count = 0;
    if (spng_get_text(ctx, nullptr, &count) == 0 && count > 0)
        return true;
    spng_iccp iccp{};
    uint8_t intent = 0;
    double gamma = 0;
    spng_chrm chrm{};
    spng_trns trns{};
    spng_offs offs{};
    spng_exif exif{};
    return spng_get_iccp(ctx, &iccp) == 0 || spng_get_srgb(ctx, &intent) == 0 || spng_get_gama(ctx, &gamma) == 0
           || spng_get_chrm(ctx, &chrm) == 0 || spng_get_trns(ctx, &trns) == 0 || spng_get_offs(ctx, &offs) == 0
           || spng_get_exif(ctx, &exif) == 0;
}

} // namespace

QImage PNGDecoder::decode(const QByteArray& png)
{
    const std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_buffer(ctx.get(), png.constData(), size_t(png.size())) != 0)
        return {};
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || ihdr.bit_depth != 8 || ihdr.interlace_method != 0)
        return {};
    QImage::Format format;
    int fmt;
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        format = QImage::Format_Grayscale8;
        fmt = SPNG_FMT_G8;
        break;
    case SPNG_COLOR_TYPE_TRUECOLOR:
        format = QImage::Format_RGB32;
        fmt = SPNG_FMT_RGBA8;
        break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        format = QImage::Format_ARGB32;
        fmt = SPNG_FMT_RGBA8;
        break;
    default:
        return {};
    }
    // Qt's reader refuses images above its allocation limit; so does this.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limitBytes > 0 && qint64(ihdr.width) * qint64(ihdr.height) * 4 > limitBytes)
        return {};
    if (hasChunksQtInterprets(ctx.get()))
        return {};
    QImage image(int(ihdr.width), int(ihdr.height), format);
    if (image.isNull())
        return {};
    if (spng_decode_image(ctx.get(), nullptr, 0, fmt, SPNG_DECODE_PROGRESSIVE) != 0)
        return {};
    const size_t rowBytes = size_t(ihdr.width) * (fmt == SPNG_FMT_G8 ? 1 : 4);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        const int status = spng_decode_row(ctx.get(), line, rowBytes);
        if (status != 0 && !(status == SPNG_EOI && y + 1 == image.height()))
            return {};
        if (fmt == SPNG_FMT_RGBA8) {
            // Bytes R G B A to the words 0xAARRGGBB Qt keeps.
            auto* words = reinterpret_cast<quint32*>(line);
            for (size_t x = 0; x < ihdr.width; ++x) {
                quint32 rgba;
                std::memcpy(&rgba, line + 4 * x, 4);
                words[x] = (rgba & 0xff00ff00u) | ((rgba & 0xffu) << 16) | ((rgba >> 16) & 0xffu);
            }
        }
    }
    // Chunks after the pixels count as well, as Qt reads them too.
    if (spng_decode_chunks(ctx.get()) != 0 || hasChunksQtInterprets(ctx.get()))
        return {};
    spng_phys phys{};
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1) {
        image.setDotsPerMeterX(int(phys.ppu_x));
        image.setDotsPerMeterY(int(phys.ppu_y));
    }
    return image;
}

QImage PNGDecoder::read(const QString& fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QImage image = decode(file.readAll());
        if (!image.isNull())
            return image;
    }
    return QImageReader(fileName).read();
}

} // namespace QtUniversalImageLoader
