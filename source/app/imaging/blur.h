#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <functional>
#include <span>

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
    // Columns [from, to) where the three rows handed to a sink hold one and
    // the same finite value, in order; others may hold one value too.
    struct Flat
    {
        int from;
        int to;
    };
    // Takes row y of a blurred image with the rows above and below it (the
    // edge row standing in outside the image) and where the three are flat.
    // Called from several threads at once, in order of y within each thread's
    // band of rows; the rows are only valid during the call.
    using RowSink = std::function<void(int y, const float* above, const float* at, const float* below,
                                       std::span<const Flat> flat)>;
    // The same blur with its rows [first, end) handed to sink as they are
    // finished: the bits of blurring into a target and reading them there,
    // without a full-size image. alone: all in the calling thread, for a
    // caller that shares its own work out. seekFlats false: the sink gets no
    // flat columns, for rows that seldom hold any, where looking costs more
    // than it saves. Throws std::bad_alloc.
    static void gaussianBlur(int w, int h, const RowSource& rows, double radius, int first, int end,
                             const RowSink& sink, bool alone = false, bool seekFlats = true);
    static int kernelSizeForRadius(double radius);

    // The widest vector instructions the blur uses: 0 none, 1 AVX2, 2 AVX-512
    // (each only where the processor has them). Returns the previous limit.
    // Every level gives the same values; tests compare them.
    static int limitInstructionSet(int level);
};
