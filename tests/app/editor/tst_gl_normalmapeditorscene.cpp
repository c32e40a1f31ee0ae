/*
 * Drives the normal map editor scene through a shown window with an OpenGL viewport. init() builds
 * a fresh project, selection model, scene, view and recording tool for each test function, and
 * cleanup() takes them apart in a fixed order. Tests add bodies, ask the scene to create their
 * sprites, then send mouse, pen and key events or emit tool and filter signals. They check what
 * the tool recorded, what the bodies and the undo stack hold, and where the light and cursor are.
 * Image processing and the light's movement finish later, so those tests wait before they compare.
 */
#include "testmain.h"

#include "editor/glgraphicslight.h"
#include "editor/normalmapeditorscene.h"
#include "editor/normalmapeditorview.h"
#include "editor/spriteitem.h"
#include "editor/toolcursor.h"
#include "project/body.h"
#include "project/pixelselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"
#include "imaging/tilechanges.h"
#include "properties/values/propertyint.h"
#include "properties/undo/gundostack.h"
#include "tools/filters/filter.h"
#include "tools/painttool.h"
#include "tools/painttooleraser.h"

#include <QElapsedTimer>
#include <QDir>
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

#include <cmath>
#include <memory>

namespace {

// Records what the scene hands to the active tool.
class RecordingTool : public PaintTool
{
public:
    RecordingTool() : PaintTool(QIcon(), QStringLiteral("Record"), QString(), QString()) {}

    // One pointer event as the tool received it. The position is in whatever coordinates the scene
    // passed, which is what the tests examine.
    struct Call
    {
        QString what;
        QPointF pos;
        float pressure;
        Qt::MouseButtons buttons;
    };
    QList<Call> calls;
    // The arguments of the latest activation; a further activate() overwrites them, while the
    // counters below keep adding up.
    QImage texture;
    AngleImage normalMap;
    FloatImage selection;
    int activations = 0;
    int deactivations = 0;
    QList<FloatImage> selectionUpdates;

    void activate(const QImage& t, const AngleImage& n, const FloatImage& s) override
    {
        // The base class runs first so that the tool is set up as a real one would be; the
        // recording is only added on top.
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
    // Releases are stored as negative key codes, so a single list shows both the order and the
    // kind of the key events.
    void keyRelease(int key, Qt::KeyboardModifiers) override { keys.append(-key); }
    // Null unless a test sets item. The tool does not own the item, so the test must keep it alive
    // while the scene may ask for it.
    QGraphicsItem* toolGraphicsItem() override { return item; }
    QList<int> keys;
    QGraphicsItem* item = nullptr;
    // The event names in order of arrival, for comparing a whole sequence at once.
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

// Compares each axis with an absolute tolerance, because mapping between view, scene and sprite
// leaves small floating point differences.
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
    // Later members depend on earlier ones: the selection model and the scene use the project, and
    // the view shows the scene. cleanup() resets them explicitly because the order matters.
    std::unique_ptr<Project> mProject;
    std::unique_ptr<PixelSelectionModel> mSelections;
    std::unique_ptr<NormalMapEditorScene> mScene;
    std::unique_ptr<QWidget> mWindow;
    // Owned by mWindow through Qt's parent relation, so it is valid only from init() until
    // cleanup() resets the window.
    NormalMapEditorView* mView = nullptr;
    std::unique_ptr<RecordingTool> mTool;

    // Adds an opaque, single-coloured body of the given size to the project. Neither the stored
    // map nor the body goes through the undo stack, so a test that counts undo steps sees only its
    // own. Sprites do not appear until the test calls createSpritesForSelection().
    Body* addBody(const QSize& size, const AngleImage& stored = AngleImage())
    {
        auto* body = new Body(mProject.get());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(qRgb(200, 120, 40));
        body->sprite()->setLoadedImage(image);
        // An empty map means the body keeps the painted normal map it was created with.
        if (!stored.isEmpty())
            body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(stored);
        mProject->bodies()->addWithoutUndo(body);
        return body;
    }

    // The viewport point over a sprite pixel position, and the sprite position
    // that point stands for after the view's own rounding.
    QPoint viewPointAt(SpriteItem* item, const QPointF& spritePos) const
    {
        // The result is a whole viewport pixel, so it can miss the requested sprite position by a
        // fraction. Expected positions are therefore taken from spritePosOf() and not from the
        // number passed in here.
        return mView->mapFromScene(item->pos() + spritePos);
    }
    QPointF spritePosOf(SpriteItem* item, const QPoint& viewPoint) const
    {
        // Subtracting the item's position is enough as long as the item is neither scaled nor
        // rotated.
        return mView->mapToScene(viewPoint) - item->pos();
    }

    // Follows Qt's convention: button is the one that caused the event, so it is NoButton for a
    // move, and buttons are those held afterwards, so a release no longer lists its own button.
    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), mView->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        // sendEvent() delivers before it returns, so callers can check the outcome on the next
        // line.
        QCoreApplication::sendEvent(mView->viewport(), &event);
    }

    // Presses on the viewport point, moves in two steps and releases.
    void drag(const QPoint& from, const QPoint& to)
    {
        // A hover move comes first, as from a real mouse, so the scene knows the pointer's place
        // before the press.
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // The advance loop stops while the application is inactive; other GL
    // tests on the same display may have taken the focus.
    bool ensureAdvancing()
    {
        // Does nothing when the scene is already advancing. Otherwise it asks for the focus up to
        // five times, waiting at most a second for activation and then 20 ms for the scene to
        // notice.
        for (int attempt = 0; attempt < 5 && mScene->advanceStopped(); ++attempt) {
            mWindow->raise();
            mWindow->activateWindow();
            QTest::qWaitForWindowActive(mWindow.get(), 1000);
            QTest::qWait(20);
        }
        return !mScene->advanceStopped();
    }

    // Waits until an advance step has placed the light where it was sent,
    // winning the focus back as often as another test takes it.
    bool lightArrived()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // The result is ignored on purpose: the focus may be lost again right afterwards, so
            // only the arrival of the light counts.
            ensureAdvancing();
            if (QTest::qWaitFor([this] { return !mScene->light()->hasNextPos(); }, 1000))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // Settings written during the tests land in test locations and in the temporary folder, so
        // the user's own settings are neither read nor changed.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    }

    void init()
    {
        mProject = std::make_unique<Project>();
        mSelections = std::make_unique<PixelSelectionModel>();
        // The selection model gets the project before the scene is built on the model, so the
        // scene starts from a model that is already connected.
        mSelections->setProject(mProject.get());
        mScene = std::make_unique<NormalMapEditorScene>(mSelections.get());
        mScene->setProject(mProject.get());
        mWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(mWindow.get());
        mView = new NormalMapEditorView(mWindow.get());
        layout->addWidget(mView);
        mView->setScene(mScene.get());
        // Big enough for the drags below to end inside the viewport; lightFollowsADrag() checks
        // this for its own target.
        mWindow->resize(400, 360);
        mWindow->show();
        mWindow->activateWindow();
        // QOpenGLWidget creates its context only once it is shown, so the check for a valid
        // context has to wait for the exposure.
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
        (void)QTest::qWaitForWindowActive(mWindow.get(), 1000);
        // cleanup() runs after a skip here too. mTool is then still empty, which the resets there
        // tolerate.
        if (!mView->glWidget()->context() || !mView->glWidget()->context()->isValid())
            QSKIP("No OpenGL context on this display");
        mTool = std::make_unique<RecordingTool>();
        mScene->addTool(mTool.get());
    }

    void cleanup()
    {
        // The scene lets go of the tool while both still exist. After that the scene goes before
        // the window and the tool, and the project goes last because the others refer to its
        // bodies.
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

        // The .5 aims at the middle of a pixel, as far as possible from its borders, so rounding
        // to a viewport pixel does little harm.
        const QPoint p1 = viewPointAt(item, QPointF(5.5, 7.5));
        const QPoint p2 = viewPointAt(item, QPointF(20.5, 12.5));
        mouse(QEvent::MouseMove, p1, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, p1, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, p2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p2, Qt::LeftButton, Qt::NoButton);

        // The hover move before the press is passed on as well, so four calls are expected for the
        // four events.
        QCOMPARE(mTool->kinds(), (QStringList{"move", "press", "move", "release"}));
        QVERIFY(near(mTool->calls.at(0).pos, spritePosOf(item, p1)));
        QCOMPARE(mTool->calls.at(0).buttons, Qt::MouseButtons(Qt::NoButton));
        QVERIFY(near(mTool->calls.at(1).pos, spritePosOf(item, p1)));
        QCOMPARE(mTool->calls.at(1).buttons, Qt::MouseButtons(Qt::LeftButton));
        QVERIFY(near(mTool->calls.at(2).pos, spritePosOf(item, p2)));
        QCOMPARE(mTool->calls.at(2).buttons, Qt::MouseButtons(Qt::LeftButton));
        QVERIFY(near(mTool->calls.at(3).pos, spritePosOf(item, p2)));
        // A mouse has no pressure of its own; the scene reports full pressure, 1.0, for it.
        for (const RecordingTool::Call& call : mTool->calls)
            QCOMPARE(call.pressure, 1.0f);
        // Sprite pixels, not view or scene coordinates: the point lies within
        // the sprite although the sprite sits away from the scene's origin.
        QVERIFY(std::abs(mTool->calls.at(1).pos.x() - 5.5) <= 1.0);
        QVERIFY(std::abs(mTool->calls.at(1).pos.y() - 7.5) <= 1.0);
        QVERIFY(item->pos() != QPointF(0, 0));
        // The scene keeps its own last position in scene coordinates, unlike the sprite
        // coordinates that the tool is given.
        QCOMPARE(mScene->lastMousePos(), mView->mapToScene(p2));
    }

    void releaseWithoutPressIsNotPassedOn()
    {
        Body* body = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        mScene->setActiveTool(mTool.get());
        const QPoint p = viewPointAt(mScene->currentSprite(), QPointF(3, 3));
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Only a release is ruled out. Other calls, such as a move, would not fail the test.
        QVERIFY(!mTool->kinds().contains(QStringLiteral("release")));
        QCOMPARE(mScene->pressure(), 1.0f);
    }

    void noCurrentSpriteNoInputAndEmptyImages()
    {
        Body* a = addBody(QSize(40, 30));
        Body* b = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({a, b}, mView->glWidget());
        // With two sprites shown there is no current one, which is the state the next checks rely
        // on.
        QVERIFY(!mScene->currentSprite());
        mScene->setActiveTool(mTool.get());
        // The tool is activated even without a current sprite, so a tool has to cope with a null
        // texture, an empty map and an empty selection.
        QCOMPARE(mTool->activations, 1);
        QVERIFY(mTool->texture.isNull());
        QVERIFY(mTool->normalMap.isEmpty());
        QVERIFY(mTool->selection.isEmpty());

        // The point lies on the sprite of body a, so the events do hit something. They are held
        // back for want of a current sprite, not because they missed.
        const QPoint p = viewPointAt(mScene->spriteItem(a), QPointF(3, 3));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QVERIFY(mTool->calls.isEmpty());

        // One body again: the tool is told the images of the new current sprite.
        mScene->createSpritesForSelection({a}, mView->glWidget());
        QCOMPARE(mScene->currentSprite(), mScene->spriteItem(a));
        // p was worked out for the layout with two sprites. That is good enough here, since only
        // the arrival of the press is checked and not its position.
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(mTool->kinds(), QStringList{"press"});
    }

    void activationHandsTheBodyOver()
    {
        // A uniform slope with two different components, so a map that was lost or had its axes
        // swapped would not compare equal.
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
        // Setting the tool that is already active must not activate it again, so the count stays
        // at 1.
        mScene->setActiveTool(&other);
        QCOMPARE(other.activations, 1);
        // other lives on this function's stack, and cleanup() runs only after it is gone. It has
        // to be released here, or the scene would keep a pointer to a dead tool.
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
        // The normals image is computed in the background. Without this wait, before could be null
        // and any later image would count as a change.
        QTRY_VERIFY(!item->normalsImage().isNull());
        const QImage before = item->normalsImage();

        const AngleImage painted(16, 16, AnglePixel(-70, 25));
        // Counted before the preview, so the check after the commit would also catch an undo step
        // made by the preview itself.
        const int undoBefore = mProject->undoStack()->count();
        emit mTool->temporaryNormalMapChanged(painted, QRect());
        QTRY_VERIFY(item->normalsImage() != before);
        // A preview is not yet a change of the body.
        QCOMPARE(body->paintedNormalMap()->image(), stored);

        // The signal carries only the undo text. The map that gets stored is the one from the
        // latest preview, so a preview has to come first.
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
        // Activation may already have sent updates; clearing them makes sure that the ones checked
        // below come from the signal.
        mTool->selectionUpdates.clear();
        const FloatImage mask(4, 4, 0.5f);
        emit mTool->selectionChanged(mask, QStringLiteral("select"), false);
        QCOMPARE(mSelections->selection(body), mask);
        QVERIFY(!mTool->selectionUpdates.isEmpty());
        // The tool hears of its own change through the model as well, so tool and model end up
        // with the same mask.
        QCOMPARE(mTool->selectionUpdates.last(), mask);
        // The selection change went onto the undo stack, and undoing it brings back the state with
        // no selection at all.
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
        // Different maps for the two bodies, so that mixing them up would show.
        const AngleImage ma(8, 8, AnglePixel(50, 0));
        const AngleImage mb(8, 8, AnglePixel(0, 50));
        emit filter.temporaryNormalMapChanged(a, ma, QRect());
        emit filter.temporaryNormalMapChanged(b, mb, QRect());
        const int undoBefore = mProject->undoStack()->count();
        // No body is named here: the commit covers each body that has a preview waiting, and both
        // go into one undo step.
        emit filter.commitNormalMaps(QStringLiteral("Bevel"));
        QCOMPARE(a->paintedNormalMap()->image(), ma);
        QCOMPARE(b->paintedNormalMap()->image(), mb);
        QCOMPARE(mProject->undoStack()->count(), undoBefore + 1);
        // A single undo has to restore both bodies; two separate steps would leave one of them
        // changed.
        mProject->undoStack()->undo();
        QCOMPARE(a->paintedNormalMap()->image(), stored);
        QCOMPARE(b->paintedNormalMap()->image(), stored);
    }

    void filterPreviewsWithKnownChangesReachTheBody()
    {
        // Two previews that say where they differ from the stored map, then a
        // commit: the image shows each exactly, and undo brings the map back.
        const QSize size(100, 70);
        AngleImage stored(size, AnglePixel());
        // Neighbouring pixels get different angles, so a stale or shifted part of the image is
        // noticed. At (1, 0) the values are 37 - 450 = -413 and 0 - 350 = -350; overall they stay
        // within -450 to 449 and -350 to 349.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                stored.setPixel(x, y, AnglePixel(qint16(x * 37 % 900 - 450), qint16(y * 53 % 700 - 350)));
        Body* body = addBody(size, stored);
        mScene->createSpritesForSelection({body}, mView->glWidget());
        SpriteItem* item = mScene->currentSprite();
        AngleImage map;
        // The first rectangle reaches the right edge (70 + 30 = 100) and the second the bottom
        // edge (60 + 10 = 70), so the border of the image is covered too.
        for (const QRect& changed : {QRect(70, 5, 30, 10), QRect(10, 60, 5, 10)}) {
            // Each round starts from the stored map again. The second preview therefore lacks the
            // first rectangle, and the image has to return to the stored state there.
            map = body->paintedNormalMap()->image();
            TileChanges changes(map);
            AngleImagePainter(&map).fillRect<AngleBlendMode::Set>(changed.x(), changed.y(), changed.width(),
                                                                  changed.height(), AnglePixel(200, -200));
            // The marks must cover the rectangle just painted, as they tell the scene where the
            // map differs from the stored one.
            changes.markRect(changed);
            mScene->setTemporaryNormalMap(body, map, QRect(), changes);
            // The processor works in the background; comparing before it is done could see the
            // previous image.
            item->processor().waitForCompletion();
            // The reference converts the whole map at once. QImage also compares formats, so it
            // has to be RGB32 like the processor's result.
            QImage expected(size, QImage::Format_RGB32);
            NormalMapper::angleImageToNormalMap(map, expected);
            QCOMPARE(item->processor().normalMap(), expected);
        }
        // Commits the latest preview, and map still holds that one after the loop.
        mScene->commitNormalMaps(QStringLiteral("Bevel"));
        QCOMPARE(body->paintedNormalMap()->image(), map);
        mProject->undoStack()->undo();
        QCOMPARE(body->paintedNormalMap()->image(), stored);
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
        // The point is on the sprite, where a press would reach the tool in paint mode; an empty
        // list shows that moving takes over.
        const QPoint p = viewPointAt(item, QPointF(10, 10));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QVERIFY(mTool->calls.isEmpty());
        emit mTool->interactionModeChanged(PaintTool::Paint);
        // Going back to painting has to withdraw the flag, or a stroke would drag the sprite
        // along.
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
    }

    void penEraserEndSwapsToTheEraserForTheStroke()
    {
        Body* body = addBody(QSize(40, 30));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        PaintToolEraser eraser;
        mScene->addTool(&eraser);
        // Two devices that differ in pointer type, the eraser end and the tip. Both report
        // pressure.
        const QPointingDevice eraserEnd(QStringLiteral("pen eraser"), 1, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Pressure, 1, 2);
        const QPointingDevice tip(QStringLiteral("pen tip"), 2, QInputDevice::DeviceType::Stylus,
                                  QPointingDevice::PointerType::Pen, QInputDevice::Capability::Pressure, 1, 2);
        auto tablet = [&](const QPointingDevice& device, qreal pressure) {
            QTabletEvent event(QEvent::TabletPress, &device, QPointF(1, 1), QPointF(1, 1), pressure, 0, 0, 0, 0, 0,
                               Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
            // The event is handed straight to the scene and bypasses the view. Only device and
            // pressure vary; the position stays at (1, 1).
            mScene->tabletEvent(&event);
        };

        // Without an active tool the eraser end changes nothing.
        tablet(eraserEnd, 0.5);
        QVERIFY(!mScene->activeTool());

        mScene->setActiveTool(mTool.get());
        // The scene finds the eraser among its added tools, makes it active and remembers the tool
        // it replaced.
        tablet(eraserEnd, 0.25);
        QCOMPARE(mScene->activeTool(), static_cast<PaintTool*>(&eraser));
        QCOMPARE(mScene->pressure(), 0.25f);
        // The next press with the tip restores the earlier tool, with no call to setActiveTool()
        // in between.
        tablet(tip, 0.75);
        QCOMPARE(mScene->activeTool(), static_cast<PaintTool*>(mTool.get()));

        // The pen's pressure reaches the tool with the press and ends with the release.
        const QPoint p = viewPointAt(mScene->currentSprite(), QPointF(4, 4));
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // The pressure of the last pen event, 0.75, is kept and used for the mouse press that
        // follows. The release sets it back to 1.0, so a later mouse stroke is not weakened.
        QCOMPARE(mTool->calls.first().pressure, 0.75f);
        QCOMPARE(mScene->pressure(), 1.0f);
        // The eraser is a local object too, so no tool may stay active when the function ends.
        mScene->setActiveTool(nullptr);
    }

    void toolItemFollowsTheCurrentSpriteAndKeysReachTheTool()
    {
        Body* a = addBody(QSize(40, 30));
        Body* b = addBody(QSize(20, 20));
        mScene->createSpritesForSelection({a}, mView->glWidget());
        QGraphicsRectItem shown(QRectF(0, 0, 5, 5));
        // (100, 100) lies outside the 20 by 20 sprite of body b, which provokes the move back to
        // the origin further down.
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
        // Two sprites mean no current sprite, so the item has no parent to follow.
        QVERIFY(!shown.parentItem());

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        // Sent to the scene while no sprite is current: unlike pointer input, keys still reach the
        // active tool.
        QCoreApplication::sendEvent(mScene.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(mScene.get(), &release);
        QCOMPARE(mTool->keys, (QList<int>{Qt::Key_Shift, -Qt::Key_Shift}));

        // Without a tool the item leaves the scene; it belongs to the tool.
        mScene->setActiveTool(nullptr);
        QVERIFY(!shown.scene());
        // shown is about to be destroyed. Clearing the pointer keeps cleanup(), which deactivates
        // tools once more, from meeting a dead item.
        mTool->item = nullptr;
    }

    void paintedCursorHidesTheSystemCursor()
    {
        ScalableToolCursor circle(QSizeF(20, 20));
        circle.addCircle(10, false);
        QVERIFY(circle.isCustomCursor());
        // The scene paints its own cursor only while the pointer is inside, so enter() has to come
        // before the checks.
        mScene->enter();
        mScene->setScalableCursor(circle);
        // BitmapCursor is the shape Qt reports for a cursor made from a pixmap, so the system
        // arrow is no longer shown beside the painted circle.
        QCOMPARE(mView->cursor().shape(), Qt::BitmapCursor);
        QVERIFY(mScene->toolCursor()->isVisible());
        // The item is centred on the pointer: a size of 20 gives a range of -10 to 10 on both
        // axes.
        QCOMPARE(mScene->toolCursor()->boundingRect(), QRectF(-10, -10, 20, 20));
        mScene->leave();
        QCOMPARE(mView->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!mScene->toolCursor()->isVisible());
        mScene->enter();
        mScene->setScalableCursor(ScalableToolCursor(Qt::CrossCursor));
        // A plain system shape is passed on to the view as it is, with nothing painted.
        QCOMPARE(mView->cursor().shape(), Qt::CrossCursor);
    }

    void lightFollowsADrag()
    {
        Body* body = addBody(QSize(60, 40));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        mScene->setActiveTool(mTool.get());
        GLGraphicsLight* light = mScene->light();
        // The light's starting place is itself reached through an advance step. Reading the
        // position earlier would give a start that is about to change.
        QVERIFY(lightArrived());
        const QPointF start = light->pos();
        const QPoint from = mView->mapFromScene(start);
        const QPoint to = from + QPoint(37, -21);
        // A target outside the viewport would not be a normal drag, so a window that came out too
        // small fails here with a clear cause.
        QVERIFY(mView->viewport()->rect().contains(to));
        drag(from, to);

        // The expected distance is taken between the two rounded viewport points. The light was
        // grabbed slightly off its exact position, and that offset must survive the drag.
        const QPointF moved = mView->mapToScene(to) - mView->mapToScene(from);
        QVERIFY(near(light->pos(), start + moved));
        // The light took the pointer: the tool saw no press.
        QVERIFY(!mTool->kinds().contains(QStringLiteral("press")));
        // lightPosition() is measured from the centre of the sprites, while the item's own
        // position is in scene coordinates.
        QVERIFY(near(mScene->lightPosition(), light->pos() - mScene->spritesCenter()));

        // The next advance steps and frames keep the light where it was dropped.
        const int frames = mScene->frameCount();
        // Without a running advance loop the last check would prove little, as nothing would try
        // to move the light.
        ensureAdvancing();
        mScene->update();
        QTRY_VERIFY(mScene->frameCount() > frames);
        QVERIFY(near(light->pos(), start + moved));
    }

    void hiddenLightCannotBeDragged_data()
    {
        // The mode travels as a plain int, so the enum need not be registered as a Qt metatype;
        // the test casts it back.
        QTest::addColumn<int>("mode");
        QTest::newRow("texture") << int(GLSpriteShader::Texture);
        QTest::newRow("normal map") << int(GLSpriteShader::NormalMap);
    }

    void hiddenLightCannotBeDragged()
    {
        QFETCH(int, mode);
        Body* body = addBody(QSize(60, 40));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(mode));
        GLGraphicsLight* light = mScene->light();
        QVERIFY(lightArrived());
        const QPointF start = light->pos();
        const QPoint from = mView->mapFromScene(start);
        drag(from, from + QPoint(30, 30));
        // An exact comparison is right here, because nothing may have touched the position at all.
        QCOMPARE(light->pos(), start);
    }

    void autoRotationTurnsAQuarterASecond()
    {
        Body* body = addBody(QSize(50, 50));
        mScene->createSpritesForSelection({body}, mView->glWidget());
        GLGraphicsLight* light = mScene->light();
        const QPointF centre = mScene->spritesCenter();
        // Straight to the right of the centre, which is angle 0 at a radius of 80, so the angle
        // measured later equals the turn.
        light->setNextPos(centre + QPointF(80, 0));
        QVERIFY(lightArrived());

        // Every tick turns by the time since the one before, so the angle
        // follows the clock however irregular the ticks come. The time of the
        // last tick seen is known to within one pass of the event loop.
        QElapsedTimer clock;
        clock.start();
        mScene->toggleLightAnimation(true);
        // The animation moves the target position, which the advance loop applies later. Watching
        // the target keeps the measurement free of that loop's timing and of lost focus.
        QPointF last = light->nextPos();
        qint64 lastTick = 0;
        // Ends with the first tick seen at or after 1000 ms, and gives up after 10 seconds if the
        // ticks do not come.
        while (clock.elapsed() < 10000 && lastTick < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (light->nextPos() != last) {
                last = light->nextPos();
                lastTick = clock.elapsed();
            }
        }
        mScene->toggleLightAnimation(false);
        QVERIFY(lastTick >= 1000);
        const QPointF v = last - centre;
        // Turning must not change the distance from the centre, however many small steps were
        // added up.
        QCOMPARE(qRound(std::hypot(v.x(), v.y())), 80);
        // Clockwise on screen: y points down, so the angle grows towards +y.
        const double degrees = std::atan2(v.y(), v.x()) * 180.0 / M_PI;
        // A full turn takes 4000 ms, which is 90 degrees a second: a last tick at 1010 ms should
        // stand at 90.9 degrees.
        const double expected = lastTick * 360.0 / 4000.0;
        // Brings the difference into a range around zero, since atan2() jumps from 180 to -180.
        // With 181 expected and -179 measured, -360 + 540 = 180, and 180 - 180 leaves 0.
        const double off = std::fmod(degrees - expected + 540.0, 360.0) - 180.0;
        // Two degrees are about 22 ms of turning, which allows for the uncertainty in when the
        // last tick was seen.
        QVERIFY2(std::abs(off) < 2.0,
                 qPrintable(QStringLiteral("%1 degrees after %2 ms").arg(degrees).arg(lastTick)));

        // The advance loop brings the drawn light to the turned place.
        QVERIFY(lightArrived());
        QCOMPARE(light->pos(), last);
    }

    void displayModesOfALitDome_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("texture") << int(GLSpriteShader::Texture) << QStringLiteral("texture");
        QTest::newRow("lit surface") << int(GLSpriteShader::LitSurface) << QStringLiteral("litsurface");
        QTest::newRow("lit texture") << int(GLSpriteShader::LitTexture) << QStringLiteral("littexture");
        QTest::newRow("normal map") << int(GLSpriteShader::NormalMap) << QStringLiteral("normalmap");
    }

    // A round sprite with a dome's normals, lit from the upper left: each
    // display mode shows what it promises, and LUMARETTO_SCREENSHOT_DIR keeps
    // the frames for a look.
    void displayModesOfALitDome()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        // A dome of radius 70 in a square of 160 leaves a transparent margin of about ten pixels
        // on each side.
        const int side = 160;
        const double radius = 70;
        QImage sprite(side, side, QImage::Format_ARGB32);
        sprite.fill(Qt::transparent);
        QImage normals(side, side, QImage::Format_RGB32);
        // The encoded normal that points straight at the viewer, so the area around the dome
        // counts as flat.
        normals.fill(qRgb(128, 128, 255));
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Measured from the pixel's centre and divided by the radius, so that points on
                // the dome have a squared distance below 1.
                const double dx = (x + 0.5 - side / 2.0) / radius;
                const double dy = (y + 0.5 - side / 2.0) / radius;
                const double rr = dx * dx + dy * dy;
                if (rr >= 1.0)
                    continue;
                // Red rises with x and green falls with y, so a spot can be told by its colour. On
                // the dome both stay within 0 to 255: red runs from 50 to 189, green from 190 to
                // 51.
                sprite.setPixel(x, y, qRgb(40 + x, 200 - y, 90));
                // Nearly flat in the middle, steeper towards the rim.
                const double k = 0.6;
                // Chosen so that the normal has length 1. At the rim, where rr approaches 1, it is
                // sqrt(1 - 0.36) = 0.8.
                const double nz = std::sqrt(1.0 - k * k * rr);
                // Maps -1 to 1 onto 0 to 255; at the right rim red is 127.5 + 76.5 = 204. Green is
                // subtracted because y grows downwards in the image but upwards in the normal.
                normals.setPixel(x, y, qRgb(qRound(127.5 + 127.5 * k * dx), qRound(127.5 - 127.5 * k * dy),
                                            qRound(127.5 + 127.5 * nz)));
            }
        }
        AngleImage slopes;
        NormalMapper::normalMapToAngleImage(normals, slopes);
        auto* body = new Body(mProject.get());
        body->sprite()->setLoadedImage(sprite);
        body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(slopes);
        mProject->bodies()->addWithoutUndo(body);
        mProject->lightHeight()->setValue(90, QStringLiteral("height"));

        mScene->createSpritesForSelection({body}, mView->glWidget());
        SpriteItem* item = mScene->currentSprite();
        QVERIFY(item);
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(mode));
        const QPointF centre = item->pos() + QPointF(side / 2.0, side / 2.0);
        // Has to follow the creation of the sprites, as the target depends on where the scene put
        // the item.
        mScene->light()->setNextPos(centre + QPointF(-45, -45));
        QVERIFY(lightArrived());
        const int before = mScene->frameCount();
        mScene->update();
        // Waits for a frame painted after the mode and the light were set; an older one could show
        // the previous state.
        QTRY_VERIFY(mScene->frameCount() > before);
        const QImage frame = mView->glWidget()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            frame.save(QDir(folder).filePath(QStringLiteral("preview-%1.png").arg(name)));

        // The framebuffer is in device pixels and the view in logical ones, so on a screen with
        // ratio 2 a view position of 100 is read at 200.
        const qreal ratio = mView->glWidget()->devicePixelRatioF();
        const auto at = [&](const QPointF& spritePos) {
            return QColor(frame.pixel((QPointF(mView->mapFromScene(item->pos() + spritePos)) * ratio).toPoint()));
        };
        // Towards the light and away from it, both on the dome, off the light's icon.
        const QPointF lit(side / 2.0 - 30, side / 2.0 + 10);
        // The spot (125, 125) is about 64 pixels from the centre, still inside the radius of 70,
        // and on the far side from the light.
        const QPointF dark(side / 2.0 + 45, side / 2.0 + 45);
        const QColor litColour = at(lit);
        const QColor darkColour = at(dark);
        const QString seen = QStringLiteral("lit %1, dark %2").arg(litColour.name(), darkColour.name());
        switch (mode) {
        case GLSpriteShader::Texture: {
            // The sprite's own colours, unlit.
            const QColor own = sprite.pixelColor(lit.toPoint());
            // Two steps per channel are allowed for rounding on the way through the graphics
            // pipeline.
            QVERIFY2(std::abs(litColour.red() - own.red()) <= 2 && std::abs(litColour.green() - own.green()) <= 2 &&
                         std::abs(litColour.blue() - own.blue()) <= 2,
                     qPrintable(seen));
            // This mode does not use the light, so its icon is hidden;
            // hiddenLightCannotBeDragged() relies on the same rule.
            QVERIFY(!mScene->light()->isVisible());
            break;
        }
        case GLSpriteShader::NormalMap: {
            // The middle is flat; the rim leans outwards.
            const QColor middle = at(QPointF(side / 2.0, side / 2.0));
            // Flat is encoded as 128, 128, 255. The pixel beside the centre leans very slightly,
            // hence the small tolerance.
            QVERIFY2(std::abs(middle.red() - 128) <= 3 && std::abs(middle.green() - 128) <= 3 && middle.blue() >= 250,
                     qPrintable(middle.name()));
            // At (125, 125) dx and dy are 45.5 / 70 = 0.65, which gives a red of about 177 and a
            // green of about 78. The limits leave room while still fixing the direction on both
            // axes.
            QVERIFY2(darkColour.red() > 150 && darkColour.green() < 110, qPrintable(seen));
            QVERIFY(!mScene->light()->isVisible());
            break;
        }
        case GLSpriteShader::LitSurface:
            // A grey surface: no trace of the sprite's green and red ramp.
            QVERIFY2(std::abs(litColour.red() - litColour.green()) <= 12, qPrintable(seen));
            // The surface has one colour throughout, so a difference in lightness can come only
            // from the light.
            QVERIFY2(litColour.lightness() > darkColour.lightness() + 30, qPrintable(seen));
            QVERIFY(mScene->light()->isVisible());
            break;
        case GLSpriteShader::LitTexture:
            // Unlit, the dark spot would be the lighter one: its colour (165, 75, 90) has
            // lightness 120, against 100 for (90, 110, 90) at the lit spot. The light has to
            // reverse that.
            QVERIFY2(litColour.lightness() > darkColour.lightness() + 20, qPrintable(seen));
            // The sprite has green 110 and blue 90 at this spot, so green stays ahead only if the
            // texture's colour shows through.
            QVERIFY2(litColour.green() > litColour.blue(), qPrintable(seen));
            QVERIFY(mScene->light()->isVisible());
            break;
        }
    }

    void cursorChangeOutsideShowsAPreviewAtTheViewCentre()
    {
        ToolCursor* cursor = mScene->toolCursor();
        ScalableToolCursor small(QSizeF(10, 10));
        small.addCircle(5, false);
        ScalableToolCursor large(QSizeF(30, 30));
        large.addCircle(15, false);
        // With the pointer outside there is no place to paint the cursor, which is when a change
        // of size is previewed instead.
        mScene->leave();
        mScene->setScalableCursor(small);
        // From the system arrow: no preview.
        QVERIFY(!cursor->isVisible());
        // The cursor before was already a painted one, so this counts as a change of size and
        // starts the preview.
        mScene->setScalableCursor(large);
        QVERIFY(cursor->isVisible());
        QVERIFY(cursor->previewRunning());
        const QSize size = mView->viewport()->size();
        // The middle is taken between the first and last pixel, hence the - 1: a width of 300
        // gives 299 / 2 = 149 in whole numbers.
        QCOMPARE(cursor->pos(),
                 mView->mapToScene(QPoint((size.width() - 1) / 2, (size.height() - 1) / 2)));
        // Ends the preview at once, so the next check starts from a hidden cursor without waiting
        // for it to run out.
        cursor->hidePreview();
        QVERIFY(!cursor->isVisible());
        // To a system cursor: no preview.
        mScene->setScalableCursor(ScalableToolCursor(Qt::CrossCursor));
        QVERIFY(!cursor->isVisible());
    }
};

LUMARETTO_TEST_MAIN(TestGlNormalMapEditorScene)
#include "tst_gl_normalmapeditorscene.moc"
