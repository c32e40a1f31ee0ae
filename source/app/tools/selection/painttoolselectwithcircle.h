/*
 * Ties an ellipse item to the shared drag handling, which sets its rectangle and asks for its
 * outline on release.
 */
#pragma once

#include "tools/selection/painttoolselectwithshape.h"

#include <QGraphicsEllipseItem>

// The elliptical marquee.
class PaintToolSelectWithCircle : public PaintToolSelectWithShape
{
public:
    PaintToolSelectWithCircle();

    QGraphicsItem* toolGraphicsItem() override;
    void setShapeRect(const QRectF& rect) override;

protected:
    QPainterPath shapePath() const override;

private:
    QGraphicsEllipseItem mEllipseItem;
};
