#pragma once

#include "imaging/angleimage.h"
#include "imaging/blur.h"
#include "imaging/floatimage.h"
#include "imaging/tilechanges.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <utility>
#include <vector>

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
    // The same inside a region: pieces that touch along a row are converted
    // as one, and the rows are shared out by their pixels, so scattered
    // tiles cost no call or split of their own.
    static void angleImageToNormalMap(const AngleImage& slopes, QImage& target, const QRegion& region,
                                      bool invertYAxis, bool zAxis8Bit);

    // Colours of the Sobel slopes of the heights into a 32-bit target, which
    // shows the heights from origin on: the values of heightMapToAngleImage over
    // the whole field and then angleImageToNormalMap of that part, without the
    // slope image between them. Throws OutOfMemoryError when the target has no
    // pixel memory.
    static void heightMapToNormalMap(const FloatImage& heights, const QPoint& origin, QImage& target,
                                     bool invertYAxis, bool zAxis8Bit);

    // heightMapToNormalMap for heights that are made row by row and never held
    // whole, as SlopeAdder below.
    class ColourWriter
    {
    public:
        // For a field of fieldSize with all its samples. Throws
        // OutOfMemoryError when the target has no pixel memory.
        ColourWriter(const QSize& fieldSize, const QPoint& origin, QImage& target, bool invertYAxis, bool zAxis8Bit);
        ColourWriter(const ColourWriter&) = delete;
        ColourWriter& operator=(const ColourWriter&) = delete;

        // The field rows the target shows: [firstRow(), endRow()).
        int firstRow() const { return mArea.top(); }
        int endRow() const { return mArea.bottom() + 1; }

        // Field row y, one of those, with the rows above and below it (the
        // edge row repeated outside the field); where the three are flat the
        // slopes are 0 without computing them.
        void addRow(int y, const float* above, const float* at, const float* below,
                    std::span<const Blur::Flat> flat = {}) const;

    private:
        friend class NormalMapper;
        ColourWriter(const QRect& fieldCover, int fieldWidth, const QPoint& origin, QImage& target, bool invertYAxis,
                     bool zAxis8Bit);

        QRect mArea;
        QPoint mOrigin;
        int mFieldWidth = 0;
        uchar* mBits = nullptr;
        qsizetype mBytesPerLine = 0;
        bool mInvertYAxis = false;
        bool mZAxis8Bit = false;
        quint32 mFlatColour = 0;
    };

    // The Sobel slopes of the heights from origin on added onto base, clamped
    // per component, into target (base's size): the values of
    // heightMapToAngleImage over the whole field and then of a copy of base
    // with AngleImagePainter::blit<AngleBlendMode::Add> of the slopes from
    // origin on, without the slope image and the copy between them. The target's
    // block is reused when nobody else holds it. Throws OutOfMemoryError.
    static void addHeightSlopes(const FloatImage& heights, const QPoint& origin, const AngleImage& base,
                                AngleImage& target);

    // addHeightSlopes for heights that are made row by row and never held
    // whole: the adder prepares the target, then takes the field's rows with
    // their neighbours, from several threads at once.
    class SlopeAdder
    {
    public:
        // For a field of fieldSize with all its samples. The rows of base that
        // get no slopes are copied here. Throws OutOfMemoryError.
        //
        // held says where target's pixels differ from base now: a block kept
        // from an earlier result over the same base (and the same field) is
        // then written only there and where the new slopes land, not all over.
        // made, if given, receives where the result differs from base; it is
        // complete once the adder is gone.
        SlopeAdder(const QSize& fieldSize, const QPoint& origin, const AngleImage& base, AngleImage& target,
                   const RowChanges* held = nullptr, RowChanges* made = nullptr);
        SlopeAdder(const SlopeAdder&) = delete;
        SlopeAdder& operator=(const SlopeAdder&) = delete;

        // The field rows whose slopes land on base: [firstRow(), endRow()).
        int firstRow() const { return mArea.top() + mDy; }
        int endRow() const { return mArea.bottom() + 1 + mDy; }

        // Field row y, one of those, with the rows above and below it (the
        // edge row repeated outside the field); where the three are flat the
        // slopes are 0 without computing them.
        void addRow(int y, const float* above, const float* at, const float* below,
                    std::span<const Blur::Flat> flat = {}) const;

        // The same in parts, for a caller that makes only windows of rows:
        // the field's columns of base are [firstColumn(), endColumn()).
        int firstColumn() const { return mArea.left() + mDx; }
        int endColumn() const { return mArea.right() + 1 + mDx; }
        // Row y's pixels of base outside those columns.
        void addOutside(int y) const;
        // Row y's field columns [from, to) where the heights are level around
        // every pixel: no slopes.
        void addLevel(int y, int from, int to) const;
        // Row y's field columns [from, to) from rows that hold the field's
        // columns [rowStart, rowStart + rowWidth), flat stretches counted in
        // those; every column read lies in them, or past the field's edge.
        void addWindow(int y, int from, int to, int rowStart, int rowWidth, const float* above, const float* at,
                       const float* below, std::span<const Blur::Flat> flat) const;

    private:
        friend class NormalMapper;
        SlopeAdder(const QRect& fieldRect, const QPoint& origin, const AngleImage& base, AngleImage& target,
                   bool copyOthers, const RowChanges* held = nullptr, RowChanges* made = nullptr);
        // Row y of base without slopes: copied, or with its area clamped.
        void copyRow(int y, bool clampArea) const;
        // Calls write(x0, x1) for the runs of columns [from, to) of base row y
        // that target may not hold yet.
        template <class Write>
        void forStale(int y, int from, int to, Write&& write) const;
        // Base clamped into target over count pixels from column x of row y.
        void clampRun(int y, int x, int count) const;
        void noteWritten(int y, int from, int to) const;
        void prefetchWritten(int y, int from, int to) const;

        AngleImage mBase;
        QRect mArea;
        int mDx = 0;
        int mDy = 0;
        int mFieldWidth = 0;
        AngleImage::Pixel* mOut = nullptr;
        // Known only when target kept its block and it was made from base.
        const RowChanges* mHeld = nullptr;
        RowChanges* mMade = nullptr;
    };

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
