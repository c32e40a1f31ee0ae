/*
 * Checks a PaintToolMove alone and through a ToolHarness: the texts and shortcut of its action,
 * the mode and cursor in force while it is active, and the usage event it reports. The usage tests
 * keep the tool in an inner block, so its destructor runs while the recorder is still listening.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "tools/painttoolicons.h"
#include "tools/painttoolmove.h"

using testsupport::ToolHarness;

class TestPaintToolMove : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the icon resources are registered before a tool is
    // built.
    void initTestCase() { PaintToolIcons::registerResources(); }
    void identity();
    void activationSwitchesToMoving();
    void oneUsageEventAtTheWindowsEnd();
    void neverActivatedReportsNothing();
};

void TestPaintToolMove::identity()
{
    PaintToolMove tool;
    QCOMPARE(tool.action()->iconText(), QStringLiteral("Move"));
    QCOMPARE(tool.action()->text(), QStringLiteral("Move sprites"));
    QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("V")));
    QVERIFY(tool.supportsMultiSelection());
    QCOMPARE(tool.preferredDisplayMode(), 0);
    QVERIFY(tool.settingsWidget()->children().isEmpty());
}

void TestPaintToolMove::activationSwitchesToMoving()
{
    PaintToolMove tool;
    ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()));
    harness.activate();
    QCOMPARE(harness.mode, PaintTool::Move);
    QCOMPARE(harness.cursor.shape(), Qt::ArrowCursor);
    QVERIFY(!harness.cursor.isCustomCursor());
    QSignalSpy deactivate(&tool, &PaintTool::deactivateTool);
    // Escape has to emit the request exactly once; the test then calls deactivate() itself and
    // expects Paint mode again.
    tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
    QCOMPARE(deactivate.size(), 1);
    tool.deactivate();
    QCOMPARE(harness.mode, PaintTool::Paint);
}

void TestPaintToolMove::oneUsageEventAtTheWindowsEnd()
{
    testsupport::MetricsRecorder recorder;
    {
        PaintToolMove tool;
        // Three rounds of use must add up to one event, and none may arrive before the tool is
        // destroyed.
        for (int i = 0; i < 3; ++i) {
            tool.activate(QImage(), AngleImage(), FloatImage());
            tool.deactivate();
        }
        QCOMPARE(recorder.events.size(), 0);
    }
    QCOMPARE(recorder.events.size(), 1);
    QCOMPARE(recorder.events.first(), qMakePair(QStringLiteral("tool used"), QStringLiteral("Move")));
}

void TestPaintToolMove::neverActivatedReportsNothing()
{
    testsupport::MetricsRecorder recorder;
    {
        PaintToolMove tool;
    }
    QCOMPARE(recorder.events.size(), 0);
}

LUMARETTO_TEST_MAIN(TestPaintToolMove)
#include "tst_painttoolmove.moc"
