#pragma once

#include "editor/glgraphicsscene.h"

#include <QGraphicsView>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace testsupport {

// A plain graphics view whose OpenGL viewport draws a lit-preview scene in
// its background pass, for frame checks without the editor around it.
class GLPreviewView : public QGraphicsView
{
public:
    explicit GLPreviewView(GLGraphicsScene* scene, const QSize& size = QSize(400, 300))
    {
        mGLWidget = new QOpenGLWidget(this);
        // A grab re-renders through paintGL, which a graphics view does not
        // use: the framebuffer must keep what the last paint event drew.
        mGLWidget->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        setViewport(mGLWidget);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        setScene(scene);
        resize(size);
    }

    QOpenGLWidget* glWidget() const { return mGLWidget; }

    // Shows the view and waits until it is on screen. GL tests share one X
    // server and may take the focus from each other, so being active is hoped
    // for, not required: frame() draws on demand.
    bool showAndWait()
    {
        show();
        activateWindow();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        QTest::qWaitForWindowActive(this, 1000);
        return true;
    }

    // Puts the scene rectangle's top-left corner at the viewport's top-left
    // corner, one scene unit per pixel.
    void alignSceneTopLeft()
    {
        resetTransform();
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSceneRect(QRectF(0, 0, viewport()->width(), viewport()->height()));
    }

    QImage frame()
    {
        auto* glScene = qobject_cast<GLGraphicsScene*>(scene());
        const int before = glScene ? glScene->frameCount() : 0;
        scene()->update();
        if (glScene)
            QTest::qWaitFor([&] { return glScene->frameCount() > before; }, 5000);
        return mGLWidget->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        if (auto* glScene = qobject_cast<GLGraphicsScene*>(scene()))
            glScene->drawSprites(painter, rect, mGLWidget);
    }

private:
    QOpenGLWidget* mGLWidget;
};

// Settings go to a private folder, so grid colours set by a test stay there.
inline void isolateSettings(QTemporaryDir& dir, const char* name)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests"));
    QCoreApplication::setApplicationName(QString::fromLatin1(name));
    QSettings().clear();
}

} // namespace testsupport
