#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QSize>

// Axis of a mirror operation, shared by the float and the angle image.
enum class Direction {
    Vertical = 0,   // rows reversed
    Horizontal = 1, // columns reversed
};

// Single-channel raster of floats: height canvases, brush stamps, weight masks
// and pixel selections (1.0 = selected). An implicitly shared value.
class FloatImage
{
public:
    FloatImage();
    FloatImage(const QSize& size, float value);
    FloatImage(int width, int height, float value);
    // Shares the list; its length is the caller's business.
    FloatImage(int width, int height, const QList<float>& pixels);
    FloatImage(const FloatImage& other) = default;
    FloatImage(FloatImage&& other) noexcept = default;
    FloatImage& operator=(const FloatImage& other) = default;
    FloatImage& operator=(FloatImage&& other) noexcept = default;
    ~FloatImage();

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    QSize size() const { return QSize(mWidth, mHeight); }
    QRect rect() const { return QRect(0, 0, mWidth, mHeight); }
    bool isEmpty() const { return mWidth == 0 || mHeight == 0; }

    QList<float> pixels() const { return mPixels; }
    void setPixels(const QList<float>& pixels);

    // Raw row-major samples; data() makes the storage this image's own first.
    const float* constData() const { return mPixels.constData(); }
    float* data() { return mPixels.data(); }
    float pixel(int x, int y) const { return mPixels.at(qsizetype(y) * mWidth + x); }
    void setPixel(int x, int y, float value) { mPixels[qsizetype(y) * mWidth + x] = value; }

    void fill(float value);
    void resize(int width, int height, float value);
    void resize(const QSize& size, float value);

    float interpolatedPixel(float x, float y) const;
    void minMax(float& min, float& max) const;
    bool hasUniformValue(float value) const;
    QRect nonEmptyArea() const;

    bool operator==(const FloatImage& other) const;
    bool operator!=(const FloatImage& other) const { return !(*this == other); }

    FloatImage subImage(const QRect& rect) const;
    FloatImage addBorder(int border, bool extend) const;
    FloatImage rotated(int degrees) const;
    FloatImage mirrored(Direction direction) const;
    FloatImage scaled(float factor) const;

    QImage toQImageAlphaChannel() const;
    static FloatImage fromAlphaChannel(const QImage& image);
    QImage toQImageNormalizedGrayscale() const;

    QByteArray toByteArray() const;
    // Throws Error for data that is not a complete byte form; this image is then unchanged.
    void fromByteArray(const QByteArray& bytes);

private:
    int mWidth = 0;
    int mHeight = 0;
    QList<float> mPixels;
};

Q_DECLARE_METATYPE(FloatImage)
