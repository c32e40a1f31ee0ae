#pragma once

#include "tools/selection/painttoolselect.h"

#include <QGraphicsItemGroup>
#include <QPointF>
#include <QPolygonF>

class QGraphicsPathItem;

// The polygonal lasso: vertices clicked one by one, closed near the first
// vertex or by a double click, then filled into the selection.
class PaintToolSelectWithPolygon : public PaintToolSelect
{
    Q_OBJECT
public:
    PaintToolSelectWithPolygon();
    ~PaintToolSelectWithPolygon() override;

    void mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers) override;
    void mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers) override;
    void mouseDoubleClick(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers) override;
    void keyRelease(int key, Qt::KeyboardModifiers modifiers) override;
    QGraphicsItem* toolGraphicsItem() override;
    void resetToolState() override;

    // The zoom of the first view that shows the tool's item; 1 without one.
    qreal currentScaleFactor() const;

    const QPolygonF& polygon() const { return mPolygon; }
    const QGraphicsPathItem* outlineItem() const { return mOutlineItem; }
    const QGraphicsPathItem* fillItem() const { return mFillItem; }

private:
    void startPolygon(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void addPolygonPoint(const QPointF& point);
    void removeLastPoint();
    void updatePolygon();
    void finalizePolygon();

    QPolygonF mPolygon;
    Qt::KeyboardModifiers mModifiers = Qt::NoModifier;
    QPointF mMousePoint;
    QGraphicsItemGroup mItemGroup;
    QGraphicsPathItem* mOutlineItem = nullptr;
    QGraphicsPathItem* mFillItem = nullptr;
};
