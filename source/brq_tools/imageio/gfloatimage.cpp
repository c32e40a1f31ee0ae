#include "imageio/gfloatimage.h"

GFloatImage::GFloatImage(const QImage& image, bool premultiply)
    : mWidth(image.width()), mHeight(image.height())
{
    mPixels.resize(size_t(mWidth) * size_t(mHeight));
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < mHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < mWidth; ++x) {
            const QRgb c = line[x];
            GFloatColor& f = at(x, y);
            f.r = float(qRed(c));
            f.g = float(qGreen(c));
            f.b = float(qBlue(c));
            f.a = float(qAlpha(c));
            if (premultiply) {
                const float factor = f.a / 255.f;
                f.r *= factor;
                f.g *= factor;
                f.b *= factor;
            }
        }
    }
}

GFloatImage::~GFloatImage() = default;
