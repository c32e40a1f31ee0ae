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

    // The widest vector instructions the blur uses: 0 none, 1 AVX2, 2 AVX-512
    // (each only where the processor has them). Returns the previous limit.
    // Every level gives the same values; tests compare them.
    static int limitInstructionSet(int level);
};
