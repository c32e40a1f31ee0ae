#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace QtUniversalImageLoader {

// The decoder-side image of the TGA and PSD readers and the TGA writer:
// 32-bit colours (0xAARRGGBB) addressed as x + y * width, RGB or ARGB.
class UilImage
{
public:
    enum class Format { RGB, ARGB };

    UilImage() = default;

    // False when the pixels cannot be allocated; the image is then empty.
    bool allocate(unsigned width, unsigned height, unsigned depth = 1);

    unsigned width() const { return mWidth; }
    unsigned height() const { return mHeight; }
    unsigned depth() const { return mDepth; }
    Format format() const { return mFormat; }
    void setFormat(Format format) { mFormat = format; }

    uint32_t pixel(size_t index) const { return mPixels[index]; }
    uint32_t& pixel(size_t index) { return mPixels[index]; }
    const uint32_t* pixels() const { return mPixels.data(); }
    uint32_t* pixels() { return mPixels.data(); }

private:
    unsigned mWidth = 0;
    unsigned mHeight = 0;
    unsigned mDepth = 0;
    Format mFormat = Format::RGB;
    std::vector<uint32_t> mPixels;
};

// ARGB32 for ARGB images, RGB32 (alpha forced to 255) for RGB ones; throws
// Error("Out of memory while loading tga file") when the QImage cannot be made.
QImage uilImageToQImage(UilImage* image);
// A new image the caller deletes: ARGB when the QImage has an alpha channel, else RGB.
UilImage* QImageToUilImage(const QImage& image);

} // namespace QtUniversalImageLoader
