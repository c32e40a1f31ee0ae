/*
 * Checks what the tool base class does by itself, through a subclass that adds nothing but a
 * record of the last activation: the action it builds, its settings widget, usage reports, Escape
 * and its signals. Usage is counted from mouse presses or setToolUsed() and goes to the metrics
 * when the tool is deactivated or destroyed, so the tests that check reports create a
 * MetricsRecorder before the tool. Queued connections are run by hand with processEvents().
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "tools/painttool.h"
#include "widgets/gaction.h"

#include <QSignalSpy>
#include <QWidget>

#include <memory>

namespace {

// Keeps what activate() was last given, so that a test can look at it.
class PlainTool : public PaintTool
{
public:
    PlainTool(const QString& name, const QString& text, const QString& shortcut)
        : PaintTool(QIcon(), name, text, shortcut)
    {
    }

    QImage texture;
    AngleImage normalMap;
    FloatImage selection;

    void activate(const QImage& t, const AngleImage& n, const FloatImage& s) override
    {
        // The base is called as well, so that the tests run the real activation and not just the
        // recording.
        PaintTool::activate(t, n, s);
        texture = t;
        normalMap = n;
        selection = s;
    }
};

void press(PaintTool& tool)
{
    tool.mousePress(QPointF(3, 3), 1.0f, Qt::LeftButton, Qt::NoModifier);
    tool.mouseRelease(QPointF(3, 3), 1.0f, Qt::NoButton, Qt::NoModifier);
}

} // namespace

class TestPaintTool : public QObject
{
    Q_OBJECT

private slots:
    void actionIdentity_data();
    void actionIdentity();
    void baseAnswers();
    void usageReportedOncePerUsedActivation_data();
    void usageReportedOncePerUsedActivation();
    void usageReportedAtDestruction();
    void setToolUsedCountsAsUse();
    void escapeAsksToEndTheToolAfterTheKey();
    void activationWithoutSprite();
    void signalsCrossQueuedConnections();
};

void TestPaintTool::actionIdentity_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<bool>("autoRepeat");

    QTest::newRow("long text and shortcut") << "Height" << "Height Brush" << "H" << "Height Brush" << false;
    QTest::newRow("empty text takes the name") << "Smoothen" << "" << "S" << "Smoothen" << false;
    // Without a shortcut there is no key to hold down, and auto-repeat keeps Qt's default of true.
    QTest::newRow("no shortcut") << "Move" << "Move sprites" << "" << "Move sprites" << true;
}

void TestPaintTool::actionIdentity()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, expectedText);
    QFETCH(bool, autoRepeat);

    PlainTool tool(name, text, shortcut);
    GAction* action = tool.action();
    QVERIFY(action);
    // As a child of the tool, the action is deleted with it.
    QCOMPARE(action->parent(), &tool);
    QVERIFY(action->isCheckable());
    QCOMPARE(action->text(), expectedText);
    QCOMPARE(action->iconText(), name);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    QCOMPARE(action->autoRepeat(), autoRepeat);
    QCOMPARE(tool.settingsLabel(), expectedText);
}

void TestPaintTool::baseAnswers()
{
    PlainTool tool("Height", "Height Brush", "H");
    QVERIFY(!tool.supportsMultiSelection());
    QCOMPARE(tool.preferredDisplayMode(), 0);
    QVERIFY(tool.settingsWidget());
    // No parent means that Qt's object tree won't delete the widget, so the tool has to.
    QVERIFY(!tool.settingsWidget()->parent());
    QVERIFY(tool.settingsWidget()->children().isEmpty());
    QVERIFY(!tool.toolGraphicsItem());
    // The settings widget goes with its tool.
    QPointer<QWidget> widget = tool.settingsWidget();
    {
        PlainTool other("A", "", "");
        // The pointer moves to the inner tool's widget, because the outer tool outlives the check
        // below. A QPointer becomes null when its object is deleted.
        widget = other.settingsWidget();
    }
    QVERIFY(widget.isNull());
}

void TestPaintTool::usageReportedOncePerUsedActivation_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("events");
    QTest::newRow("no press") << 0 << 0;
    QTest::newRow("one press") << 1 << 1;
    // Reports count activations with a use, not presses.
    QTest::newRow("two presses") << 2 << 1;
}

void TestPaintTool::usageReportedOncePerUsedActivation()
{
    QFETCH(int, presses);
    QFETCH(int, events);
    // Declared before the tool, so it is destroyed after it: the tool's destructor can report
    // usage, and the metrics instance must still exist then.
    testsupport::MetricsRecorder recorder;
    PlainTool tool("Height", "Height Brush", "H");
    tool.activate(QImage(), AngleImage(), FloatImage());
    for (int i = 0; i < presses; ++i)
        press(tool);
    tool.deactivate();
    QCOMPARE(recorder.events.size(), events);
    for (const auto& event : recorder.events)
        QCOMPARE(event, qMakePair(QStringLiteral("tool used"), QStringLiteral("Height")));

    // A new activation starts counting afresh; nothing more is reported without a use.
    tool.activate(QImage(), AngleImage(), FloatImage());
    // This activation had no press. Another event here would mean that the count of the first one
    // was carried over.
    tool.deactivate();
    QCOMPARE(recorder.events.size(), events);
}

void TestPaintTool::usageReportedAtDestruction()
{
    testsupport::MetricsRecorder recorder;
    {
        PlainTool tool("Angle", "Angle Brush", "A");
        tool.activate(QImage(), AngleImage(), FloatImage());
        press(tool);
        // deactivate() is never called in this test, so the report has to come from the
        // destructor.
        QCOMPARE(recorder.events.size(), 0);
    }
    QCOMPARE(recorder.events.size(), 1);
    QCOMPARE(recorder.events.first().second, QStringLiteral("Angle"));
}

void TestPaintTool::setToolUsedCountsAsUse()
{
    testsupport::MetricsRecorder recorder;
    PlainTool tool("Copy", "", "C");
    tool.activate(QImage(), AngleImage(), FloatImage());
    tool.setToolUsed();
    QCOMPARE(tool.usageCount(), 1);
    tool.deactivate();
    // Deactivating sends the report and sets the count back to zero for the next activation.
    QCOMPARE(tool.usageCount(), 0);
    QCOMPARE(recorder.events.size(), 1);
}

void TestPaintTool::escapeAsksToEndTheToolAfterTheKey()
{
    PlainTool tool("Height", "", "H");
    QSignalSpy direct(&tool, &PaintTool::deactivateTool);
    int handled = 0;
    QObject receiver;
    // A queued call waits for the event loop. A handler called directly could deactivate the tool
    // while its own keyPress() is still running.
    connect(&tool, &PaintTool::deactivateTool, &receiver, [&handled] { ++handled; }, Qt::QueuedConnection);

    tool.keyPress(Qt::Key_A, Qt::NoModifier);
    QCOMPARE(direct.size(), 0);
    tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
    QCOMPARE(direct.size(), 1);
    // The sidebar's queued handler runs only after the key event returned.
    QCOMPARE(handled, 0);
    QCoreApplication::processEvents();
    QCOMPARE(handled, 1);
}

void TestPaintTool::activationWithoutSprite()
{
    PlainTool tool("Height", "", "H");
    // Filled beforehand, so that an empty map afterwards proves that activate() replaced it.
    tool.normalMap = AngleImage(4, 4, AnglePixel(1, 1));
    tool.activate(QImage(), AngleImage(), FloatImage());
    QVERIFY(tool.texture.isNull());
    QVERIFY(tool.normalMap.isEmpty());
    QVERIFY(tool.selection.isEmpty());
    QCOMPARE(tool.usageCount(), 0);
}

void TestPaintTool::signalsCrossQueuedConnections()
{
    PlainTool tool("Height", "", "H");
    QObject receiver;
    QRect area;
    AngleImage received;
    ScalableToolCursor cursor;
    // Starts at a mode other than the emitted Move; otherwise the comparison below would pass
    // without a delivery.
    PaintTool::InteractionMode mode = PaintTool::Paint;
    FloatImage selection;
    // A queued connection copies the arguments into an event, which needs types known to Qt's
    // meta-object system. Without that the call would be dropped and the received values would
    // keep their defaults.
    connect(&tool, &PaintTool::temporaryNormalMapChanged, &receiver,
            [&](const AngleImage& map, const QRect& rect) { received = map; area = rect; }, Qt::QueuedConnection);
    connect(&tool, &PaintTool::cursorChanged, &receiver, [&](const ScalableToolCursor& c) { cursor = c; },
            Qt::QueuedConnection);
    connect(&tool, &PaintTool::interactionModeChanged, &receiver, [&](PaintTool::InteractionMode m) { mode = m; },
            Qt::QueuedConnection);
    connect(&tool, &PaintTool::selectionChanged, &receiver,
            [&](const FloatImage& s, const QString&, bool) { selection = s; }, Qt::QueuedConnection);

    emit tool.temporaryNormalMapChanged(AngleImage(2, 3, AnglePixel(5, -5)), QRect(1, 1, 2, 3));
    emit tool.cursorChanged(ScalableToolCursor(QSizeF(7, 7)));
    emit tool.interactionModeChanged(PaintTool::Move);
    // The connected lambda takes a third argument, a bool, which is left to the signal's default
    // here.
    emit tool.selectionChanged(FloatImage(2, 2, 1.0f), QStringLiteral("Select"));
    QCoreApplication::processEvents();
    QCOMPARE(received, AngleImage(2, 3, AnglePixel(5, -5)));
    QCOMPARE(area, QRect(1, 1, 2, 3));
    QCOMPARE(cursor.size(), QSizeF(7, 7));
    QCOMPARE(mode, PaintTool::Move);
    QCOMPARE(selection, FloatImage(2, 2, 1.0f));
}

LUMARETTO_TEST_MAIN(TestPaintTool)
#include "tst_painttool.moc"
