#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <functional>

// Gaussian blur of height fields and slope images for a radius in pixels: the
// smoothness of the bevel and emboss filters and the smoothing brush.
class Blur
{
public:
    static void gaussianBlur(FloatImage& image, double radius);
    // Both slope channels, each on its own.
    static void gaussianBlur(AngleImage& image, double radius);
    // Writes row y's w samples to out; called from several threads at once.
    using RowSource = std::function<void(int y, float* out)>;
    // The blur of the w x h image whose rows come from rows, into target (its
    // block reused when nobody else holds it): the same bits as making the
    // image first and blurring it, without the pass over it. Throws OutOfMemoryError.
    static void gaussianBlur(int w, int h, const RowSource& rows, FloatImage& target, double radius);
    static int kernelSizeForRadius(double radius);

    // The widest vector instructions the blur uses: 0 none, 1 AVX2, 2 AVX-512
    // (each only where the processor has them). Returns the previous limit.
    // Every level gives the same values; tests compare them.
    static int limitInstructionSet(int level);
};
