#include "editor/toolcursor.h"

#include <QGraphicsScene>
#include <QGraphicsView>

ToolCursor::ToolCursor()
{
    mPreviewTimer.setSingleShot(true);
    mPreviewTimer.setInterval(2000);
    connect(&mPreviewTimer, &QTimer::timeout, this, &ToolCursor::hidePreview);
    setZValue(0);
}

ToolCursor::~ToolCursor() = default;

void ToolCursor::setScalableCursor(const ScalableToolCursor& cursor)
{
    const bool preview = mOutOfScene && cursor.isCustomCursor() && mCursor.isCustomCursor();
    prepareGeometryChange();
    mCursor = cursor;
    update();
    if (!preview || !scene() || scene()->views().isEmpty())
        return;
    QGraphicsView* view = scene()->views().first();
    const QPoint centre((view->viewport()->width() - 1) / 2, (view->viewport()->height() - 1) / 2);
    mNextPos = view->mapToScene(centre);
    setPos(mNextPos);
    show();
    mPreviewTimer.start();
}

void ToolCursor::setOutOfScene(bool out)
{
    mOutOfScene = out;
    if (!out)
        mPreviewTimer.stop();
    setVisible(!out);
}

void ToolCursor::hidePreview()
{
    if (mOutOfScene)
        hide();
}

QRectF ToolCursor::boundingRect() const
{
    const QSizeF size = mCursor.size();
    return QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height());
}

void ToolCursor::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (mCursor.isCustomCursor())
        mCursor.render(painter);
}

void ToolCursor::advance(int phase)
{
    if (phase == 1)
        setPos(mNextPos);
}
