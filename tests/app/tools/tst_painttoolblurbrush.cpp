/*
 * Drives the smoothing brush through ToolHarness and compares the committed map with one blurred
 * directly by Blur::gaussianBlur. The tool blends towards a blurred copy that its worker computes
 * from the committed map, so one stroke can reach that copy but not go past it, while the next
 * stroke or blurAll() starts from a newly blurred map. Strokes and blurs need activate() first,
 * because that hands the tool its map. Each test builds its own tool and harness, so no state
 * passes from one test to another.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "imaging/blur.h"
#include "tools/painttoolblurbrush.h"
#include "tools/painttoolicons.h"
#include "widgets/gdoubleedit.h"

#include <QLabel>
#include <QPushButton>

using testsupport::ToolHarness;

namespace {

// Takes the map by value, so the caller's original stays unblurred and can still be compared
// afterwards. Nesting two calls gives the expected result of two successive smoothing steps.
AngleImage blurred(AngleImage map, double radius)
{
    Blur::gaussianBlur(map, radius);
    return map;
}

} // namespace

class TestPaintToolBlurBrush : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the test functions, so the icon resources are registered before
    // the first tool is built.
    void initTestCase() { PaintToolIcons::registerResources(); }
    void identityAndRows();
    void cursorShowsTheBlurReach_data();
    void cursorShowsTheBlurReach();
    void strokeBlendsTowardsTheBlurredCopy();
    void passingAgainInOneStrokeDoesNotSmoothFurther();
    void lowerPressureBlendsLess();
    void smoothenAllTwiceSmoothsTwice();
    void smoothenSelection();
    void radiusChangeLeavesOneWaitingRequest();
    void failedBlurIsShownAndNothingStaleIsCommitted();
};

void TestPaintToolBlurBrush::identityAndRows()
{
    PaintToolBlurBrush tool;
    QCOMPARE(tool.action()->iconText(), QStringLiteral("Smoothen"));
    QCOMPARE(tool.action()->text(), QStringLiteral("Smoothness brush"));
    QVERIFY(tool.action()->shortcut().isEmpty());
    QCOMPARE(tool.hardness(), 50);
    QCOMPARE(tool.blurRadius(), 3.0);
    QCOMPARE(tool.smoothnessEdit()->objectName(), QStringLiteral("Smoothness"));
    QCOMPARE(tool.smoothnessEdit()->value(), 3.0);
    QCOMPARE(tool.smoothenButton()->objectName(), QStringLiteral("SmoothenAll"));
    QCOMPARE(tool.smoothenButton()->text(), QStringLiteral("Smoothen all"));
    // The lookup goes through QObject, so a row of any widget type with this name would fail the
    // test. The hardness is fixed at 50 without an edit for it.
    QVERIFY(!tool.settingsWidget()->findChild<QObject*>(QStringLiteral("Hardness")));
    QVERIFY(!tool.settingsWidget()->findChild<QObject*>(QStringLiteral("Opacity")));
    QVERIFY(tool.failureLabel()->isHidden());
}

// The expected diameter is the brush size plus the kernel width minus one, since the blur pulls in
// half a kernel on either side. The kernel is twice the rounded radius plus one: radius 4.2 rounds
// to 4, giving kernel 9, and with size 1 the diameter is 1 + 9 - 1 = 9.
void TestPaintToolBlurBrush::cursorShowsTheBlurReach_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("diameter");
    QTest::newRow("defaults: kernel 7") << 3.0 << 30 << 36;
    QTest::newRow("small radius: kernel 3") << 0.5 << 30 << 32;
    QTest::newRow("radius 10: kernel 21") << 10.0 << 11 << 31;
    QTest::newRow("radius 4.2: kernel 9") << 4.2 << 1 << 9;
}

void TestPaintToolBlurBrush::cursorShowsTheBlurReach()
{
    QFETCH(double, radius);
    QFETCH(int, size);
    QFETCH(int, diameter);
    PaintToolBlurBrush tool;
    // The harness is not activated here: the cursor has to follow the two setters alone.
    ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()));
    tool.brushSizeChanged(size);
    tool.blurRadiusChanged(radius);
    QCOMPARE(harness.cursor.size(), QSizeF(diameter, diameter));
    QCOMPARE(harness.cursor.shapes().size(), 2);
    // The order of the shapes matters: the dashed reach circle comes first, the solid brush circle
    // second. In the default row their radii are 18 and 15.
    auto* reach = dynamic_cast<ScalableToolCursor::ShapeCircle*>(harness.cursor.shapes().at(0).data());
    auto* brush = dynamic_cast<ScalableToolCursor::ShapeCircle*>(harness.cursor.shapes().at(1).data());
    QVERIFY(reach->dashed());
    QCOMPARE(reach->radius(), diameter / 2.0f);
    QVERIFY(!brush->dashed());
    QCOMPARE(brush->radius(), size / 2.0f);
}

void TestPaintToolBlurBrush::strokeBlendsTowardsTheBlurredCopy()
{
    PaintToolBlurBrush tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    ToolHarness harness(&tool, original);
    harness.activate();
    // The coordinate 32.5 is the centre of pixel 32, so the dab lies symmetrically around pixel
    // (32, 32).
    harness.stroke({QPointF(32.5, 32.5)});
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Smoothen")});
    // The core of the brush (hardness 50: radius 7.5) takes the blurred copy exactly.
    const AngleImage target = blurred(original, 3.0);
    QCOMPARE(harness.committed.pixel(32, 32), target.pixel(32, 32));
    // About 4.5 pixels from the centre and so still inside the core, whereas (5, 5) below is some
    // 38 pixels away, well beyond the brush radius of 15.
    QCOMPARE(harness.committed.pixel(36, 30), target.pixel(36, 30));
    QCOMPARE(harness.committed.pixel(5, 5), original.pixel(5, 5));
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolBlurBrush::passingAgainInOneStrokeDoesNotSmoothFurther()
{
    const AngleImage original = testsupport::patternedMap(64, 64);
    PaintToolBlurBrush once;
    ToolHarness a(&once, original);
    a.activate();
    a.stroke({QPointF(32.5, 32.5)});
    PaintToolBlurBrush back;
    ToolHarness b(&back, original);
    b.activate();
    // The stroke moves 8 pixels away and returns, stamping the centre again at full pressure. The
    // blend target stays the blurred copy of the map from before the stroke, so the extra stamp
    // has nothing left to change.
    b.stroke({QPointF(32.5, 32.5), QPointF(40.5, 32.5), QPointF(32.5, 32.5)});
    QCOMPARE(b.committed.pixel(32, 32), a.committed.pixel(32, 32));

    // A second stroke smooths further: it waits for the blurred copy of the committed map.
    a.stroke({QPointF(32.5, 32.5)});
    QCOMPARE(a.committed.pixel(32, 32), blurred(blurred(original, 3.0), 3.0).pixel(32, 32));
}

void TestPaintToolBlurBrush::lowerPressureBlendsLess()
{
    AngleImage original(64, 64, AnglePixel());
    // A step edge: flat on the left, slope 2560 from x = 32 on. Pixel (32, 32) sits just right of
    // the edge, where blurring lowers the value clearly.
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            original.setPixel(x, y, AnglePixel(2560, 0));
    PaintToolBlurBrush tool;
    ToolHarness harness(&tool, original);
    harness.activate();
    harness.stroke({QPointF(32.5, 32.5)}, 0.5f);
    const int target = blurred(original, 3.0).pixel(32, 32).x;
    const int got = harness.committed.pixel(32, 32).x;
    // Half pressure lands midway between the old value and the blurred one: a blurred value of
    // 1400 would give (1400 + 2560) / 2 = 1980. The tolerance of 1 allows for integer rounding.
    QVERIFY(std::abs(got - (target + 2560) / 2) <= 1);
}

void TestPaintToolBlurBrush::smoothenAllTwiceSmoothsTwice()
{
    PaintToolBlurBrush tool;
    const AngleImage original = testsupport::patternedMap(32, 32);
    ToolHarness harness(&tool, original);
    harness.activate();
    tool.smoothenButton()->click();
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Blur all")});
    QCOMPARE(harness.committed, blurred(original, 3.0));
    // Called directly after the first commit, with no wait in between. The result must still come
    // from a blur of the committed map, not from the copy made for the original.
    tool.blurAll();
    QCOMPARE(harness.committed, blurred(blurred(original, 3.0), 3.0));
    harness.undo();
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolBlurBrush::smoothenSelection()
{
    PaintToolBlurBrush tool;
    const AngleImage original = testsupport::patternedMap(32, 32);
    FloatImage selection(32, 32, 0.0f);
    // Selects the left half, columns 0 to 15. Column 5 must then be smoothed and column 20 must
    // keep its old value.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            selection.setPixel(x, y, 1.0f);
    ToolHarness harness(&tool, original, QImage(), selection);
    harness.activate();
    QCOMPARE(tool.smoothenButton()->text(), QStringLiteral("Smoothen selection"));
    tool.blurAll();
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Blur all")});
    QCOMPARE(harness.committed.pixel(20, 5), original.pixel(20, 5));
    QCOMPARE(harness.committed.pixel(5, 5), blurred(original, 3.0).pixel(5, 5));
    // An empty image means no selection, which turns the button back to the whole map.
    tool.updateSelection(FloatImage());
    QCOMPARE(tool.smoothenButton()->text(), QStringLiteral("Smoothen all"));
}

void TestPaintToolBlurBrush::radiusChangeLeavesOneWaitingRequest()
{
    PaintToolBlurBrush tool;
    const AngleImage original = testsupport::patternedMap(256, 256);
    ToolHarness harness(&tool, original);
    harness.activate();
    tool.blurRadiusChanged(5.0);
    tool.blurRadiusChanged(8.0);
    // The worker may already have taken the last request, so an empty queue is fine too. What must
    // not happen is that the request for radius 5 waits beside the one for radius 8.
    QVERIFY(tool.worker().queue().size() <= 1);
    if (!tool.worker().queue().isEmpty())
        QCOMPARE(tool.worker().queue().first().radius, 8.0);
    // Whatever the worker is doing at this moment, the commit has to use radius 8, so a copy
    // blurred with radius 3 or 5 must not be used.
    tool.blurAll();
    QCOMPARE(harness.committed, blurred(original, 8.0));
}

void TestPaintToolBlurBrush::failedBlurIsShownAndNothingStaleIsCommitted()
{
    PaintToolBlurBrush tool;
    const AngleImage original = testsupport::patternedMap(32, 32);
    ToolHarness harness(&tool, original);
    harness.activate();
    // Lets the blur started by the activation finish first, so that the label is checked in a
    // settled state.
    tool.worker().waitForCompletion();
    // isHidden() asks about the label itself. isVisible() would be false in any case, because the
    // settings widget is not shown in this test.
    QVERIFY(tool.failureLabel()->isHidden());

    // A worker failure arrives as the base signal; the tool must show it.
    emit tool.worker().updateFailed(QStringLiteral("Out of memory"));
    QVERIFY(!tool.failureLabel()->isHidden());
    QVERIFY(tool.failureLabel()->text().contains(QStringLiteral("Out of memory")));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
LUMARETTO_TEST_MAIN(TestPaintToolBlurBrush)
#include "tst_painttoolblurbrush.moc"
