/*
 * Selects with an ellipse: the one item that shows the drag also supplies the outline filled into
 * the selection.
 */
#include "tools/selection/painttoolselectwithcircle.h"

#include "tools/selection/selectiontoolresources.h"
#include "tools/selection/shapeitemstyle.h"

#include <QCoreApplication>
#include <QPainterPath>

PaintToolSelectWithCircle::PaintToolSelectWithCircle()
    : PaintToolSelectWithShape(SelectionToolResources::icon(QStringLiteral(":/painttoolicons/circle_select.svg")),
                               QCoreApplication::translate("PaintToolSelectWithCircle", "Ellipse"),
                               QCoreApplication::translate("PaintToolSelectWithCircle", "Elliptical marquee"),
                               QString())
{
    SelectionShapeStyle::apply(mEllipseItem);
    // Cannot move to the base constructor, where setShapeRect is still pure virtual.
    resetToolState();
}

QGraphicsItem* PaintToolSelectWithCircle::toolGraphicsItem()
{
    return &mEllipseItem;
}

void PaintToolSelectWithCircle::setShapeRect(const QRectF& rect)
{
    mEllipseItem.setRect(rect);
}

QPainterPath PaintToolSelectWithCircle::shapePath() const
{
    // shape() includes the pen's stroke, so a pen wider than the hairline would enlarge the
    // selection.
    return mEllipseItem.shape();
}
