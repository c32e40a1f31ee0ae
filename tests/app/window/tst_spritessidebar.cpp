/*
 * Drives a sprite list panel, and briefly a body property panel, through Qt Test. Most tests build
 * a Fixture, in which one project is bound to both a selection model and the sidebar. They then
 * act on widgets, on the project or on the selection, and read the outcome from signal spies, the
 * tree's item model or the undo stack. The test for adding several files uses a ProjectController
 * instead, because the grouping of rows depends on how the controller adds bodies. Every test
 * makes its own objects, so the tests share no state and need no order.
 */
#include "window/bodypropertyeditor.h"
#include "control/projectcontroller.h"
#include "window/shapetreeview.h"
#include "window/spritessidebar.h"

#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertystring.h"
#include "properties/values/propertydescription.h"
#include "widgets/propertyedit.h"
#include "widgets/propertytreeviewmodel.h"
#include "widgets/propertystructedit.h"

#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

namespace {

// Name and file are set before the body joins the project, so its row has its text from the moment
// it appears. Only the file name is set here; a test that needs pixels must call load() on the
// sprite itself.
Body* addBody(Project* project, const QString& name, const QString& file)
{
    auto* body = new Body(project);
    body->name()->setValueWithoutUndoAndAnnounceChange(name);
    body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(file));
    project->bodies()->addWithoutUndo(body);
    return body;
}

} // namespace

// Qt Test finds its tests through the meta-object and runs the private slots in order of
// declaration. A slot ending in _data is not a test but fills the table for the slot of the same
// name without the suffix.
class TestSpritesSidebar : public QObject
{
    Q_OBJECT
private:
    // Member order matters. Members are destroyed in reverse, so the window, and the sidebar as
    // its child, goes while the selection model and the project still exist.
    struct Fixture
    {
        QSharedPointer<Project> project = QSharedPointer<Project>::create();
        ItemSelectionModel selection;
        QWidget window;
        SpritesSidebar* sidebar = nullptr;
        Fixture()
        {
            // The selection model and the sidebar have to refer to the same project. A test that
            // swaps the project must repeat both calls, as lightFormFollowsProject does.
            selection.setProject(project.get());
            sidebar = new SpritesSidebar(&window, &selection);
            sidebar->setProject(project);
            window.resize(300, 700);
        }
    };

private slots:
    void initialState()
    {
        Fixture f;
        const QList<QAction*> modes = f.sidebar->displayModeActions();
        QCOMPARE(modes.size(), 4);
        QStringList texts, iconTexts, shortcuts;
        for (QAction* action : modes) {
            texts.append(action->text());
            iconTexts.append(action->iconText());
            shortcuts.append(action->shortcut().toString());
        }
        // The text is the one-line form of a name, while the icon text breaks names of two words
        // over two lines to keep the buttons narrow.
        QCOMPARE(texts, (QStringList{"Texture", "Lit surface", "Lit texture", "Normal map"}));
        QCOMPARE(iconTexts, (QStringList{"Texture", "Lit\nsurface", "Lit\ntexture", "Normal\nmap"}));
        QCOMPARE(shortcuts, (QStringList{"Alt+1", "Alt+2", "Alt+3", "Alt+4"}));
        // The DisplayMode enumerators serve as indexes into this list, so the enum and the list of
        // actions must keep the same order.
        QVERIFY(modes.at(SpritesSidebar::LitTexture)->isChecked());
        // isHidden() reads the widget's own state. isVisible() would be false here whatever the
        // mode, because the window is never shown.
        QVERIFY(!f.sidebar->lightSettingsWidget()->isHidden());
        QVERIFY(f.sidebar->normalMapSettingsWidget()->isHidden());
        QCOMPARE(f.sidebar->objectName(), QStringLiteral("Sprites"));
    }

    void displayModes_data()
    {
        // Lit texture has no row because it is the mode the sidebar starts in. Each row expects
        // its trigger to cause exactly one change, and a trigger for the current mode would not be
        // one.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("normal");
        QTest::newRow("texture") << int(SpritesSidebar::Texture) << false << false;
        QTest::newRow("lit surface") << int(SpritesSidebar::LitSurface) << true << false;
        QTest::newRow("normal map") << int(SpritesSidebar::NormalMap) << false << true;
    }
    void displayModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, light);
        QFETCH(bool, normal);
        Fixture f;
        // The spy is made after the fixture, so signals sent while the sidebar is being built are
        // not counted.
        QSignalSpy changed(f.sidebar, &SpritesSidebar::displayModeChanged);
        f.sidebar->displayModeActions().at(mode)->trigger();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<SpritesSidebar::DisplayMode>(), SpritesSidebar::DisplayMode(mode));
        QCOMPARE(!f.sidebar->lightSettingsWidget()->isHidden(), light);
        QCOMPARE(!f.sidebar->normalMapSettingsWidget()->isHidden(), normal);

        // Asking for the mode already shown emits nothing.
        f.sidebar->changeDisplayMode(SpritesSidebar::DisplayMode(mode));
        QCOMPARE(changed.count(), 1);
        // No row uses lit texture, so going back to it is a real change in each run and the count
        // rises from 1 to 2. The check mark must follow although the change came from a method
        // call and not from the action.
        f.sidebar->changeDisplayMode(SpritesSidebar::LitTexture);
        QCOMPARE(changed.count(), 2);
        QVERIFY(f.sidebar->displayModeActions().at(SpritesSidebar::LitTexture)->isChecked());
    }

    void shortcutAltFour()
    {
        Fixture f;
        f.window.show();
        // Qt matches a window's shortcuts only while that window is active, so the key press has
        // to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QSignalSpy changed(f.sidebar, &SpritesSidebar::displayModeChanged);
        QTest::keyClick(&f.window, Qt::Key_4, Qt::AltModifier);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<SpritesSidebar::DisplayMode>(), SpritesSidebar::NormalMap);
        QVERIFY(!f.sidebar->normalMapSettingsWidget()->isHidden());
    }

    void removeKeysOnlyInTheList()
    {
        Fixture f;
        auto* other = new QCheckBox(QStringLiteral("elsewhere"), &f.window);
        // The window is 700 high, so the check box at 650 lies inside it, and a shown widget is
        // needed to take the focus later on.
        other->move(0, 650);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QSignalSpy removed(f.sidebar, &SpritesSidebar::removeSelectedSprites);
        // Focus decides who gets the removal keys, so it is set explicitly before the first pair
        // of key presses.
        f.sidebar->treeView()->setFocus();
        QTest::keyClick(f.sidebar->treeView(), Qt::Key_Delete);
        QTest::keyClick(f.sidebar->treeView(), Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(removed.count(), 2);
        // The same two keys go to another widget of the same window. The count stays at 2, which
        // shows that the shortcuts belong to the list and not to the whole window.
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Delete);
        QTest::keyClick(other, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(removed.count(), 2);
    }

    void sliderAndAutoRotate()
    {
        Fixture f;
        QSignalSpy overlay(f.sidebar, &SpritesSidebar::normalMapTextureOverlayChanged);
        QSignalSpy rotate(f.sidebar, &SpritesSidebar::toggleLightAnimation);
        QCOMPARE(f.sidebar->textureOverlaySlider()->maximum(), 100);
        // A slider signals only real changes of its value. With 100 steps and 100 signals
        // expected, the slider must not start at 1, and no step may be dropped or merged.
        for (int value = 1; value <= 100; ++value)
            f.sidebar->textureOverlaySlider()->setValue(value);
        QCOMPARE(overlay.count(), 100);
        QCOMPARE(overlay.last().first().toInt(), 100);
        f.sidebar->autoRotateLightBox()->setChecked(true);
        QCOMPARE(rotate.count(), 1);
        QCOMPARE(rotate.first().first().toBool(), true);
    }

    void lightFormFollowsProject()
    {
        Fixture f;
        QStringList names;
        for (PropertyDescription* description : SpritesSidebar::lightPropertyDescriptions())
            names.append(description->propertyName());
        QCOMPARE(names, (QStringList{"light_height", "light_brightness", "light_color", "ambient_light_color"}));
        PropertyStructEdit* first = f.sidebar->lightForm();
        QVERIFY(first);
        QCOMPARE(first->propertyNames(), names);
        // A QPointer turns null when its widget is deleted, which lets the test see the deletion
        // without touching freed memory.
        QPointer<QWidget> firstWidget = f.sidebar->lightFormWidget();
        QVERIFY(firstWidget);

        auto second = QSharedPointer<Project>::create();
        f.selection.setProject(second.get());
        f.sidebar->setProject(second);
        // No event loop runs between setProject() and this check, so the old form has to be
        // deleted within the call; a deleteLater() would come too late.
        QVERIFY(!firstWidget);
        QVERIFY(f.sidebar->lightForm() != first);
        QCOMPARE(f.sidebar->lightFormWidget()->parentWidget(), f.sidebar->lightSettingsWidget());
    }

    void rowsFollowTheProject()
    {
        Fixture f;
        QTemporaryDir dir;
        QAbstractItemModel* model = f.sidebar->treeView()->model();
        QCOMPARE(model->rowCount(), 0);
        // The path lies in a fresh temporary directory where no such file is written, so the image
        // is certain to be missing and the row must turn red.
        Body* missing = addBody(f.project.get(), QStringLiteral("ghost"), dir.filePath(QStringLiteral("nothere.png")));
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex row = model->index(0, 0);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("ghost"));
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), dir.filePath(QStringLiteral("nothere.png")));
        QCOMPARE(row.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        QVERIFY(!(model->flags(row) & Qt::ItemIsEditable));

        // The index taken above is not reused after this change. A QModelIndex is meant for
        // immediate use, so the row is asked for again.
        missing->name()->setValue(QStringLiteral("renamed"), QStringLiteral("rename"));
        QCOMPARE(model->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("renamed"));

        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::green);
        const QString good = dir.filePath(QStringLiteral("good.png"));
        QVERIFY(image.save(good));
        Body* loaded = addBody(f.project.get(), QStringLiteral("good"), good);
        // Loading happens after the row exists, so its colour has to reflect the sprite's present
        // state and not the state at insertion.
        QVERIFY(loaded->sprite()->load(QSize(), false));
        // The row is looked up by its body, which keeps the check independent of where the second
        // body lands in the list.
        const QModelIndex goodRow = f.sidebar->treeView()->propertyModel()->indexOfProperty(loaded);
        QCOMPARE(goodRow.data(Qt::ForegroundRole).value<QColor>(), QApplication::palette().color(QPalette::Text));

        // The spec must cope with input that is not a row: a project gives an invalid QVariant and
        // a null parent gives no children.
        QCOMPARE(ShapeTreeViewSpec::instance()->displayData(f.project.get(), Qt::DisplayRole), QVariant());
        QVERIFY(ShapeTreeViewSpec::instance()->childProperties(nullptr).isEmpty());
    }

    void addedSpritesArriveAsOneBlockOfRows()
    {
        QTemporaryDir dir;
        // QVERIFY cannot be used in here, since on failure it returns without a value and this
        // lambda has to return a path. A failed write therefore ends the program.
        auto writePng = [&dir](const QString& name) {
            QImage image(4, 3, QImage::Format_ARGB32);
            image.fill(Qt::darkGreen);
            const QString path = dir.filePath(name + QStringLiteral(".png"));
            if (!image.save(path))
                qFatal("cannot write %s", qPrintable(path));
            return path;
        };
        ProjectController controller;
        QSharedPointer<Project> project = controller.newProject();
        QWidget window;
        // The sidebar must share the controller's selection model, or the selection made by
        // addBodies would not reach its rows. The window is declared after the controller and so
        // is destroyed before it.
        auto* sidebar = new SpritesSidebar(&window, controller.itemSelectionModel().get());
        sidebar->setProject(project);
        QAbstractItemModel* model = sidebar->treeView()->model();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

        controller.addBodies({writePng("c"), writePng("a"), writePng("d"), writePng("b")});
        // The arguments of rowsInserted are parent, first and last. Four files give one signal
        // with 0 and 3, and the rows come out sorted although the files were given as c, a, d, b.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 3);
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        QCOMPARE(names, (QStringList{"a", "b", "c", "d"}));
        // The first file given is the selected row.
        const QModelIndexList selected = sidebar->treeView()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().data().toString(), QStringLiteral("c"));

        // Sprites that sort after the others are one more block at the end.
        inserted.clear();
        controller.addBodies({writePng("f"), writePng("e")});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 4);
        QCOMPARE(inserted.first().at(2).toInt(), 5);
        // No removal may occur, so a list that cleared and refilled itself to sort in the new rows
        // would fail here.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model->index(4, 0).data().toString(), QStringLiteral("e"));

        // Undo takes the whole add back as one block.
        project->undoStack()->undo();
        // After the second undo the rows have gone from 6 to 4, and the four sprites of the first
        // call remain.
        project->undoStack()->undo();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(removed.count(), 1);
    }

    void selectionBothWays()
    {
        Fixture f;
        Body* a = addBody(f.project.get(), QStringLiteral("a"), QStringLiteral("/nowhere/a.png"));
        Body* b = addBody(f.project.get(), QStringLiteral("b"), QStringLiteral("/nowhere/b.png"));
        ShapeTreeView* view = f.sidebar->treeView();
        GUndoStack* stack = f.project->undoStack();

        // Rows to model: undoable selection steps (a run of them merges into one).
        const int before = stack->count();
        // ClearAndSelect replaces the selection, while the Select below adds to it. The Rows flag
        // widens both to whole rows.
        view->selectionModel()->select(view->propertyModel()->indexOfProperty(a),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(f.selection.selectedProperties<Body>(), QList<Body*>{a});
        view->selectionModel()->select(view->propertyModel()->indexOfProperty(b),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(f.selection.selectedProperties<Body>(), (QList<Body*>{a, b}));
        // Only growth is checked, because merged steps leave the exact number open.
        QVERIFY(stack->count() > before);
        const int steps = stack->count();

        // Undo brings the rows back without recording anything new.
        stack->undo();
        // What one undo leaves selected depends on how the steps were merged, so the rows are
        // compared with the selection model and not with a fixed list.
        const QList<Body*> afterUndo = f.selection.selectedProperties<Body>();
        QCOMPARE(view->selectionModel()->selectedRows().size(), afterUndo.size());
        QCOMPARE(stack->count(), steps);
        // Pushing a new step discards the undone ones. Being able to redo therefore shows that
        // updating the rows was not itself recorded as a selection.
        QVERIFY(stack->canRedo());
        stack->redo();
        QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(stack->count(), steps);
        QVERIFY(!stack->canRedo());

        // Model to rows.
        f.selection.setSelectedProperties({b});
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view->selectionModel()->selectedRows().first(), view->propertyModel()->indexOfProperty(b));
    }

    void bodyPropertyEditorShowsItsTitleOnly()
    {
        Fixture f;
        BodyPropertyEditor editor(nullptr, &f.selection);
        editor.setProject(f.project.get());
        QVERIFY(!editor.form());
        auto* title = editor.findChild<QLabel*>();
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("<b>Body properties</b>"));
        Body* a = addBody(f.project.get(), QStringLiteral("a"), QStringLiteral("/nowhere/a.png"));
        // Selecting a body must not bring up a form either, so the title stays the only content
        // checked for.
        f.selection.setSelectedProperties({a});
        QVERIFY(!editor.form());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it, as the next line does.
LUMARETTO_TEST_MAIN(TestSpritesSidebar)
#include "tst_spritessidebar.moc"
