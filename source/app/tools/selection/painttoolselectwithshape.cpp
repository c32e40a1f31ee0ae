/*
 * Turns a press, drag and release into a rectangle and passes it to the concrete tool through
 * setShapeRect; the release then hands that tool's shapePath to the selection. The two points and
 * the square and centre flags describe the drag, and updateShapeRect recomputes the rectangle from
 * them. mDragging gates moves and releases, so those without an earlier left press do nothing.
 */
#include "tools/selection/painttoolselectwithshape.h"

#include "widgets/widgethelper.h"

#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

PaintToolSelectWithShape::PaintToolSelectWithShape(const QIcon& icon, const QString& name, const QString& text,
                                                   const QString& shortcut)
    : PaintToolSelect(icon, name, text, shortcut)
{
    auto* layout = new QVBoxLayout(settingsWidget());
    layout->addStretch(100);
    layout->addWidget(WidgetHelper::createHelpLabel(mHelpText, settingsWidget()));
}

QPointF PaintToolSelectWithShape::snapped(const QPointF& pos)
{
    return QPointF(std::round(pos.x()), std::round(pos.y()));
}

QRectF PaintToolSelectWithShape::shapeRect(const QPointF& start, const QPointF& current, bool square, bool fromCenter)
{
    qreal x = start.x();
    qreal y = start.y();
    qreal w = current.x() - start.x();
    qreal h = current.y() - start.y();
    if (square) {
        // The shorter side counts and each direction keeps its sign: from (10,10) to (4,18) the
        // sides -6 and 8 become -6 and 6.
        const qreal s = std::min(std::abs(w), std::abs(h));
        w = w < 0 ? -s : s;
        h = h < 0 ? -s : s;
    }
    if (fromCenter) {
        // The drag gives half the size here, so the start stays the centre: the sides -6 and 6
        // give x 16, y 4 and sides -12 and 12, spanning 4 to 16 both ways.
        x = start.x() - w;
        y = start.y() - h;
        w *= 2;
        h *= 2;
    }
    return QRectF(x, y, w, h);
}

void PaintToolSelectWithShape::updateShapeRect()
{
    setShapeRect(shapeRect(mStartPoint, mCurrentPoint, mSquare, mFromCenter));
}

void PaintToolSelectWithShape::mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                          Qt::KeyboardModifiers modifiers)
{
    PaintTool::mousePress(pos, pressure, buttons, modifiers);
    if (!(buttons & Qt::LeftButton))
        return;
    mDragging = true;
    // With a selection the same keys choose adding and subtracting instead.
    mSquare = modifiers.testFlag(Qt::ShiftModifier) && mSelection.isEmpty();
    mFromCenter = modifiers.testFlag(Qt::AltModifier) && mSelection.isEmpty();
    mStartPoint = mCurrentPoint = snapped(pos);
    handleSelectionModifiers(modifiers);
    updateShapeRect();
}

void PaintToolSelectWithShape::mouseMove(const QPointF& pos, float, Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (!mDragging)
        return;
    mCurrentPoint = snapped(pos);
    updateShapeRect();
}

void PaintToolSelectWithShape::mouseRelease(const QPointF& pos, float, Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    if (!mDragging)
        return;
    mCurrentPoint = snapped(pos);
    // shapePath below reads the shape as last set, so it needs the release point first.
    updateShapeRect();
    mDragging = false;
    updateMouseCursor(modifiers);
    addOrSubtractSelectionPath(shapePath());
}

void PaintToolSelectWithShape::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // During a drag Shift and Alt reshape it at once, without a mouse move and whether or not a
    // selection exists.
    if (mDragging) {
        if (key == Qt::Key_Shift)
            mSquare = true;
        else if (key == Qt::Key_Alt)
            mFromCenter = true;
        updateShapeRect();
    } else {
        updateMouseCursor(modifiers);
    }
    PaintToolSelect::keyPress(key, modifiers);
}

void PaintToolSelectWithShape::keyRelease(int key, Qt::KeyboardModifiers modifiers)
{
    if (mDragging) {
        if (key == Qt::Key_Shift)
            mSquare = false;
        else if (key == Qt::Key_Alt)
            mFromCenter = false;
        updateShapeRect();
    } else {
        updateMouseCursor(modifiers);
    }
    PaintTool::keyRelease(key, modifiers);
}

void PaintToolSelectWithShape::resetToolState()
{
    // With the flag down, the rest of an interrupted drag is ignored until the next press.
    mDragging = false;
    setShapeRect(QRectF(0, 0, 0, 0));
}
