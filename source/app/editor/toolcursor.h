#pragma once

#include "tools/scalabletoolcursor.h"

#include <QGraphicsItem>
#include <QObject>
#include <QTimer>

// Paints a tool's cursor that scales with the zoom (a brush circle), following
// the pointer through the scene's advance steps. While the pointer is outside
// the view, a change between two such cursors (a new brush size, say) is shown
// at the view's centre for two seconds.
class ToolCursor : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    ToolCursor();
    ~ToolCursor() override;

    void setScalableCursor(const ScalableToolCursor& cursor);
    ScalableToolCursor scalableCursor() const { return mCursor; }
    void setNextPos(const QPointF& pos) { mNextPos = pos; }
    QPointF nextPos() const { return mNextPos; }
    void setOutOfScene(bool out);
    bool outOfScene() const { return mOutOfScene; }
    bool previewRunning() const { return mPreviewTimer.isActive(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void advance(int phase) override;

public slots:
    void hidePreview();

private:
    ScalableToolCursor mCursor;
    QPointF mNextPos{0, 0};
    bool mOutOfScene = true;
    QTimer mPreviewTimer;
};
