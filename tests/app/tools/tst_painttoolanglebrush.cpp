/*
 * Paints, samples and fills with the angle brush inside a ToolHarness, which plays the editor:
 * previews go into its shown map, and a commit makes that map the committed one and hands it back
 * to the tool. A press without Alt starts a stroke that ends in one undo step; with Alt held,
 * clicks and drags read the target angle from the map and leave the map alone. The harness has to
 * be built before activate() so that its connections catch the cursor and the previews.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "tools/anglepicker.h"
#include "tools/painttoolanglebrush.h"
#include "tools/painttoolicons.h"

#include <QPushButton>

using testsupport::ToolHarness;

namespace {

// Opaque everywhere except the left column.
QImage spriteTexture()
{
    // Column 0 is made fully transparent, which altClickSamples() uses to tell empty pixels from
    // drawn ones.
    QImage texture(64, 64, QImage::Format_ARGB32);
    texture.fill(QColor(200, 100, 50, 255));
    for (int y = 0; y < 64; ++y)
        texture.setPixel(0, y, qRgba(0, 0, 0, 0));
    return texture;
}

} // namespace

class TestPaintToolAngleBrush : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so the icons are registered when the first brush is built.
    void initTestCase() { PaintToolIcons::registerResources(); }
    void identity();
    void strokeMovesTowardsTheTarget();
    void altClickSamples_data();
    void altClickSamples();
    void altDragSamplesAndNeverCommits();
    void releaseWithAltCommitsAStartedStroke();
    void fill_data();
    void fill();
    void fillSelection();
    void altShowsThePickerCursor();
};

void TestPaintToolAngleBrush::identity()
{
    PaintToolAngleBrush tool;
    QCOMPARE(tool.action()->iconText(), QStringLiteral("Angle"));
    QCOMPARE(tool.action()->text(), QStringLiteral("Angle brush"));
    QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("Y")));
    QCOMPARE(tool.preferredDisplayMode(), 2);
    QCOMPARE(tool.targetAngle(), AnglePixel());
    QCOMPARE(tool.fillButton()->objectName(), QStringLiteral("Fill"));
    QCOMPARE(tool.fillButton()->text(), QStringLiteral("Fill all"));
    QVERIFY(tool.anglePicker());
    // The picker sets the target.
    emit tool.anglePicker()->pixelValueChanged(AnglePixel(100, -50));
    QCOMPARE(tool.targetAngle(), AnglePixel(100, -50));
}

void TestPaintToolAngleBrush::strokeMovesTowardsTheTarget()
{
    PaintToolAngleBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original, spriteTexture());
    harness.activate();
    tool.setTargetAngle(AnglePixel(512, -256));
    tool.hardnessChanged(100);
    // Pixel (32, 32) has its centre at (32.5, 32.5), on the line of the stroke. At full hardness
    // it must reach the target itself; (32, 5) is 27 rows away and stays flat.
    harness.stroke({QPointF(20.5, 32.5), QPointF(44.5, 32.5)});
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Angle")});
    QCOMPARE(harness.committed.pixel(32, 32), AnglePixel(512, -256));
    QCOMPARE(harness.committed.pixel(32, 5), AnglePixel());
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolAngleBrush::altClickSamples_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<AnglePixel>("expected");
    QTest::newRow("opaque pixel") << QPointF(10.2, 20.4) << AnglePixel(10, 20);
    QTest::newRow("rounds halves away from zero") << QPointF(10.5, 19.5) << AnglePixel(11, 20);
    // The map holds (0, 5) here, so a flat result shows that the texture's alpha was consulted.
    QTest::newRow("transparent pixel is flat") << QPointF(0.2, 5) << AnglePixel();
    QTest::newRow("outside keeps the target") << QPointF(-3, 5) << AnglePixel(7, 7);
    // 1e12 doesn't fit into an int, so the position can't simply be converted and then compared
    // with the map's bounds.
    QTest::newRow("far outside keeps the target") << QPointF(1e12, -1e12) << AnglePixel(7, 7);
}

void TestPaintToolAngleBrush::altClickSamples()
{
    QFETCH(QPointF, pos);
    QFETCH(AnglePixel, expected);
    PaintToolAngleBrush tool;
    // Each pixel stores its own coordinates: a sampled (10, 20) tells that pixel (10, 20) was
    // read.
    AngleImage map(64, 64, AnglePixel());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            map.setPixel(x, y, AnglePixel(qint16(x), qint16(y)));
    ToolHarness harness(&tool, map, spriteTexture());
    harness.activate();
    // None of the rows hits pixel (7, 7), so finding this value afterwards means that the target
    // was left alone.
    tool.setTargetAngle(AnglePixel(7, 7));
    tool.mousePress(pos, 1.0f, Qt::LeftButton, Qt::AltModifier);
    tool.mouseRelease(pos, 1.0f, Qt::NoButton, Qt::AltModifier);
    QCOMPARE(tool.targetAngle(), expected);
    if (expected != AnglePixel(7, 7))
        QCOMPARE(tool.anglePicker()->pixelValue(), expected);
    QCOMPARE(harness.previews, 0);
    QVERIFY(harness.undoTexts.isEmpty());
}

void TestPaintToolAngleBrush::altDragSamplesAndNeverCommits()
{
    PaintToolAngleBrush tool;
    AngleImage map(64, 64, AnglePixel());
    // The one pixel that isn't flat, so a target of (300, 0) has to come from the move to (30,
    // 30).
    map.setPixel(30, 30, AnglePixel(300, 0));
    ToolHarness harness(&tool, map, spriteTexture());
    harness.activate();
    QSignalSpy picked(tool.anglePicker(), &AnglePicker::pixelValueChanged);
    tool.mousePress(QPointF(10, 10), 1.0f, Qt::LeftButton, Qt::AltModifier);
    tool.mouseMove(QPointF(30, 30), 1.0f, Qt::LeftButton, Qt::AltModifier);
    QCOMPARE(tool.targetAngle(), AnglePixel(300, 0));
    QCOMPARE(tool.anglePicker()->pixelValue(), AnglePixel(300, 0));
    // Showing the sampled direction does not echo back into the brush.
    QCOMPARE(picked.size(), 0);
    tool.mouseRelease(QPointF(30, 30), 1.0f, Qt::NoButton, Qt::AltModifier);
    QVERIFY(harness.undoTexts.isEmpty());
    QCOMPARE(harness.previews, 0);
}

void TestPaintToolAngleBrush::releaseWithAltCommitsAStartedStroke()
{
    PaintToolAngleBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original, spriteTexture());
    harness.activate();
    tool.setTargetAngle(AnglePixel(256, 256));
    tool.mousePress(QPointF(32.5, 32.5), 1.0f, Qt::LeftButton, Qt::NoModifier);
    // Alt goes down in the middle of a stroke. The release must still commit, or the preview would
    // stay on screen without being in the document.
    tool.keyPress(Qt::Key_Alt, Qt::AltModifier);
    tool.mouseRelease(QPointF(32.5, 32.5), 1.0f, Qt::NoButton, Qt::AltModifier);
    // What the screen shows is in the document.
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Angle")});
    QCOMPARE(harness.committed, harness.shown);
    QVERIFY(harness.committed != original);
    // A second Alt release without a stroke commits nothing more.
    tool.mouseRelease(QPointF(32.5, 32.5), 1.0f, Qt::NoButton, Qt::AltModifier);
    QCOMPARE(harness.undoTexts.size(), 1);
}

void TestPaintToolAngleBrush::fill_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<AnglePixel>("expected");
    QTest::newRow("full") << 100 << AnglePixel(400, -200);
    // Half of the way from flat to the target: 400 * 0.5 = 200 and -200 * 0.5 = -100.
    QTest::newRow("half") << 50 << AnglePixel(200, -100);
}

void TestPaintToolAngleBrush::fill()
{
    QFETCH(int, opacity);
    QFETCH(AnglePixel, expected);
    PaintToolAngleBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    ToolHarness harness(&tool, original, spriteTexture());
    harness.activate();
    tool.setTargetAngle(AnglePixel(400, -200));
    tool.opacityChanged(opacity);
    tool.fillButton()->click();
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Fill")});
    // The whole map is compared, so the fill must also cover column 0, where the texture is
    // transparent.
    QCOMPARE(harness.committed, AngleImage(64, 64, expected));
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolAngleBrush::fillSelection()
{
    PaintToolAngleBrush tool;
    const AngleImage original(16, 16, AnglePixel());
    FloatImage selection(16, 16, 0.0f);
    selection.setPixel(3, 4, 1.0f);
    // The texture is null: filling a selection doesn't depend on one.
    ToolHarness harness(&tool, original, QImage(), selection);
    harness.activate();
    QCOMPARE(tool.fillButton()->text(), QStringLiteral("Fill selection"));
    tool.setTargetAngle(AnglePixel(100, 100));
    tool.fill();
    // The harness lays previews through the selection, so one changed pixel is the joint result of
    // the tool's fill and that mask.
    QCOMPARE(testsupport::changedPixels(harness.committed, original), 1);
    QCOMPARE(harness.committed.pixel(3, 4), AnglePixel(100, 100));
}

void TestPaintToolAngleBrush::altShowsThePickerCursor()
{
    PaintToolAngleBrush tool;
    ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()));
    harness.activate();
    QVERIFY(harness.cursor.isCustomCursor());
    tool.keyPress(Qt::Key_Alt, Qt::AltModifier);
    QVERIFY(!harness.cursor.isCustomCursor());
    // While Alt is down the cursor is a plain QCursor built from a pixmap.
    QCOMPARE(harness.cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(harness.cursor.standardCursor().hotSpot(), QPoint(9, 18));
    QVERIFY(!harness.cursor.standardCursor().pixmap().isNull());
    // Another key is released while Alt is still held, which must not bring the brush cursor back.
    tool.keyRelease(Qt::Key_Shift, Qt::AltModifier);
    QVERIFY(!harness.cursor.isCustomCursor());
    tool.keyRelease(Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(harness.cursor.isCustomCursor());
}

LUMARETTO_TEST_MAIN(TestPaintToolAngleBrush)
#include "tst_painttoolanglebrush.moc"
