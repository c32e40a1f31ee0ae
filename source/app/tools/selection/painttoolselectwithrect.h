/*
 * Lets the shared drag code size a rectangle item and take the area to select from that same item.
 */
#pragma once

#include "tools/selection/painttoolselectwithshape.h"

#include <QGraphicsRectItem>

// The rectangular marquee.
class PaintToolSelectWithRect : public PaintToolSelectWithShape
{
public:
    PaintToolSelectWithRect();

    QGraphicsItem* toolGraphicsItem() override;
    void setShapeRect(const QRectF& rect) override;

protected:
    QPainterPath shapePath() const override;

private:
    QGraphicsRectItem mRectItem;
};
