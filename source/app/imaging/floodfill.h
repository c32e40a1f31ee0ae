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
    // The same mask; selectedCount receives how many of its samples are 1, so a
    // caller learns whether anything is selected without reading the mask again.
    static FloatImage floodFillMask(const QImage& image, const QPoint& seed, int tolerance, bool invert,
                                    qsizetype& selectedCount);
};
