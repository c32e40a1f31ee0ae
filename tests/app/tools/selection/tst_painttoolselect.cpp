/*
 * Exercises the shared base of the selection tools through a small subclass that feeds it finished
 * outlines and has no mouse handling of its own. Except for the check of the cursor pictures, the
 * tests wire the tool to a SelectionRecorder, activate it and then read back what the tool
 * reported: masks, undo texts, merge flags, cursor and deactivations. Expected masks are built
 * with maskOf on an 8 by 6 sprite. Activation comes before the tool is driven, and reset counts
 * are read after it, so that only later changes are measured.
 */
#include "testmain.h"

#include "selectiontestsupport.h"

#include <QPainterPath>

using namespace selectiontest;

namespace {

// The base alone: an outline given as a path, started with the modifiers held.
class PathTool : public PaintToolSelect
{
public:
    PathTool() : PaintToolSelect(QIcon(), QStringLiteral("Path"), QString(), QString()) {}
    // Counts instead of resetting, since this subclass holds no outline state. The tests read the
    // count to see when the base asks for a reset.
    void resetToolState() override { ++resets; }
    void outline(const QPainterPath& path, Qt::KeyboardModifiers modifiers)
    {
        // The modifiers go first: they settle whether the path replaces, adds or subtracts. A
        // replace drops the old selection at this point, which is why its "cleared" text comes
        // before "changed".
        handleSelectionModifiers(modifiers);
        addOrSubtractSelectionPath(path);
    }
    void showCursor(Qt::KeyboardModifiers modifiers) { updateMouseCursor(modifiers); }
    int resets = 0;
};

QPainterPath rectPath(const QRectF& r)
{
    QPainterPath path;
    path.addRect(r);
    return path;
}

const QSize kSize(8, 6);

} // namespace

class TestPaintToolSelect : public QObject
{
    Q_OBJECT

private slots:
    void outlinesReplaceAddOrSubtract_data()
    {
        QTest::addColumn<FloatImage>("before");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<FloatImage>("after");
        QTest::addColumn<QStringList>("texts");
        // The old selection covers (0,0) to (2,2) and the outline covers columns 2 to 4 of rows 2
        // and 3, so they share exactly one pixel, (2,2). That makes replacing, adding and
        // subtracting give three different masks.
        const FloatImage some = maskOf(kSize, {QRect(0, 0, 3, 3)});
        const QRect outline(2, 2, 3, 2);
        // A replace over an existing selection reports two steps, the clearing and the new mask.
        // Adding and subtracting report only one.
        const QStringList replaced = {"pixel selection cleared", "pixel selection changed"};
        const QStringList changed = {"pixel selection changed"};
        QTest::newRow("replace") << some << int(Qt::NoModifier) << maskOf(kSize, {outline}) << replaced;
        QTest::newRow("add") << some << int(Qt::ShiftModifier) << maskOf(kSize, {QRect(0, 0, 3, 3), outline})
                             << changed;
        FloatImage subtracted = some;
        subtracted.setPixel(2, 2, 0.0f);
        QTest::newRow("subtract") << some << int(Qt::AltModifier) << subtracted << changed;
        // Nothing can be taken from an empty selection, so the outline is added instead, and with
        // nothing to clear there is no "cleared" step.
        QTest::newRow("Alt with nothing selected adds") << FloatImage() << int(Qt::AltModifier)
                                                        << maskOf(kSize, {outline}) << changed;
        // Two modifiers together count as neither add nor subtract and fall back to a replace.
        QTest::newRow("Shift+Alt replaces") << some << int(Qt::ShiftModifier | Qt::AltModifier)
                                            << maskOf(kSize, {outline}) << replaced;
        QTest::newRow("Ctrl replaces") << some << int(Qt::ControlModifier) << maskOf(kSize, {outline}) << replaced;
        // The expected result is a default FloatImage, not an 8 by 6 mask full of zeros.
        QTest::newRow("subtract all leaves the empty mask")
            << some << int(Qt::AltModifier) << FloatImage() << changed;
    }
    void outlinesReplaceAddOrSubtract()
    {
        QFETCH(FloatImage, before);
        QFETCH(int, modifiers);
        QFETCH(FloatImage, after);
        QFETCH(QStringList, texts);
        PathTool tool;
        SelectionRecorder recorder(&tool, opaqueTexture(kSize.width(), kSize.height()), before);
        recorder.activate();
        // The row is recognised by its tag, so renaming it would give it the small outline. The
        // large path runs from -1 to 19 and passes the sprite on all sides.
        const bool all = QString(QTest::currentDataTag()).startsWith("subtract all");
        tool.outline(rectPath(all ? QRectF(-1, -1, 20, 20) : QRectF(2, 2, 3, 2)), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorder.texts(), texts);
        QCOMPARE(maskString(recorder.emitted.last().mask), maskString(after));
        // No step of an outline may merge into an earlier one, so the flag is checked on the
        // clearing step as well.
        for (const auto& step : recorder.emitted)
            QCOMPARE(step.merge, false);
    }

    void outlineOutsideTheSpriteStillReportsTheEmptyMask()
    {
        PathTool tool;
        SelectionRecorder recorder(&tool, opaqueTexture(8, 6));
        recorder.activate();
        const int resets = tool.resets;
        // The path lies wholly beyond the 8 by 6 sprite, so no pixel is left to select. The step
        // is still emitted, and the tool is reset once.
        tool.outline(rectPath(QRectF(20, 20, 5, 5)), Qt::ShiftModifier);
        QCOMPARE(recorder.texts(), QStringList{"pixel selection changed"});
        QVERIFY(recorder.emitted.last().mask.isEmpty());
        QCOMPARE(tool.resets, resets + 1);
    }

    void outlineWithoutAreaSelectsNothing()
    {
        PathTool tool;
        SelectionRecorder recorder(&tool, opaqueTexture(8, 6));
        recorder.activate();
        // Going out and back along y = 1 gives a closed path with length but no area, so its edge
        // must not pick up pixels.
        QPainterPath line;
        line.moveTo(1, 1);
        line.lineTo(6, 1);
        line.closeSubpath();
        tool.outline(line, Qt::ShiftModifier);
        QVERIFY(recorder.emitted.last().mask.isEmpty());
        tool.outline(rectPath(QRectF(3, 3, 0, 0)), Qt::ShiftModifier);
        QVERIFY(recorder.emitted.last().mask.isEmpty());
    }

    void escapeClearsThenEndsTheTool()
    {
        PathTool tool;
        SelectionRecorder recorder(&tool, opaqueTexture(8, 6), maskOf(kSize, {QRect(1, 1, 2, 2)}));
        recorder.activate();
        // The first Escape finds a selection and only clears it, and the tool stays active. With
        // nothing left to clear, the second one asks for deactivation and emits no further step,
        // so the count stays at 1.
        tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(recorder.texts(), QStringList{"pixel selection cleared"});
        QVERIFY(recorder.current.isEmpty());
        QCOMPARE(recorder.deactivations, 0);
        tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(recorder.emitted.size(), 1);
        QCOMPARE(recorder.deactivations, 1);
    }

    void cursorFollowsExactModifiers_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("cursor");
        QTest::newRow("selected, none") << true << int(Qt::NoModifier) << "plain";
        QTest::newRow("selected, Shift") << true << int(Qt::ShiftModifier) << "add";
        QTest::newRow("selected, Alt") << true << int(Qt::AltModifier) << "subtract";
        // Shift with Ctrl is not Shift alone, so the add cursor must not appear.
        QTest::newRow("selected, Shift+Ctrl") << true << int(Qt::ShiftModifier | Qt::ControlModifier) << "plain";
        // With nothing selected there is nothing to add to or take from, so the modifiers leave
        // the cursor plain.
        QTest::newRow("nothing, Shift") << false << int(Qt::ShiftModifier) << "plain";
        QTest::newRow("nothing, Alt") << false << int(Qt::AltModifier) << "plain";
    }
    void cursorFollowsExactModifiers()
    {
        QFETCH(bool, selected);
        QFETCH(int, modifiers);
        QFETCH(QString, cursor);
        PathTool tool;
        SelectionRecorder recorder(&tool, opaqueTexture(8, 6),
                                   selected ? maskOf(kSize, {QRect(1, 1, 2, 2)}) : FloatImage());
        recorder.activate();
        // Activation gives the plain cursor whether or not something is selected, so what is
        // compared below comes from showCursor alone.
        QCOMPARE(recorder.cursor, QStringLiteral("plain"));
        QCOMPARE(recorder.mode, PaintTool::Paint);
        tool.showCursor(Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorder.cursor, cursor);
    }

    void cursorPicturesAreCrosshairs()
    {
        for (const QString& path : {PaintToolSelect::cursorPlain, PaintToolSelect::cursorAdd,
                                    PaintToolSelect::cursorSubtract}) {
            PathTool tool; // registers the pictures
            const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), QSize(25, 25));
            QCOMPARE(image.pixel(0, 0), qRgba(0, 0, 0, 0));
            // The black arms reach 7 pixels from the centre (12,12), as (12,5) and (19,12) show.
            // The white pixels at (12,4) and (13,8) border the arm at its tip and its side.
            QCOMPARE(image.pixel(12, 12), qRgba(0, 0, 0, 255));
            QCOMPARE(image.pixel(12, 5), qRgba(0, 0, 0, 255));
            QCOMPARE(image.pixel(19, 12), qRgba(0, 0, 0, 255));
            QCOMPARE(image.pixel(12, 4), qRgba(255, 255, 255, 255));
            QCOMPARE(image.pixel(13, 8), qRgba(255, 255, 255, 255));
            // The mark at the lower right is a bar for subtract and a plus for add: (18,20) lies
            // on the horizontal stroke that both have, (20,18) on the vertical stroke that add
            // alone has. The plain cursor must have neither.
            const bool add = path == PaintToolSelect::cursorAdd;
            const bool bar = add || path == PaintToolSelect::cursorSubtract;
            QCOMPARE(qAlpha(image.pixel(18, 20)) == 255 && qRed(image.pixel(18, 20)) == 0, bar);
            QCOMPARE(qAlpha(image.pixel(20, 18)) == 255 && qRed(image.pixel(20, 18)) == 0, add);
        }
    }

    void outsideChangesResetOnlyWhenTheMaskDiffers()
    {
        PathTool tool;
        const FloatImage mask = maskOf(kSize, {QRect(1, 1, 2, 2)});
        SelectionRecorder recorder(&tool, opaqueTexture(8, 6), mask);
        recorder.activate();
        const int resets = tool.resets;
        // Getting back the mask the tool already knows is no outside change. Without this rule a
        // tool would be reset by its own step coming back to it.
        tool.updateSelection(mask);
        QCOMPARE(tool.resets, resets);
        tool.updateSelection(FloatImage());
        QCOMPARE(tool.resets, resets + 1);
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
LUMARETTO_TEST_MAIN(TestPaintToolSelect)
#include "tst_painttoolselect.moc"
