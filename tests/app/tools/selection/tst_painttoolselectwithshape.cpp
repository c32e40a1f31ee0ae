/*
 * Runs the rectangle and ellipse marquees through press, move and release and compares the
 * resulting masks. With something selected, Shift at the press adds and Alt subtracts; with
 * nothing selected the same keys shape the drag, Shift to a square and Alt around the centre. A
 * key pressed during the drag shapes it too, even when Shift already means adding. The tool's
 * graphics item shows the snapped shape while dragging and goes back to an empty rect when the
 * drag ends, either by the release or by a selection set from outside.
 */
#include "testmain.h"

#include "selectiontestsupport.h"
#include "tools/selection/painttoolselectwithcircle.h"
#include "tools/selection/painttoolselectwithrect.h"
#include "widgets/gaction.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>

using namespace selectiontest;

namespace {

struct KeyDuringDrag
{
    int key;
    bool release;
};

} // namespace

// Lets QTest carry a list of rects as a data column. The macro specialises a Qt template and
// therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<QRect>)

class TestPaintToolSelectWithShape : public QObject
{
    Q_OBJECT

private slots:
    void identities()
    {
        PaintToolSelectWithRect rect;
        QCOMPARE(rect.action()->iconText(), QStringLiteral("Rectangle"));
        QCOMPARE(rect.action()->text(), QStringLiteral("Rectangular marquee"));
        QCOMPARE(rect.action()->shortcut(), QKeySequence(QStringLiteral("M")));
        QVERIFY(!rect.action()->icon().isNull());
        // The type is checked here because the tests below cast this item to QGraphicsRectItem
        // without a check.
        QVERIFY(dynamic_cast<QGraphicsRectItem*>(rect.toolGraphicsItem()));
        PaintToolSelectWithCircle circle;
        QCOMPARE(circle.action()->iconText(), QStringLiteral("Ellipse"));
        QCOMPARE(circle.action()->text(), QStringLiteral("Elliptical marquee"));
        QVERIFY(circle.action()->shortcut().isEmpty());
        QVERIFY(dynamic_cast<QGraphicsEllipseItem*>(circle.toolGraphicsItem()));
        QVERIFY(!circle.settingsWidget()->children().isEmpty());
    }

    void rectangleMasks_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        // The modifiers are held for the whole drag. A key in keyDuringDrag is pressed once on the
        // way, and 0 means none.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("keyDuringDrag");
        QTest::addColumn<QList<QRect>>("expected");
        // Has to equal the selection that rectangleMasks sets up when "selected" is true.
        const QList<QRect> old = {QRect(0, 0, 2, 2)};
        QTest::newRow("corner") << QPointF(2, 3) << QPointF(7, 9) << 0 << false << 0 << QList<QRect>{QRect(2, 3, 5, 6)};
        // The corners are rounded, not the size: (2.4, 3.6) becomes (2,4) and (6.5, 8.49) becomes
        // (7,8), which makes 5 by 4. Rounding the size of 4.1 by 4.89 would give 4 by 5.
        QTest::newRow("snapped to whole pixels") << QPointF(2.4, 3.6) << QPointF(6.5, 8.49) << 0 << false << 0
                                                 << QList<QRect>{QRect(2, 4, 5, 4)};
        QTest::newRow("halves away from zero") << QPointF(-0.5, -0.5) << QPointF(3, 3) << 0 << false << 0
                                               << QList<QRect>{QRect(0, 0, 3, 3)};
        // The offset is -6 by 10. The smaller length, 6, is used for both sides and the signs
        // stay, so the square grows left and down from (10,10).
        QTest::newRow("square, dragged up-left") << QPointF(10, 10) << QPointF(4, 20) << int(Qt::ShiftModifier)
                                                 << false << 0 << QList<QRect>{QRect(4, 10, 6, 6)};
        // The offset of 10 by 5 is applied to both sides of the start, which doubles it to 20 by
        // 10.
        QTest::newRow("from centre") << QPointF(50, 50) << QPointF(60, 55) << int(Qt::AltModifier) << false << 0
                                     << QList<QRect>{QRect(40, 45, 20, 10)};
        // Both rules at once: 4 by 10 is cut to 4 by 4 and then doubled to 8 by 8 around (30,30).
        QTest::newRow("square from centre") << QPointF(30, 30) << QPointF(34, 40)
                                            << int(Qt::AltModifier | Qt::ShiftModifier) << false << 0
                                            << QList<QRect>{QRect(26, 26, 8, 8)};
        // With something selected, Shift at the press means adding and doesn't square, so the 10
        // by 3 rectangle stays as it is.
        QTest::newRow("Shift adds a free rectangle") << QPointF(10, 10) << QPointF(20, 13) << int(Qt::ShiftModifier)
                                                     << true << 0 << (old + QList<QRect>{QRect(10, 10, 10, 3)});
        // A new press of Shift squares the drag while it still adds: 10 by 3 shrinks to 3 by 3,
        // and the old selection is kept.
        QTest::newRow("Shift pressed during the drag squares it")
            << QPointF(10, 10) << QPointF(20, 13) << int(Qt::ShiftModifier) << true << int(Qt::Key_Shift)
            << (old + QList<QRect>{QRect(10, 10, 3, 3)});
        // The mouse events of this row carry no modifiers, so the centring has to come from the
        // key press itself and outlast the next move. The offset of 2 by 3 becomes 4 by 6 around
        // (10,10).
        QTest::newRow("Alt pressed during the drag centres it")
            << QPointF(10, 10) << QPointF(12, 13) << 0 << false << int(Qt::Key_Alt) << QList<QRect>{QRect(8, 7, 4, 6)};
        // Alt at the press subtracts here and doesn't centre. The rectangle meets the old 2 by 2
        // selection only at (1,1), which leaves three pixels.
        QTest::newRow("Alt subtracts") << QPointF(1, 1) << QPointF(5, 5) << int(Qt::AltModifier) << true << 0
                                       << QList<QRect>{QRect(0, 0, 2, 1), QRect(0, 1, 1, 1)};
        // The rectangle runs to 70 on a sprite of 64 by 64, so only its first 4 columns and rows
        // count.
        QTest::newRow("clipped to the sprite") << QPointF(60, 60) << QPointF(70, 70) << 0 << false << 0
                                               << QList<QRect>{QRect(60, 60, 4, 4)};
    }
    void rectangleMasks()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, modifiers);
        QFETCH(bool, selected);
        QFETCH(int, keyDuringDrag);
        QFETCH(QList<QRect>, expected);
        const QSize size(64, 64);
        PaintToolSelectWithRect tool;
        SelectionRecorder recorder(&tool, opaqueTexture(64, 64), selected ? maskOf(size, {QRect(0, 0, 2, 2)}) : FloatImage());
        recorder.activate();
        const auto mods = Qt::KeyboardModifiers(modifiers);
        tool.mousePress(from, 1.0f, Qt::LeftButton, mods);
        // A first move to the halfway point, so that the key press falls into a running drag.
        tool.mouseMove((from + to) / 2, 1.0f, Qt::LeftButton, mods);
        if (keyDuringDrag)
            tool.keyPress(keyDuringDrag, mods);
        tool.mouseMove(to, 1.0f, Qt::LeftButton, mods);
        QVERIFY(tool.isDragging());
        tool.mouseRelease(to, 1.0f, Qt::NoButton, mods);
        QVERIFY(!tool.isDragging());
        QCOMPARE(maskString(recorder.current), maskString(maskOf(size, expected)));
        // The shape is hidden again after the selection was made.
        QCOMPARE(static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem())->rect(), QRectF(0, 0, 0, 0));
    }

    void shapeFollowsTheDrag()
    {
        PaintToolSelectWithRect tool;
        SelectionRecorder recorder(&tool, opaqueTexture(64, 64));
        recorder.activate();
        auto* item = static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem());
        tool.mousePress(QPointF(10.2, 10), 1.0f, Qt::LeftButton, Qt::ShiftModifier);
        tool.mouseMove(QPointF(4, 20), 1.0f, Qt::NoButton, Qt::ShiftModifier);
        // Nothing is selected, so Shift squares the offset of -6 by 10 to -6 by 6 from the snapped
        // start (10,10). The item keeps the negative width instead of a normalised rect. The move
        // named no button, and the shape follows it all the same.
        QCOMPARE(item->rect(), QRectF(10, 10, -6, 6));
        // Letting go of Shift reshapes at once from the last pointer position, without another
        // move.
        tool.keyRelease(Qt::Key_Shift, Qt::NoModifier);
        QCOMPARE(item->rect(), QRectF(10, 10, -6, 10));
        // A selection replaced from outside (undo, another sprite) ends the drag.
        tool.updateSelection(maskOf(QSize(64, 64), {QRect(1, 1, 1, 1)}));
        QVERIFY(!tool.isDragging());
        QCOMPARE(item->rect(), QRectF(0, 0, 0, 0));
        // The release that comes after the drag was ended must do nothing, or the dropped shape
        // would overwrite the selection that was just set.
        const int steps = int(recorder.emitted.size());
        tool.mouseRelease(QPointF(4, 20), 1.0f, Qt::NoButton, Qt::NoModifier);
        QCOMPARE(int(recorder.emitted.size()), steps);
    }

    void clickWithoutMovingClearsAndSelectsNothing()
    {
        PaintToolSelectWithRect tool;
        SelectionRecorder recorder(&tool, opaqueTexture(16, 16), maskOf(QSize(16, 16), {QRect(2, 2, 4, 4)}));
        recorder.activate();
        // The press alone clears the old selection. The release then reports the rectangle of zero
        // size as an empty mask.
        tool.mousePress(QPointF(5, 5), 1.0f, Qt::LeftButton, Qt::NoModifier);
        tool.mouseRelease(QPointF(5, 5), 1.0f, Qt::NoButton, Qt::NoModifier);
        QCOMPARE(recorder.texts(), (QStringList{"pixel selection cleared", "pixel selection changed"}));
        QVERIFY(recorder.current.isEmpty());
        QCOMPARE(recorder.undoStack.size(), 1); // the empty result adds no second step
    }

    void rightButtonDoesNotDrag()
    {
        PaintToolSelectWithRect tool;
        SelectionRecorder recorder(&tool, opaqueTexture(16, 16));
        recorder.activate();
        tool.mousePress(QPointF(5, 5), 1.0f, Qt::RightButton, Qt::NoModifier);
        QVERIFY(!tool.isDragging());
        // With no drag running the release has nothing to finish, even though the pointer is now
        // at (9,9).
        tool.mouseRelease(QPointF(9, 9), 1.0f, Qt::NoButton, Qt::NoModifier);
        QVERIFY(recorder.emitted.isEmpty());
        QCOMPARE(tool.usageCount(), 1);
    }

    void ellipseMask()
    {
        PaintToolSelectWithCircle tool;
        SelectionRecorder recorder(&tool, opaqueTexture(10, 8));
        recorder.activate();
        tool.mousePress(QPointF(1, 1), 1.0f, Qt::LeftButton, Qt::NoModifier);
        // No move comes in between, so the release position itself has to set the far corner.
        tool.mouseRelease(QPointF(9, 7), 1.0f, Qt::NoButton, Qt::NoModifier);
        // The box is 8 by 6 around (5,4). At y = 1.5, the centre of its top row, the ellipse
        // reaches 2.21 to each side, so the centres 3.5 to 6.5 are inside, which are columns 3 to
        // 6. At y = 3.5 it reaches 3.94 and takes in columns 1 to 8.
        QCOMPARE(maskString(recorder.current), QStringLiteral("........../"
                                                              "...####.../"
                                                              "..######../"
                                                              ".########./"
                                                              ".########./"
                                                              "..######../"
                                                              "...####.../"
                                                              ".........."));
    }

    void ellipseDraggedBackwardsFromCentre()
    {
        // From the centre (5, 4) towards (1, 1): the same bounding box, drawn backwards.
        PaintToolSelectWithCircle tool;
        SelectionRecorder recorder(&tool, opaqueTexture(10, 8));
        recorder.activate();
        tool.mousePress(QPointF(5, 4), 1.0f, Qt::LeftButton, Qt::AltModifier);
        // With nothing selected, Alt centres the drag: the offset of -4 by -3 spans (1,1) to
        // (9,7). The direction must not matter, so the rows equal those of ellipseMask.
        tool.mouseRelease(QPointF(1, 1), 1.0f, Qt::NoButton, Qt::AltModifier);
        QCOMPARE(maskString(recorder.current), QStringLiteral("........../"
                                                              "...####.../"
                                                              "..######../"
                                                              ".########./"
                                                              ".########./"
                                                              "..######../"
                                                              "...####.../"
                                                              ".........."));
    }
};

LUMARETTO_TEST_MAIN(TestPaintToolSelectWithShape)
#include "tst_painttoolselectwithshape.moc"
