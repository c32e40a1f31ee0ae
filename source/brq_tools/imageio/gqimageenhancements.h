#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// Static QImage operations of the tool-kit: transparency clean-up, bounding box
// of the visible pixels, reduction to low-bit pixel formats, premultiplication,
// quarter-turn rotations, gradients, comparison and 8-bit reduction.
class GQImageEnhancements
{
public:
    // Targets of the quantisers (bits per channel R, G, B, A).
    enum PixelFormat {
        RGBA1111 = 0,
        RGBA4444 = 1,
        RGBA5551 = 2,
        RGBA5555 = 3,
        RGBA8888 = 4,
        BGRA8888 = 5,
        RGB888 = 6,
        RGB565 = 7
    };
    // Error-diffusion rule of quantDither; other values quantise without diffusion.
    enum DitherType {
        SierraLite = 0,
        SierraLiteAlt = 1,
        FloydSteinberg = 2,
        FloydSteinbergAlt = 3,
        Atkinson = 4,
        AtkinsonAlt = 5
    };
    enum ExtrudeMode { ColorOnly = 0, ColorAndAlpha = 1 };

    GQImageEnhancements() = delete;

    static QImage flushTransparency(const QImage& image);
    static QRect nonTransparentArea(const QImage& image, int threshold);
    static QImage quantLinear(const QImage& image, PixelFormat format, bool premultiply);
    static QImage quantNearestNeighbour(const QImage& image, PixelFormat format, bool premultiply);
    static QImage quantDither(DitherType type, const QImage& image, PixelFormat format, bool diffuseAlpha,
                              bool premultiply);
    static QImage premultiplyAlpha(const QImage& image);
    static QImage rotateCW(const QImage& image);
    static QImage rotateCCW(const QImage& image);
    static QImage rotate180(const QImage& image);
    static QImage createHorizontalGradient(QSize size, unsigned colorLeft, unsigned colorRight);
    static bool deepCompare(const QImage& a, const QImage& b);
    static QImage convertTo8BitLossLess(const QImage& image);
    // Extrudes the visible colours into the transparent pixels up to `distance`.
    // It needs the distance transform of the imaging core, so it is defined
    // with GTransparencyFill in the application's imaging library.
    static QImage transparencyFill(QImage image, unsigned distance, ExtrudeMode mode);
};
