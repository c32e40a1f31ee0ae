#pragma once

#include "tools/selection/painttoolselect.h"

#include <QPointF>
#include <QRectF>

// Selects by dragging a shape: from a corner or from the centre, free or
// square. The concrete tool shows the shape and gives its outline.
class PaintToolSelectWithShape : public PaintToolSelect
{
public:
    PaintToolSelectWithShape(const QIcon& icon, const QString& name, const QString& text, const QString& shortcut);

    void mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers) override;
    void mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers) override;
    void mouseRelease(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers) override;
    void keyRelease(int key, Qt::KeyboardModifiers modifiers) override;
    void resetToolState() override;

    virtual void setShapeRect(const QRectF& rect) = 0;

    bool isDragging() const { return mDragging; }

    // Each coordinate to the nearest whole pixel, halves away from zero.
    static QPointF snapped(const QPointF& pos);
    // The shape from the drag's two points; width and height may be negative.
    static QRectF shapeRect(const QPointF& start, const QPointF& current, bool square, bool fromCenter);

protected:
    // The outline that the release fills into the selection.
    virtual QPainterPath shapePath() const = 0;

private:
    void updateShapeRect();

    QPointF mStartPoint;
    QPointF mCurrentPoint;
    bool mDragging = false;
    bool mSquare = false;
    bool mFromCenter = false;
};
