#pragma once

#include <QImage>

#include <vector>

// One colour in floats, each channel on the scale 0..255.
struct GFloatColor
{
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;
};

// A floating-point RGBA copy of a QImage: the working buffer of error diffusion.
class GFloatImage
{
public:
    // With premultiply, red, green and blue are multiplied by alpha / 255.
    GFloatImage(const QImage& image, bool premultiply);
    virtual ~GFloatImage();

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    GFloatColor& at(int x, int y) { return mPixels[size_t(y) * size_t(mWidth) + size_t(x)]; }
    const GFloatColor& at(int x, int y) const { return mPixels[size_t(y) * size_t(mWidth) + size_t(x)]; }

private:
    std::vector<GFloatColor> mPixels;
    int mWidth = 0;
    int mHeight = 0;
};
