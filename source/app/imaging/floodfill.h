#pragma once

#include "imaging/floatimage.h"

#include <QImage>
#include <QPoint>

// The magic wand: the opaque pixels connected to a seed whose colour lies within a
// tolerance of the seed's colour.
class FloodFill
{
public:
    // 1 for the region and 0 elsewhere, or the reverse with invert. The seed must
    // lie inside the image.
    static FloatImage floodFillMask(const QImage& image, const QPoint& seed, int tolerance, bool invert);
    // The same mask written into target, whose storage is reused when it has
    // the image's size and no other image shares it, so a caller that keeps a
    // spare mask costs no fresh memory at sprite sizes. Returns how many
    // samples are 1, so a caller learns whether anything is selected without
    // reading the mask again.
    static qsizetype floodFillMaskInto(const QImage& image, const QPoint& seed, int tolerance, bool invert,
                                       FloatImage& target);
};
