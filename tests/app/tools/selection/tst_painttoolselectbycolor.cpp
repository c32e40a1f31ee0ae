/*
 * Checks selecting by colour on tiny drawn sprites: a click grows a region from the pixel under
 * the pointer through neighbours whose colour is within the tolerance, and transparent pixels stay
 * out of the mask. The tests click with a SelectionRecorder attached, which holds the current
 * selection and an undo stack; one test uses the real project model instead. A plain click leaves
 * a seed behind. While it lives, a tolerance change selects again from it and merges into the
 * click's undo step; adding to a selection or a change from outside drops it.
 */
#include "testmain.h"

#include "selectiontestsupport.h"
#include "tools/selection/painttoolselectbycolor.h"
#include "widgets/gaction.h"
#include "widgets/gintedit.h"
#include "project/body.h"
#include "project/pixelselectionmodel.h"
#include "project/project.h"
#include "properties/undo/gundostack.h"

using namespace selectiontest;

namespace {

// Rows of a sprite: 'a' dark grey, 'b' a grey 20 lighter, 'c' a grey 60
// lighter, 'x' far off (white); capitals are the same colours fully transparent.
QImage sprite(const QStringList& rows)
{
    // The first row sets the width, so the list can't be empty and every row has to be at least
    // that long. ARGB32 stores colour apart from alpha, so a fully transparent pixel still holds
    // its grey.
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QChar c = rows[y][x];
            const int grey = c.toLower() == 'a' ? 40 : c.toLower() == 'b' ? 60 : c.toLower() == 'c' ? 100 : 255;
            image.setPixel(x, y, qRgba(grey, grey, grey, c.isUpper() ? 0 : 255));
        }
    }
    return image;
}

// The white third row cuts the sprite in two: the 'a' pixels at the bottom left match the top ones
// in colour but can be reached only across white. The capital at (1,1) is a hole beside the upper
// region.
const QStringList kRows = {"aabxx", "aAbxx", "xxxxx", "aaccx"};

// Presses and releases at one point, so no drag comes into play. The release names no button
// because none is held any more.
void click(PaintToolSelectByColor& tool, QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    tool.mousePress(p, 1.0f, Qt::LeftButton, modifiers);
    tool.mouseRelease(p, 1.0f, Qt::NoButton, modifiers);
}

} // namespace

class TestPaintToolSelectByColor : public QObject
{
    Q_OBJECT

private slots:
    void identityAndPanel()
    {
        PaintToolSelectByColor tool;
        QCOMPARE(tool.action()->iconText(), QStringLiteral("Color"));
        QCOMPARE(tool.action()->text(), QStringLiteral("Select by color"));
        QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("A")));
        // The value a new tool starts with. Tests that depend on an exact region set their own
        // tolerance before the click.
        QCOMPARE(tool.tolerance(), 32);
        QCOMPARE(tool.toleranceEdit()->value(), 32);
        QCOMPARE(tool.toleranceEdit()->range().min(), 0);
        QCOMPARE(tool.toleranceEdit()->range().max(), 255);
    }

    void regionMasks_data()
    {
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("mask");
        // The position is floored, so (0.9, 0.2) is pixel (0,0). The region has three pixels:
        // (1,1) is transparent, and the lower 'a' pair is cut off by white.
        QTest::newRow("tolerance 0") << 0 << QPointF(0.9, 0.2) << "##.../#..../...../.....";
        // The limit is inclusive, as 'b' differs from 'a' by exactly 20.
        QTest::newRow("tolerance 20 reaches b") << 20 << QPointF(0, 0) << "###../#.#../...../.....";
        QTest::newRow("tolerance 255 takes every opaque pixel") << 255 << QPointF(0, 0)
                                                                << "#####/#.###/#####/#####";
        // The seed is the transparent pixel itself. Its grey of 40 matches the 'a' neighbours, so
        // they are selected while the clicked pixel stays out.
        QTest::newRow("transparent seed grows through colour only") << 0 << QPointF(1.5, 1.5)
                                                                   << "##.../#..../...../.....";
    }
    void regionMasks()
    {
        QFETCH(int, tolerance);
        QFETCH(QPointF, at);
        QFETCH(QString, mask);
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        tool.toleranceChanged(tolerance);
        click(tool, at);
        QCOMPARE(maskString(recorder.current), mask);
        // A plain click is marked as mergeable, which lets a drag or a tolerance change join its
        // undo step.
        QCOMPARE(recorder.emitted.last().merge, true);
        QCOMPARE(recorder.emitted.last().text, QStringLiteral("pixel selection changed"));
    }

    void addAndSubtract()
    {
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        tool.toleranceChanged(0);
        // Shift with nothing selected behaves as a plain click and keeps its seed.
        click(tool, QPointF(0, 0), Qt::ShiftModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral("##.../#..../...../....."));
        QVERIFY(tool.seedPoint().has_value());
        // Now something is selected, so Shift adds the lower pair. One seed could not reproduce
        // two separate regions, so the seed is dropped and the step stands alone instead of
        // merging.
        click(tool, QPointF(0, 3), Qt::ShiftModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral("##.../#..../...../##..."));
        QVERIFY(!tool.seedPoint().has_value());
        QCOMPARE(recorder.emitted.last().merge, false);
        click(tool, QPointF(1, 0), Qt::AltModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral("...../...../...../##..."));
        // This takes the last two pixels, and the result has to be the empty mask rather than one
        // full of zeros.
        click(tool, QPointF(0, 3), Qt::AltModifier);
        QVERIFY(recorder.current.isEmpty());
        // Alt with nothing selected does nothing.
        const int steps = int(recorder.emitted.size());
        click(tool, QPointF(0, 3), Qt::AltModifier);
        QCOMPARE(int(recorder.emitted.size()), steps);
    }

    void otherModifiersAndOutsideClicks()
    {
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        click(tool, QPointF(0, 0));
        const int steps = int(recorder.emitted.size());
        // None of these four may emit: Ctrl is not a selection mode, Shift and Alt outside the
        // sprite have no pixel to start from, and the right button doesn't select.
        click(tool, QPointF(3, 3), Qt::ControlModifier);
        click(tool, QPointF(-0.5, 1), Qt::ShiftModifier);
        click(tool, QPointF(9, 1), Qt::AltModifier);
        tool.mousePress(QPointF(3, 3), 1.0f, Qt::RightButton, Qt::NoModifier);
        QCOMPARE(int(recorder.emitted.size()), steps);
        // Just left of the sprite floors to -1: outside, so a plain click clears.
        click(tool, QPointF(-0.5, 1));
        QCOMPARE(recorder.emitted.last().text, QStringLiteral("pixel selection cleared"));
        QVERIFY(recorder.current.isEmpty());
    }

    void dragReselectsUnderThePointer()
    {
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        tool.toleranceChanged(0);
        tool.mousePress(QPointF(0, 0), 1.0f, Qt::LeftButton, Qt::NoModifier);
        // The drag replaces the first region instead of adding to it. (2.5, 3.5) is pixel (2,3),
        // and at tolerance 0 only the two 'c' pixels match.
        tool.mouseMove(QPointF(2.5, 3.5), 1.0f, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral("...../...../...../..##."));
        // Leaving the sprite keeps the last region. A move with no button held is plain hovering,
        // so the 'a' pixel at (0,3) is not picked either.
        tool.mouseMove(QPointF(20, 20), 1.0f, Qt::LeftButton, Qt::NoModifier);
        tool.mouseMove(QPointF(0, 3), 1.0f, Qt::NoButton, Qt::NoModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral("...../...../...../..##."));
        // Click and drag are one undo step.
        QCOMPARE(recorder.undoStack.size(), 1);
    }

    void toleranceChangesMergeIntoTheClick()
    {
        PaintToolSelectByColor tool;
        const FloatImage before = maskOf(QSize(5, 4), {QRect(4, 0, 1, 1)});
        SelectionRecorder recorder(&tool, sprite(kRows), before);
        recorder.activate();
        tool.toleranceChanged(0);
        QVERIFY(recorder.emitted.isEmpty()); // no seed yet
        click(tool, QPointF(0, 0));
        QCOMPARE(maskString(recorder.current), QStringLiteral("##.../#..../...../....."));
        // At 10 the region stays as it was, because 'b' is 20 away; at 20 it joins. Each change
        // grows again from the seed at (0,0).
        tool.toleranceChanged(10);
        tool.toleranceChanged(20);
        QCOMPARE(maskString(recorder.current), QStringLiteral("###../#.#../...../....."));
        tool.toleranceChanged(255);
        QCOMPARE(maskString(recorder.current), QStringLiteral("#####/#.###/#####/#####"));
        QCOMPARE(recorder.undoStack.size(), 1);
        // One undo has to go back past the click as well, to the single pixel that was selected
        // before it.
        recorder.undo();
        QCOMPARE(recorder.current, before);

        // After a change from outside the slider no longer touches the selection.
        QVERIFY(!tool.seedPoint().has_value());
        const int steps = int(recorder.emitted.size());
        tool.toleranceChanged(0);
        QCOMPARE(int(recorder.emitted.size()), steps);
    }

    void clickAndToleranceAreOneStepOnTheDocument()
    {
        // The document's own pixel selection model, wired as the editor wires it.
        Project project;
        PixelSelectionModel model;
        model.setProject(&project);
        auto* body = new Body(&project);
        project.bodies()->addWithoutUndo(body);
        PaintToolSelectByColor tool;
        // The two connections form a loop: the tool's step goes into the model, and what the model
        // signals comes back through updateSelection. The tool must recognise its own mask there.
        // If it took it for an outside change, the seed would be lost and the tolerance changes
        // below would do nothing.
        connect(&tool, &PaintTool::selectionChanged, &model,
                [&](const FloatImage& mask, const QString& text, bool merge) {
                    model.setSelection(body, mask, text, merge);
                });
        connect(&model, &PixelSelectionModel::selectionChanged, &tool,
                [&](Body*, const FloatImage& mask) { tool.updateSelection(mask); });
        const FloatImage before = maskOf(QSize(5, 4), {QRect(4, 0, 1, 1)});
        // The starting selection is a step of its own, and the count is read after it, so steps +
        // 1 stands for the click and all the tolerance changes together.
        model.setSelection(body, before, QStringLiteral("pixel selection changed"), false);
        const int steps = project.undoStack()->count();
        tool.activate(sprite(kRows), AngleImage(), model.selection(body));
        tool.toleranceChanged(0);
        click(tool, QPointF(0, 0));
        tool.toleranceChanged(10);
        tool.toleranceChanged(20);
        tool.toleranceChanged(255);
        QCOMPARE(maskString(model.selection(body)), QStringLiteral("#####/#.###/#####/#####"));
        QCOMPARE(project.undoStack()->count(), steps + 1);
        project.undoStack()->undo();
        QCOMPARE(model.selection(body), before);
    }

    void plainClicksInARowAreOneStep()
    {
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        // Three separate regions, each replacing the one before. As plain clicks merge, a single
        // undo step is left.
        click(tool, QPointF(0, 0));
        click(tool, QPointF(0, 3));
        click(tool, QPointF(4, 0));
        QCOMPARE(recorder.undoStack.size(), 1);
    }

    void transparentRegionIsNoSelection()
    {
        // Only transparent pixels in reach: the empty mask, never an all-zero one.
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite({"AAx", "AAx"}));
        recorder.activate();
        tool.toleranceChanged(0);
        click(tool, QPointF(0, 0));
        // The click still has to report a step, and last() may be called only on a list that isn't
        // empty.
        QVERIFY(!recorder.emitted.isEmpty());
        QVERIFY(recorder.emitted.last().mask.isEmpty());
    }

    void seedOnTheEdge()
    {
        // The far corner: the growth runs along the last column and row.
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        tool.toleranceChanged(0);
        click(tool, QPointF(4.9, 3.9));
        // (4.9, 3.9) is pixel (4,3). From there the white region goes up the last column, spreads
        // along the whole third row and takes columns 3 and 4 of the two top rows.
        QCOMPARE(maskString(recorder.current), QStringLiteral("...##/...##/#####/....#"));
    }

    void addAndSubtractKeepPartialValues()
    {
        // A selection from outside with samples between 0 and 1: adding takes
        // the larger, removing the smaller value per pixel.
        FloatImage half(QSize(5, 4), 0.5f);
        // One sample that differs from 0.5, inside the white region, so that the later removal is
        // tested on more than one starting value.
        half.setPixel(4, 3, 0.25f);
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows), half);
        recorder.activate();
        tool.toleranceChanged(0);
        click(tool, QPointF(0, 0), Qt::ShiftModifier);
        FloatImage added = half;
        // Only the three opaque 'a' pixels rise from 0.5 to 1. The transparent one at (1,1) and
        // all the others keep their values.
        for (const QPoint& p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1)})
            added.setPixel(p.x(), p.y(), 1.0f);
        QCOMPARE(recorder.current, added);
        click(tool, QPointF(4, 3), Qt::AltModifier);
        FloatImage reduced = added;
        // All white pixels are connected through the third row, so one Alt click in the corner
        // takes all ten of them, from 0.5 or 0.25 down to 0.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                if (kRows[y][x] == 'x')
                    reduced.setPixel(x, y, 0.0f);
        QCOMPARE(recorder.current, reduced);
    }

    void subtractFromAMaskOfAnotherSize()
    {
        // A mask left from a sprite of another size: only the overlap changes.
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows), FloatImage(QSize(3, 2), 1.0f));
        recorder.activate();
        tool.toleranceChanged(0);
        click(tool, QPointF(0, 0), Qt::AltModifier);
        // The mask keeps its own size of 3 by 2. The region removes (0,0), (1,0) and (0,1), which
        // leaves both 'b' pixels and the transparent one.
        QCOMPARE(maskString(recorder.current), QStringLiteral("..#/.##"));
        // A transparent pixel belongs to no region, so removing never clears it.
        click(tool, QPointF(2, 0), Qt::AltModifier);
        // The click before removed both 'b' pixels. This one starts on the transparent pixel,
        // whose region is the 'a' pixels that are already gone, so (1,1) stays selected.
        click(tool, QPointF(1, 1), Qt::AltModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral(".../.#."));
    }

    void cursorFollowsKeys()
    {
        PaintToolSelectByColor tool;
        SelectionRecorder recorder(&tool, sprite(kRows));
        recorder.activate();
        // Shift and Alt change the cursor only while something is selected, so a region is picked
        // first.
        click(tool, QPointF(0, 0));
        // The modifiers passed are the state after the key event: Alt is included at its press and
        // missing at its release.
        tool.keyPress(Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(recorder.cursor, QStringLiteral("subtract"));
        tool.keyRelease(Qt::Key_Alt, Qt::NoModifier);
        QCOMPARE(recorder.cursor, QStringLiteral("plain"));
        tool.keyPress(Qt::Key_Shift, Qt::ShiftModifier);
        QCOMPARE(recorder.cursor, QStringLiteral("add"));
    }
};

LUMARETTO_TEST_MAIN(TestPaintToolSelectByColor)
#include "tst_painttoolselectbycolor.moc"
