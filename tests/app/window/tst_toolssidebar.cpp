/*
 * Checks a column of paint tools and filters: how it is built, what the selection enables, how
 * tools and filters replace each other, and what reaches menus, settings and icons. Each test
 * builds a Fixture with three bodies, changes the selection through select(), triggers actions,
 * and reads the result from signal spies and from the state of the widgets. Tools and filters are
 * addressed by position, so the table and the two enums at the top must follow the order of the
 * sidebar's own lists. Settings paths are redirected once, before the first test, and the
 * application palette is the one global that a test changes and puts back.
 */
#include "window/toolssidebar.h"

#include "base/gsettings.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "tools/clipboard/painttoolcopy.h"
#include "tools/clipboard/painttoolpaste.h"
#include "tools/filters/bevelfilter.h"
#include "tools/filters/embossfilter.h"
#include "tools/filters/importnormalmap.h"
#include "tools/painttoolanglebrush.h"
#include "tools/painttoolblurbrush.h"
#include "tools/painttooleraser.h"
#include "tools/painttoolheightbrush.h"
#include "tools/painttoolmove.h"
#include "tools/selection/painttoolselectbycolor.h"
#include "tools/selection/painttoolselectwithcircle.h"
#include "tools/selection/painttoolselectwithpolygon.h"
#include "tools/selection/painttoolselectwithrect.h"
#include "tools/structure/painttoolstructure.h"
#include "widgets/gaction.h"
#include "widgets/gwidgetstyles.h"

#include "testmain.h"

#include <QFileDialog>
#include <QLabel>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <typeinfo>

namespace {

// The order in which the sidebar makes its paint tools, with each tool's button.
const QList<QPair<QString, QString>> kPaintTools{
    {"PaintToolMove", "mMoveTool"},
    {"PaintToolHeightBrush", "mHeightBrush"},
    {"PaintToolAngleBrush", "mAngleBrush"},
    {"PaintToolStructure", "mStructureTool"},
    {"PaintToolBlurBrush", "mBlurBrush"},
    {"PaintToolEraser", "mEraser"},
    {"PaintToolSelectByColor", "mColorSelect"},
    {"PaintToolSelectWithPolygon", "mPolygonSelect"},
    {"PaintToolSelectWithRect", "mRectSelect"},
    {"PaintToolSelectWithCircle", "mCircleSelect"},
    {"PaintToolCopy", "mCopy"},
    {"PaintToolPaste", "mPaste"},
};

// Positions in paintTools(), in the order of the table above: Move is 0, Structure is 3 and Paste
// is 11, the last of twelve. A tool added in the middle has to go into the table and this enum at
// the same place, or tool() hands out the wrong one.
enum ToolIndex { Move, Height, Angle, Structure, Blur, Eraser, ColorSelect, PolygonSelect, RectSelect, CircleSelect,
                 Copy, Paste };
// Positions in filters(), kept apart from the tools because the sidebar lists them separately.
// Bevel stands for the class FilterCreateRim.
enum FilterIndex { Bevel, Emboss, Import };

// The class name without the compiler's decoration, for tools without a meta-object of their own.
template <typename T>
bool isA(QObject* object)
{
    // The cast alone would also accept a subclass, so typeid asks for the exact class. The cast
    // comes first because it yields null for a null object, which stops the expression before
    // typeid dereferences it.
    return dynamic_cast<T*>(object) && typeid(*object) == typeid(T);
}

// Takes a QObject so that tools and filters can both be passed. Each test is for the exact class,
// so the order of the lines has no effect. Null or an unlisted class gives "?", which then shows
// up in the failed comparison.
QString classOf(QObject* object)
{
    if (isA<PaintToolMove>(object)) return "PaintToolMove";
    if (isA<PaintToolHeightBrush>(object)) return "PaintToolHeightBrush";
    if (isA<PaintToolAngleBrush>(object)) return "PaintToolAngleBrush";
    if (isA<PaintToolStructure>(object)) return "PaintToolStructure";
    if (isA<PaintToolBlurBrush>(object)) return "PaintToolBlurBrush";
    if (isA<PaintToolEraser>(object)) return "PaintToolEraser";
    if (isA<PaintToolSelectByColor>(object)) return "PaintToolSelectByColor";
    if (isA<PaintToolSelectWithPolygon>(object)) return "PaintToolSelectWithPolygon";
    if (isA<PaintToolSelectWithRect>(object)) return "PaintToolSelectWithRect";
    if (isA<PaintToolSelectWithCircle>(object)) return "PaintToolSelectWithCircle";
    if (isA<PaintToolCopy>(object)) return "PaintToolCopy";
    if (isA<PaintToolPaste>(object)) return "PaintToolPaste";
    if (isA<FilterCreateRim>(object)) return "FilterCreateRim";
    if (isA<FilterEmboss>(object)) return "FilterEmboss";
    if (isA<ImportNormalMap>(object)) return "ImportNormalMap";
    return "?";
}

// The grey of the lightest and of the darkest opaque pixel of an icon.
QPair<int, int> greyRange(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Both start values lie outside the grey range of 0 to 255. An icon without a single opaque
    // pixel returns -1 and 256, which fails both the check for below 64 and the check for above
    // 192, so an empty icon cannot pass.
    int lightest = -1;
    int darkest = 256;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pixels with an alpha below 200 are mostly soft edges, whose colour says little about
            // the stroke, so they are left out of the range.
            if (qAlpha(p) < 200)
                continue;
            lightest = std::max(lightest, qGray(p));
            darkest = std::min(darkest, qGray(p));
        }
    }
    return {lightest, darkest};
}

QList<QAction*> menuActions(QMenu& menu)
{
    return menu.actions();
}

} // namespace

// The right-hand column: it makes every tool, enables what the selected
// bodies allow, switches tools and filters and fills the menus.
class TestToolsSidebar : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;

    // One project with three bodies, enough to select none, one or several. The sidebar is made
    // last, when the bodies are in the project but none has been selected by the fixture.
    struct Fixture
    {
        Project project;
        ItemSelectionModel selection;
        QWidget window;
        ToolsSidebar* sidebar;
        QList<Body*> bodies;

        Fixture()
        {
            selection.setProject(&project);
            for (int i = 0; i < 3; ++i) {
                auto* body = new Body(&project);
                QImage image(16, 12, QImage::Format_ARGB32);
                image.fill(Qt::gray);
                // The image is handed over directly, so no file is needed for the bodies to have
                // pixels to work on.
                body->sprite()->setLoadedImage(image);
                project.bodies()->addWithoutUndo(body);
                bodies.append(body);
            }
            sidebar = new ToolsSidebar(&window, &selection);
            window.resize(360, 700);
        }
        // A destructor's body runs before the members are destroyed. Deleting a child widget also
        // takes it out of its parent, so the window does not delete the sidebar a second time.
        ~Fixture()
        {
            // The sidebar goes before the selection model it listens to.
            delete sidebar;
        }
        // Replaces the selection with the first count bodies, so 0 clears it. The count must not
        // exceed 3, the number of bodies made above.
        void select(int count)
        {
            QSet<Property*> chosen;
            for (int i = 0; i < count; ++i)
                chosen.insert(bodies.at(i));
            selection.setSelectedProperties(chosen);
        }
        PaintTool* tool(ToolIndex index) const { return sidebar->paintTools().at(index); }
        Filter* filter(FilterIndex index) const { return sidebar->filters().at(index); }
        // Looks a widget up by its object name and gives null if there is none. The callers use
        // the result at once, so renaming a widget in the sidebar breaks them.
        QWidget* child(const char* name) const { return sidebar->findChild<QWidget*>(QLatin1String(name)); }
        // True only if both the page area and its heading are unhidden. This reads each widget's
        // own flag, so it also works while the window has not been shown.
        bool settingsShown() const
        {
            return !child("mSettingsStackWidget")->isHidden() && !child("mSettingsLabel")->isHidden();
        }
        // The spacer takes the place of the settings area, so the tests expect it to be shown
        // whenever settingsShown() is false.
        bool spacerShown() const { return !child("mBottomSpacerWidget")->isHidden(); }
        // Paint tools come first and filters after them, both in the sidebar's order. Comparisons
        // are between lists, so an expected list has to be written in that same order.
        QList<QAction*> enabledActions() const
        {
            QList<QAction*> enabled;
            for (PaintTool* t : sidebar->paintTools())
                if (t->action()->isEnabled())
                    enabled.append(t->action());
            for (Filter* f : sidebar->filters())
                if (f->action()->isEnabled())
                    enabled.append(f->action());
            return enabled;
        }
    };

private slots:
    void initTestCase()
    {
        // Qt Test calls this slot before the first test. Test mode moves the standard locations
        // away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // QSettings applies a path only to objects made afterwards, so this must come before any
        // settings are opened. The directory is a member and lasts as long as the test object.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mSettingsDir.path());
        // The spies store signal arguments as QVariant, so both pointer types are registered with
        // the meta-type system before a signal carries them.
        qRegisterMetaType<PaintTool*>();
        qRegisterMetaType<Filter*>();
    }

    void buildsEveryToolInOrder()
    {
        Fixture f;
        QCOMPARE(f.sidebar->objectName(), QStringLiteral("Tools"));
        QCOMPARE(f.sidebar->minimumWidth(), 320);
        QCOMPARE(f.sidebar->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);

        const QList<PaintTool*> tools = f.sidebar->paintTools();
        // A failed comparison leaves the test, so the loop below cannot read past the end of the
        // table.
        QCOMPARE(tools.size(), kPaintTools.size());
        for (int i = 0; i < tools.size(); ++i) {
            QCOMPARE(classOf(tools.at(i)), kPaintTools.at(i).first);
            auto* button = f.sidebar->findChild<QToolButton*>(kPaintTools.at(i).second);
            QVERIFY2(button, qPrintable(kPaintTools.at(i).second));
            // action() returns a more specific pointer than defaultAction(), and QCOMPARE wants
            // the same type on both sides, hence the cast.
            QCOMPARE(button->defaultAction(), static_cast<QAction*>(tools.at(i)->action()));
            // The button shows the tool's own icon text.
            QCOMPARE(button->text(), tools.at(i)->action()->iconText());
            QCOMPARE(button->minimumSize(), QSize(58, 58));
            QCOMPARE(button->iconSize(), QSize(32, 32));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(tools.at(i)->action()->isCheckable());
            QVERIFY(!tools.at(i)->action()->icon().isNull());
        }

        const QList<Filter*> filters = f.sidebar->filters();
        QCOMPARE(filters.size(), 3);
        QCOMPARE(classOf(filters.at(Bevel)), QStringLiteral("FilterCreateRim"));
        QCOMPARE(classOf(filters.at(Emboss)), QStringLiteral("FilterEmboss"));
        QCOMPARE(classOf(filters.at(Import)), QStringLiteral("ImportNormalMap"));
        // The buttons are named after the effect and not the class, so mFilterBevel has to lead to
        // the FilterCreateRim action.
        QCOMPARE(f.sidebar->findChild<QToolButton*>("mFilterBevel")->defaultAction(),
                 static_cast<QAction*>(filters.at(Bevel)->action()));
        QCOMPARE(f.sidebar->findChild<QToolButton*>("mFilterEmboss")->defaultAction(),
                 static_cast<QAction*>(filters.at(Emboss)->action()));
        // The import is reached through the File menu only.
        for (QToolButton* button : f.sidebar->findChildren<QToolButton*>())
            QVERIFY(button->defaultAction() != filters.at(Import)->action());

        // Every paint tool's settings live in the stack; the filters' are dialogs of their own.
        QWidget* stack = f.child("mSettingsStackWidget");
        for (PaintTool* tool : tools)
            QCOMPARE(tool->settingsWidget()->parentWidget(), stack);
        for (Filter* filter : filters)
            QVERIFY(filter->settingsWidget() && filter->settingsWidget()->isWindow());

        QCOMPARE(qobject_cast<QLabel*>(f.child("mEffectsLabel"))->text(), QStringLiteral("Effects & Copying"));
        QCOMPARE(qobject_cast<QLabel*>(f.child("mToolsLabel"))->text(), QStringLiteral("Brushes & Tools"));
        QCOMPARE(qobject_cast<QLabel*>(f.child("mSettingsLabel"))->text(), QStringLiteral("TOOL SETTINGS"));
    }

    void startsWithNothingEnabledOrShown()
    {
        Fixture f;
        // The project already holds three bodies here, so it is the selection and not the mere
        // presence of bodies that enables actions.
        QVERIFY(f.enabledActions().isEmpty());
        QVERIFY(!f.settingsShown());
        QVERIFY(f.spacerShown());
        QVERIFY(!f.sidebar->activeFilter());
    }

    void enablingFollowsSelectedBodies_data()
    {
        // One body enables everything, none enables nothing, and two or three give the same
        // reduced set, so the boundary lies between one and several.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("all");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << true;
        QTest::newRow("two") << 2 << false;
        QTest::newRow("three") << 3 << false;
    }

    void enablingFollowsSelectedBodies()
    {
        QFETCH(int, count);
        QFETCH(bool, all);
        Fixture f;
        // Through a different count first, so the change itself is what counts.
        f.select(count == 1 ? 2 : 1);
        // The "none" row goes from 1 to 0 and so checks that enabled actions are switched off
        // again. The "one" row goes from 2 to 1 and checks that the reduced set grows back to the
        // full one.
        f.select(count);
        // Stays empty for a count of 0. For one body it becomes 15 actions, twelve tools and then
        // three filters, as enabledActions() orders them.
        QList<QAction*> expected;
        if (all) {
            for (PaintTool* t : f.sidebar->paintTools())
                expected.append(t->action());
            for (Filter* filter : f.sidebar->filters())
                expected.append(filter->action());
        } else if (count > 1) {
            // Only what works on several bodies at once.
            expected = {f.tool(Move)->action(), f.filter(Bevel)->action(), f.filter(Emboss)->action()};
        }
        QCOMPARE(f.enabledActions(), expected);
    }

    void switchingToolsShowsTheirSettings()
    {
        Fixture f;
        // One selected body enables every tool, which triggering the height brush, the eraser and
        // the angle brush relies on.
        f.select(1);
        // The checks below use isVisible(), which is true only if all parents are shown as well.
        f.window.show();
        QSignalSpy activated(f.sidebar, &ToolsSidebar::paintToolActivated);

        f.tool(Height)->action()->trigger();
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.last().first().value<PaintTool*>(), f.tool(Height));
        QVERIFY(f.settingsShown());
        QVERIFY(!f.spacerShown());
        auto* label = qobject_cast<QLabel*>(f.child("mSettingsLabel"));
        QCOMPARE(label->text(), f.tool(Height)->settingsLabel());
        QVERIFY(f.tool(Height)->settingsWidget()->isVisible());

        // The stack shows the active tool's page and no other.
        f.tool(Eraser)->action()->trigger();
        // Only the latest signal is looked at, so the test does not fix how many are sent during a
        // direct switch from one tool to another.
        QCOMPARE(activated.last().first().value<PaintTool*>(), f.tool(Eraser));
        QVERIFY(!f.tool(Height)->action()->isChecked());
        QVERIFY(f.tool(Eraser)->action()->isChecked());
        QCOMPARE(label->text(), f.tool(Eraser)->settingsLabel());
        // Counting over all pages catches a page of the previous tool that was left showing, which
        // a look at the eraser's page alone would miss.
        int shown = 0;
        for (PaintTool* t : f.sidebar->paintTools()) {
            if (t->settingsWidget()->isVisible()) {
                ++shown;
                QCOMPARE(t, f.tool(Eraser));
            }
        }
        QCOMPARE(shown, 1);

        // The buttons trigger the same actions.
        f.sidebar->findChild<QToolButton*>("mAngleBrush")->click();
        QCOMPARE(activated.last().first().value<PaintTool*>(), f.tool(Angle));
        QCOMPARE(label->text(), f.tool(Angle)->settingsLabel());
    }

    void tallSettingsPageKeepsButtonLabelsWhole()
    {
        Fixture f;
        f.select(1);
        auto* layout = new QHBoxLayout(&f.window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(f.sidebar);
        // The window gets exactly the sidebar's minimum width. With no spare room, a scroll bar
        // that appears must either widen the window or squeeze the buttons, and this test rules
        // out the latter.
        f.window.resize(f.sidebar->minimumWidth(), 480);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The angle brush's page is taller than the window: a scroll bar comes.
        f.tool(Angle)->action()->trigger();
        auto* area = f.sidebar->findChild<QScrollArea*>("scrollArea");
        // Layout changes take effect through posted events, so the check is repeated while the
        // event loop runs.
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        // The scroll bar can be visible before the widths have settled, so pending layout work
        // gets a little time before the buttons are measured.
        QTest::qWait(50);
        for (const auto& tool : kPaintTools) {
            auto* button = f.sidebar->findChild<QToolButton*>(tool.second);
            // The size hint covers the full label, so a button narrower than its hint would cut
            // its text.
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(tool.second));
        }
        // The room is taken from the window, not clipped off the sidebar.
        QScrollBar* bar = area->verticalScrollBar();
        // Maps the bar's right edge into window coordinates. If the sidebar had grown without the
        // window, the edge would lie beyond the window's width.
        QVERIFY(bar->mapTo(&f.window, QPoint(bar->width(), 0)).x() <= f.window.width());

        // A short page gives the room back.
        f.tool(Eraser)->action()->trigger();
        QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
        // The minimum must return to 320, the value the sidebar starts with, so that switching
        // pages back and forth does not add up.
        QCOMPARE(f.sidebar->minimumWidth(), 320);
    }

    void toolWithoutSettingsHidesTheArea()
    {
        Fixture f;
        f.select(1);
        f.window.show();
        f.tool(Height)->action()->trigger();
        QVERIFY(f.settingsShown());
        // A tool without settings still has a settings widget, only one with no children. This
        // confirms that the move tool is such a case before its effect on the area is checked.
        QVERIFY(f.tool(Move)->settingsWidget()->children().isEmpty());
        f.tool(Move)->action()->trigger();
        QVERIFY(!f.settingsShown());
        QVERIFY(f.spacerShown());
    }

    // Follows the paint tool signal through a whole filter run: the height brush is the first,
    // null while the filter is active is the second, and the height brush again is the third.
    void filterSuspendsThePaintTool()
    {
        Fixture f;
        f.select(1);
        f.window.show();
        QSignalSpy tools(f.sidebar, &ToolsSidebar::paintToolActivated);
        QSignalSpy filters(f.sidebar, &ToolsSidebar::filterActivated);
        QSignalSpy closed(f.sidebar, &ToolsSidebar::filterDeactivated);
        f.tool(Height)->action()->trigger();

        f.filter(Bevel)->action()->trigger();
        QVERIFY(!f.tool(Height)->action()->isChecked());
        QCOMPARE(tools.size(), 2);
        // Null tells listeners that no paint tool is active, so a receiver of this signal has to
        // accept it.
        QCOMPARE(tools.last().first().value<PaintTool*>(), nullptr);
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.last().first().value<Filter*>(), f.filter(Bevel));
        QCOMPARE(f.sidebar->activeFilter(), f.filter(Bevel));
        // While a filter runs, its own action is the only one enabled, so neither another filter
        // nor a paint tool can be started beside it.
        QCOMPARE(f.enabledActions(), QList<QAction*>{f.filter(Bevel)->action()});
        QVERIFY(f.filter(Bevel)->settingsWidget()->isVisible());
        QVERIFY(!f.settingsShown());
        QVERIFY(f.spacerShown());

        // Clicking the running filter again only brings its dialog back.
        f.filter(Bevel)->action()->trigger();
        // The count stays at 1, so listeners are not told twice that the same filter has started.
        QCOMPARE(filters.size(), 1);

        // Discard closes the filter and brings the height brush back.
        f.filter(Bevel)->discardClicked();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!f.filter(Bevel)->action()->isChecked());
        QVERIFY(!f.sidebar->activeFilter());
        QCOMPARE(tools.size(), 3);
        QCOMPARE(tools.last().first().value<PaintTool*>(), f.tool(Height));
        QVERIFY(f.tool(Height)->action()->isChecked());
        QVERIFY(f.settingsShown());
        // The one body is still selected, so closing the filter restores the full set of twelve
        // paint tools and three filters.
        QCOMPARE(f.enabledActions().size(), 15);
    }

    void filterWithoutPaintToolLeavesNoneActive()
    {
        Fixture f;
        // Two bodies are enough for the emboss filter, and no paint tool has been triggered, so
        // there is none to suspend or to bring back.
        f.select(2);
        QSignalSpy tools(f.sidebar, &ToolsSidebar::paintToolActivated);
        f.filter(Emboss)->action()->trigger();
        QCOMPARE(f.enabledActions(), QList<QAction*>{f.filter(Emboss)->action()});
        f.filter(Emboss)->discardClicked();
        // Not even a null is sent: with no paint tool active before the filter, nothing changes
        // for listeners on either side of it.
        QVERIFY(tools.isEmpty());
        // Two bodies again: the move tool and the two filters.
        QCOMPARE(f.enabledActions(), (QList<QAction*>{f.tool(Move)->action(), f.filter(Bevel)->action(),
                                                       f.filter(Emboss)->action()}));
        for (PaintTool* t : f.sidebar->paintTools())
            QVERIFY(!t->action()->isChecked());
    }

    void importOpensItsFileDialog()
    {
        Fixture f;
        f.select(1);
        QSignalSpy filters(f.sidebar, &ToolsSidebar::filterActivated);
        auto* import = qobject_cast<ImportNormalMap*>(f.filter(Import));
        QVERIFY(import);
        import->action()->trigger();
        QCOMPARE(filters.size(), 1);
        // This filter opens a file dialog when it starts. Cancelling that dialog must end the
        // filter by itself, without the discard call that the other filters get in these tests.
        QVERIFY(import->fileDialog()->isVisible());
        import->fileDialog()->reject();
        QVERIFY(!f.sidebar->activeFilter());
        // Twelve tools and three filters are enabled again, so a cancelled import leaves nothing
        // locked.
        QCOMPARE(f.enabledActions().size(), 15);
    }

    void deactivationWaitsForTheToolToReturn()
    {
        Fixture f;
        f.select(1);
        f.window.show();
        QSignalSpy tools(f.sidebar, &ToolsSidebar::paintToolActivated);
        f.tool(Height)->action()->trigger();
        // Escape asks to be let go from inside the tool's own key handling.
        f.tool(Height)->keyPress(Qt::Key_Escape, Qt::NoModifier);
        // Still 1 straight after the key press: the request is only queued. Releasing the tool at
        // once would deactivate it while its own keyPress() is still on the call stack.
        QCOMPARE(tools.size(), 1);
        QVERIFY(f.tool(Height)->action()->isChecked());
        // The queued release needs the event loop, which this macro runs until the second signal
        // has arrived or the time is up.
        QTRY_COMPARE(tools.size(), 2);
        QCOMPARE(tools.last().first().value<PaintTool*>(), nullptr);
        QVERIFY(!f.tool(Height)->action()->isChecked());
        QVERIFY(!f.settingsShown());
        QVERIFY(f.spacerShown());

        // Nothing remembered: a filter that closes brings no tool back.
        f.filter(Bevel)->action()->trigger();
        f.filter(Bevel)->discardClicked();
        // A filter opened and closed leaves the count at 2. In filterSuspendsThePaintTool the same
        // steps send two more signals, because a tool was active there when the filter started.
        QCOMPARE(tools.size(), 2);
    }

    // The three menus together hold the twelve paint tools and three filters, each of them once. A
    // new tool that is put into none of them would be reachable only by its button.
    void menusTakeTheToolsByKind()
    {
        Fixture f;
        QMenu file;
        f.sidebar->insertFileActionsIntoMenu(&file);
        QCOMPARE(menuActions(file), QList<QAction*>{f.filter(Import)->action()});
        QCOMPARE(file.actions().first()->text(), QStringLiteral("Import normal map..."));

        QMenu draw;
        f.sidebar->insertDrawActionsIntoMenu(&draw);
        const QList<QAction*> drawn = menuActions(draw);
        // Eight tools, one separator and two filters. The separator counts because
        // QMenu::actions() lists it like any other entry, here at index 8.
        QCOMPARE(drawn.size(), 11);
        // The four selection tools are left out on purpose, as they belong to the Select menu, so
        // the indexes run on from Eraser straight to Copy.
        const QList<ToolIndex> drawTools{Move, Height, Angle, Structure, Blur, Eraser, Copy, Paste};
        for (int i = 0; i < drawTools.size(); ++i)
            QCOMPARE(drawn.at(i), static_cast<QAction*>(f.tool(drawTools.at(i))->action()));
        QVERIFY(drawn.at(8)->isSeparator());
        QCOMPARE(drawn.at(9), static_cast<QAction*>(f.filter(Bevel)->action()));
        QCOMPARE(drawn.at(10), static_cast<QAction*>(f.filter(Emboss)->action()));

        QMenu select;
        f.sidebar->insertSelectActionsIntoMenu(&select);
        QCOMPARE(menuActions(select),
                 (QList<QAction*>{f.tool(ColorSelect)->action(), f.tool(PolygonSelect)->action(),
                                  f.tool(RectSelect)->action(), f.tool(CircleSelect)->action()}));
    }

    void settingsGoThroughEveryTool()
    {
        QTemporaryDir dir;
        // Must be set before the first GSettings is made below. The path holds for the whole
        // program, so it is set again at the end of the test.
        GSettingsBase::setIniFile(dir.filePath(QStringLiteral("tools.ini")));
        {
            // Each block ends the life of its settings object and fixture before the next one
            // begins, so the value can only travel through the stored file and not through a live
            // filter.
            Fixture f;
            GSettings settings;
            f.sidebar->writeSettings(settings);
            QVERIFY(settings.contains(QStringLiteral("bevel/width")));
            // A stored value that differs from the default comes back.
            settings.setValue(QStringLiteral("bevel/width"), settings.value(QStringLiteral("bevel/width")).toInt() + 3);
        }
        int stored = 0;
        {
            GSettings settings;
            // Read back through a new object, which gives the value as it was stored and not as
            // the first object remembered it.
            stored = settings.value(QStringLiteral("bevel/width")).toInt();
        }
        {
            Fixture f;
            GSettings settings;
            f.sidebar->readSettings(settings);
            // The key is removed after reading, so the value found at the end must have been
            // written by the filter and cannot be left over from the first block.
            settings.remove(QStringLiteral("bevel/width"));
            f.sidebar->writeSettings(settings);
            QCOMPARE(settings.value(QStringLiteral("bevel/width")).toInt(), stored);
        }
        GSettingsBase::setIniFile(QString());
    }

    void iconsFollowTheColourScheme()
    {
        Fixture f;
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QPalette original = QApplication::palette();
        QList<QAction*> actions;
        for (PaintTool* t : f.sidebar->paintTools())
            actions.append(t->action());
        // Only the two filters with buttons are added. The import has none in the sidebar, which
        // leaves 14 actions to check.
        actions.append(f.filter(Bevel)->action());
        actions.append(f.filter(Emboss)->action());

        // QPalette works out its other colours from the single button colour given, so a light
        // grey yields a light scheme.
        QApplication::setPalette(QPalette(QColor(0xec, 0xec, 0xec)));
        for (QAction* action : actions) {
            const QPair<int, int> range = greyRange(action->icon());
            // The darkest opaque pixel must be clearly dark, which proves that there is a stroke
            // that stands out from the light background.
            QVERIFY2(range.second < 64, qPrintable(action->text()));
        }
        // On a dark window the strokes turn light, or the buttons would show nothing.
        QApplication::setPalette(GWidgetStyles::customDarkPalette());
        for (QAction* action : actions) {
            // The icon is fetched from the action again after the palette change, since an icon
            // taken earlier would not show whether the action was updated.
            const QPair<int, int> range = greyRange(action->icon());
            QVERIFY2(range.first > 192, qPrintable(action->text()));
        }
        QApplication::setPalette(original);
    }

    void activeToolIsReleasedBeforeTheToolsGo()
    {
        // Held by pointer so that the test can destroy the fixture at a chosen moment and still
        // look at what was recorded.
        auto f = std::make_unique<Fixture>();
        f->select(1);
        f->tool(Height)->action()->trigger();
        // The list lives outside the fixture, so it outlasts the sidebar and can be read after
        // reset().
        QList<PaintTool*> seen;
        QObject receiver;
        connect(f->sidebar, &ToolsSidebar::paintToolActivated, &receiver,
                [&seen](PaintTool* tool) { seen.append(tool); });
        f.reset();
        // Exactly one signal, carrying null, is expected during destruction. Listeners thereby
        // drop their pointer to the height brush and do not keep one to a deleted tool.
        QCOMPARE(seen, QList<PaintTool*>{nullptr});
    }
};

// As the class uses Q_OBJECT in a source file, its moc output is included below, after the full
// definition.
LUMARETTO_TEST_MAIN(TestToolsSidebar)

#include "tst_toolssidebar.moc"
