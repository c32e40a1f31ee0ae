#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <QImage>
#include <QRect>

// Conversions between height fields, slope images and normal-map colours, and
// the clean-up of a normal map before export. Stateless: static functions only.
// The vector and multi-threaded paths give exactly the bits of the per-pixel
// functions below.
class NormalMapper
{
public:
    NormalMapper() = delete;

    // Sobel gradient of the heights into the target inside rect (null: whole target).
    static void heightMapToAngleImage(const FloatImage& heights, AngleImage& target, QRect rect);

    // Normal-map colours (0xAARRGGBB) of the slopes inside rect into a 32-bit
    // target. Throws OutOfMemoryError when the target has no pixel memory.
    static void angleImageToNormalMap(const AngleImage& slopes, QImage& target, const QRect& rect, bool invertYAxis,
                                      bool zAxis8Bit);
    static void angleImageToNormalMap(const AngleImage& slopes, QImage& target);

    // Colours of the Sobel slopes of the heights into a 32-bit target, which
    // shows the heights from origin on: the values of heightMapToAngleImage over
    // the whole field and then angleImageToNormalMap of that part, without the
    // slope image between them. Throws OutOfMemoryError when the target has no
    // pixel memory.
    static void heightMapToNormalMap(const FloatImage& heights, const QPoint& origin, QImage& target,
                                     bool invertYAxis, bool zAxis8Bit);

    // The Sobel slopes of the heights from origin on added onto base, clamped
    // per component, into target (base's size): the values of
    // heightMapToAngleImage over the whole field and then of a copy of base
    // with AngleImagePainter::blit<AngleBlendMode::Add> of the slopes from
    // origin on, without the slope image and the copy between them. The target's
    // block is reused when nobody else holds it. Throws OutOfMemoryError.
    static void addHeightSlopes(const FloatImage& heights, const QPoint& origin, const AngleImage& base,
                                AngleImage& target);

    // Slopes of a normal-map image; the target takes the image's size.
    static void normalMapToAngleImage(const QImage& normalMap, AngleImage& target);

    // Final colour and alpha of the normal map where the sprite is not opaque.
    static void clearTransparency(const QImage& sprite, QImage& normalMap, bool transparentBackground);

    // One output row of the Sobel gradient, columns first to last; the row
    // pointers start at column 0 and columns outside [0, width) repeat the edge.
    static void sobelLine(int first, int last, int width, const float* above, const float* at, const float* below,
                          AngleImage::Pixel* out);

    // The per-pixel definitions.
    static quint32 slopeToColor(AngleImage::Pixel slope, bool invertYAxis, bool zAxis8Bit);
    static AngleImage::Pixel colorToSlope(quint32 color);
};
