/*
 * Checks the arithmetic that puts sprites into rows and centres the whole block in the editor.
 * Each data row gives sprite sizes and an editor size to SpriteLayout::arrange and lists the
 * positions and scene rectangle expected back. In the expected values the scene rectangle is the
 * block's extents grown by a tenth on each side.
 */
#include "testmain.h"

#include "editor/spritelayout.h"

using Positions = QList<QPointF>;

class TestSpriteLayout : public QObject
{
    Q_OBJECT
private slots:
    void rowsAndCentring_data()
    {
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<QSize>("editor");
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<QRectF>("sceneRect");

        // Two 128-wide sprites fit into 300; the third starts a row below the lowest edge so far.
        // Extents (256, 100 + 50): offsets floor((300 - 256) / 2 + 0.5) + 0.5 = 22.5, floor((400 - 150) / 2 + 0.5) + 0.5 = 125.5.
        QTest::newRow("three in a 300 editor")
            << QList<QSizeF>{{128, 100}, {128, 60}, {128, 50}} << QSize(300, 400)
            << Positions{{22.5, 125.5}, {150.5, 125.5}, {22.5, 225.5}}
            << QRectF(22.5 - 25.6, 125.5 - 15, 1.2 * 256, 1.2 * 150);
        // Wider than the editor: alone in its row, at y 0, with no row above it.
        QTest::newRow("first sprite wider than the editor")
            << QList<QSizeF>{{500, 20}, {10, 10}} << QSize(300, 100)
            << Positions{{0.5, 35.5}, {0.5, 55.5}} << QRectF(0.5 - 50, 35.5 - 3, 600, 36);
        // The free space is negative, (32 - 64) / 2 = -16, yet the offset stops at 0.5 instead of
        // pushing the sprite out to the left and top. The margin is still a tenth: 6.4.
        QTest::newRow("larger than the editor both ways")
            << QList<QSizeF>{{64, 64}} << QSize(32, 32) << Positions{{0.5, 0.5}}
            << QRectF(0.5 - 6.4, 0.5 - 6.4, 76.8, 76.8);
        // An invalid size of -1 by -1 takes the same course as an editor that is too small, so
        // positions are usable before the first resize.
        QTest::newRow("editor size not known yet")
            << QList<QSizeF>{{64, 32}} << QSize(-1, -1) << Positions{{0.5, 0.5}}
            << QRectF(0.5 - 6.4, 0.5 - 3.2, 76.8, 38.4);
    }

    void rowsAndCentring()
    {
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QSize, editor);
        QFETCH(Positions, positions);
        QFETCH(QRectF, sceneRect);
        const SpriteLayout layout = SpriteLayout::arrange(sizes, editor);
        QCOMPARE(layout.positions, positions);
        QCOMPARE(layout.sceneRect, sceneRect);
    }

    // With no sprites there are no extents to centre. The rectangle must come out with zero sides,
    // not inverted ones.
    void noSpritesGiveAnEmptyRectangle()
    {
        const SpriteLayout layout = SpriteLayout::arrange({}, QSize(300, 200));
        QVERIFY(layout.positions.isEmpty());
        QCOMPARE(layout.sceneRect.size(), QSizeF(0, 0));
        QVERIFY(layout.sceneRect.width() >= 0 && layout.sceneRect.height() >= 0);
    }
};

LUMARETTO_TEST_MAIN(TestSpriteLayout)
#include "tst_spritelayout.moc"
