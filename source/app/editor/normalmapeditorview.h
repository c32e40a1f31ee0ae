#pragma once

#include "tools/painttool.h"
#include "widgets/editorgraphicsview.h"

#include <QPointer>

class QOpenGLWidget;
class QTabletEvent;

// The zoomable view of the normal-map editor: its viewport is an OpenGL
// widget, its background pass is the lit-preview frame of its scene, and it
// always repaints the whole viewport. It forwards the keys that tools and
// temporary scrolling need (modifiers, Escape, Backspace, Delete, Space) from
// anywhere in its window while another control has the focus.
class NormalMapEditorView : public EditorGraphicsView
{
    Q_OBJECT
public:
    explicit NormalMapEditorView(QWidget* parent);
    ~NormalMapEditorView() override;

    QOpenGLWidget* glWidget() const { return mGLWidget; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Move: rubber band and dragging sprites; Pan: the mouse scrolls; Paint:
    // the mouse reaches the tool.
    void setPaintToolInteractionMode(PaintTool::InteractionMode mode);

protected:
    void tabletEvent(QTabletEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchWindow();
    static bool isForwardedKey(int key);

    QOpenGLWidget* mGLWidget;
    QPointer<QWidget> mWatchedWindow;
    // The shortcut override that was handed on, so the key press that
    // follows it is not handed on a second time.
    int mOverrideKey = 0;
    quint64 mOverrideTimestamp = 0;
};
