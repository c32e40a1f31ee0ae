#pragma once

#include "base/error.h"
#include "imaging/imagebytes.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

// Axis of a mirror operation, shared by the float and the angle image.
enum class Direction {
    Vertical = 0,   // rows reversed
    Horizontal = 1, // columns reversed
};

// Storage and geometry of a row-major pixel image with implicitly shared pixels,
// written once for every pixel kind. Derived is the image class, so the operations
// return it. Pixel is a four-byte plain value that lists may move with memcpy.
//
// Derived may hide the static hooks in the protected part: pixels that carry a
// direction turn with the image (kDirectedPixels and turnedPixel/mirroredPixel),
// and pixels that compare other than by their bytes bring samePixels. Hooks are
// resolved at compile time, so the loops stay as tight as hand-written ones.
template <typename Derived, typename Pixel>
class Raster
{
public:
    Raster() = default;
    Raster(const QSize& size, Pixel value) : Raster(size.width(), size.height(), value) {}
    Raster(int width, int height, Pixel value)
        : mWidth(width), mHeight(height), mPixels(pixelCount(width, height), value)
    {
    }
    // Shares the list; its length is the caller's business.
    Raster(int width, int height, const QList<Pixel>& pixels) : mWidth(width), mHeight(height), mPixels(pixels) {}

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    QSize size() const { return QSize(mWidth, mHeight); }
    QRect rect() const { return QRect(0, 0, mWidth, mHeight); }
    bool isEmpty() const { return mWidth == 0 || mHeight == 0; }
    // True when no other copy shares the pixels, so writing costs no copy.
    bool isDetached() const { return mPixels.isDetached(); }

    QList<Pixel> pixels() const { return mPixels; }
    void setPixels(const QList<Pixel>& pixels) { mPixels = pixels; }

    // Raw row-major pixels; data() makes the storage this image's own first.
    const Pixel* constData() const { return mPixels.constData(); }
    Pixel* data() { return mPixels.data(); }
    Pixel pixel(int x, int y) const { return mPixels.at(qsizetype(y) * mWidth + x); }
    void setPixel(int x, int y, Pixel value) { mPixels[qsizetype(y) * mWidth + x] = value; }

    void fill(Pixel value) { mPixels.fill(value); }
    void resize(int width, int height, Pixel value);
    void resize(const QSize& size, Pixel value) { resize(size.width(), size.height(), value); }

    friend bool operator==(const Derived& a, const Derived& b) { return a.equals(b); }
    friend bool operator!=(const Derived& a, const Derived& b) { return !a.equals(b); }

    // Out of this image reads as the default pixel; a null rect gives an empty image.
    Derived subImage(const QRect& rect) const;
    // Quarter turns clockwise; other angles throw Error.
    Derived rotated(int degrees) const;
    Derived mirrored(Direction direction) const;

    QByteArray toByteArray() const { return ImageBytes::encode(mWidth, mHeight, mPixels.constData(), mPixels.size()); }

protected:
    ~Raster() = default;
    Raster(const Raster& other) = default;
    Raster(Raster&& other) noexcept = default;
    Raster& operator=(const Raster& other) = default;
    Raster& operator=(Raster&& other) noexcept = default;

    // Values without a direction stay as they are when the image turns.
    static constexpr bool kDirectedPixels = false;
    // With kDirectedPixels, Derived also gives
    //   template <int Degrees> static Pixel turnedPixel(Pixel p);
    //   template <Direction Axis> static Pixel mirroredPixel(Pixel p);

    static bool samePixels(const Pixel* a, const Pixel* b, qsizetype count)
    {
        return std::memcmp(a, b, sizeof(Pixel) * size_t(count)) == 0;
    }

    // Side of a scaled size: rounded to nearest with halves away from zero.
    static int scaledSide(int side, float factor) { return int(std::round(double(side) * double(factor))); }

    // Takes the byte form; false (and nothing changed) where it is damaged or incomplete.
    bool assignBytes(const QByteArray& bytes);

    int mWidth = 0;
    int mHeight = 0;
    QList<Pixel> mPixels;

private:
    static qsizetype pixelCount(int width, int height)
    {
        return qsizetype(std::max(0, width)) * qsizetype(std::max(0, height));
    }

    bool equals(const Derived& other) const;

    template <int Degrees>
    static Pixel turned(Pixel p)
    {
        if constexpr (Derived::kDirectedPixels)
            return Derived::template turnedPixel<Degrees>(p);
        else
            return p;
    }

    template <Direction Axis>
    static Pixel mirroredOnce(Pixel p)
    {
        if constexpr (Derived::kDirectedPixels)
            return Derived::template mirroredPixel<Axis>(p);
        else
            return p;
    }

    static_assert(sizeof(Pixel) == 4, "the byte form stores four bytes a pixel");
    static_assert(std::is_trivially_copyable_v<Pixel>);
};

template <typename Derived, typename Pixel>
void Raster<Derived, Pixel>::resize(int width, int height, Pixel value)
{
    mPixels.resize(pixelCount(width, height));
    mPixels.fill(value);
    mWidth = width;
    mHeight = height;
}

template <typename Derived, typename Pixel>
bool Raster<Derived, Pixel>::equals(const Derived& other) const
{
    if (mWidth != other.mWidth || mHeight != other.mHeight || mPixels.size() != other.mPixels.size())
        return false;
    if (mPixels.isSharedWith(other.mPixels) || mPixels.isEmpty())
        return true;
    return Derived::samePixels(mPixels.constData(), other.mPixels.constData(), mPixels.size());
}

template <typename Derived, typename Pixel>
Derived Raster<Derived, Pixel>::subImage(const QRect& rect) const
{
    if (rect.isNull())
        return Derived();
    Derived result(std::max(0, rect.width()), std::max(0, rect.height()), Pixel());
    const QRect inside = rect & this->rect();
    if (inside.isEmpty() || result.isEmpty())
        return result;
    Pixel* out = result.data();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const Pixel* src = mPixels.constData() + qsizetype(y) * mWidth + inside.left();
        Pixel* dst = out + qsizetype(y - rect.top()) * result.mWidth + (inside.left() - rect.left());
        std::memcpy(dst, src, sizeof(Pixel) * size_t(inside.width()));
    }
    return result;
}

template <typename Derived, typename Pixel>
Derived Raster<Derived, Pixel>::rotated(int degrees) const
{
    const int w = mWidth;
    const int h = mHeight;
    const Pixel* src = mPixels.constData();
    switch (degrees) {
    case 0:
        return static_cast<const Derived&>(*this);
    case 90: {
        Derived result(h, w, Pixel());
        Pixel* out = result.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[qsizetype(x) * h + (h - 1 - y)] = turned<90>(src[qsizetype(y) * w + x]);
        return result;
    }
    case 180: {
        Derived result(w, h, Pixel());
        Pixel* out = result.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[qsizetype(h - 1 - y) * w + (w - 1 - x)] = turned<180>(src[qsizetype(y) * w + x]);
        return result;
    }
    case 270: {
        Derived result(h, w, Pixel());
        Pixel* out = result.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[qsizetype(w - 1 - x) * h + y] = turned<270>(src[qsizetype(y) * w + x]);
        return result;
    }
    default:
        throw Error(QStringLiteral("Invalid rotation angle. Supported angles are 0, 90, 180, 270."));
    }
}

template <typename Derived, typename Pixel>
Derived Raster<Derived, Pixel>::mirrored(Direction direction) const
{
    const int w = mWidth;
    const int h = mHeight;
    Derived result(w, h, Pixel());
    const Pixel* src = mPixels.constData();
    if (direction == Direction::Horizontal) {
        Pixel* out = result.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[qsizetype(y) * w + (w - 1 - x)] = mirroredOnce<Direction::Horizontal>(src[qsizetype(y) * w + x]);
    } else if (direction == Direction::Vertical) {
        Pixel* out = result.data();
        for (int y = 0; y < h; ++y) {
            if constexpr (Derived::kDirectedPixels) {
                for (int x = 0; x < w; ++x)
                    out[qsizetype(h - 1 - y) * w + x] = mirroredOnce<Direction::Vertical>(src[qsizetype(y) * w + x]);
            } else {
                std::memcpy(out + qsizetype(h - 1 - y) * w, src + qsizetype(y) * w, sizeof(Pixel) * size_t(w));
            }
        }
    }
    return result;
}

template <typename Derived, typename Pixel>
bool Raster<Derived, Pixel>::assignBytes(const QByteArray& bytes)
{
    int width = 0;
    int height = 0;
    qsizetype count = 0;
    if (!ImageBytes::checkHeader(bytes, width, height, count))
        return false;
    QList<Pixel> pixels(count);
    if (count > 0)
        ImageBytes::copyInBands(reinterpret_cast<char*>(pixels.data()), bytes.constData() + ImageBytes::headerSize,
                                size_t(4 * count));
    mWidth = width;
    mHeight = height;
    mPixels = std::move(pixels);
    return true;
}
