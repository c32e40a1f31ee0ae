#include "imaging/emboss.h"

#include "imaging/parallelrows.h"

void Emboss::emboss(const QImage& image, double height, FloatImage& output, QRect rect)
{
    const QRect outputRect(QPoint(0, 0), output.size());
    rect = rect.isNull() ? outputRect : (rect & outputRect);
    // Pixels are read as 0xAARRGGBB words; the area never reaches past the image.
    QImage src = image;
    if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32
        && src.format() != QImage::Format_ARGB32_Premultiplied)
        src = src.convertToFormat(QImage::Format_ARGB32);
    rect &= src.rect();
    if (rect.isEmpty())
        return;

    const int w = output.size().width();
    float* samples = output.data();
    const uchar* bits = src.constBits();
    const qsizetype bpl = src.bytesPerLine();
    constexpr double kR = 0.2126 / 256;
    constexpr double kG = 0.7152 / 256;
    constexpr double kB = 0.0722 / 256;
    ParallelRows::forEachBand(rect.top(), rect.bottom() + 1, rect.width(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const quint32* line = reinterpret_cast<const quint32*>(bits + y * bpl);
            float* dst = samples + qsizetype(y) * w;
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const quint32 c = line[x];
                const float luminance = float((c >> 16 & 0xff) * kR + (c >> 8 & 0xff) * kG + (c & 0xff) * kB);
                dst[x] = float(luminance * height);
            }
        }
    });
}
