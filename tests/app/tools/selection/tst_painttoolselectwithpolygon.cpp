/*
 * Drives the polygon lasso click by click: a click sets a vertex snapped to whole pixels, and a
 * click near the first vertex or a double click closes the outline and turns it into a mask. The
 * modifiers of the first click decide whether the result replaces, adds or subtracts; later clicks
 * need not hold them. A plain first click clears the old selection at once, while one with Shift
 * leaves it untouched until closing. Some tests also look at the outline item, which is gone once
 * the polygon is closed or dropped.
 */
#include "testmain.h"

#include "selectiontestsupport.h"
#include "tools/selection/painttoolselectwithpolygon.h"
#include "widgets/gaction.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>

using namespace selectiontest;

namespace {

void click(PaintToolSelectWithPolygon& tool, QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    tool.mousePress(p, 1.0f, Qt::LeftButton, modifiers);
    tool.mouseRelease(p, 1.0f, Qt::NoButton, modifiers);
}

// A view at a zoom, showing the tool's item, so the closing distance follows it.
class ZoomedView
{
public:
    ZoomedView(PaintToolSelectWithPolygon& tool, qreal zoom) : mItem(tool.toolGraphicsItem())
    {
        mScene.addItem(mItem);
        mView.setScene(&mScene);
        mView.setTransform(QTransform::fromScale(zoom, zoom));
    }
    // A scene owns the items added to it and deletes them when it is destroyed, so the item is
    // taken out first and stays with the tool. The view has to go before the tool does, which
    // holds as long as it is declared after it.
    ~ZoomedView() { mScene.removeItem(mItem); }

private:
    QGraphicsItem* mItem;
    QGraphicsScene mScene;
    QGraphicsView mView;
};

} // namespace

class TestPaintToolSelectWithPolygon : public QObject
{
    Q_OBJECT

private slots:
    void identity()
    {
        PaintToolSelectWithPolygon tool;
        QCOMPARE(tool.action()->iconText(), QStringLiteral("Polygon"));
        QCOMPARE(tool.action()->text(), QStringLiteral("Polygonal lasso"));
        QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("L")));
        // Without a view the scale is 1, so in the tests that set no zoom the closing distance is
        // 5 sprite pixels.
        QCOMPARE(tool.currentScaleFactor(), 1.0);
    }

    void closesNearTheFirstVertexAtTheZoom_data()
    {
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<QPointF>("last");
        QTest::addColumn<bool>("closes");
        // At zoom 2 five screen pixels are 2.5 sprite pixels, at 0.5 they are 10,
        // measured as the sum of both offsets.
        QTest::newRow("zoom 2, 2 away") << 2.0 << QPointF(3, 1) << true;
        // 1 + 1 is 2, within 2.5. The next row gives 2 + 1 = 3 and stays open, although the
        // straight distance of about 2.24 would still fit, so it tells the two measures apart.
        QTest::newRow("zoom 2, 1+1 away") << 2.0 << QPointF(2, 2) << true;
        QTest::newRow("zoom 2, 2+1 away") << 2.0 << QPointF(3, 2) << false;
        // 6 + 4 is exactly 10, so the limit itself still closes.
        QTest::newRow("zoom 0.5, 6+4 away") << 0.5 << QPointF(7, 5) << true;
        QTest::newRow("zoom 0.5, 6+5 away") << 0.5 << QPointF(7, 6) << false;
    }
    void closesNearTheFirstVertexAtTheZoom()
    {
        QFETCH(qreal, zoom);
        QFETCH(QPointF, last);
        QFETCH(bool, closes);
        PaintToolSelectWithPolygon tool;
        ZoomedView view(tool, zoom);
        QCOMPARE(tool.currentScaleFactor(), zoom);
        SelectionRecorder recorder(&tool, opaqueTexture(40, 40));
        recorder.activate();
        // The fourth corner is 20 away from the first, farther than the 10 sprite pixels allowed
        // at zoom 0.5, so the square stays open until the fifth click.
        click(tool, QPointF(1, 1));
        click(tool, QPointF(21, 1));
        click(tool, QPointF(21, 21));
        click(tool, QPointF(1, 21));
        click(tool, last);
        if (closes) {
            // The closing click adds no vertex of its own, so the mask is the exact square of the
            // first four.
            QVERIFY(tool.polygon().isEmpty());
            QCOMPARE(maskString(recorder.current), maskString(maskOf(QSize(40, 40), {QRect(1, 1, 20, 20)})));
        } else {
            // Too far away, the click becomes a fifth vertex and nothing is selected yet.
            QCOMPARE(tool.polygon().size(), 5);
            QVERIFY(recorder.current.isEmpty());
        }
    }

    void triangleMaskAndSnapping()
    {
        PaintToolSelectWithPolygon tool;
        SelectionRecorder recorder(&tool, opaqueTexture(8, 7));
        recorder.activate();
        // The vertices are rounded: 0.4 to 0, 7.2 to 7 and 5.6 to 6. The third one is 6 away from
        // the first, just past the closing distance of 5, so the polygon stays open for the double
        // click.
        click(tool, QPointF(0.4, 0.4));
        click(tool, QPointF(7.2, 0));
        click(tool, QPointF(0, 5.6));
        QCOMPARE(tool.polygon(), QPolygonF({QPointF(0, 0), QPointF(7, 0), QPointF(0, 6)}));
        tool.mouseDoubleClick(QPointF(0, 6), 1.0f, Qt::LeftButton, Qt::NoModifier);
        // The rows fit sampling at pixel centres. At y = 0.5 the slanted edge is at x = 6.42,
        // which takes in the six centres 0.5 to 5.5; at y = 5.5 it is at 0.58, which takes in one.
        QCOMPARE(maskString(recorder.current),
                 QStringLiteral("######../#####.../####..../###...../##....../#......./........"));
        QVERIFY(tool.polygon().isEmpty());
        QVERIFY(!tool.outlineItem());
    }

    void doubleClickNeedsThreeVertices()
    {
        PaintToolSelectWithPolygon tool;
        SelectionRecorder recorder(&tool, opaqueTexture(20, 20));
        recorder.activate();
        click(tool, QPointF(1, 1));
        click(tool, QPointF(10, 1));
        // Two vertices enclose nothing, so the double click is ignored and the polygon stays open
        // with both of them.
        tool.mouseDoubleClick(QPointF(10, 1), 1.0f, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(tool.polygon().size(), 2);
        QCOMPARE(recorder.texts(), QStringList{"pixel selection cleared"}); // only the start replaced
    }

    void closingWithoutAreaSelectsNothing()
    {
        PaintToolSelectWithPolygon tool;
        SelectionRecorder recorder(&tool, opaqueTexture(20, 20), maskOf(QSize(20, 20), {QRect(0, 0, 3, 3)}));
        recorder.activate();
        click(tool, QPointF(5, 5));
        click(tool, QPointF(15, 5));
        // One pixel from the first vertex, this click closes an outline of just two vertices;
        // unlike the double click it doesn't wait for a third. The step is still reported, with an
        // empty mask.
        click(tool, QPointF(6, 5));
        QCOMPARE(recorder.texts(), (QStringList{"pixel selection cleared", "pixel selection changed"}));
        QVERIFY(recorder.current.isEmpty());
    }

    void subtractShowsOnlyTheOutline()
    {
        const QSize size(20, 20);
        PaintToolSelectWithPolygon tool;
        SelectionRecorder recorder(&tool, opaqueTexture(20, 20), maskOf(size, {QRect(0, 0, 10, 10)}));
        recorder.activate();
        // Alt is held only for this first click. The later ones come without modifiers, and the
        // outline still subtracts.
        click(tool, QPointF(5, 0), Qt::AltModifier);
        QVERIFY(tool.outlineItem());
        QVERIFY(!tool.fillItem());
        click(tool, QPointF(20, 0));
        click(tool, QPointF(20, 20));
        click(tool, QPointF(5, 20));
        click(tool, QPointF(5, 0));
        // The outline covers columns 5 to 19, so the left five columns of the old 10 by 10 square
        // remain.
        QCOMPARE(maskString(recorder.current), maskString(maskOf(size, {QRect(0, 0, 5, 10)})));
    }

    void addKeepsTheSelectionAndShowsAClippedFill()
    {
        const QSize size(20, 20);
        PaintToolSelectWithPolygon tool;
        SelectionRecorder recorder(&tool, opaqueTexture(20, 20), maskOf(size, {QRect(0, 0, 2, 2)}));
        recorder.activate();
        click(tool, QPointF(10, 10), Qt::ShiftModifier);
        QVERIFY(tool.fillItem());
        tool.mouseMove(QPointF(30, 10), 1.0f, Qt::NoButton, Qt::NoModifier);
        click(tool, QPointF(30, 10));
        tool.mouseMove(QPointF(30, 30), 1.0f, Qt::NoButton, Qt::NoModifier);
        // The open shape runs on to the pointer at (30,30). The outline is drawn all the way
        // there, while the fill stops at the sprite's edge at 20.
        QCOMPARE(tool.fillItem()->path().boundingRect(), QRectF(10, 10, 10, 10));
        QCOMPARE(tool.outlineItem()->path().boundingRect(), QRectF(10, 10, 20, 20));
        // (30,30) was only hovered, so the closed polygon is the triangle (10,10), (30,10),
        // (10,30). Its long edge, x + y = 40, just touches the sprite's corner at (20,20), so the
        // whole square from 10 to 20 is still covered.
        click(tool, QPointF(10, 30));
        tool.mouseDoubleClick(QPointF(10, 30), 1.0f, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(maskString(recorder.current), maskString(maskOf(size, {QRect(0, 0, 2, 2), QRect(10, 10, 10, 10)})));
    }

    void backspaceAndEscape()
    {
        const FloatImage selection = maskOf(QSize(20, 20), {QRect(0, 0, 3, 3)});
        PaintToolSelectWithPolygon tool;
        SelectionRecorder recorder(&tool, opaqueTexture(20, 20), selection);
        recorder.activate();
        click(tool, QPointF(5, 5), Qt::ShiftModifier);
        click(tool, QPointF(15, 5));
        // Backspace takes back one vertex at a time. Removing the last one ends the outline, and
        // its items go with it.
        tool.keyPress(Qt::Key_Backspace, Qt::NoModifier);
        QCOMPARE(tool.polygon().size(), 1);
        tool.keyPress(Qt::Key_Backspace, Qt::NoModifier);
        QVERIFY(tool.polygon().isEmpty());
        QVERIFY(!tool.outlineItem());
        QVERIFY(tool.toolGraphicsItem()->childItems().isEmpty());

        click(tool, QPointF(5, 5), Qt::ShiftModifier);
        // This Escape drops just the open outline. As starting with Shift cleared nothing, the
        // selection is intact and no step has been emitted. The next Escape clears the selection,
        // but the tool is not left yet.
        tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(tool.polygon().isEmpty());
        QCOMPARE(recorder.current, selection);
        QVERIFY(recorder.emitted.isEmpty());
        tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(recorder.texts(), QStringList{"pixel selection cleared"});
        QCOMPARE(recorder.deactivations, 0);
    }
};

LUMARETTO_TEST_MAIN(TestPaintToolSelectWithPolygon)
#include "tst_painttoolselectwithpolygon.moc"
