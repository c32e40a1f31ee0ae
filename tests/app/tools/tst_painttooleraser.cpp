/*
 * Checks that the eraser blends the normal map towards flat, by strokes and by its erase-all
 * button. Hardness decides how far from the centre the map becomes fully flat, opacity how much of
 * the old slope erase-all leaves, and a selection limits the pixels it touches. The tests mostly
 * use maps of one constant slope, so the expected values can be worked out by hand. ToolHarness
 * receives the commits and also provides the undo that has to bring back the original exactly.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "tools/painttooleraser.h"
#include "tools/painttoolicons.h"
#include "widgets/gintedit.h"

#include <QPushButton>

using testsupport::ToolHarness;

class TestPaintToolEraser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PaintToolIcons::registerResources(); }
    void identity();
    void hardStrokeFlattensInsideTheBrush();
    void softRimBlendsGradually();
    void eraseAll_data();
    void eraseAll();
    void selectionNamesTheButton();
};

void TestPaintToolEraser::identity()
{
    PaintToolEraser tool;
    ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()));
    QCOMPARE(tool.action()->iconText(), QStringLiteral("Erase"));
    QCOMPARE(tool.action()->text(), QStringLiteral("Eraser Tool"));
    QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("E")));
    QCOMPARE(tool.hardness(), 50);
    QCOMPARE(tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Hardness"))->value(), 50);
    QVERIFY(tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Opacity")));
    QVERIFY(!tool.settingsWidget()->findChild<QObject*>(QStringLiteral("Height")));
    QCOMPARE(tool.eraseAllButton()->objectName(), QStringLiteral("EraseAll"));
    // The first activation shows the core at half the radius.
    harness.activate();
    auto* core = dynamic_cast<ScalableToolCursor::ShapeCircle*>(harness.cursor.shapes().at(1).data());
    // The default size 30 gives radius 15, and hardness 50 puts the core at half of that.
    QCOMPARE(core->radius(), 7.5f);
}

void TestPaintToolEraser::hardStrokeFlattensInsideTheBrush()
{
    PaintToolEraser tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    ToolHarness harness(&tool, original);
    harness.activate();
    // Hardness 100 removes the soft rim, so the flat area reaches out to the brush edge.
    tool.hardnessChanged(100);
    harness.stroke({QPointF(32.5, 32.5)});
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Erase")});
    // Within the radius 15 around pixel (32, 32) every pixel is flat; outside nothing changed.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Distances are measured between pixel centres: the stroke point 32.5 is the centre of
            // pixel 32.
            const double r = std::hypot(x - 32, y - 32);
            // The ring between 14.5 and 15.5 is left unchecked, because pixels there are cut by
            // the brush edge and may be blended partly.
            if (r < 14.5)
                QCOMPARE(harness.committed.pixel(x, y), AnglePixel());
            else if (r > 15.5)
                QCOMPARE(harness.committed.pixel(x, y), original.pixel(x, y));
        }
    }
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolEraser::softRimBlendsGradually()
{
    PaintToolEraser tool;
    const AngleImage original(64, 64, AnglePixel(1000, -1000));
    ToolHarness harness(&tool, original);
    harness.activate();
    harness.stroke({QPointF(32.5, 32.5)});
    // Hardness 50: flat in the core, then rising back towards the old slope across the rim.
    QCOMPARE(harness.committed.pixel(32, 32), AnglePixel());
    // The rim runs from 7.5 to 15 pixels. Column 43 is 11 pixels from the centre, so it lies
    // inside the rim and has to keep part of the slope 1000.
    const int mid = harness.committed.pixel(43, 32).x;
    QVERIFY2(mid > 0 && mid < 1000, qPrintable(QString::number(mid)));
    // Columns 41 and 45 are 9 and 13 pixels out: the farther one keeps more of the old slope.
    // Column 50, at 18 pixels, is outside the brush.
    QVERIFY(harness.committed.pixel(41, 32).x < harness.committed.pixel(45, 32).x);
    QCOMPARE(harness.committed.pixel(50, 32), original.pixel(50, 32));
}

// What remains is the old slope times the share not erased: at opacity 25 it is 1000 * 0.75 = 750.
void TestPaintToolEraser::eraseAll_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("expectedX");
    QTest::newRow("full") << 100 << 0;
    QTest::newRow("half") << 50 << 500;
    QTest::newRow("a quarter") << 25 << 750;
}

void TestPaintToolEraser::eraseAll()
{
    QFETCH(int, opacity);
    QFETCH(int, expectedX);
    PaintToolEraser tool;
    const AngleImage original(64, 64, AnglePixel(1000, -1000));
    ToolHarness harness(&tool, original);
    harness.activate();
    tool.opacityChanged(opacity);
    tool.eraseAllButton()->click();
    QCOMPARE(harness.undoTexts, QStringList{QStringLiteral("Erase all")});
    // The whole map changes although the reported area is a null rectangle, so receivers must not
    // read a null area as nothing changed.
    QCOMPARE(harness.lastArea, QRect());
    // The y slope starts as the negative of x and must shrink by the same factor. The casts are
    // needed because negating a qint16 yields an int.
    QCOMPARE(harness.committed, AngleImage(64, 64, AnglePixel(qint16(expectedX), qint16(-expectedX))));
    harness.undo();
    QCOMPARE(harness.committed, original);
}

void TestPaintToolEraser::selectionNamesTheButton()
{
    PaintToolEraser tool;
    const AngleImage original(16, 16, AnglePixel(300, 300));
    FloatImage selection(16, 16, 0.0f);
    // Selects columns 0 to 7, so pixel (0, 0) is erased and (15, 15) is left alone.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 16; ++y)
            selection.setPixel(x, y, 1.0f);
    ToolHarness harness(&tool, original, QImage(), selection);
    harness.activate();
    QCOMPARE(tool.eraseAllButton()->text(), QStringLiteral("Erase selection"));
    tool.eraseAll();
    QCOMPARE(harness.committed.pixel(0, 0), AnglePixel());
    QCOMPARE(harness.committed.pixel(15, 15), AnglePixel(300, 300));
    // Dropping the selection must rename the button at once, without a new activation.
    tool.updateSelection(FloatImage());
    QCOMPARE(tool.eraseAllButton()->text(), QStringLiteral("Erase all"));
}

LUMARETTO_TEST_MAIN(TestPaintToolEraser)
#include "tst_painttooleraser.moc"
