#include "testmain.h"

#include "editor/normalmapeditorscene.h"
#include "editor/normalmapeditorview.h"
#include "editor/spriteitem.h"
#include "editor/toolcursor.h"
#include "project/body.h"
#include "project/pixelselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "tools/filters/filter.h"
#include "tools/painttool.h"
#include "tools/painttooleraser.h"

#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

// Records what the scene hands to the active tool.
class RecordingTool : public PaintTool
{
public:
    RecordingTool() : PaintTool(QIcon(), QStringLiteral("Record"), QString(), QString()) {}

    struct Call
    {
        QString what;
        QPointF pos;
        float pressure;
        Qt::MouseButtons buttons;
    };
    QList<Call> calls;
    QImage texture;
    AngleImage normalMap;
    FloatImage selection;
    int activations = 0;
    int deactivations = 0;
    QList<FloatImage> selectionUpdates;

    void activate(const QImage& t, const AngleImage& n, const FloatImage& s) override
    {
        PaintTool::activate(t, n, s);
        ++activations;
        texture = t;
        normalMap = n;
        selection = s;
    }
    void deactivate() override
    {
        PaintTool::deactivate();
        ++deactivations;
    }
    void mousePress(const QPointF& p, float pressure, Qt::MouseButtons b, Qt::KeyboardModifiers) override
    {
        calls.append({QStringLiteral("press"), p, pressure, b});
    }
    void mouseMove(const QPointF& p, float pressure, Qt::MouseButtons b, Qt::KeyboardModifiers) override
    {
        calls.append({QStringLiteral("move"), p, pressure, b});
    }
    void mouseRelease(const QPointF& p, float pressure, Qt::MouseButtons b, Qt::KeyboardModifiers) override
    {
        calls.append({QStringLiteral("release"), p, pressure, b});
    }
    void updateSelection(FloatImage s) override { selectionUpdates.append(s); }
    void keyPress(int key, Qt::KeyboardModifiers) override { keys.append(key); }
    void keyRelease(int key, Qt::KeyboardModifiers) override { keys.append(-key); }
    QGraphicsItem* toolGraphicsItem() override { return item; }
    QList<int> keys;
    QGraphicsItem* item = nullptr;
    QStringList kinds() const
    {
        QStringList out;
        for (const Call& call : calls)
            out.append(call.what);
        return out;
    }
};

// A filter whose previews and commits the test sends itself.
class ManualFilter : public Filter
{
public:
    ManualFilter() : Filter(QIcon(), QStringLiteral("Manual"), true) {}
    void activate(QList<Body*>, QList<FloatImage>) override {}
    void waitForCompletion() override {}
    void applyClicked() override {}
    void discardClicked() override {}
};

bool near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

// The editor scene in its real view: pointer input on the OpenGL viewport
// reaches the active tool, and the tool's and filters' maps reach the bodies.
class TestGlNormalMapEditorScene : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;
    std::unique_ptr<Project> mProject;
    std::unique_ptr<PixelSelectionModel> mSelections;
    std::unique_ptr<NormalMapEditorScene> mScene;
    std::unique_ptr<QWidget> mWindow;
    NormalMapEditorView* mView = nullptr;
    std::unique_ptr<RecordingTool> mTool;

    Body* addBody(const QSize& size, const AngleImage& stored = AngleImage())
    {
        auto* body = new Body(mProject.get());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(qRgb(200, 120, 40));
        body->sprite()->setLoadedImage(image);
        if (!stored.isEmpty())
            body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(stored);
        mProject->bodies()->addWithoutUndo(body);
        return body;
    }

    // The viewport point over a sprite pixel position, and the sprite position
    // that point stands for after the view's own rounding.
    QPoint viewPointAt(SpriteItem* item, const QPointF& spritePos) const
    {
        return mView->mapFromScene(item->pos() + spritePos);
    }
    QPointF spritePosOf(SpriteItem* item, const QPoint& viewPoint) const
    {
        return mView->mapToScene(viewPoint) - item->pos();
    }

    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), mView->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(mView->viewport(), &event);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    }

    void init()
    {
        mProject = std::make_unique<Project>();
        mSelections = std::make_unique<PixelSelectionModel>();
        mSelections->setProject(mProject.get());
        mScene = std::make_unique<NormalMapEditorScene>(mSelections.get());
        mScene->setProject(mProject.get());
        mWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(mWindow.get());
        mView = new NormalMapEditorView(mWindow.get());
        layout->addWidget(mView);
        mView->setScene(mScene.get());
        mWindow->resize(400, 360);
        mWindow->show();
        mWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
        (void)QTest::qWaitForWindowActive(mWindow.get(), 1000);
        if (!mView->glWidget()->context() || !mView->glWidget()->context()->isValid())
            QSKIP("No OpenGL context on this display");
        mTool = std::make_unique<RecordingTool>();
        mScene->addTool(mTool.get());
    }

    void cleanup()
    {
        if (mScene)
            mScene->setActiveTool(nullptr);
        mScene.reset();
        mWindow.reset();
        mTool.reset();
        mSelections.reset();
        mProject.reset();
    }

    void pointerReachesTheToolInSpritePixels()
    {
        Body* body = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        SpriteItem* item = mScene->currentSprite();
        QVERIFY(item);
        mScene->setActiveTool(mTool.get());

        const QPoint p1 = viewPointAt(item, QPointF(5.5, 7.5));
        const QPoint p2 = viewPointAt(item, QPointF(20.5, 12.5));
        mouse(QEvent::MouseMove, p1, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p1, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, p2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p2, Qt::LeftButton, Qt::NoButton);

        QCOMPARE(mTool->kinds(), (QStringList{"move", "press", "move", "release"}));
        QVERIFY(near(mTool->calls.at(0).pos, spritePosOf(item, p1)));
        QCOMPARE(mTool->calls.at(0).buttons, Qt::MouseButtons(Qt::NoButton));
        QVERIFY(near(mTool->calls.at(1).pos, spritePosOf(item, p1)));
        QCOMPARE(mTool->calls.at(1).buttons, Qt::MouseButtons(Qt::LeftButton));
        QVERIFY(near(mTool->calls.at(2).pos, spritePosOf(item, p2)));
        QCOMPARE(mTool->calls.at(2).buttons, Qt::MouseButtons(Qt::LeftButton));
        QVERIFY(near(mTool->calls.at(3).pos, spritePosOf(item, p2)));
        for (const RecordingTool::Call& call : mTool->calls)
            QCOMPARE(call.pressure, 1.0f);
        // Sprite pixels, not view or scene coordinates: the point lies within
        // the sprite although the sprite sits away from the scene's origin.
        QVERIFY(std::abs(mTool->calls.at(1).pos.x() - 5.5) <= 1.0);
        QVERIFY(std::abs(mTool->calls.at(1).pos.y() - 7.5) <= 1.0);
        QVERIFY(item->pos() != QPointF(0, 0));
        QCOMPARE(mScene->lastMousePos(), mView->mapToScene(p2));
    }

    void releaseWithoutPressIsNotPassedOn()
    {
        Body* body = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        mScene->setActiveTool(mTool.get());
        const QPoint p = viewPointAt(mScene->currentSprite(), QPointF(3, 3));
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!mTool->kinds().contains(QStringLiteral("release")));
        QCOMPARE(mScene->pressure(), 1.0f);
    }

    void noCurrentSpriteNoInputAndEmptyImages()
    {
        Body* a = addBody(QSize(40, 30));
        Body* b = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({a, b}, mView->glWidget());
        QVERIFY(!mScene->currentSprite());
        mScene->setActiveTool(mTool.get());
        QCOMPARE(mTool->activations, 1);
        QVERIFY(mTool->texture.isNull());
        QVERIFY(mTool->normalMap.isEmpty());
        QVERIFY(mTool->selection.isEmpty());

        const QPoint p = viewPointAt(mScene->spriteItem(a), QPointF(3, 3));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QVERIFY(mTool->calls.isEmpty());

        // One body again: the tool is told the images of the new current sprite.
        mScene->createSpritesForSelection({a}, mView->glWidget());
        QCOMPARE(mScene->currentSprite(), mScene->spriteItem(a));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(mTool->kinds(), QStringList{"press"});
    }

    void activationHandsTheBodyOver()
    {
        const AngleImage stored(40, 30, AnglePixel(30, -10));
        Body* body = addBody(QSize(40, 30), stored);
        mScene->createSpritesForSelection({body}, mView->glWidget());
        mScene->setActiveTool(mTool.get());
        QCOMPARE(mTool->texture.size(), QSize(40, 30));
        QCOMPARE(mTool->normalMap, stored);

        // Switching to another tool deactivates the first once.
        RecordingTool other;
        mScene->addTool(&other);
        mScene->setActiveTool(&other);
        QCOMPARE(mTool->deactivations, 1);
        QCOMPARE(other.activations, 1);
        mScene->setActiveTool(&other);
        QCOMPARE(other.activations, 1);
        mScene->setActiveTool(nullptr);
        QCOMPARE(other.deactivations, 1);
        QVERIFY(!mScene->activeTool());
    }

    void temporaryMapAndCommitReachTheBodyAsOneUndoStep()
    {
        const AngleImage stored(16, 16, AnglePixel());
        Body* body = addBody(QSize(16, 16), stored);
        mScene->createSpritesForSelection({body}, mView->glWidget());
        SpriteItem* item = mScene->currentSprite();
        mScene->setActiveTool(mTool.get());
        QTRY_VERIFY(!item->normalsImage().isNull());
        const QImage before = item->normalsImage();

        const AngleImage painted(16, 16, AnglePixel(-70, 25));
        const int undoBefore = mProject->undoStack()->count();
        emit mTool->temporaryNormalMapChanged(painted, QRect());
        QTRY_VERIFY(item->normalsImage() != before);
        // A preview is not yet a change of the body.
        QCOMPARE(body->paintedNormalMap()->image(), stored);

        emit mTool->commitNormalMap(QStringLiteral("Height"));
        QCOMPARE(body->paintedNormalMap()->image(), painted);
        QCOMPARE(mProject->undoStack()->count(), undoBefore + 1);
        QCOMPARE(mProject->undoStack()->undoText(), QStringLiteral("Height"));
        mProject->undoStack()->undo();
        QCOMPARE(body->paintedNormalMap()->image(), stored);
    }

    void toolSelectionGoesToTheModelAndBack()
    {
        Body* body = addBody(QSize(4, 4));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        mScene->setActiveTool(mTool.get());
        mTool->selectionUpdates.clear();
        const FloatImage mask(4, 4, 0.5f);
        emit mTool->selectionChanged(mask, QStringLiteral("select"), false);
        QCOMPARE(mSelections->selection(body), mask);
        QVERIFY(!mTool->selectionUpdates.isEmpty());
        QCOMPARE(mTool->selectionUpdates.last(), mask);
        mProject->undoStack()->undo();
        QVERIFY(mSelections->selection(body).isEmpty());
    }

    void filterCommitIsOneStepForEveryBody()
    {
        const AngleImage stored(8, 8, AnglePixel());
        Body* a = addBody(QSize(8, 8), stored);
        Body* b = addBody(QSize(8, 8), stored);
        mScene->createSpritesForSelection({a, b}, mView->glWidget());
        ManualFilter filter;
        mScene->addFilter(&filter);
        const AngleImage ma(8, 8, AnglePixel(50, 0));
        const AngleImage mb(8, 8, AnglePixel(0, 50));
        emit filter.temporaryNormalMapChanged(a, ma, QRect());
        emit filter.temporaryNormalMapChanged(b, mb, QRect());
        const int undoBefore = mProject->undoStack()->count();
        emit filter.commitNormalMaps(QStringLiteral("Bevel"));
        QCOMPARE(a->paintedNormalMap()->image(), ma);
        QCOMPARE(b->paintedNormalMap()->image(), mb);
        QCOMPARE(mProject->undoStack()->count(), undoBefore + 1);
        mProject->undoStack()->undo();
        QCOMPARE(a->paintedNormalMap()->image(), stored);
        QCOMPARE(b->paintedNormalMap()->image(), stored);
    }

    void moveModeLetsSpritesMoveAndKeepsTheToolOut()
    {
        Body* body = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        SpriteItem* item = mScene->currentSprite();
        mScene->setActiveTool(mTool.get());
        emit mTool->interactionModeChanged(PaintTool::Move);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
        const QPoint p = viewPointAt(item, QPointF(10, 10));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QVERIFY(mTool->calls.isEmpty());
        emit mTool->interactionModeChanged(PaintTool::Paint);
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
    }

    void penEraserEndSwapsToTheEraserForTheStroke()
    {
        Body* body = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        PaintToolEraser eraser;
        mScene->addTool(&eraser);
        const QPointingDevice eraserEnd(QStringLiteral("pen eraser"), 1, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Pressure, 1, 2);
        const QPointingDevice tip(QStringLiteral("pen tip"), 2, QInputDevice::DeviceType::Stylus,
                                  QPointingDevice::PointerType::Pen, QInputDevice::Capability::Pressure, 1, 2);
        auto tablet = [&](const QPointingDevice& device, qreal pressure) {
            QTabletEvent event(QEvent::TabletPress, &device, QPointF(1, 1), QPointF(1, 1), pressure, 0, 0, 0, 0, 0,
                               Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
            mScene->tabletEvent(&event);
        };

        // Without an active tool the eraser end changes nothing.
        tablet(eraserEnd, 0.5);
        QVERIFY(!mScene->activeTool());

        mScene->setActiveTool(mTool.get());
        tablet(eraserEnd, 0.25);
        QCOMPARE(mScene->activeTool(), static_cast<PaintTool*>(&eraser));
        QCOMPARE(mScene->pressure(), 0.25f);
        tablet(tip, 0.75);
        QCOMPARE(mScene->activeTool(), static_cast<PaintTool*>(mTool.get()));

        // The pen's pressure reaches the tool with the press and ends with the release.
        const QPoint p = viewPointAt(mScene->currentSprite(), QPointF(4, 4));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(mTool->calls.first().pressure, 0.75f);
        QCOMPARE(mScene->pressure(), 1.0f);
        mScene->setActiveTool(nullptr);
    }

    void toolItemFollowsTheCurrentSpriteAndKeysReachTheTool()
    {
        Body* a = addBody(QSize(40, 30));
        Body* b = addBody(QSize(20, 20));
        mScene->createSpritesForSelection({a}, mView->glWidget());
        QGraphicsRectItem shown(QRectF(0, 0, 5, 5));
        shown.setPos(100, 100);
        mTool->item = &shown;
        mScene->setActiveTool(mTool.get());
        QCOMPARE(shown.parentItem(), static_cast<QGraphicsItem*>(mScene->spriteItem(a)));

        // Another single sprite: the item moves over, back to (0, 0) when it
        // would lie outside the new sprite.
        mScene->createSpritesForSelection({b}, mView->glWidget());
        QCOMPARE(shown.parentItem(), static_cast<QGraphicsItem*>(mScene->spriteItem(b)));
        QCOMPARE(shown.pos(), QPointF(0, 0));
        mScene->createSpritesForSelection({a, b}, mView->glWidget());
        QVERIFY(!shown.parentItem());

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::sendEvent(mScene.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(mScene.get(), &release);
        QCOMPARE(mTool->keys, (QList<int>{Qt::Key_Shift, -Qt::Key_Shift}));

        // Without a tool the item leaves the scene; it belongs to the tool.
        mScene->setActiveTool(nullptr);
        QVERIFY(!shown.scene());
        mTool->item = nullptr;
    }

    void paintedCursorHidesTheSystemCursor()
    {
        ScalableToolCursor circle(QSizeF(20, 20));
        circle.addCircle(10, false);
        QVERIFY(circle.isCustomCursor());
        mScene->enter();
        mScene->setScalableCursor(circle);
        QCOMPARE(mView->cursor().shape(), Qt::BitmapCursor);
        QVERIFY(mScene->toolCursor()->isVisible());
        QCOMPARE(mScene->toolCursor()->boundingRect(), QRectF(-10, -10, 20, 20));
        mScene->leave();
        QCOMPARE(mView->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!mScene->toolCursor()->isVisible());
        mScene->enter();
        mScene->setScalableCursor(ScalableToolCursor(Qt::CrossCursor));
        QCOMPARE(mView->cursor().shape(), Qt::CrossCursor);
    }

    void cursorChangeOutsideShowsAPreviewAtTheViewCentre()
    {
        ToolCursor* cursor = mScene->toolCursor();
        ScalableToolCursor small(QSizeF(10, 10));
        small.addCircle(5, false);
        ScalableToolCursor large(QSizeF(30, 30));
        large.addCircle(15, false);
        mScene->leave();
        mScene->setScalableCursor(small);
        // From the system arrow: no preview.
        QVERIFY(!cursor->isVisible());
        mScene->setScalableCursor(large);
        QVERIFY(cursor->isVisible());
        QVERIFY(cursor->previewRunning());
        const QSize size = mView->viewport()->size();
        QCOMPARE(cursor->pos(),
                 mView->mapToScene(QPoint((size.width() - 1) / 2, (size.height() - 1) / 2)));
        cursor->hidePreview();
        QVERIFY(!cursor->isVisible());
        // To a system cursor: no preview.
        mScene->setScalableCursor(ScalableToolCursor(Qt::CrossCursor));
        QVERIFY(!cursor->isVisible());
    }
};

LUMARETTO_TEST_MAIN(TestGlNormalMapEditorScene)
#include "tst_gl_normalmapeditorscene.moc"
