#pragma once

#include "imaging/angleimage.h"
#include "imaging/distancefield.h"
#include "imaging/floatimage.h"
#include "imaging/tilechanges.h"

#include <QImage>

#include <limits>
#include <vector>

// The bevel's steps from a sprite's outline to its rim: one place for the bevel
// filter, the developer tool and its benchmark, so all of them run the same chain.
class BevelChain
{
public:
    BevelChain() = delete;

    struct Settings
    {
        int rimWidth = 16;
        // Percent of the width.
        int rimHeight = 100;
        // Blur radius in pixels.
        int smoothness = 8;
        // The image border is no edge.
        bool tileMode = false;
        bool directionUp = true;
    };

    // Distance of every pixel to the outline of the sprite with its
    // semi-transparent fringe reduced, one pixel larger than the image on every
    // side. An empty mask selects every pixel. Distances of limit or more come
    // out as limit, which gives the same heights for any rim up to limit wide and
    // is much faster on a large sprite. Throws OutOfMemoryError.
    static FloatImage distanceField(const QImage& image, const FloatImage& mask, bool tileMode,
                                    float limit = std::numeric_limits<float>::infinity());

    // The rim's quarter-circle heights over a distance field, smoothed. An
    // unshared field is turned into the heights in place.
    static FloatImage heights(FloatImage distances, const Settings& settings);
    // The same heights written into target, whose block is reused when nobody
    // else holds it and it has the field's size.
    static void heights(const FloatImage& distances, const Settings& settings, FloatImage& target);

    // Where the rows of one distance field need no reading for one rim width
    // (their heights are the full height or the edge's): found by one job as
    // it reads the field, used by the next over the same field and width.
    class FieldStretches
    {
    public:
        FieldStretches() = default;
        FieldStretches(const FieldStretches&) = delete;
        FieldStretches& operator=(const FieldStretches&) = delete;

    private:
        friend class BevelChain;
        bool fits(const FloatImage& distances, int width) const
        {
            return mWidth == width && mField.constData() == distances.constData() && mField.size() == distances.size();
        }
        // Held, so that its block cannot become another field's.
        FloatImage mField;
        int mWidth = -1;
        // The width of the last job: while the width moves, finding the
        // stretches costs more than the next job would save.
        int mLastWidth = -1;
        std::vector<std::vector<DistanceField::HeightProfile::Stretch>> mRows;
    };

    // The Sobel slopes of those heights from origin on added onto base, into
    // target: the values of NormalMapper::addHeightSlopes of the heights, each
    // band of rows made and used while it is in the cache, without the
    // full-size heights between them. held and made: as NormalMapper::SlopeAdder
    // takes them. Throws OutOfMemoryError.
    // stretches, if given, skips reading the field where an earlier job over
    // it found flat heights, or learns where they are for the next one.
    static void addSlopes(const FloatImage& distances, const Settings& settings, const QPoint& origin,
                          const AngleImage& base, AngleImage& target,
                          const RowChanges* held = nullptr, RowChanges* made = nullptr,
                          FieldStretches* stretches = nullptr);

    // The normal map of a sprite's bevel (no selection, no painted map under it),
    // transparent where the sprite is. Throws OutOfMemoryError.
    static QImage normalMap(const QImage& sprite, const Settings& settings);
};
