/*
 * Checks the height brush from mouse events to the committed normal map, along with its settings,
 * shortcuts and cursor. A stroke collects heights on the tool's canvas, where overlapping stamps
 * keep the highest value, and its slopes are then combined with the map the stroke started from.
 * So one stroke does not pile up on itself, while separate strokes add up. A Shift+click redraws
 * the last stroke with a line added, as long as the map has not been changed from elsewhere. Where
 * exact results matter, the expected map is drawn by a second, fresh tool instead of being stored.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "tools/painttoolheightbrush.h"
#include "tools/painttoolicons.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gintedit.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>

using testsupport::ToolHarness;

namespace {

// The centre of pixel (32, 32), so a dab here is symmetric around that pixel.
const QPointF kCentre(32.5, 32.5);

// Draws the expected result for other tests: one stroke on a flat 64 x 64 map with default
// settings, apart from direction and pressure. Since the tool is new, nothing from an earlier
// stroke can leak into the comparison.
AngleImage strokeOnFreshTool(const QList<QPointF>& points, bool up = true, float pressure = 1.0f)
{
    PaintToolHeightBrush tool;
    ToolHarness harness(&tool, AngleImage(64, 64, AnglePixel()));
    harness.activate();
    if (!up)
        tool.toggleDirection();
    harness.stroke(points, pressure);
    return harness.committed;
}

// The sign of steps chooses the direction and its absolute value the number of steps; zero leaves
// the start size.
int brushSizeAfter(PaintToolHeightBrush& tool, int start, int steps)
{
    auto* edit = tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("BrushSize"));
    // The edit and the tool are both given the start value, so that neither steps from a stale
    // size.
    edit->setValue(start);
    tool.brushSizeChanged(start);
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0)
            tool.increaseBrushSize();
        else
            tool.decreaseBrushSize();
    }
    return tool.brushSize();
}

} // namespace

class TestPaintToolHeightBrush : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PaintToolIcons::registerResources(); }
    void identityAndRows();
    void strokeChangesTheBrushAreaAndUndoRestores();
    void downLowersTheSurface();
    void overlappingStampsKeepTheHighest();
    void separateStrokesAddUp();
    void pressureScalesTheHeight();
    void shiftClickContinuesTheLastStroke();
    void shiftClickStartsAfreshWhenNothingToContinue();
    void continuationKeepsTheStrokesSettings();
    void strokeOffTheEdgeIsClipped();
    void moveWithoutButtonPaintsNothing();
    void bracketKeysStepTheSize_data();
    void bracketKeysStepTheSize();
    void shortcutsOnlyWhileActive();
    void xTogglesTheDirection();
    void cursorCircles_data();
    void cursorCircles();
    void contourButtonsChooseTheBrush();
};

void TestPaintToolHeightBrush::identityAndRows()
{
    PaintToolHeightBrush tool;
    QCOMPARE(tool.action()->iconText(), QStringLiteral("Height"));
    QCOMPARE(tool.action()->text(), QStringLiteral("Height brush"));
    QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("B")));
    QCOMPARE(tool.preferredDisplayMode(), 1);
    QVERIFY(!tool.action()->icon().isNull());
    QWidget* w = tool.settingsWidget();
    QVERIFY(w->findChild<GIntEdit*>(QStringLiteral("BrushSize")));
    QCOMPARE(w->findChild<GDoubleEdit*>(QStringLiteral("Height"))->value(), 10.0);
    QCOMPARE(w->findChild<GIntEdit*>(QStringLiteral("Hardness"))->value(), 0);
    // This tool has no opacity row.
    QVERIFY(!w->findChild<GIntEdit*>(QStringLiteral("Opacity")));
    QVERIFY(w->findChild<QRadioButton*>(QStringLiteral("DirectionUp"))->isChecked());
    QCOMPARE(w->findChildren<QToolButton*>().size(), 3);
    QCOMPARE(tool.brushSize(), 30);
}

void TestPaintToolHeightBrush::strokeChangesTheBrushAreaAndUndoRestores()
{
    PaintToolHeightBrush tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    ToolHarness harness(&tool, original);
    harness.activate();
    QCOMPARE(harness.mode, PaintTool::Paint);
    harness.stroke({QPointF(20.5, 32.5), QPointF(30.5, 32.5), QPointF(40.5, 32.5)});

    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Height")});
    // One press and two moves, each of which must show at least one preview.
    QVERIFY(harness.previews >= 3);
    // Inside the swept capsule (radius 15) the map changed, far away it did not.
    QVERIFY(harness.committed.pixel(20, 25) != original.pixel(20, 25));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The stroke runs along y = 32 from x = 20 to 40, so with radius 15 it covers about x
            // 5 to 55 and y 17 to 47. The limits keep a few pixels of distance from that, as a
            // slope also depends on neighbouring heights.
            const bool far = y < 14 || y > 51 || x < 2 || x > 59;
            if (far)
                QCOMPARE(harness.committed.pixel(x, y), original.pixel(x, y));
        }
    }
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolHeightBrush::downLowersTheSurface()
{
    const AngleImage up = strokeOnFreshTool({kCentre}, true);
    const AngleImage down = strokeOnFreshTool({kCentre}, false);
    // Left of the bump the surface rises towards the centre; a dent falls instead.
    const AnglePixel u = up.pixel(24, 32);
    const AnglePixel d = down.pixel(24, 32);
    QVERIFY(u.x != 0);
    // The cast brings the negated value back from int to qint16, because QCOMPARE wants the same
    // type on both sides.
    QCOMPARE(d.x, qint16(-u.x));
    QCOMPARE(d.y, qint16(-u.y));
}

void TestPaintToolHeightBrush::overlappingStampsKeepTheHighest()
{
    PaintToolHeightBrush tool;
    ToolHarness harness(&tool, AngleImage(64, 64, AnglePixel()));
    harness.activate();
    // Four stamps at nearly the same place. If they were added, the height would come to several
    // times that of one stamp.
    harness.stroke({kCentre, QPointF(33.5, 32.5), kCentre, QPointF(32.5, 32.5)});
    float low = 0, high = 0;
    // The canvas still holds the heights of the stroke after its release, so they can be read here
    // without going through the slopes.
    tool.canvas().minMax(low, high);
    // Height 10 % of the radius 15: 1.5 pixels at most, however often the stamps overlap.
    QCOMPARE(high, 1.5f);
    QCOMPARE(low, 0.0f);
}

void TestPaintToolHeightBrush::separateStrokesAddUp()
{
    PaintToolHeightBrush tool;
    ToolHarness harness(&tool, AngleImage(64, 64, AnglePixel()));
    harness.activate();
    harness.stroke({kCentre});
    const AnglePixel once = harness.committed.pixel(24, 32);
    harness.stroke({kCentre});
    const AnglePixel twice = harness.committed.pixel(24, 32);
    QCOMPARE(harness.undoTexts.size(), 2);
    // The second stroke starts on an empty canvas and its slopes add to the committed ones. Each
    // commit rounds to integers, hence the tolerance of 1.
    QVERIFY(std::abs(twice.x - 2 * once.x) <= 1);
}

void TestPaintToolHeightBrush::pressureScalesTheHeight()
{
    PaintToolHeightBrush tool;
    ToolHarness harness(&tool, AngleImage(64, 64, AnglePixel()));
    harness.activate();
    harness.stroke({kCentre}, 0.5f);
    float low = 0, high = 0;
    tool.canvas().minMax(low, high);
    // Half of the 1.5 pixels that full pressure gives for height 10 % and radius 15.
    QCOMPARE(high, 0.75f);
}

void TestPaintToolHeightBrush::shiftClickContinuesTheLastStroke()
{
    PaintToolHeightBrush tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    ToolHarness harness(&tool, original);
    harness.activate();
    harness.stroke({QPointF(12.5, 20.5)});
    QVERIFY(tool.canContinueStroke());
    harness.stroke({QPointF(50.5, 40.5)}, 1.0f, Qt::ShiftModifier);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(harness.undoTexts, (QStringList{"Height", "Height"}));

    // The same as one stroke along the line, drawn over the map before the first click.
    PaintToolHeightBrush reference;
    ToolHarness single(&reference, original);
    single.activate();
    single.stroke({QPointF(12.5, 20.5), QPointF(50.5, 40.5)});
    QCOMPARE(harness.committed, single.committed);

    // Undo of the continuation leaves the first stroke.
    harness.undo();
    QCOMPARE(harness.undoTexts.size(), 1);
    QVERIFY(harness.committed != original);
}

// Covers the two cases without a stroke to continue: a new activation and a map changed by undo.
// In both, Shift must be ignored, and the result must equal that of a plain click on a fresh tool.
void TestPaintToolHeightBrush::shiftClickStartsAfreshWhenNothingToContinue()
{
    PaintToolHeightBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original);
    harness.activate();
    // Right after activation: a dab, not a line.
    harness.stroke({kCentre}, 1.0f, Qt::ShiftModifier);
    QCOMPARE(harness.committed, strokeOnFreshTool({kCentre}));

    // After a change from elsewhere (here an undo) the next Shift+click is a dab again.
    harness.undo();
    // The undo passes the tool a map it did not commit, so the stored stroke no longer fits and
    // must be dropped.
    QVERIFY(!tool.canContinueStroke());
    harness.stroke({QPointF(10.5, 10.5)}, 1.0f, Qt::ShiftModifier);
    QCOMPARE(harness.committed, strokeOnFreshTool({QPointF(10.5, 10.5)}));
}

void TestPaintToolHeightBrush::continuationKeepsTheStrokesSettings()
{
    PaintToolHeightBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original);
    harness.activate();
    harness.stroke({QPointF(12.5, 32.5)});
    // Both settings change between the two clicks. The continuation redraws the entire stroke, so
    // using the new values would also turn the first part into a dent ten times as deep. The
    // expected stroke therefore uses the defaults, up and height 10.
    tool.toggleDirection();
    tool.heightChanged(100.0);
    harness.stroke({QPointF(50.5, 32.5)}, 1.0f, Qt::ShiftModifier);
    QCOMPARE(harness.committed, strokeOnFreshTool({QPointF(12.5, 32.5), QPointF(50.5, 32.5)}));
}

void TestPaintToolHeightBrush::strokeOffTheEdgeIsClipped()
{
    PaintToolHeightBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original);
    harness.activate();
    // The harness fails the test for any preview that reaches outside the map.
    harness.stroke({QPointF(-20, -20), QPointF(3, 3), QPointF(70, -5), QPointF(200, 200)});
    QCOMPARE(harness.undoTexts.size(), 1);
    QVERIFY(testsupport::changedPixels(harness.committed.subImage(QRect(0, 0, 12, 12)),
                                       AngleImage(12, 12, AnglePixel())) > 0);
    QCOMPARE(harness.committed.size(), QSize(64, 64));
    // A stroke entirely outside the map changes nothing and shows nothing.
    const int before = harness.previews;
    harness.stroke({QPointF(-100, -100), QPointF(-90, -100)});
    QCOMPARE(harness.previews, before);
}

void TestPaintToolHeightBrush::moveWithoutButtonPaintsNothing()
{
    PaintToolHeightBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original);
    harness.activate();
    // Plain hovering before any press.
    tool.mouseMove(kCentre, 1.0f, Qt::NoButton, Qt::NoModifier);
    QCOMPARE(harness.previews, 0);
    tool.mousePress(QPointF(5.5, 5.5), 1.0f, Qt::LeftButton, Qt::NoModifier);
    const int afterPress = harness.previews;
    // The button state passed with the move decides, not the earlier press: without a button, no
    // line may be drawn to (50, 50).
    tool.mouseMove(QPointF(50.5, 50.5), 1.0f, Qt::NoButton, Qt::NoModifier);
    QCOMPARE(harness.previews, afterPress);
    // The release still commits the dab from the press, but must not add a stamp at its own
    // position.
    tool.mouseRelease(QPointF(50.5, 50.5), 1.0f, Qt::NoButton, Qt::NoModifier);
    QCOMPARE(harness.undoTexts.size(), 1);
    QCOMPARE(harness.committed.pixel(50, 50), AnglePixel());
}

// The step grows with the size: 1 at size 10, 2 at 20 and 30, about 10 at 200. The size stays
// within 1 and 500, where a further step outwards changes nothing.
void TestPaintToolHeightBrush::bracketKeysStepTheSize_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("] at 30") << 30 << 1 << 32;
    QTest::newRow("[ at 30") << 30 << -1 << 28;
    QTest::newRow("] at 10") << 10 << 1 << 11;
    QTest::newRow("] at 20") << 20 << 1 << 22;
    QTest::newRow("[ at 1 keeps 1") << 1 << -1 << 1;
    QTest::newRow("] at 500 keeps 500") << 500 << 1 << 500;
    QTest::newRow("] above 101 steps by about 10") << 200 << 1 << 210;
}

void TestPaintToolHeightBrush::bracketKeysStepTheSize()
{
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(int, expected);
    PaintToolHeightBrush tool;
    // Not used for painting: it receives the cursor that is compared at the end.
    ToolHarness harness(&tool, AngleImage(64, 64, AnglePixel()));
    const int size = brushSizeAfter(tool, start, steps);
    // The row starting at 200 accepts 205 to 215, so its expected column only serves as a guide.
    if (start == 200)
        QVERIFY2(size >= 205 && size <= 215, qPrintable(QString::number(size)));
    else
        QCOMPARE(size, expected);
    // The keys change the size inside the tool, so the edit and the cursor have to be updated
    // along with it.
    QCOMPARE(tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("BrushSize"))->value(), size);
    QCOMPARE(harness.cursor.size(), QSizeF(size, size));
}

// Qt treats two enabled shortcuts with the same key in one window as ambiguous and does not
// activate either normally. An inactive tool must therefore keep its own disabled, or it would
// block the same keys of the active tool.
void TestPaintToolHeightBrush::shortcutsOnlyWhileActive()
{
    PaintToolHeightBrush tool;
    QCOMPARE(tool.shortcuts().size(), 3);
    QCOMPARE(tool.shortcuts().at(0)->key(), QKeySequence(QStringLiteral("[")));
    QCOMPARE(tool.shortcuts().at(1)->key(), QKeySequence(QStringLiteral("]")));
    QCOMPARE(tool.shortcuts().at(2)->key(), QKeySequence(QStringLiteral("X")));
    for (QShortcut* s : tool.shortcuts())
        QVERIFY(!s->isEnabled());
    // A null sprite image and an empty selection are enough for activation here.
    tool.activate(QImage(), AngleImage(8, 8, AnglePixel()), FloatImage());
    for (QShortcut* s : tool.shortcuts())
        QVERIFY(s->isEnabled());
    tool.deactivate();
    for (QShortcut* s : tool.shortcuts())
        QVERIFY(!s->isEnabled());
}

void TestPaintToolHeightBrush::xTogglesTheDirection()
{
    PaintToolHeightBrush tool;
    QWidget* window = tool.settingsWidget();
    window->show();
    window->activateWindow();
    // Shortcuts react only in the active window, so sending keys before the window is active would
    // make the test fail at random.
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Inactive: the key does nothing.
    QTest::keyClick(window, Qt::Key_X);
    QVERIFY(tool.directionUp());

    tool.activate(QImage(), AngleImage(8, 8, AnglePixel()), FloatImage());
    QTest::keyClick(window, Qt::Key_X);
    QVERIFY(!tool.directionUp());
    // The key must also move the radio button, or the settings would show the wrong direction.
    QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->isChecked());
    QTest::keyClick(window, Qt::Key_X);
    QVERIFY(tool.directionUp());

    // The buttons do the same; "]" steps the size while active.
    window->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->click();
    QVERIFY(!tool.directionUp());
    QTest::keyClick(window, Qt::Key_BracketRight);
    // One step up from the default size 30.
    QCOMPARE(tool.brushSize(), 32);
    tool.deactivate();
    QTest::keyClick(window, Qt::Key_BracketRight);
    QCOMPARE(tool.brushSize(), 32);
    window->hide();
}

// The inner radius is the brush radius times the hardness: 15 * 50 / 100 = 7.5.
void TestPaintToolHeightBrush::cursorCircles_data()
{
    QTest::addColumn<int>("hardness");
    QTest::addColumn<float>("inner");
    QTest::newRow("soft") << 0 << 0.0f;
    QTest::newRow("half") << 50 << 7.5f;
    QTest::newRow("hard") << 100 << 15.0f;
}

void TestPaintToolHeightBrush::cursorCircles()
{
    QFETCH(int, hardness);
    QFETCH(float, inner);
    PaintToolHeightBrush tool;
    ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()));
    tool.hardnessChanged(hardness);
    QVERIFY(harness.cursor.isCustomCursor());
    QCOMPARE(harness.cursor.size(), QSizeF(30, 30));
    // Also holds for hardness 0: the core circle then has radius 0 but stays in the list, so the
    // index below remains valid.
    QCOMPARE(harness.cursor.shapes().size(), 2);
    auto* outer = dynamic_cast<ScalableToolCursor::ShapeCircle*>(harness.cursor.shapes().at(0).data());
    auto* core = dynamic_cast<ScalableToolCursor::ShapeCircle*>(harness.cursor.shapes().at(1).data());
    QCOMPARE(outer->radius(), 15.0f);
    QCOMPARE(core->radius(), inner);
    QVERIFY(!outer->dashed() && !core->dashed());
    // The rim is the part of the radius outside the core, so it runs opposite to the hardness: 1
    // for soft, 0 for hard.
    QCOMPARE(tool.rimWidthRel(), float(100 - hardness) / 100.0f);
}

// The buttons and brushFunctions() share one order, and the first entry is the default. The labels
// count from 1, so index 2 belongs to contour 3.
void TestPaintToolHeightBrush::contourButtonsChooseTheBrush()
{
    PaintToolHeightBrush tool;
    QCOMPARE(tool.brushFunctions().size(), 3);
    QCOMPARE(tool.brush(), tool.brushFunctions().at(0));
    const auto buttons = tool.settingsWidget()->findChildren<QToolButton*>();
    QVERIFY(buttons.first()->isChecked());
    buttons.at(2)->click();
    QCOMPARE(tool.brush(), tool.brushFunctions().at(2));
    QCOMPARE(buttons.at(2)->defaultAction()->text(), QStringLiteral("Brush contour 3"));
}

LUMARETTO_TEST_MAIN(TestPaintToolHeightBrush)
#include "tst_painttoolheightbrush.moc"
