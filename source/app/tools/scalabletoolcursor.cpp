/*
 * Holds either a system or pixmap cursor, or a set of shapes painted by render. The constructor
 * decides which: only the one taking a size can make isCustomCursor true, and adding shapes does
 * not change that. Copies of a cursor share their shapes through the shared pointers.
 */
#include "tools/scalabletoolcursor.h"

#include <QPainter>
#include <QPen>

#include <cmath>

ScalableToolCursor::Shape::~Shape() = default;

ScalableToolCursor::ShapeCircle::ShapeCircle(const QPointF& centre, float radius, bool dashed)
    : mCentre(centre), mRadius(radius), mDashed(dashed)
{
}

void ScalableToolCursor::ShapeCircle::draw(QPainter* painter)
{
    const QRectF bounds(mCentre.x() - mRadius, mCentre.y() - mRadius, 2.0 * mRadius, 2.0 * mRadius);
    if (!mDashed) {
        painter->drawEllipse(bounds);
        return;
    }
    // Copies the current pen so that the colour and width of either render pass survive. Dash
    // lengths count in pen widths, and the restore keeps the next shape solid.
    painter->save();
    QPen pen = painter->pen();
    pen.setDashPattern({2.0, 2.0});
    painter->setPen(pen);
    painter->drawEllipse(bounds);
    painter->restore();
}

ScalableToolCursor::ScalableToolCursor() = default;

ScalableToolCursor::ScalableToolCursor(Qt::CursorShape shape) : mShape(shape) {}

ScalableToolCursor::ScalableToolCursor(QPixmap pixmap, int hotX, int hotY)
    : mShape(Qt::BitmapCursor), mCursor(pixmap, hotX, hotY)
{
}

ScalableToolCursor::ScalableToolCursor(const QSizeF& size) : mShape(Qt::BitmapCursor), mSize(size) {}

ScalableToolCursor::~ScalableToolCursor() = default;

void ScalableToolCursor::addCircle(float radius, bool dashed)
{
    addShape(QSharedPointer<Shape>(new ShapeCircle(QPointF(0, 0), radius, dashed)));
}

void ScalableToolCursor::addShape(const QSharedPointer<Shape>& shape)
{
    mShapes.append(shape);
}

void ScalableToolCursor::render(QPainter* painter) const
{
    // A mirrored view has a negative scale, hence the absolute value. At zoom 4 the halo is 3 / 4
    // = 0.75 sprite pixels wide, which is three on screen.
    const float scale = std::abs(float(painter->worldTransform().m11()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A zero scale would give an infinite halo; one screen pixel is the least that shows.
    const qreal haloWidth = scale > 0.0f ? 3.0 / scale : 3.0;
    painter->setPen(QPen(QBrush(QColor(255, 255, 255)), haloWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    for (const auto& shape : mShapes)
        shape->draw(painter);
    // Width 0 is a cosmetic pen, one device pixel at any zoom. The second loop starts after all
    // halos are drawn, so no halo covers another shape's line.
    painter->setPen(QPen(QBrush(QColor(0, 0, 0)), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const auto& shape : mShapes)
        shape->draw(painter);
    painter->restore();
}

bool ScalableToolCursor::isCustomCursor() const
{
    return mSize.width() > 0 && mSize.height() > 0;
}

QCursor ScalableToolCursor::standardCursor() const
{
    // A cursor built from a size has no pixmap, so this returns the default QCursor.
    if (mShape == Qt::BitmapCursor)
        return mCursor;
    return QCursor(mShape);
}
