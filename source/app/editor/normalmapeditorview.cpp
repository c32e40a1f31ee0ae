#include "editor/normalmapeditorview.h"

#include "editor/glgraphicsscene.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QTabletEvent>

NormalMapEditorView::NormalMapEditorView(QWidget* parent)
    : EditorGraphicsView(parent, false)
{
    mGLWidget = new QOpenGLWidget(this);
    // Grabs of the widget re-render through paintGL, which a graphics view
    // does not use: the framebuffer must keep what the last paint drew.
    mGLWidget->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setViewport(mGLWidget);
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setInteractionMode(EditorGraphicsView::Interact);
    grabGesture(Qt::PinchGesture);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    watchWindow();
}

NormalMapEditorView::~NormalMapEditorView()
{
    if (mWatchedWindow)
        mWatchedWindow->removeEventFilter(this);
}

void NormalMapEditorView::watchWindow()
{
    QWidget* topLevel = window();
    if (topLevel == mWatchedWindow)
        return;
    if (mWatchedWindow)
        mWatchedWindow->removeEventFilter(this);
    mWatchedWindow = topLevel;
    // The view itself is its own window only while it has no parent.
    if (mWatchedWindow && mWatchedWindow != this)
        mWatchedWindow->installEventFilter(this);
}

void NormalMapEditorView::showEvent(QShowEvent* event)
{
    // The view may have been put into its window after construction.
    watchWindow();
    EditorGraphicsView::showEvent(event);
}

void NormalMapEditorView::drawBackground(QPainter* painter, const QRectF& rect)
{
    if (auto* glScene = qobject_cast<GLGraphicsScene*>(scene()))
        glScene->drawSprites(painter, rect, mGLWidget);
}

bool NormalMapEditorView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        auto* paint = static_cast<QPaintEvent*>(event);
        const QRect area = paint->rect();
        // The OpenGL frame always covers the whole viewport; a partial paint
        // would leave the rest stale.
        if (area.width() != viewport()->width() || area.height() != viewport()->height()
            || paint->region().rectCount() > 1) {
            viewport()->update();
            return true;
        }
    }
    return EditorGraphicsView::viewportEvent(event);
}

void NormalMapEditorView::tabletEvent(QTabletEvent* event)
{
    if (auto* glScene = qobject_cast<GLGraphicsScene*>(scene()))
        glScene->tabletEvent(event);
    // Left unaccepted, so that the pen's mouse events follow.
    QWidget::tabletEvent(event);
}

bool NormalMapEditorView::isForwardedKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

bool NormalMapEditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mWatchedWindow && !hasFocus()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isForwardedKey(key->key())) {
                // A copy: the event itself goes on unfiltered.
                QKeyEvent copy(type == QEvent::KeyRelease ? QEvent::KeyRelease : QEvent::KeyPress, key->key(),
                               key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
                if (type == QEvent::KeyRelease) {
                    mOverrideKey = 0;
                    keyReleaseEvent(&copy);
                } else if (type == QEvent::ShortcutOverride) {
                    mOverrideKey = key->key();
                    mOverrideTimestamp = key->timestamp();
                    keyPressEvent(&copy);
                } else if (!(mOverrideKey == key->key() && mOverrideTimestamp == key->timestamp())) {
                    keyPressEvent(&copy);
                }
            }
        }
    }
    return EditorGraphicsView::eventFilter(watched, event);
}

void NormalMapEditorView::setPaintToolInteractionMode(PaintTool::InteractionMode mode)
{
    switch (mode) {
    case PaintTool::Move:
        setDragMode(QGraphicsView::RubberBandDrag);
        setInteractive(true);
        break;
    case PaintTool::Pan:
        setDragMode(QGraphicsView::ScrollHandDrag);
        setInteractive(false);
        break;
    case PaintTool::Paint:
        setDragMode(QGraphicsView::NoDrag);
        setInteractive(true);
        break;
    }
}
