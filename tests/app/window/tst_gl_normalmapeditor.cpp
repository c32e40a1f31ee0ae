#include "window/normalmapeditor.h"

#include "editor/normalmapeditorscene.h"
#include "editor/normalmapeditorview.h"
#include "editor/spriteitem.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "tools/filters/filter.h"
#include "tools/painttool.h"

#include "testmain.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

class PreferringTool : public PaintTool
{
public:
    explicit PreferringTool(int preference)
        : PaintTool(QIcon(), QStringLiteral("Prefer"), QString(), QString())
        , mPreference(preference)
    {
    }
    int preferredDisplayMode() const override { return mPreference; }

private:
    int mPreference;
};

class RecordingFilter : public Filter
{
public:
    RecordingFilter() : Filter(QIcon(), QStringLiteral("Record"), true) {}
    QList<Body*> bodies;
    QList<FloatImage> selections;
    void activate(QList<Body*> b, QList<FloatImage> s) override
    {
        bodies = b;
        selections = s;
    }
    void waitForCompletion() override {}
    void applyClicked() override {}
    void discardClicked() override {}
};

} // namespace


// The editor widget around the scene: display-mode wishes of tools, the
// pixel-selection commands and the sprites of the selected bodies.
class TestGlNormalMapEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;
    std::unique_ptr<Project> mProject;
    std::unique_ptr<ItemSelectionModel> mItems;
    std::unique_ptr<NormalMapEditor> mEditor;

    Body* addBody(const QSize& size)
    {
        auto* body = new Body(mProject.get());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        body->sprite()->setLoadedImage(image);
        mProject->bodies()->addWithoutUndo(body);
        return body;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
        qRegisterMetaType<SpritesSidebar::DisplayMode>();
    }

    void init()
    {
        mProject = std::make_unique<Project>();
        mItems = std::make_unique<ItemSelectionModel>();
        mItems->setProject(mProject.get());
        mEditor = std::make_unique<NormalMapEditor>(nullptr, mItems.get(), nullptr);
        mEditor->setProject(mProject.get());
        mEditor->resize(400, 300);
        mEditor->show();
        QVERIFY(QTest::qWaitForWindowExposed(mEditor.get()));
    }

    void cleanup()
    {
        mEditor.reset();
        mItems.reset();
        mProject.reset();
    }

    void construction()
    {
        QCOMPARE(mEditor->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(mEditor->sizePolicy().horizontalStretch(), 100);
        QVERIFY(mEditor->acceptDrops());
        QVERIFY(!mEditor->view()->acceptDrops());
        QCOMPARE(mEditor->view()->scene(), static_cast<QGraphicsScene*>(mEditor->scene()));
        QCOMPARE(mEditor->displayMode(), SpritesSidebar::LitTexture);
    }

    void toolPreferenceSwitchesOnlyFromTexture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("preference");
        QTest::addColumn<int>("expected");
        QTest::newRow("brush in texture") << int(SpritesSidebar::Texture) << 1 << int(SpritesSidebar::LitTexture);
        QTest::newRow("angle brush in texture") << int(SpritesSidebar::Texture) << 2 << int(SpritesSidebar::NormalMap);
        QTest::newRow("no wish") << int(SpritesSidebar::Texture) << 0 << -1;
        QTest::newRow("brush in lit surface") << int(SpritesSidebar::LitSurface) << 1 << -1;
        QTest::newRow("angle brush in normal map") << int(SpritesSidebar::NormalMap) << 2 << -1;
    }

    void toolPreferenceSwitchesOnlyFromTexture()
    {
        QFETCH(int, mode);
        QFETCH(int, preference);
        QFETCH(int, expected);
        mEditor->setDisplayModeOnScene(SpritesSidebar::DisplayMode(mode));
        QSignalSpy spy(mEditor.get(), &NormalMapEditor::switchDisplayMode);
        PreferringTool tool(preference);
        mEditor->addTool(&tool);
        mEditor->activatePaintTool(&tool);
        QCOMPARE(mEditor->scene()->activeTool(), &tool);
        if (expected < 0) {
            QCOMPARE(spy.size(), 0);
        } else {
            QCOMPARE(spy.size(), 1);
            QCOMPARE(int(spy.first().first().value<SpritesSidebar::DisplayMode>()), expected);
        }
        mEditor->activatePaintTool(nullptr);
        QVERIFY(!mEditor->scene()->activeTool());
    }

    void displayModeReachesTheSceneOnlyInRange()
    {
        mEditor->setDisplayModeOnScene(SpritesSidebar::NormalMap);
        QCOMPARE(mEditor->scene()->displayMode(), GLSpriteShader::NormalMap);
        mEditor->setDisplayModeOnScene(SpritesSidebar::Texture);
        QCOMPARE(mEditor->scene()->displayMode(), GLSpriteShader::Texture);
        mEditor->setDisplayModeOnScene(SpritesSidebar::DisplayMode(7));
        QCOMPARE(int(mEditor->displayMode()), 7);
        QCOMPARE(mEditor->scene()->displayMode(), GLSpriteShader::Texture);
    }

    void selectionOfBodiesBecomesSprites()
    {
        Body* a = addBody(QSize(10, 10));
        Body* b = addBody(QSize(12, 8));
        mItems->setSelectedProperties({a});
        QCOMPARE(mEditor->scene()->spriteItems().size(), 1);
        QCOMPARE(mEditor->scene()->currentSprite()->body(), a);
        mItems->setSelectedProperties({a, b});
        QCOMPARE(mEditor->scene()->spriteItems().size(), 2);
        QVERIFY(!mEditor->scene()->currentSprite());
    }

    void selectInvertAndDeselect()
    {
        Body* a = addBody(QSize(3, 2));
        mItems->setSelectedProperties({a});
        PixelSelectionModel* pixels = mEditor->pixelSelectionModel();
        GUndoStack* stack = mProject->undoStack();

        mEditor->selectAll();
        QCOMPARE(pixels->selection(a), FloatImage(3, 2, 1.0f));
        QCOMPARE(stack->undoText(), QStringLiteral("select all pixels"));

        // A fully selected mask inverts to no selection.
        mEditor->invertSelection();
        QVERIFY(pixels->bodiesWithSelection().isEmpty());
        QCOMPARE(stack->undoText(), QStringLiteral("invert pixel selection"));

        FloatImage partial(3, 2, 0.0f);
        partial.setPixel(0, 0, 1.0f);
        partial.setPixel(1, 1, 0.25f);
        pixels->setSelection(a, partial, QStringLiteral("select"), false);
        mEditor->invertSelection();
        QCOMPARE(pixels->selection(a).pixel(0, 0), 0.0f);
        QCOMPARE(pixels->selection(a).pixel(1, 1), 0.75f);
        QCOMPARE(pixels->selection(a).pixel(2, 0), 1.0f);

        const int before = stack->count();
        mEditor->clearSelection();
        QVERIFY(pixels->bodiesWithSelection().isEmpty());
        QCOMPARE(stack->undoText(), QStringLiteral("clear pixel selection"));
        QCOMPARE(stack->count(), before + 1);
        stack->undo();
        QCOMPARE(pixels->selection(a).pixel(1, 1), 0.75f);

        // Without a selection the commands leave no undo step.
        stack->redo();
        const int cleared = stack->count();
        mEditor->clearSelection();
        mEditor->invertSelection();
        QCOMPARE(stack->count(), cleared);
    }

    void selectActionsInTheMenu()
    {
        QMenu menu;
        mEditor->addSelectActions(&menu);
        QCOMPARE(menu.actions().size(), 2);
        QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("Deselect "));
        QCOMPARE(menu.actions().at(0)->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
        QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("Invert selection"));
        QCOMPARE(menu.actions().at(1)->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+I")));
    }

    void filterGetsTheBodiesWithTheirMasks()
    {
        Body* a = addBody(QSize(3, 3));
        Body* b = addBody(QSize(3, 3));
        mItems->setSelectedProperties({a, b});
        const FloatImage mask(3, 3, 0.5f);
        mEditor->pixelSelectionModel()->setSelection(b, mask, QStringLiteral("select"), false);
        RecordingFilter filter;
        mEditor->addFilter(&filter);
        QSignalSpy active(mEditor.get(), &NormalMapEditor::filterActive);
        mEditor->activateFilter(&filter);
        QCOMPARE(filter.bodies, (QList<Body*>{a, b}));
        QCOMPARE(filter.selections.size(), 2);
        QVERIFY(filter.selections.at(0).isEmpty());
        QCOMPARE(filter.selections.at(1), mask);
        emit filter.filterClosed();
        QCOMPARE(active.size(), 2);
        QCOMPARE(active.at(0).first().toBool(), true);
        QCOMPARE(active.at(1).first().toBool(), false);
    }
};

LUMARETTO_TEST_MAIN(TestGlNormalMapEditor)
#include "tst_gl_normalmapeditor.moc"
