/*
 * Drives a real MainWindow through its actions and checks the menus, toolbar, project changes,
 * saving, exports and what the OpenGL editor paints. Responders installed before the first test
 * stand in for modal dialogs: they log message boxes and file requests in member lists and answer
 * file requests from a queue that a test fills before the call that asks. Most tests work on one
 * window built on first use and deleted after the test, so they start from an empty project. The
 * temporary directory is shared by the whole run, which is why tests use their own file names or
 * subfolders.
 */
#include "lumarettotestapp.h"
#include "window/animationexportdialog.h"
#include "window/lumarettoapplication.h"
#include "window/mainwindow.h"
#include "window/normalmapeditor.h"
#include "window/publishdialog.h"
#include "window/shapetreeview.h"
#include "window/spritessidebar.h"

#include "control/imageexporter.h"
#include "control/projectcontroller.h"
#include "control/projecterrorresolver.h"
#include "editor/glgraphicslight.h"
#include "editor/normalmapeditorscene.h"
#include "editor/normalmapeditorview.h"
#include "editor/spriteitem.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertystring.h"
#include "widgets/gaction.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/gtoolbar.h"
#include "widgets/gwidgetstyles.h"

#include "testmain.h"

#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSplitter>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

using testsupport::menuTexts;

namespace {

// Writes an 8 by 6 image of one colour and returns its full path, ready for addSprites().
// QImage::save picks the format from the suffix in the name, and an existing file of that name is
// replaced. Callers may pass a plain path because QDir converts from a string.
QString writeSprite(const QDir& dir, const QString& name, QColor colour)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// WCAG contrast ratio of two colours.
double contrast(QColor a, QColor b)
{
    // Relative luminance: each sRGB channel is made linear, then weighted by how bright the eye
    // sees it. The weights add up to 1, so black gives 0 and white gives 1.
    auto luminance = [](QColor c) {
        // The sRGB curve is a straight line near black and a power curve above that, hence the two
        // branches. The input is a channel in the range 0 to 1.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 also
    // keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21, and equal colours
    // give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How well an icon stands out from the background: the share of its drawn
// pixels that do, and how much of the drawn extent those cover (the smaller
// of width and height), so a shape lost in the background shows either way.
struct IconVisibility
{
    // Fraction from 0 to 1. Both fields stay 0 for an icon with nothing drawn, which then fails
    // any positive threshold.
    double share = 0.0;
    // Also a fraction from 0 to 1, taken from bounding boxes, so gaps inside the visible shape do
    // not lower it.
    double extent = 0.0;
};

// Walks the icon's pixels once, counting the drawn ones and those with enough contrast, and
// growing a bounding box for each group. The two results catch different faults: a pale body with
// a thin dark outline has a low share but full extent, while a half that vanishes lowers the
// extent.
IconVisibility iconVisibility(const QIcon& icon, QColor background)
{
    // The pixmap may come back in another size than 24 by 24, for example on a high-density
    // screen, so the loops below use the image's own width and height.
    const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    int visible = 0;
    QRect drawnArea;
    QRect visibleArea;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels less than half opaque count as not drawn, so soft edges and faint shadows do
            // not weigh on the result.
            if (pixel.alpha() < 128)
                continue;
            ++drawn;
            // Uniting with a null rectangle yields the other one, so the area starts at the first
            // drawn pixel and grows into the bounding box.
            drawnArea |= QRect(x, y, 1, 1);
            // A ratio of 2 is enough to count as visible; identical colours would give 1.
            if (contrast(pixel, background) >= 2.0) {
                ++visible;
                visibleArea |= QRect(x, y, 1, 1);
            }
        }
    }
    // A fully transparent icon has an empty drawn area, so both divisions below would be by zero.
    if (!drawn)
        return {};
    // With a drawn area of 20 by 20 and a visible area of 20 by 10, the extent is min(1.0, 0.5) =
    // 0.5. If no pixel is visible, the null rectangle has width and height 0 and the extent is 0.
    return {double(visible) / drawn, std::min(double(visibleArea.width()) / drawnArea.width(),
                                              double(visibleArea.height()) / drawnArea.height())};
}

} // namespace

// Qt Test calls every private slot as a test, except initTestCase, which runs once at the start,
// init and cleanup, which run around each test and each data row, and the slot ending in _data,
// which supplies rows to the test of the same name.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // Message boxes in the order they were asked for, kept so that a test can check their number,
    // texts and icons. Emptied before each test.
    QList<GModalDialogs::MessageBox> mBoxes;
    // Paths handed to the coming file requests, first in, first out. With the list empty a request
    // gets an empty string, which the tests use as a cancelled dialog.
    QStringList mFileAnswers;
    // Requests are logged whether or not an answer was waiting, so a test can tell a cancelled
    // dialog from one that did not open.
    QList<GModalDialogs::FileNameRequest> mFileRequests;
    // Lives as long as the test object and is removed with it; files written by one test are still
    // there for the next.
    QTemporaryDir mDir;
    // A QPointer becomes null by itself when the window is deleted, which is what makes window()
    // build a new one for the next test.
    QPointer<MainWindow> mWindow;

    // Builds and shows the shared window on first use and returns the same one until cleanup()
    // deletes it. A test that does not call this, directly or through bodies() or showOneSprite(),
    // runs without a shared window.
    MainWindow* window()
    {
        if (!mWindow) {
            mWindow = new MainWindow();
            mWindow->show();
        }
        return mWindow;
    }
    // Turns row numbers into the set that setSelectedProperties() takes. The rows must exist, and
    // they refer to the project of the shared window, not to one a test opened in a window of its
    // own.
    QSet<Property*> bodies(std::initializer_list<int> rows)
    {
        QSet<Property*> set;
        for (int row : rows)
            set.insert(window()->project()->bodies()->at(row));
        return set;
    }
    // Adds one sprite of a single colour, selects it, and brings the window up.
    void showOneSprite(const QSize& size, const QColor& color, const QString& fileName)
    {
        MainWindow* w = window();
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = QDir(mDir.path()).filePath(fileName);
        // A failing QVERIFY returns from this helper only, not from the test that called it.
        // Callers therefore check QTest::currentTestFailed() right after the call.
        QVERIFY(image.save(path));
        w->addSprites({path});
        // Row 0 is the sprite just added only if the project was empty before, so this helper has
        // to come before any other addSprites().
        w->projectController()->itemSelectionModel()->setSelectedProperties(bodies({0}));
        w->activateWindow();
        // Being exposed is required, since nothing is painted otherwise. Becoming the active
        // window is only waited for, up to two seconds, and its result is dropped, because a
        // platform may refuse to give focus.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        (void)QTest::qWaitForWindowActive(w, 2000);
    }

private slots:
    // Installs the two responders that stay in place for the whole run. The dialog responder is
    // different: a test sets its own and cleanup() takes it away.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // Logs the box and answers at once, so no test waits for a click. Close is chosen where
        // the box offers it, otherwise Ok.
        GModalDialogs::setMessageBoxResponder([this](const GModalDialogs::MessageBox& box) {
            mBoxes.append(box);
            return box.buttons.testFlag(QMessageBox::Close) ? QMessageBox::Close : QMessageBox::Ok;
        });
        // Takes the next queued path, so a test must append its answer before it triggers the save
        // or export.
        GModalDialogs::setFileNameResponder([this](const GModalDialogs::FileNameRequest& request) {
            mFileRequests.append(request);
            return mFileAnswers.isEmpty() ? QString() : mFileAnswers.takeFirst();
        });
    }
    // Without this, an answer left over from a test that stopped early would be handed to the next
    // one, and box counts would carry over.
    void init()
    {
        mBoxes.clear();
        mFileAnswers.clear();
        mFileRequests.clear();
    }
    // Runs after failed tests too, so a window left by an early return does not reach the next
    // test.
    void cleanup()
    {
        if (mWindow) {
            // The window is deleted directly on the next line, so closing it must not also
            // schedule a deletion.
            mWindow->setAttribute(Qt::WA_DeleteOnClose, false);
            delete mWindow;
        }
        // The tests' responders capture local variables by reference. Those are gone once the test
        // has returned, so the responder must not outlive it.
        GModalDialogs::setDialogResponder({});
    }

    // Fixes the state of a window with an empty project: the exports and undo are off because
    // there is nothing to act on, while adding and removing sprites stay enabled, removal even
    // with nothing to remove.
    void freshWindow()
    {
        MainWindow* w = window();
        QVERIFY(!w->exportNormalsAction()->isEnabled());
        QVERIFY(!w->exportNormalsAsAction()->isEnabled());
        QVERIFY(!w->exportLitSpriteAction()->isEnabled());
        QVERIFY(!w->exportAnimationAction()->isEnabled());
        QVERIFY(w->addSpritesAction()->isEnabled());
        QVERIFY(w->removeSpritesAction()->isEnabled());
        QVERIFY(!w->toolbarUndoAction()->isEnabled());
        QVERIFY(!w->toolbarRedoAction()->isEnabled());
        QCOMPARE(w->exportNormalsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(w->exportNormalsAsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
        QCOMPARE(w->exportLitSpriteAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        QVERIFY(!w->isModified());
        // The default size for a new window; toolBarFitsAndItsIconsShow checks that the toolbar
        // fits at this same width.
        QCOMPARE(w->size(), QSize(1024, 700));
    }

    // Compares the menu texts literally, including the ampersands that mark the shortcut letters.
    // A "-" in the lists stands for a separator.
    void menus()
    {
        MainWindow* w = window();
        QStringList bar;
        for (QAction* action : w->menuBar()->actions())
            bar.append(action->text());
        QCOMPARE(bar, (QStringList{"&File", "&Edit", "&Draw", "&View", "&Window", "&Help"}));

        QStringList file = menuTexts(w->fileMenu());
        // Only the first thirteen entries are compared, so whatever follows the last separator is
        // free to differ.
        QCOMPARE(file.mid(0, 13), (QStringList{"&New project", "&Open project...", "Open recent", "-", "&Save project",
                                              "Save &As...", "Close", "-", "&Export normals", "Export normals as...",
                                              "Export &lit sprite", "Export &animation", "-"}));
        // The positions above do not rule out a second copy further down, so these three counts
        // look through the whole menu.
        QCOMPARE(file.count(QStringLiteral("&Save project")), 1);
        QCOMPARE(file.count(QStringLiteral("Save &As...")), 1);
        QCOMPARE(file.count(QStringLiteral("Close")), 1);

        QMenu* edit = w->editMenu();
        // Here the complete menu is compared, so a new entry or separator in Edit has to be added
        // to this list as well.
        QCOMPARE(menuTexts(edit), (QStringList{"Add &sprites...", "&Remove sprites", "-", "-", "Undo", "Redo", "-"}));
        QVERIFY(menuTexts(w->drawMenu()).contains(QStringLiteral("Select all")));
        QCOMPARE(menuTexts(w->viewMenu()).mid(0, 5),
                 (QStringList{"Texture", "Lit surface", "Lit texture", "Normal map", "-"}));
        QCOMPARE(menuTexts(w->helpMenu()).mid(0, 6),
                 (QStringList{"Documentation...", "Tutorials...", "License Agreements...", "Acknowledgements...",
                              "Send feedback ...", "Check for updates ..."}));
    }

    // Compares action pointers, not texts: the bar must hold the same objects that the window and
    // the application hand out, in this order, so that enabling one of them shows on its button.
    void toolBar()
    {
        MainWindow* w = window();
        QToolBar* bar = w->toolBar()->nativeToolBar();
        QVERIFY(bar);
        QList<QAction*> actions;
        // Separators and embedded widgets are left out, so they can move without breaking the
        // comparison.
        for (QAction* action : bar->actions()) {
            if (!qobject_cast<QWidgetAction*>(action) && !action->isSeparator())
                actions.append(action);
        }
        GApplication* app = GApplication::instance();
        const QList<QAction*> expected{app->openAction(),           w->saveAction(),
                                       w->addSpritesAction(),       w->removeSpritesAction(),
                                       w->toolbarUndoAction(),      w->toolbarRedoAction(),
                                       w->exportNormalsAction(),    w->exportLitSpriteAction(),
                                       w->exportAnimationAction(),  app->tutorialAction(),
                                       app->feedbackAction()};
        QCOMPARE(actions, expected);
    }

    // Both widths in both colour schemes. Each row gets a window of its own, since cleanup() runs
    // between rows.
    void toolBarFitsAndItsIconsShow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1024 light") << 1024 << false;
        QTest::newRow("1024 dark") << 1024 << true;
        QTest::newRow("1280 light") << 1280 << false;
        QTest::newRow("1280 dark") << 1280 << true;
    }
    void toolBarFitsAndItsIconsShow()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The palette belongs to the application and outlasts the window, so it is kept here and
        // put back at the end.
        const QPalette original = QApplication::palette();
        // The palette is set and the styles are refreshed before window() builds the window, so
        // its widgets are created in the scheme under test. The light palette is derived by Qt
        // from one light grey.
        QApplication::setPalette(dark ? GWidgetStyles::customDarkPalette() : QPalette(QColor(0xec, 0xec, 0xec)));
        GWidgetStyles::updateWidgetStyles();
        MainWindow* w = window();
        w->resize(width, 700);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // A resize may take effect only after the window system has answered, so the width is
        // polled; the same goes for the bar, which follows with the layout.
        QTRY_COMPARE(w->width(), width);
        QToolBar* bar = w->toolBar()->nativeToolBar();
        QTRY_COMPARE(bar->width(), width);
        // Screenshots are saved only when this variable names a folder; the checks do not depend
        // on them.
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(QDir(folder).filePath(QStringLiteral("toolbar-%1-%2.png").arg(width).arg(dark ? "dark" : "light")));

        // Nothing is pushed into the overflow menu.
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            // This is the name Qt gives the extension button of a toolbar, which it shows when the
            // actions do not all fit.
            if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                QVERIFY(!button->isVisible());
        }
        // The contrast is measured against the bar's own window colour, which changes with the
        // scheme.
        const QColor background = bar->palette().color(QPalette::Window);
        for (QAction* action : bar->actions()) {
            if (qobject_cast<QWidgetAction*>(action) || action->isSeparator())
                continue;
            QWidget* button = bar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->iconText()));
            // QRect::right() is the last pixel inside the rectangle, not the one after it. In a
            // bar 1024 wide, a button at 1000 with width 24 ends at 1023 and still fits.
            QVERIFY2(button->geometry().right() < bar->width(), qPrintable(action->iconText()));
            // An icon stands out from the bar in either scheme.
            const IconVisibility seen = iconVisibility(action->icon(), background);
            // Both limits must hold. With 200 drawn pixels, 80 visible ones give a share of 0.4,
            // and a visible area 18 wide out of 24 drawn gives 0.75, so such an icon passes if its
            // height does as well.
            QVERIFY2(seen.share >= 0.35 && seen.extent >= 0.7,
                     qPrintable(QStringLiteral("%1: %2 of the pixels, %3 of the extent")
                                    .arg(action->iconText())
                                    .arg(seen.share)
                                    .arg(seen.extent)));
        }
        QApplication::setPalette(original);
        GWidgetStyles::updateWidgetStyles();
    }

    void backgroundFailureIsShownInTheStatusBar()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("oom.png"), Qt::red)});
        NormalMapEditorScene* scene = w->editor()->scene();
        // The scene's items may follow the project with a delay, so the test waits for the item
        // whose signal it is about to emit.
        QTRY_COMPARE(scene->spriteItems().size(), 1);
        // With the bar empty beforehand, the message found below can only come from the signal.
        QVERIFY(w->statusBar()->currentMessage().isEmpty());
        // What a sprite's worker reports when its job ran out of memory.
        emit scene->spriteItems().first()->updateFailed(QStringLiteral("Out of memory"));
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("The normal map could not be updated: Out of memory"));
    }

    void windowShowsBeforeTheResolverAsks()
    {
        // A project whose sprite file has gone, opened as the command line does.
        QDir dir(mDir.path());
        dir.mkpath(QStringLiteral("gone"));
        QDir folder(dir.filePath(QStringLiteral("gone")));
        const QString sprite = writeSprite(folder, QStringLiteral("gone.png"), Qt::red);
        const QString project = folder.filePath(QStringLiteral("gone.lmp"));
        {
            // The project is made in a separate window that is deleted again before the file is
            // opened. window() is not called in this test, so the count of main windows further
            // down covers only the one openFile() creates.
            auto* maker = new MainWindow();
            maker->setAttribute(Qt::WA_DeleteOnClose, false);
            maker->addSprites({sprite});
            // Consumed by saveAs() on the next line, which gives the project its file name without
            // a real dialog.
            mFileAnswers.append(project);
            maker->saveAs();
            delete maker;
        }
        QVERIFY(QFileInfo::exists(project));
        // The project was saved while the sprite existed; removing the file now makes loading run
        // into the missing image.
        QVERIFY(QFile::remove(sprite));

        QStringList asked;
        // Notes for each dialog whether its parent is a main window that is already visible at
        // that moment. Looking later would not do, because the window is shown by the end in any
        // case.
        GModalDialogs::setDialogResponder([&asked](QDialog& dialog) {
            QWidget* parent = dialog.parentWidget();
            asked.append(QStringLiteral("%1 over %2 window")
                             .arg(dialog.windowTitle(),
                                  qobject_cast<MainWindow*>(parent) && parent->isVisible() ? "a shown" : "no shown"));
            // The dialog returns the resolver's own result code, here to drop the missing sprite
            // so that loading can go on.
            return int(ProjectErrorResolver::RemoveFromProject);
        });
        GApplication* app = GApplication::instance();
        app->openFile(project);
        // Without this check the loop below would pass even if no question had been asked.
        QVERIFY(!asked.isEmpty());
        for (const QString& question : asked)
            QVERIFY2(question.endsWith(QLatin1String("over a shown window")), qPrintable(question));
        QCOMPARE(app->mainWindowCount(), 1);
        auto* opened = qobject_cast<MainWindow*>(app->mainWindows().first());
        QVERIFY(opened && opened->isVisible());
        QCOMPARE(opened->fileName(), project);
        // This window is not held in mWindow, so cleanup() would not delete it and the test has
        // to.
        opened->setAttribute(Qt::WA_DeleteOnClose, false);
        delete opened;
    }

    // Follows the enabled state of the actions from adding through selecting to undo and redo.
    // Export normals depends on the project having bodies; the lit sprite and animation exports
    // need exactly one selected body.
    void addTwoSpritesAndEnabling()
    {
        MainWindow* w = window();
        const QString a = writeSprite(mDir.path(), QStringLiteral("alpha.png"), Qt::red);
        const QString b = writeSprite(mDir.path(), QStringLiteral("beta.png"), Qt::blue);
        w->addSprites({a, b});
        QVERIFY(mBoxes.isEmpty());
        QCOMPARE(w->project()->bodies()->count(), 2);
        // The sidebar lists the same two bodies through its own model, so this checks that the
        // model followed the project.
        QCOMPARE(w->spritesSidebar()->treeView()->model()->rowCount(), 2);
        QVERIFY(w->exportNormalsAction()->isEnabled());
        QVERIFY(w->exportNormalsAsAction()->isEnabled());
        QVERIFY(w->toolbarUndoAction()->isEnabled());
        QVERIFY(w->isModified());

        ItemSelectionModel* selection = w->projectController()->itemSelectionModel().get();
        // The first added body is selected.
        QCOMPARE(selection->selectedProperties<Body>().size(), 1);
        QVERIFY(w->exportLitSpriteAction()->isEnabled());
        QVERIFY(w->exportAnimationAction()->isEnabled());

        // Two selected bodies switch the single-sprite exports off; the row count in the tree view
        // shows that the selection also travels from the project to the sidebar.
        selection->setSelectedProperties(bodies({0, 1}));
        QVERIFY(!w->exportLitSpriteAction()->isEnabled());
        QVERIFY(!w->exportAnimationAction()->isEnabled());
        QCOMPARE(w->spritesSidebar()->treeView()->selectionModel()->selectedRows().size(), 2);

        // An empty selection is the other side of the rule: none is as wrong as two.
        selection->setSelectedProperties({});
        QVERIFY(!w->exportLitSpriteAction()->isEnabled());

        selection->setSelectedProperties(bodies({1}));
        QVERIFY(w->exportLitSpriteAction()->isEnabled());

        // Undo back to the empty project: nothing left to export.
        GUndoStack* stack = w->project()->undoStack();
        // Goes on until the stack is empty instead of counting steps, and uses the toolbar action
        // so that its connection to the stack is tested as well.
        while (stack->canUndo())
            w->toolbarUndoAction()->trigger();
        QCOMPARE(w->project()->bodies()->count(), 0);
        QVERIFY(!w->exportNormalsAction()->isEnabled());
        QVERIFY(!w->exportNormalsAsAction()->isEnabled());
        QVERIFY(!w->toolbarUndoAction()->isEnabled());
        QVERIFY(w->toolbarRedoAction()->isEnabled());
        // Export normals on the empty project reports nothing.
        w->publish();
        // The list has been empty since the start of the test, so publishing an empty project
        // showed neither an error nor a report of zero exports.
        QVERIFY(mBoxes.isEmpty());

        // A single redo brings both sprites back, so adding several files in one call is one undo
        // step.
        w->toolbarRedoAction()->trigger();
        QCOMPARE(w->project()->bodies()->count(), 2);
        QVERIFY(w->exportNormalsAction()->isEnabled());
    }

    void removeSprites()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("r1.png"), Qt::red),
                       writeSprite(mDir.path(), QStringLiteral("r2.png"), Qt::green)});
        // Both bodies are selected explicitly, because adding sprites leaves just one of them
        // selected.
        w->projectController()->itemSelectionModel()->setSelectedProperties(bodies({0, 1}));
        w->removeSpritesAction()->trigger();
        QCOMPARE(w->project()->bodies()->count(), 0);
        QVERIFY(!w->exportNormalsAction()->isEnabled());
        // The name of the step on top of the stack, which the user would see behind Undo.
        QCOMPARE(w->project()->undoStack()->undoText(), QStringLiteral("remove bodies"));
    }

    void damagedFileIsReported()
    {
        MainWindow* w = window();
        const QString good = writeSprite(mDir.path(), QStringLiteral("good.png"), Qt::red);
        const QString bad = QDir(mDir.path()).filePath(QStringLiteral("bad.png"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The suffix promises a PNG but the content does not match, so the file exists and opens
        // and only decoding it can fail.
        file.write("not a png at all");
        file.close();
        // The damaged file comes first, so the good one is added only if the failure does not end
        // the loop over the files.
        w->addSprites({bad, good});
        QCOMPARE(w->project()->bodies()->count(), 1);
        // One box for one bad file, and it is a warning, in contrast to the critical box for a
        // project that cannot be loaded.
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().title, QStringLiteral("Error"));
        QCOMPARE(mBoxes.first().icon, QMessageBox::Warning);
        QVERIFY(mBoxes.first().text.contains(QStringLiteral("bad.png")));
        QVERIFY(w->exportNormalsAction()->isEnabled());
    }

    void saveAndReopen()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("s1.png"), Qt::red),
                       writeSprite(mDir.path(), QStringLiteral("s2.png"), Qt::blue)});
        const QString path = QDir(mDir.path()).filePath(QStringLiteral("two.lmp"));
        // Must be queued before saveAs(), which would otherwise get an empty name and count as
        // cancelled.
        mFileAnswers.append(path);
        w->saveAs();
        QVERIFY(mBoxes.isEmpty());
        QCOMPARE(w->fileName(), path);
        // Saving clears the modified state that adding the sprites had set.
        QVERIFY(!w->isModified());
        QVERIFY(QFileInfo::exists(path));

        // A second window starts with its own empty project, so the two bodies it shows must have
        // come from the file.
        auto* reopened = new MainWindow();
        QVERIFY(reopened->loadFile(path));
        QCOMPARE(reopened->project()->bodies()->count(), 2);
        // Filling the project while loading must not count as an edit.
        QVERIFY(!reopened->isModified());
        QCOMPARE(reopened->projectController()->itemSelectionModel()->selectedProperties<Body>().size(), 1);
        QVERIFY(reopened->exportNormalsAction()->isEnabled());
        QCOMPARE(reopened->spritesSidebar()->treeView()->model()->rowCount(), 2);
        // One pair of undo entries in the Edit menu, whatever was loaded.
        QVERIFY(reopened->loadFile(path));
        // The file has now been loaded twice into the same window. If the actions of the replaced
        // project stayed in the menu, the counts below would be 2 or more.
        const QStringList edit = menuTexts(reopened->editMenu());
        // Matches only the beginning, because the entry may carry the name of the step after the
        // word.
        QCOMPARE(edit.filter(QRegularExpression(QStringLiteral("^Undo"))).size(), 1);
        QCOMPARE(edit.filter(QRegularExpression(QStringLiteral("^Redo"))).size(), 1);
        reopened->setAttribute(Qt::WA_DeleteOnClose, false);
        delete reopened;
    }

    void loadFailureKeepsProject()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("k.png"), Qt::red)});
        // Holding a shared pointer keeps the old project alive, so the comparison below cannot be
        // fooled by a new project placed at the same address.
        const QSharedPointer<Project> before = w->project();
        const QString broken = QDir(mDir.path()).filePath(QStringLiteral("broken.lmp"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first four bytes are those that open a ZIP archive, and the rest is missing. The
        // loader thus meets a file that looks right at the start and fails further in.
        file.write("PK\x03\x04 truncated");
        file.close();
        // A failed load reports false and one critical box, and the window goes on with the very
        // same project object, sprite included.
        QVERIFY(!w->loadFile(broken));
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().icon, QMessageBox::Critical);
        QCOMPARE(w->project(), before);
        QCOMPARE(w->project()->bodies()->count(), 1);
    }

    // Saving to the old format is turned into Save As. The test runs this three ways: cancelled,
    // answered with a new name, and answered first with an old name and then with a new one.
    void saveLegacyGoesToSaveAs()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("l.png"), Qt::red)});
        const QString legacy = QDir(mDir.path()).filePath(QStringLiteral("old.lmw"));
        QFile file(legacy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<untouched/>");
        file.close();
        // Makes the old file the window's current one without loading it, so save() has a target
        // and would not ask for a name on that account.
        w->setCurrentFileName(legacy);

        // Cancelled Save As: nothing written, still modified.
        w->save();
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().title, QStringLiteral("File format change"));
        QCOMPARE(mBoxes.first().text, QStringLiteral("'.lmw' file format is no longer supported, please use '.lmp' instead"));
        // The request was made but got an empty answer, as none was queued, so the file name and
        // the modified state must stay as they were.
        QCOMPARE(mFileRequests.size(), 1);
        QVERIFY(w->isModified());
        QCOMPARE(w->fileName(), legacy);

        const QString modern = QDir(mDir.path()).filePath(QStringLiteral("new.lmp"));
        mFileAnswers.append(modern);
        w->save();
        QVERIFY(QFileInfo::exists(modern));
        QCOMPARE(w->fileName(), modern);
        QVERIFY(!w->isModified());
        // Reading the old file back shows that neither of the two saves wrote to it.
        QFile untouched(legacy);
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), QByteArray("<untouched/>"));

        // A Save As typed with the old extension ends on the new name too.
        const QString other = QDir(mDir.path()).filePath(QStringLiteral("other.lmp"));
        // Two answers for one Save As: the first still ends in the old extension, so a second
        // request has to follow and take the new name. The check at the end confirms that no file
        // was created under the first.
        mFileAnswers = QStringList{QDir(mDir.path()).filePath(QStringLiteral("typed.lmw")), other};
        w->saveAs();
        QCOMPARE(w->fileName(), other);
        QVERIFY(!QFileInfo::exists(QDir(mDir.path()).filePath(QStringLiteral("typed.lmw"))));
    }

    void publishWithSuffix()
    {
        MainWindow* w = window();
        QDir dir(mDir.path());
        dir.mkpath(QStringLiteral("publish"));
        // A folder of its own, because the normal maps are written next to the sprites and the
        // test looks for them there.
        QDir sprites(dir.filePath(QStringLiteral("publish")));
        w->addSprites({writeSprite(sprites, QStringLiteral("p1.png"), Qt::red),
                       writeSprite(sprites, QStringLiteral("p2.png"), Qt::blue)});
        int dialogs = 0;
        // Accepts only the publish settings and rejects any other dialog, while counting both, so
        // an unexpected dialog shows up in the count.
        GModalDialogs::setDialogResponder([&dialogs](QDialog& dialog) {
            ++dialogs;
            // The proposed suffix "_n" is taken as it stands.
            return qobject_cast<PublishDialog*>(&dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        w->exportNormalsAction()->trigger();
        QCOMPARE(dialogs, 1);
        // The suffix goes between base name and extension: p1.png becomes p1_n.png.
        QVERIFY(QFileInfo::exists(sprites.filePath(QStringLiteral("p1_n.png"))));
        QVERIFY(QFileInfo::exists(sprites.filePath(QStringLiteral("p2_n.png"))));
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().text, QStringLiteral("Exported 2 normal maps"));
        QCOMPARE(mBoxes.first().informativeText, QStringLiteral("to sprite directory"));
        QCOMPARE(mBoxes.first().title, QString());
        // The report has neither a title nor a parent.
        QVERIFY(!mBoxes.first().parent);

        // With a suffix stored the settings are not asked again.
        w->publish();
        QCOMPARE(dialogs, 1);
        // The dialog count stayed at 1 while a second report appeared, so the second export did
        // run, using the stored suffix.
        QCOMPARE(mBoxes.size(), 2);
    }

    void publishCancelledWritesNothing()
    {
        MainWindow* w = window();
        QDir dir(mDir.path());
        dir.mkpath(QStringLiteral("cancel"));
        QDir sprites(dir.filePath(QStringLiteral("cancel")));
        w->addSprites({writeSprite(sprites, QStringLiteral("c.png"), Qt::red)});
        // Every dialog is rejected, so the export stops at its settings, before anything is
        // written.
        GModalDialogs::setDialogResponder([](QDialog&) { return int(QDialog::Rejected); });
        w->publish();
        QVERIFY(mBoxes.isEmpty());
        // Lists the whole folder instead of looking for one name, so a file written under any
        // other name would be noticed as well.
        QCOMPARE(sprites.entryList(QDir::Files), QStringList{"c.png"});
    }

    void litSpriteExport()
    {
        MainWindow* w = window();
        QDir dir(mDir.path());
        dir.mkpath(QStringLiteral("lit"));
        QDir sprites(dir.filePath(QStringLiteral("lit")));
        w->addSprites({writeSprite(sprites, QStringLiteral("hero.png"), Qt::red),
                       writeSprite(sprites, QStringLiteral("villain.png"), Qt::blue)});
        // The export works only with exactly one selected body, and the proposed file name is
        // taken from it.
        w->projectController()->itemSelectionModel()->setSelectedProperties(bodies({0}));
        const QString target = sprites.filePath(QStringLiteral("out.png"));
        mFileAnswers.append(target);
        w->exportLitSprite();
        QCOMPARE(mFileRequests.size(), 1);
        QCOMPARE(mFileRequests.first().caption, QStringLiteral("Save lit sprite"));
        // The proposal is built from the sprite's path: hero.png in this folder gives hero_lit.png
        // in the same folder. The answer queued above is a different name, so the check on the
        // target shows that the answer wins over the proposal.
        QCOMPARE(mFileRequests.first().directory, sprites.filePath(QStringLiteral("hero_lit.png")));
        QVERIFY(mBoxes.isEmpty());
        QVERIFY(QFileInfo::exists(target));

        // A folder that does not exist: the export fails and says where.
        const QString impossible = sprites.filePath(QStringLiteral("missing/dir/out.png"));
        mFileAnswers.append(impossible);
        w->exportLitSprite();
        // The first export left the list empty, so this box belongs to the second one.
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().title, QStringLiteral("Error"));
        QVERIFY(mBoxes.first().text.contains(QStringLiteral("missing/dir/out.png")));

        // Two selected: nothing happens.
        w->projectController()->itemSelectionModel()->setSelectedProperties(bodies({0, 1}));
        w->exportLitSprite();
        w->exportAnimation();
        // Still the two requests from the single-sprite exports above, so neither call got as far
        // as asking for a file.
        QCOMPARE(mFileRequests.size(), 2);
    }

    // Drags the light with mouse events, exports, and compares the written file pixel by pixel
    // with a picture rendered here from the same project values.
    void litSpriteExportUsesTheDraggedLight()
    {
        MainWindow* w = window();
        showOneSprite(QSize(64, 48), QColor(90, 160, 220), QStringLiteral("dragged.png"));
        // A failed check inside the helper ends only the helper, so the test has to stop here
        // itself.
        if (QTest::currentTestFailed())
            return;
        NormalMapEditorScene* scene = w->editor()->scene();
        NormalMapEditorView* view = w->editor()->view();
        GLGraphicsLight* light = scene->light();
        // A position still waiting to be applied would move the light during the drag and spoil
        // the distances measured below.
        QTRY_VERIFY(!light->hasNextPos());

        // Drag the light's icon across the view.
        const QPoint from = view->mapFromScene(light->pos());
        // The two distances differ in size and sign, so swapped axes or a flipped direction would
        // not go unnoticed.
        const QPoint to = from + QPoint(-23, 31);
        // Both ends must lie inside the viewport, or the events would not describe a drag across
        // the visible view.
        QVERIFY(view->viewport()->rect().contains(from) && view->viewport()->rect().contains(to));
        // Sends the event straight to the viewport, so the real mouse pointer and the window
        // system play no part.
        const auto mouse = [view](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                                  Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        };
        const QPointF before = w->lightPosition();
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A move names no button as its cause but lists the left one as held; the release is the
        // reverse, with the left button as cause and none held any more.
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        const QPointF offset = w->lightPosition();
        // The distance is taken in scene units by mapping both points, so it holds at any zoom of
        // the view.
        const QPointF moved = view->mapToScene(to) - view->mapToScene(from);
        // The light's position must change by the same amount as the mouse. Floating-point sums
        // are involved, hence a small tolerance instead of equality.
        QVERIFY(std::abs(offset.x() - before.x() - moved.x()) < 1e-6);
        QVERIFY(std::abs(offset.y() - before.y() - moved.y()) < 1e-6);

        const QString target = QDir(mDir.path()).filePath(QStringLiteral("dragged_lit.png"));
        mFileAnswers.append(target);
        w->exportLitSprite();
        QVERIFY(mBoxes.isEmpty());
        // Images of different formats do not compare as equal, so the file and the expected
        // picture are both brought to the same one.
        const QImage written = QImage(target).convertToFormat(QImage::Format_ARGB32);

        // Lit with the light where it was dropped, not where it started.
        Project* project = w->project().get();
        Body* body = project->bodies()->at(0);
        // Repeats the rendering with the project's current light values, leaving only the light
        // position open, so that the dropped and the starting position can be compared on equal
        // terms.
        const auto render = [&](const QPointF& at) {
            return ImageExporter::addBackgroundColor(
                       ImageExporter::renderLitSprite(body->sprite()->image(), body->paintedNormalMap()->image(),
                                                      project->lightColor()->value(),
                                                      project->lightBrightness()->value(), at,
                                                      project->lightHeight()->value(),
                                                      project->ambientLightColor()->value()),
                       QColor(255, 255, 255, 0))
                .convertToFormat(QImage::Format_ARGB32);
        };
        QCOMPARE(written, render(offset));
        // Shows that the comparison above means something: if both positions gave the same
        // picture, it would pass even with the light in the wrong place.
        QVERIFY(written != render(before));
    }

    void animationExportProposesGif()
    {
        MainWindow* w = window();
        QDir dir(mDir.path());
        dir.mkpath(QStringLiteral("anim"));
        QDir sprites(dir.filePath(QStringLiteral("anim")));
        w->addSprites({writeSprite(sprites, QStringLiteral("hero.png"), Qt::red)});
        // The settings dialog comes first, with the editor's light offset;
        // cancelled, nothing is asked and nothing written.
        QList<QPointF> offsets;
        // Captured by reference, so changing it later turns the same responder from cancelling to
        // accepting.
        int answer = QDialog::Rejected;
        GModalDialogs::setDialogResponder([&](QDialog& dialog) {
            // Only the animation settings are of interest; any other dialog is rejected and does
            // not add an offset.
            auto* animation = qobject_cast<AnimationExportDialog*>(&dialog);
            if (!animation)
                return int(QDialog::Rejected);
            offsets.append(animation->lightOffset());
            return answer;
        });
        w->exportAnimation();
        // Comparing the lists checks two things at once: the dialog opened exactly once, and it
        // got the window's current light position.
        QCOMPARE(offsets, QList<QPointF>{w->lightPosition()});
        QVERIFY(mFileRequests.isEmpty());

        answer = QDialog::Accepted;
        const QString target = sprites.filePath(QStringLiteral("out.gif"));
        mFileAnswers.append(target);
        w->exportAnimation();
        QCOMPARE(offsets.size(), 2);
        QCOMPARE(mFileRequests.size(), 1);
        QCOMPARE(mFileRequests.first().caption, QStringLiteral("Save animation"));
        // Here only the extension is replaced, so hero.png gives hero.gif without an added suffix.
        QCOMPARE(mFileRequests.first().directory, sprites.filePath(QStringLiteral("hero.gif")));
        QVERIFY(mBoxes.isEmpty());
        // Reads the written file, so a missing or unreadable one fails here too, as its format
        // would be empty.
        QCOMPARE(QImageReader(target).format(), QByteArray("gif"));
    }

    void lockWhileFilterIsActive()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("f.png"), Qt::red)});
        // Called directly, without running a filter, so the test covers just the locking itself.
        w->lockGuiWhileFilterIsActive(true);
        // A braced list needs a single element type, so the actions of derived types are cast to
        // QAction*.
        for (QAction* action : {static_cast<QAction*>(w->saveAction()), static_cast<QAction*>(w->saveAsAction()),
                                static_cast<QAction*>(w->exportNormalsAction()),
                                static_cast<QAction*>(w->exportNormalsAsAction()),
                                static_cast<QAction*>(w->exportLitSpriteAction()),
                                static_cast<QAction*>(w->exportAnimationAction()),
                                static_cast<QAction*>(w->addSpritesAction()),
                                static_cast<QAction*>(w->removeSpritesAction()), w->undoAction(), w->redoAction(),
                                static_cast<QAction*>(w->toolbarUndoAction()), static_cast<QAction*>(w->selectAllAction())})
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        QVERIFY(!w->spritesSidebar()->treeView()->isEnabled());
        // Disabling the actions would not stop files dropped onto the editor from changing the
        // project, so that way in is closed separately.
        QVERIFY(!w->editorPane()->acceptDrops());

        w->lockGuiWhileFilterIsActive(false);
        QVERIFY(w->saveAction()->isEnabled());
        QVERIFY(w->exportAnimationAction()->isEnabled());
        // Undo comes back enabled because adding the sprite left a step on the stack; unlocking
        // has to restore the state that fits the project.
        QVERIFY(w->undoAction()->isEnabled());
        QVERIFY(w->toolbarUndoAction()->isEnabled());
        QVERIFY(w->selectAllAction()->isEnabled());
        QVERIFY(w->spritesSidebar()->treeView()->isEnabled());
        QVERIFY(w->editorPane()->acceptDrops());
    }

    void lightAndDarkLook()
    {
        MainWindow* w = window();
        QDir dir(mDir.path());
        dir.mkpath(QStringLiteral("look"));
        QDir sprites(dir.filePath(QStringLiteral("look")));
        // Draws a smooth disc on a transparent square, so the screenshots show sprites with soft
        // edges instead of plain blocks.
        auto ball = [&sprites](const QString& name, QColor colour) {
            QImage image(64, 64, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(4, 4, 56, 56);
            // Painting has to be finished before the image is saved.
            painter.end();
            const QString path = sprites.filePath(name);
            image.save(path);
            return path;
        };
        w->addSprites({ball(QStringLiteral("ball.png"), QColor(200, 80, 40)),
                       ball(QStringLiteral("crate.png"), QColor(60, 120, 200))});
        QVERIFY(QTest::qWaitForWindowExposed(w));

        const QPalette original = QApplication::palette();
        // The short wait lets pending style changes and repaints run before the window is
        // captured. The picture is returned for the checks whether or not it is also saved.
        auto shoot = [&](const QString& name) {
            QTest::qWait(50);
            const QImage shot = w->grab().toImage();
            const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                shot.save(QDir(folder).filePath(name));
            return shot;
        };
        // Both schemes are applied to the same open window, so this also covers switching while it
        // is shown.
        QApplication::setPalette(QPalette(QColor(0xec, 0xec, 0xec)));
        GWidgetStyles::updateWidgetStyles();
        const QImage light = shoot(QStringLiteral("mainwindow-light.png"));
        QApplication::setPalette(GWidgetStyles::customDarkPalette());
        GWidgetStyles::updateWidgetStyles();
        const QImage dark = shoot(QStringLiteral("mainwindow-dark.png"));
        QApplication::setPalette(original);
        GWidgetStyles::updateWidgetStyles();

        // With equal sizes, one and the same point can be compared in both pictures.
        QCOMPARE(light.size(), dark.size());
        // The sprite list's captions take the scheme's colours.
        const QPoint caption = w->spritesSidebar()->mapTo(w, QPoint(20, 8));
        // Lightness runs from 0 to 255, so 128 splits it in the middle: the caption must be on the
        // bright side in the light scheme and on the dark side in the dark one.
        QVERIFY(QColor(light.pixel(caption)).lightness() > 128);
        QVERIFY(QColor(dark.pixel(caption)).lightness() < 128);
    }

    void firstFrameShowsTheStartScreen()
    {
        MainWindow* w = window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        NormalMapEditorView* view = w->editor()->view();
        // Without a working OpenGL context nothing can be drawn or read back, so the test is
        // skipped instead of failed.
        if (!view->glWidget()->context() || !view->glWidget()->context()->isValid())
            QSKIP("No OpenGL context on this display");
        NormalMapEditorScene* scene = w->editor()->scene();
        // At least one frame must have been painted before the shaders and the frame buffer say
        // anything.
        QTRY_VERIFY(scene->frameCount() > 0);
        QVERIFY2(scene->hasShaders(), qPrintable(scene->shaderError()));
        QVERIFY(scene->showsStartScreen());
        const QImage frame = view->glWidget()->grabFramebuffer();
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(QDir(folder).filePath(QStringLiteral("mainwindow-first.png")));
        // The start screen's picture stands in the middle of the checkerboard.
        const qreal ratio = view->glWidget()->devicePixelRatioF();
        const QPointF middle = scene->sceneRect().center();
        // View coordinates are logical pixels while the grabbed frame is in device pixels. At a
        // ratio of 2, the point (300, 200) is found at (600, 400).
        const QPoint at = (QPointF(view->mapFromScene(middle)) * ratio).toPoint();
        QVERIFY(frame.rect().contains(at));
        // The checkerboard's colours, from a corner far from the picture.
        QSet<QRgb> board;
        // Collects the colours of a 40 by 40 patch. Any colour in the middle that is not among
        // them cannot be bare background.
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x)
                board.insert(frame.pixel(x, y));
        }
        int differing = 0;
        // Samples every eighth pixel from -40 to 40 both ways, which makes 11 by 11 = 121 points
        // around the middle.
        for (int dy = -40; dy <= 40; dy += 8) {
            for (int dx = -40; dx <= 40; dx += 8) {
                if (!board.contains(frame.pixel(at + QPoint(dx, dy))))
                    ++differing;
            }
        }
        // One sample with a foreign colour is enough, so the test does not depend on what the
        // picture looks like.
        QVERIFY2(differing > 0, "the start screen is not drawn");
        // The light's icon is drawn over the frame.
        QVERIFY(scene->light());
        QVERIFY(scene->light()->isVisible());
    }

    void editorShowsTheSelectedSpriteLit()
    {
        MainWindow* w = window();
        NormalMapEditor* editor = w->editor();
        QVERIFY(editor);
        QCOMPARE(w->editorPane(), static_cast<QWidget*>(editor));
        // QSplitter::indexOf() returns -1 for a widget it does not hold.
        QVERIFY(w->splitter()->indexOf(editor) >= 0);

        showOneSprite(QSize(96, 96), QColor(230, 60, 20), QStringLiteral("lit.png"));
        if (QTest::currentTestFailed())
            return;
        NormalMapEditorView* view = editor->view();
        if (!view->glWidget()->context() || !view->glWidget()->context()->isValid())
            QSKIP("No OpenGL context on this display");

        NormalMapEditorScene* scene = editor->scene();
        // The selected body must be matched by exactly one item in the scene, and that item must
        // be the current one and refer to the same body.
        QCOMPARE(scene->spriteItems().size(), 1);
        SpriteItem* item = scene->currentSprite();
        QVERIFY(item);
        QCOMPARE(item->body(), w->project()->bodies()->at(0));
        // The sprite measures 96 by 96, so its centre lies 48 units from the item's position both
        // ways.
        const QPointF centre = item->pos() + QPointF(48, 48);
        // The light straight above the sprite's centre lights it fully.
        scene->light()->setNextPos(centre);
        QTRY_COMPARE(scene->light()->pos(), centre);

        // Asks for at least two new frames, so from 5 the wait ends at 7. This avoids reading a
        // frame that was begun before the light moved.
        const int before = scene->frameCount();
        scene->update();
        QTRY_VERIFY(scene->frameCount() > before + 1);
        QVERIFY(!scene->showsStartScreen());
        const QImage frame = view->glWidget()->grabFramebuffer();
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(QDir(folder).filePath(QStringLiteral("mainwindow-editor.png")));
        const qreal ratio = view->glWidget()->devicePixelRatioF();
        // Beside the light's icon, which sits over the centre.
        const QPoint at = (QPointF(view->mapFromScene(centre + QPointF(28, 28))) * ratio).toPoint();
        // Outside the frame pixelColor() would give an invalid colour, and the checks below would
        // be meaningless.
        QVERIFY(frame.rect().contains(at));
        const QColor lit = frame.pixelColor(at);
        // The sprite's own red dominates where the light shines; the editor's
        // checkerboard around it is grey or tinted by the ambient light.
        QVERIFY2(lit.red() > 2 * lit.blue() && lit.red() > 2 * lit.green(),
                 qPrintable(QStringLiteral("centre %1").arg(lit.name())));
        // A point in the corner, away from the sprite. The same red test must fail here, or the
        // first result could come from a tint over the whole view instead of the sprite.
        const QColor outside = frame.pixelColor(QPoint(2, 2));
        QVERIFY(!(outside.red() > 2 * outside.blue() && outside.red() > 2 * outside.green()));

        // The window's light position for the exports is the editor's.
        QVERIFY(std::abs(w->lightPosition().x()) < 1e-6 && std::abs(w->lightPosition().y()) < 1e-6);

        // The Draw menu offers the pixel-selection commands.
        const QStringList draw = menuTexts(w->drawMenu());
        // The trailing space is part of the menu text; contains() compares whole strings, so it
        // has to be there.
        QVERIFY(draw.contains(QStringLiteral("Deselect ")));
        QVERIFY(draw.contains(QStringLiteral("Invert selection")));
    }

    void selectAllInSpriteList()
    {
        MainWindow* w = window();
        w->addSprites({writeSprite(mDir.path(), QStringLiteral("x1.png"), Qt::red),
                       writeSprite(mDir.path(), QStringLiteral("x2.png"), Qt::blue)});
        w->activateWindow();
        // The list must hold the keyboard focus before the action is triggered, and since focus
        // can arrive late, it is polled on the next line.
        w->spritesSidebar()->treeView()->setFocus();
        QTRY_VERIFY(w->spritesSidebar()->treeViewHasFocus());
        w->selectAllAction()->trigger();
        // Adding selects one body only, so the count of 2 comes from the action.
        QCOMPARE(w->projectController()->itemSelectionModel()->selectedProperties<Body>().size(), 2);
        // A selection change alone does not make a project modified.
        const QString saved = QDir(mDir.path()).filePath(QStringLiteral("sel.lmp"));
        mFileAnswers.append(saved);
        // Saving first gives an unmodified project, so a change of state after the new selection
        // could only come from that selection.
        w->saveAs();
        QVERIFY(!w->isModified());
        w->projectController()->itemSelectionModel()->setSelectedProperties(bodies({0}));
        QVERIFY(!w->isModified());
    }
};

// Leaves creating the application and running the tests to the shared helper, and passes its
// result on as the exit code.
int main(int argc, char** argv)
{
    return testsupport::runInLumarettoApplication<TestMainWindow>(argc, argv);
}

#include "tst_gl_mainwindow.moc"
