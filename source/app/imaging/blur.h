#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

// Gaussian blur of height fields and slope images for a radius in pixels: the
// smoothness of the bevel and emboss filters and the smoothing brush.
class Blur
{
public:
    static void gaussianBlur(FloatImage& image, double radius);
    // Both slope channels, each on its own.
    static void gaussianBlur(AngleImage& image, double radius);
    static int kernelSizeForRadius(double radius);
};
