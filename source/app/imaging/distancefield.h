#pragma once

#include "imaging/floatimage.h"

#include <QImage>
#include <QList>

#include <vector>

#include <cstdlib>
#include <limits>
#include <memory>

// Anti-aliased Euclidean distance transform (Gustavson and Strand), under its
// published names. Every array is w x h, row by row. The nearest object pixel of
// (x, y) is (x - distx, y - disty); 1000000 marks a pixel that nothing reached.
void computegradient(const double* img, int w, int h, double* gx, double* gy);
double edgedf(double gx, double gy, double a);
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
               int xi, int yi);
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist);
// The same transform along a single column or a single row.
void edtaa3W1(const double* img, const double* gx, const double* gy, int h, short* disty, double* dist);
void edtaa3H1(const double* img, const double* gx, const double* gy, int w, short* distx, double* dist);

// The steps from a sprite's outline to the height profile of a bevel: distance of
// every opaque pixel to the edge of the shape and a quarter-circle rim over it.
class DistanceField
{
public:
    // 0 repeats the edge pixels into the added frame; any other value leaves it transparent.
    enum BorderType { BorderRepeat = 0, BorderTransparent = 1 };

    // Releases what malloc or calloc handed out: the transform's buffers come
    // from calloc, whose zeroed pages cost nothing until touched.
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };

    static QImage reduceSemiTransparentParts(const QImage& image);
    static QImage addBorder(const QImage& image, BorderType type, int n);
    static FloatImage distanceField(const QImage& image, const FloatImage& mask);
    // distanceField(addBorder(reduceSemiTransparentParts(image), type, 1), mask.addBorder(1, true)),
    // value for value, without those full-size copies; an empty mask selects every pixel.
    // Distances of limit or more come out as limit: only the pixels near an edge
    // are swept, which saves most of the work on a large sprite's inside. A limit
    // below 0 counts as 0; NaN as none.
    static FloatImage outlineDistanceField(const QImage& image, const FloatImage& mask, BorderType type,
                                           float limit = std::numeric_limits<float>::infinity());
    // Distances of a coverage image, w * h of them; null when memory ran out.
    static std::unique_ptr<double[], FreeDeleter> distanceField(const double* coverage, int w, int h);
    static FloatImage distanceFieldToHeightField(const FloatImage& distances, float width, float height);
    // The same heights written into target, whose block is reused when nobody
    // else holds it and it has the field's size.
    static void distanceFieldToHeightField(const FloatImage& distances, float width, float height,
                                           FloatImage& target);
    // The same heights; an unshared field becomes them in place instead of in a new image.
    static FloatImage distanceFieldToHeightField(FloatImage&& distances, float width, float height);
    static QList<float> calculateContour(int n, float height);

    // The heights of distanceFieldToHeightField one stretch of samples at a
    // time, for passes that take them as they go.
    class HeightProfile
    {
    public:
        HeightProfile(float width, float height);
        void heights(const float* distances, float* heights, int count) const;

        // Stretches of distances whose heights are one value: the full height
        // from the width on, the edge's where no distance is positive.
        struct Stretch
        {
            int from;
            int to;
            bool full;
        };
        // The stretches of count distances at least minLength long, in order,
        // into stretches; they start at multiples of 8 and end at one or at count.
        void flatStretches(const float* distances, int count, int minLength, std::vector<Stretch>& stretches) const;
        // The heights of those stretches.
        float fullHeight() const { return mHeight; }
        float edgeHeight() const { return mTable.isEmpty() ? mHeight : mTable.first(); }

    private:
        float mWidth;
        float mHeight;
        QList<float> mTable;
    };
};
