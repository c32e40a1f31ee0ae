#pragma once

#include "imaging/floatimage.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QSize>

// The stored form of a painted normal map: per pixel the surface slope along x
// and y as signed 16-bit values of 256 * slope. An implicitly shared value.
class AngleImage
{
public:
    // One 32-bit word: x in the low half, y in the high half.
    struct Pixel
    {
        qint16 x = 0;
        qint16 y = 0;

        constexpr Pixel() = default;
        constexpr Pixel(qint16 xSlope, qint16 ySlope) : x(xSlope), y(ySlope) {}
        constexpr bool operator==(const Pixel& other) const = default;
    };

    AngleImage();
    AngleImage(const QSize& size, Pixel value);
    AngleImage(int width, int height, Pixel value);
    // Shares the list; its length is the caller's business.
    AngleImage(int width, int height, const QList<Pixel>& pixels);
    AngleImage(const AngleImage& other) = default;
    AngleImage(AngleImage&& other) noexcept = default;
    AngleImage& operator=(const AngleImage& other) = default;
    AngleImage& operator=(AngleImage&& other) noexcept = default;
    ~AngleImage();

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    QSize size() const { return QSize(mWidth, mHeight); }
    QRect rect() const { return QRect(0, 0, mWidth, mHeight); }
    bool isEmpty() const { return mWidth == 0 || mHeight == 0; }
    // True when no other copy shares the pixels, so writing costs no copy.
    bool isDetached() const { return mPixels.isDetached(); }

    QList<Pixel> pixels() const { return mPixels; }
    void setPixels(const QList<Pixel>& pixels);

    // Raw row-major pixels; data() makes the storage this image's own first.
    const Pixel* constData() const { return mPixels.constData(); }
    Pixel* data() { return mPixels.data(); }
    Pixel pixel(int x, int y) const { return mPixels.at(qsizetype(y) * mWidth + x); }
    void setPixel(int x, int y, Pixel value) { mPixels[qsizetype(y) * mWidth + x] = value; }

    void fill(Pixel value);
    void resize(int width, int height, Pixel value);
    void resize(const QSize& size, Pixel value);

    bool operator==(const AngleImage& other) const;
    bool operator!=(const AngleImage& other) const { return !(*this == other); }

    QByteArray toByteArray() const;
    // Throws Error for data that is not a complete byte form; this image is then unchanged.
    void fromByteArray(const QByteArray& bytes);

    AngleImage subImage(const QRect& rect) const;
    AngleImage rotated(int degrees) const;
    AngleImage mirrored(Direction direction) const;
    AngleImage scaled(float factor) const;

    // The normal-map colours of this image (RGB32).
    QImage toQImage() const;

private:
    int mWidth = 0;
    int mHeight = 0;
    QList<Pixel> mPixels;
};

static_assert(sizeof(AngleImage::Pixel) == 4);
// A plain word: zero bytes are the default pixel, so lists may fill and move it with memset and memcpy.
Q_DECLARE_TYPEINFO(AngleImage::Pixel, Q_PRIMITIVE_TYPE);

Q_DECLARE_METATYPE(AngleImage::Pixel)
Q_DECLARE_METATYPE(AngleImage)
