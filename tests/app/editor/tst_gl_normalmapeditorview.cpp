/*
 * Runs the editor's view on a real OpenGL scene and checks its set-up, its repainting and the way
 * it passes keys on. Before each test row init() builds a window with a slider above the view and
 * gives the view a scene that records keys; cleanup() takes them down again. The slider plays the
 * other control: tests send it keys, then look at what the scene recorded or at the view's mode.
 * Drawing is followed through the scene's frame counter.
 */
#include "testmain.h"

#include "editor/glgraphicsscene.h"
#include "editor/normalmapeditorview.h"
#include "glpreviewview.h"

#include <QSlider>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

// Records the keys that reach the scene.
class KeyScene : public GLGraphicsScene
{
public:
    // In order of arrival, so a key delivered twice shows up as extra entries.
    QList<QPair<QEvent::Type, int>> keys;

protected:
    // Neither override calls the base class, so a key is recorded and its normal handling in the
    // scene is left out.
    void keyPressEvent(QKeyEvent* event) override { keys.append({QEvent::KeyPress, event->key()}); }
    void keyReleaseEvent(QKeyEvent* event) override { keys.append({QEvent::KeyRelease, event->key()}); }
};

} // namespace

// The editor's view in a window beside another control, drawn by Mesa.
class TestGlNormalMapEditorView : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;
    // Owned here, because a graphics view does not take ownership of its scene.
    std::unique_ptr<KeyScene> mScene;
    // Owns the slider and the view as child widgets; mView and mEdit dangle once it is reset,
    // until the next init().
    std::unique_ptr<QWidget> mWindow;
    NormalMapEditorView* mView = nullptr;
    QSlider* mEdit = nullptr;

    QImage frame()
    {
        // Read before update(), which only schedules the drawing; the new frame is there once the
        // count has passed this value.
        const int before = mScene->frameCount();
        mScene->update();
        QTest::qWaitFor([&] { return mScene->frameCount() > before; }, 5000);
        return mView->glWidget()->grabFramebuffer();
    }

    // Focus needs the active window, which other GL tests on the same
    // display may take away: win it back a few times before giving up.
    bool takeFocus(QWidget* widget)
    {
        // Each round waits up to a second for the window and another for the focus, so giving up
        // takes about ten seconds.
        for (int attempt = 0; attempt < 5; ++attempt) {
            mWindow->raise();
            mWindow->activateWindow();
            QTest::qWaitForWindowActive(mWindow.get(), 1000);
            widget->setFocus();
            if (QTest::qWaitFor([widget] { return widget->hasFocus(); }, 1000))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase() { testsupport::isolateSettings(mSettingsDir, "tst_gl_normalmapeditorview"); }

    void init()
    {
        mScene = std::make_unique<KeyScene>();
        mWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(mWindow.get());
        mEdit = new QSlider(Qt::Horizontal, mWindow.get());
        layout->addWidget(mEdit);
        mView = new NormalMapEditorView(mWindow.get());
        layout->addWidget(mView);
        mView->setScene(mScene.get());
        mWindow->resize(400, 360);
        mWindow->show();
        mWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
        QTest::qWaitForWindowActive(mWindow.get(), 1000);
        // A QOpenGLWidget creates its context when it is first shown, so this check has to come
        // after the window is exposed.
        if (!mView->glWidget()->context() || !mView->glWidget()->context()->isValid())
            QSKIP("No OpenGL context on this display");
    }

    void cleanup()
    {
        // The scene goes while the view still exists: its destructor detaches it from its views,
        // so the view is not destroyed with a stale scene pointer.
        mScene.reset();
        mWindow.reset();
    }

    void constructionSetsTheViewUp()
    {
        QCOMPARE(mView->viewport(), static_cast<QWidget*>(mView->glWidget()));
        QCOMPARE(mView->viewportUpdateMode(), QGraphicsView::NoViewportUpdate);
        QCOMPARE(mView->mode(), EditorGraphicsView::Interact);
        QCOMPARE(mView->resizeAnchor(), QGraphicsView::AnchorViewCenter);
        QVERIFY(mView->viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
    }

    void backgroundIsTheScenesFrame()
    {
        const QImage image = frame();
        QVERIFY(mScene->hasShaders());
        // The framebuffer counts device pixels and the viewport logical ones: at a ratio of 2, a
        // width of 300 gives an image 600 wide.
        QCOMPARE(image.size(), mView->viewport()->size() * mView->devicePixelRatio());
        // The start screen on the checkerboard: opaque, and not one flat colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5) {
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
                colours.insert(image.pixel(x, y));
            }
        // More than ten colours, since a bare two-colour checkerboard would also be more than one
        // flat colour.
        QVERIFY(colours.size() > 10);
    }

    void partialPaintsBecomeAFullRepaint()
    {
        frame();
        const int before = mScene->frameCount();
        QPaintEvent partial(QRect(0, 0, 10, 10));
        QCoreApplication::sendEvent(mView->viewport(), &partial);
        // sendEvent() returns after the event is handled, so an unchanged count shows that the
        // partial paint drew nothing itself. The full repaint comes later from the event loop,
        // which QTRY_VERIFY keeps running.
        QCOMPARE(mScene->frameCount(), before);
        QTRY_VERIFY(mScene->frameCount() > before);
    }

    void keysTypedElsewhereReachTheScene_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("shift") << int(Qt::Key_Shift) << true;
        QTest::newRow("control") << int(Qt::Key_Control) << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("other keys stay with the slider") << int(Qt::Key_A) << false;
        QTest::newRow("the slider's own arrow") << int(Qt::Key_Left) << false;
    }

    void keysTypedElsewhereReachTheScene()
    {
        QFETCH(int, key);
        QFETCH(bool, forwarded);
        QVERIFY(takeFocus(mEdit));
        // Cleared after the focus change, so that only the two events below are compared.
        mScene->keys.clear();
        QTest::keyPress(mEdit, Qt::Key(key));
        QTest::keyRelease(mEdit, Qt::Key(key));
        if (forwarded) {
            const QList<QPair<QEvent::Type, int>> expected{{QEvent::KeyPress, key}, {QEvent::KeyRelease, key}};
            QCOMPARE(mScene->keys, expected);
        } else {
            QVERIFY(mScene->keys.isEmpty());
        }
    }

    void keysInTheViewAreNotHandedTwice()
    {
        QVERIFY(takeFocus(mView));
        mScene->keys.clear();
        // The viewport is a child of the view, and Qt offers a key that a widget ignores to its
        // parent. One key can thus pass through two widgets, yet the scene must see it once.
        QTest::keyPress(mView->viewport(), Qt::Key_Shift);
        QTest::keyRelease(mView->viewport(), Qt::Key_Shift);
        const QList<QPair<QEvent::Type, int>> expected{{QEvent::KeyPress, int(Qt::Key_Shift)},
                                                       {QEvent::KeyRelease, int(Qt::Key_Shift)}};
        QCOMPARE(mScene->keys, expected);
    }

    void spaceElsewhereScrollsTheViewForTheTimeBeing()
    {
        QVERIFY(takeFocus(mEdit));
        QTest::keyPress(mEdit, Qt::Key_Space);
        // The mode must change on the press and go back on the release, although the slider has
        // the focus throughout.
        QCOMPARE(mView->mode(), EditorGraphicsView::HandScroll);
        QTest::keyRelease(mEdit, Qt::Key_Space);
        QCOMPARE(mView->mode(), EditorGraphicsView::Interact);
    }
};

LUMARETTO_TEST_MAIN(TestGlNormalMapEditorView)
#include "tst_gl_normalmapeditorview.moc"
