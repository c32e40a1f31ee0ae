#include "imaging/capsulebrushprojector.h"

#include "imaging/parallelrows.h"

#include <algorithm>
#include <cmath>

Capsule2D::Capsule2D(const QVector2D& start, const QVector2D& end) : mStart(start), mEnd(end)
{
    init();
}

Capsule2D::~Capsule2D() = default;

void Capsule2D::init()
{
    mDirection = mEnd - mStart;
    mLengthSq = mDirection.lengthSquared();
}

float Capsule2D::distanceSq(const QVector2D& p) const
{
    const QVector2D a = mStart - p;
    const float g = QVector2D::dotProduct(a, mDirection);
    if (g >= 0)
        return a.lengthSquared();
    const QVector2D b = p - mEnd;
    if (QVector2D::dotProduct(mDirection, b) >= 0)
        return b.lengthSquared();
    const QVector2D e = a - mDirection * (g / mLengthSq);
    return e.lengthSquared();
}

QRect CapsuleBrushProjector::calculateBoundingBox(const QSizeF& size, const QVector2D& from, const QVector2D& to,
                                                  const FloatImage& canvas)
{
    const float halfWidth = float(size.width() * 0.5);
    const float halfHeight = float(size.height() * 0.5);
    const int right = std::min(int(std::ceil(std::max(from.x() + halfWidth, to.x() + halfWidth))), canvas.width() - 1);
    const int bottom
        = std::min(int(std::ceil(std::max(from.y() + halfHeight, to.y() + halfHeight))), canvas.height() - 1);
    const int left = std::max(int(std::floor(std::min(from.x(), to.x()) - halfWidth)), 0);
    const int top = std::max(int(std::floor(std::min(from.y(), to.y()) - halfHeight)), 0);
    const QRect canvasRect(0, 0, canvas.width(), canvas.height());
    if (left == right + 1 && top == bottom + 1)
        return canvasRect;
    return QRect(QPoint(left, top), QPoint(right, bottom)) & canvasRect;
}

template <class Mode>
    requires std::same_as<Mode, FloatBlendMode::Max> || std::same_as<Mode, FloatBlendMode::Min>
QRect CapsuleBrushProjector::drawLine(const FloatBrush& brush, const QVector2D& from, const QVector2D& to,
                                      FloatImage& canvas)
{
    const QRect box = calculateBoundingBox(brush.size(), from, to, canvas);
    if (box.isEmpty())
        return box;
    const Capsule2D capsule(from, to);
    const float half = float(brush.size().width() * 0.5);
    const float r2 = half * half;
    const int w = canvas.width();
    float* samples = canvas.data();
    // Rows are independent; large brushes use several cores with the same result.
    ParallelRows::forEachBand(box.top(), box.bottom() + 1, box.width(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float* line = samples + qsizetype(y) * w;
            for (int x = box.left(); x <= box.right(); ++x) {
                const float d2 = capsule.distanceSq(QVector2D(float(x), float(y)));
                if (!(d2 <= r2))
                    continue;
                const float v = brush.value(std::sqrt(d2));
                if constexpr (std::is_same_v<Mode, FloatBlendMode::Max>) {
                    if (v > line[x])
                        line[x] = v;
                } else {
                    if (v < line[x])
                        line[x] = v;
                }
            }
        }
    });
    return box;
}

template QRect CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(const FloatBrush&, const QVector2D&,
                                                                     const QVector2D&, FloatImage&);
template QRect CapsuleBrushProjector::drawLine<FloatBlendMode::Min>(const FloatBrush&, const QVector2D&,
                                                                     const QVector2D&, FloatImage&);
