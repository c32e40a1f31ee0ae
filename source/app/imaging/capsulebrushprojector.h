#pragma once

#include "imaging/floatbrush.h"
#include "imaging/floatimage.h"
#include "imaging/floatpainter.h"

#include <QRect>
#include <QSizeF>
#include <QVector2D>

#include <concepts>

// A line segment with round ends: squared distances of points to it.
class Capsule2D
{
public:
    Capsule2D(const QVector2D& start, const QVector2D& end);
    virtual ~Capsule2D();

    // Recomputes direction and squared length from start and end.
    void init();
    float distanceSq(const QVector2D& p) const;

    QVector2D mStart;
    QVector2D mEnd;
    QVector2D mDirection;
    float mLengthSq = 0.0f;
};

// Sweeps a brush along a segment into a canvas: every pixel within the brush
// radius of the segment gets the brush value for its distance, by maximum or
// minimum, so a stroke is one capsule and passing again adds nothing.
class CapsuleBrushProjector
{
public:
    static QRect calculateBoundingBox(const QSizeF& size, const QVector2D& from, const QVector2D& to,
                                      const FloatImage& canvas);

    // Returns the scanned area of the canvas.
    template <class Mode>
        requires std::same_as<Mode, FloatBlendMode::Max> || std::same_as<Mode, FloatBlendMode::Min>
    static QRect drawLine(const FloatBrush& brush, const QVector2D& from, const QVector2D& to, FloatImage& canvas);
};
