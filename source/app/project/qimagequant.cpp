#include "project/qimagequant.h"

#include <libimagequant.h>

#include <cstring>
#include <new>
#include <vector>

struct QImageQuantData
{
    liq_attr* attributes = nullptr;
    liq_image* inputImage = nullptr;
    // libimagequant reads the pixels in place: they live as long as inputImage.
    std::vector<unsigned char> pixels;
    float ditheringLevel = 1.f;
    int width = 0;
    int height = 0;
};

QImageQuant::QImageQuant(const QImage& image, float ditheringLevel, int speed, int maxColors)
    : d(std::make_unique<QImageQuantData>())
{
    d->attributes = liq_attr_create();
    d->width = image.width();
    d->height = image.height();
    d->ditheringLevel = ditheringLevel;
    if (!d->attributes)
        return;
    liq_set_speed(d->attributes, speed);
    liq_set_max_colors(d->attributes, maxColors);
    createInput(image);
}

QImageQuant::~QImageQuant()
{
    if (d->attributes)
        liq_attr_destroy(d->attributes);
    if (d->inputImage)
        liq_image_destroy(d->inputImage);
}

void QImageQuant::createInput(QImage image)
{
    if (d->width <= 0 || d->height <= 0)
        return; // the library refuses an empty image; compress() then fails
    image = image.convertToFormat(QImage::Format_ARGB32);
    try {
        d->pixels.resize(size_t(d->width) * size_t(d->height) * 4);
    } catch (const std::bad_alloc&) {
        return;
    }
    unsigned char* out = d->pixels.data();
    for (int y = 0; y < d->height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < d->width; ++x) {
            const QRgb c = line[x];
            *out++ = uchar(qRed(c));
            *out++ = uchar(qGreen(c));
            *out++ = uchar(qBlue(c));
            *out++ = uchar(qAlpha(c));
        }
    }
    d->inputImage = liq_image_create_rgba(d->attributes, d->pixels.data(), d->width, d->height, 0);
}

QImage QImageQuant::compress()
{
    if (!d->attributes || !d->inputImage)
        return QImage();
    liq_result* result = nullptr;
    if (liq_image_quantize(d->inputImage, d->attributes, &result) != LIQ_OK || !result)
        return QImage();
    liq_set_dithering_level(result, d->ditheringLevel);

    QImage image;
    std::vector<unsigned char> indices;
    try {
        indices.resize(size_t(d->width) * size_t(d->height));
    } catch (const std::bad_alloc&) {
        liq_result_destroy(result);
        return QImage();
    }
    if (liq_write_remapped_image(result, d->inputImage, indices.data(), indices.size()) == LIQ_OK) {
        image = QImage(d->width, d->height, QImage::Format_Indexed8);
        if (!image.isNull()) {
            for (int y = 0; y < d->height; ++y)
                std::memcpy(image.scanLine(y), indices.data() + size_t(y) * size_t(d->width), size_t(d->width));
            const liq_palette* palette = liq_get_palette(result);
            image.setColorCount(int(palette->count));
            for (unsigned i = 0; i < palette->count; ++i) {
                const liq_color& c = palette->entries[i];
                image.setColor(int(i), qRgba(c.r, c.g, c.b, c.a));
            }
        }
    }
    liq_result_destroy(result);
    return image;
}
