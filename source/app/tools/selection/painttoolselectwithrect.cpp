/*
 * Selects with a rectangle: setShapeRect moves the item during the drag, and shapePath reads the
 * same item back on release.
 */
#include "tools/selection/painttoolselectwithrect.h"

#include "tools/selection/selectiontoolresources.h"
#include "tools/selection/shapeitemstyle.h"

#include <QCoreApplication>
#include <QPainterPath>

PaintToolSelectWithRect::PaintToolSelectWithRect()
    : PaintToolSelectWithShape(SelectionToolResources::icon(QStringLiteral(":/painttoolicons/rectangle_select.svg")),
                               QCoreApplication::translate("PaintToolSelectWithRect", "Rectangle"),
                               QCoreApplication::translate("PaintToolSelectWithRect", "Rectangular marquee"),
                               QStringLiteral("M"))
{
    SelectionShapeStyle::apply(mRectItem);
    // Runs here because the base constructor could not reach this class's setShapeRect.
    resetToolState();
}

QGraphicsItem* PaintToolSelectWithRect::toolGraphicsItem()
{
    return &mRectItem;
}

void PaintToolSelectWithRect::setShapeRect(const QRectF& rect)
{
    mRectItem.setRect(rect);
}

QPainterPath PaintToolSelectWithRect::shapePath() const
{
    // Qt adds the pen's stroke to this path; zero width keeps that addition negligible.
    return mRectItem.shape();
}
