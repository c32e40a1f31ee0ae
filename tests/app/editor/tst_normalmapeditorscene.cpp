/*
 * Checks how the editor scene manages its sprites and its light, following a project's light
 * settings and the current selection of bodies. Each test gets a new project and a new scene;
 * addBody() fills the project and createSpritesForSelection() turns bodies into sprite items. The
 * middle of those sprites is the reference point for the light's relative position and for its
 * rotation. Light moves go through the pending position, so most tests read nextPos() and need no
 * advance step.
 */
#include "testmain.h"

#include "editor/glgraphicslight.h"
#include "editor/normalmapeditorscene.h"
#include "editor/spriteitem.h"
#include "project/body.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyint.h"

#include <QGraphicsSceneMouseEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

// The tolerance is absolute, so it also holds where a coordinate should be 0 and rounding leaves a
// tiny remainder.
bool near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

// The editor scene's sprites and light, without a view: the items are not
// drawn, so no OpenGL is needed.
class TestNormalMapEditorScene : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;
    // Declared before the scene, so that the scene is destroyed first even without cleanup(),
    // which keeps the same order.
    std::unique_ptr<Project> mProject;
    std::unique_ptr<NormalMapEditorScene> mScene;

    // The image has the size asked for, and the tests work out sprite positions and centres from
    // that size. The pointer is meant for use while mProject lives.
    Body* addBody(const QSize& size)
    {
        auto* body = new Body(mProject.get());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        body->sprite()->setLoadedImage(image);
        mProject->bodies()->addWithoutUndo(body);
        return body;
    }

    // Without a view nothing turns widget mouse events into scene events, so the move is sent to
    // the scene directly.
    void moveMouseTo(const QPointF& pos)
    {
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setScenePos(pos);
        QCoreApplication::sendEvent(mScene.get(), &move);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // setPath() does not affect QSettings objects that already exist, so it has to run before
        // the first project or scene is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    }

    void init()
    {
        mProject = std::make_unique<Project>();
        mScene = std::make_unique<NormalMapEditorScene>();
        mScene->setEditorSize(QSize(300, 200));
    }

    void cleanup()
    {
        mScene.reset();
        mProject.reset();
    }

    void lightStartsAboveEverything()
    {
        GLGraphicsLight* light = mScene->light();
        QCOMPARE(light->pos(), QPointF(20, 40));
        QCOMPARE(light->zValue(), 1000.0);
        QCOMPARE(light->brightness(), 1.0f);
        QVERIFY(mScene->items().contains(light));
    }

    void lightFollowsTheProject()
    {
        // Takes over the project's current values at once; the checks that follow come before any
        // change is made.
        mScene->setProject(mProject.get());
        GLGraphicsLight* light = mScene->light();
        QCOMPARE(light->color(), mProject->lightColor()->value());
        QCOMPARE(light->height(), float(mProject->lightHeight()->value()));
        QCOMPARE(light->brightness(), float(mProject->lightBrightness()->value()));
        QCOMPARE(mScene->ambientLight(), mProject->ambientLightColor()->value());

        mProject->lightHeight()->setValue(200, QStringLiteral("light height"));
        mProject->lightBrightness()->setValue(250, QStringLiteral("brightness"));
        mProject->lightColor()->setValue(QColor(255, 0, 0, 100), QStringLiteral("light colour"));
        mProject->ambientLightColor()->setValue(QColor(1, 2, 3, 4), QStringLiteral("ambient"));
        // Nothing runs the event loop in between, so the scene must have followed each change
        // directly within setValue().
        QCOMPARE(light->height(), 200.0f);
        QCOMPARE(light->brightness(), 250.0f);
        QCOMPARE(light->color(), QColor(255, 0, 0, 100));
        QCOMPARE(mScene->ambientLight(), QColor(1, 2, 3, 4));

        // A scene that forgot the project no longer follows it.
        Project other;
        // The second project is local and dies before cleanup() resets the scene, so the scene
        // also has to outlive its project here.
        mScene->setProject(&other);
        mProject->lightHeight()->setValue(7, QStringLiteral("light height"));
        QCOMPARE(light->height(), float(other.lightHeight()->value()));
    }

    void projectGoingFirstLeavesTheSceneWhole()
    {
        auto project = std::make_unique<Project>();
        mScene->setProject(project.get());
        project.reset();
        // Nobody told the scene to let go: it has to notice the deletion itself, and syncing
        // without a project must do no harm.
        QVERIFY(!mScene->project());
        mScene->syncFromProject();
    }

    void spritesAreLaidOutAndKept()
    {
        Body* a = addBody(QSize(128, 50));
        Body* b = addBody(QSize(128, 50));
        Body* c = addBody(QSize(128, 50));
        mScene->createSpritesForSelection({a, b, c}, nullptr);
        QCOMPARE(mScene->spriteItems().size(), 3);
        QCOMPARE(mScene->spriteItem(c)->pos().x(), mScene->spriteItem(a)->pos().x());
        // The third sprite starts a new row right under the first, one sprite height lower. Three
        // sprites of 128 would need 384 units side by side, more than the editor's width of 300.
        QCOMPARE(mScene->spriteItem(c)->pos().y(), mScene->spriteItem(a)->pos().y() + 50);
        // Several bodies and a null second argument leave no current sprite; with a single body,
        // as below, its sprite becomes the current one.
        QVERIFY(!mScene->currentSprite());
        // The light is placed on the first selection only.
        QCOMPARE(mScene->light()->pos(), QPointF(100, 100));
        // Moved away from (100, 100), so that a second automatic placement would be noticed.
        mScene->light()->setPos(5, 5);

        SpriteItem* kept = mScene->spriteItem(b);
        mScene->createSpritesForSelection({b}, nullptr);
        // The same pointer: a body that stays selected keeps its item instead of getting a new
        // one.
        QCOMPARE(mScene->spriteItem(b), kept);
        QCOMPARE(mScene->currentSprite(), kept);
        QCOMPARE(mScene->spriteItems().size(), 1);
        QCOMPARE(mScene->light()->pos(), QPointF(5, 5));

        mScene->createSpritesForSelection({}, nullptr);
        QVERIFY(mScene->spriteItems().isEmpty());
        QVERIFY(!mScene->currentSprite());
        QVERIFY(mScene->sceneRect().width() >= 0 && mScene->sceneRect().height() >= 0);
    }

    void lightPositionIsRelativeToTheSprites()
    {
        // Without sprites the answer is (0, 0), even though the light itself stands at (20, 40).
        QCOMPARE(mScene->lightPosition(), QPointF(0, 0));
        Body* a = addBody(QSize(40, 20));
        mScene->createSpritesForSelection({a}, nullptr);
        SpriteItem* item = mScene->spriteItem(a);
        // Half of 40 by 20, added to the item's top left corner.
        const QPointF centre = item->pos() + QPointF(20, 10);
        QCOMPARE(mScene->spritesCenter(), centre);
        // No advance step follows, so lightPosition() has to work from the pending position.
        mScene->light()->setNextPos(centre + QPointF(30, -7));
        QVERIFY(near(mScene->lightPosition(), QPointF(30, -7)));
    }

    void rotationTurnsAboutTheSprites()
    {
        // Without sprites the light stands still.
        mScene->light()->setNextPos(QPointF(50, 50));
        // The argument is the elapsed time in milliseconds.
        mScene->rotateLight(1000);
        QCOMPARE(mScene->light()->nextPos(), QPointF(50, 50));

        Body* a = addBody(QSize(20, 20));
        mScene->createSpritesForSelection({a}, nullptr);
        const QPointF centre = mScene->spritesCenter();
        mScene->light()->setNextPos(centre + QPointF(100, 0));
        // A quarter turn a second; with y pointing down, clockwise on screen.
        mScene->rotateLight(1000);
        QVERIFY(near(mScene->light()->nextPos(), centre + QPointF(0, 100)));
        // Continues from the pending position: two seconds are half a turn, which takes (0, 100)
        // to (0, -100).
        mScene->rotateLight(2000);
        QVERIFY(near(mScene->light()->nextPos(), centre + QPointF(0, -100)));

        // Radius 0 stays where it is.
        mScene->light()->setNextPos(centre);
        mScene->rotateLight(700);
        // Would also fail if the zero radius led to NaN, because comparisons with NaN are false.
        QVERIFY(near(mScene->light()->nextPos(), centre));
    }

    void rotationRunsOnItsTimer()
    {
        Body* a = addBody(QSize(20, 20));
        mScene->createSpritesForSelection({a}, nullptr);
        const QPointF start = mScene->spritesCenter() + QPointF(60, 0);
        mScene->light()->setNextPos(start);
        mScene->toggleLightAnimation(true);
        QVERIFY(mScene->lightAnimationRunning());
        // Keeps the event loop running, without which the timer could not fire.
        QTRY_VERIFY(!near(mScene->light()->nextPos(), start));
        mScene->toggleLightAnimation(false);
        QVERIFY(!mScene->lightAnimationRunning());
        const QPointF stopped = mScene->light()->nextPos();
        // Gives a timer that was still running the time to move the light again.
        QTest::qWait(40);
        QCOMPARE(mScene->light()->nextPos(), stopped);
        // The distance from the centre stays.
        QCOMPARE(qRound(QLineF(mScene->spritesCenter(), stopped).length()), 60);
    }

    void keyPMovesTheLightToThePointer()
    {
        moveMouseTo(QPointF(33, 44));
        QCOMPARE(mScene->lastMousePos(), QPointF(33, 44));
        // Called directly, without a key event. It only sets the next position; the light moves in
        // the advance step below.
        mScene->setLightPosition();
        QCOMPARE(mScene->light()->nextPos(), QPointF(33, 44));
        mScene->light()->advance(1);
        QCOMPARE(mScene->light()->pos(), QPointF(33, 44));
    }

    void lightShowsInTheLitModesOnly_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("visible");
        // The modes are plain numbers here and are cast to the enum in the test, which also lets
        // it try a value outside the range.
        QTest::newRow("texture") << 1 << false;
        QTest::newRow("lit surface") << 2 << true;
        QTest::newRow("lit texture") << 3 << true;
        QTest::newRow("normal map") << 4 << false;
    }

    void lightShowsInTheLitModesOnly()
    {
        QFETCH(int, mode);
        QFETCH(bool, visible);
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(mode));
        QCOMPARE(mScene->light()->isVisible(), visible);
        QCOMPARE(mScene->displayMode(), GLSpriteShader::DisplayMode(mode));
        // Out-of-range values leave the light as it was.
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(9));
        // Run for each row, so both a visible and a hidden light must survive the invalid mode.
        QCOMPARE(mScene->light()->isVisible(), visible);
    }
};

LUMARETTO_TEST_MAIN(TestNormalMapEditorScene)
#include "tst_normalmapeditorscene.moc"
