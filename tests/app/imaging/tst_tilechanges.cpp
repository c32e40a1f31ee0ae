/*
 * Checks the record of which 64-pixel tiles of a map may differ from a base map, and the per-row
 * ranges that can be turned into such tiles. A TileChanges is built on a base, marked by rectangle
 * or by row, then read as a region or asked about one tile or span. Without a base it is unknown
 * and has to answer that anything may have changed. Two records can be united usefully only when
 * they share the same base.
 */
#include "testmain.h"
#include "imaging/tilechanges.h"

#include <QtTest>

#include <thread>
#include <vector>

// Regions compared by what they cover, not by how their rectangles are cut.
#define COMPARE_AREA(actual, expected) QVERIFY2(((actual) ^ (expected)).isEmpty(), #actual)

class TestTileChanges : public QObject
{
    Q_OBJECT

private slots:
    void unknownMayDifferAnywhere();
    void marksCoverTheirTiles_data();
    void marksCoverTheirTiles();
    void threadsMarkTogether();
    void baseDecidesWhatUnites();
    void rowsMergeInOrder();
};

void TestTileChanges::unknownMayDifferAnywhere()
{
    const TileChanges unknown;
    QVERIFY(!unknown.isKnown());
    QVERIFY(unknown.isMarked(0, 0));
    QVERIFY(unknown.anyMarked(5, 0, 1));
    QVERIFY(!unknown.isEmpty());
    // Not even equal to itself: with no base there is nothing to show that two records describe
    // the same map.
    QVERIFY(!unknown.sameBase(unknown));
    QVERIFY(!RowChanges().isKnown());
    QVERIFY(!RowChanges().tiles().isKnown());
}

void TestTileChanges::marksCoverTheirTiles_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("marked");
    QTest::addColumn<QRegion>("expected");
    const int t = TileChanges::kTile;
    QTest::newRow("one pixel") << QSize(300, 200) << QRect(70, 10, 1, 1) << QRegion(t, 0, t, t);
    // Columns 60 to 69 cross the tile border at 64, so both tiles are marked in full.
    QTest::newRow("across two tiles") << QSize(300, 200) << QRect(60, 5, 10, 1) << QRegion(0, 0, 2 * t, t);
    // Tiles past the map's right and bottom edges end with it.
    QTest::newRow("corner of an odd size") << QSize(130, 70) << QRect(129, 69, 1, 1) << QRegion(2 * t, t, 2, 6);
    QTest::newRow("rows of tiles")
        << QSize(200, 200) << QRect(10, 60, 100, 10) << (QRegion(0, 0, 2 * t, t) + QRegion(0, t, 2 * t, t));
    QTest::newRow("clipped to the map") << QSize(100, 100) << QRect(-50, -50, 60, 60) << QRegion(0, 0, t, t);
    QTest::newRow("outside") << QSize(100, 100) << QRect(200, 0, 5, 5) << QRegion();
}

void TestTileChanges::marksCoverTheirTiles()
{
    QFETCH(QSize, size);
    QFETCH(QRect, marked);
    QFETCH(QRegion, expected);
    const AngleImage base(size, AngleImage::Pixel());
    // The same marks made as a rectangle and row by row.
    TileChanges byRect(base);
    QVERIFY(byRect.isEmpty());
    byRect.markRect(marked);
    TileChanges byRows(base);
    // The end of a row mark is exclusive, while QRect::right() is the last column inside, hence
    // the + 1. Rows and columns outside the map are passed on purpose, as markRow has to clip them
    // itself.
    for (int y = marked.top(); y <= marked.bottom(); ++y)
        byRows.markRow(y, marked.left(), marked.right() + 1);
    for (const TileChanges* changes : {&byRect, &byRows}) {
        COMPARE_AREA(changes->region(), expected);
        QCOMPARE(changes->isEmpty(), expected.isEmpty());
        for (int y = 0; y < size.height(); y += 7) {
            for (int x = 0; x < size.width(); x += 5) {
                // isMarked takes tile indices, column first; anyMarked takes a pixel row and a
                // half-open range of columns.
                QCOMPARE(changes->isMarked(x / TileChanges::kTile, y / TileChanges::kTile), expected.contains(QPoint(x, y)));
                QCOMPARE(changes->anyMarked(y, x, x + 1), expected.contains(QPoint(x, y)));
            }
        }
    }
}

void TestTileChanges::threadsMarkTogether()
{
    const AngleImage base(QSize(1000, 1000), AngleImage::Pixel());
    TileChanges changes(base);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread takes every fourth row, so neighbouring rows, which share tiles, are
            // marked by different threads at once. A lost mark would leave the region smaller than
            // the one built by a single thread below.
            for (int y = i; y < 1000; y += 4)
                changes.markRow(y, (y * 37) % 900, (y * 37) % 900 + 100);
        });
    for (std::thread& thread : threads)
        thread.join();
    TileChanges alone(base);
    for (int y = 0; y < 1000; ++y)
        alone.markRow(y, (y * 37) % 900, (y * 37) % 900 + 100);
    COMPARE_AREA(changes.region(), alone.region());
}

void TestTileChanges::baseDecidesWhatUnites()
{
    const AngleImage base(QSize(200, 100), AngleImage::Pixel());
    TileChanges a(base);
    a.markRect(QRect(0, 0, 1, 1));
    TileChanges b(base);
    b.markRect(QRect(150, 90, 1, 1));
    QVERIFY(a.sameBase(b));
    a.unite(b);
    // Pixel (150, 90) lies in tile (2, 1), which starts at (128, 64) and is cut to 36 rows by the
    // map height of 100.
    COMPARE_AREA(a.region(), QRegion(0, 0, 64, 64) + QRegion(128, 64, 64, 36));

    // An equal map in another block is another base: nothing is known after uniting.
    AngleImage copy = base;
    // The non-const access is what gives copy its own block; without it both maps would still
    // share one and count as the same base.
    copy.data();
    TileChanges c(copy);
    QVERIFY(!a.sameBase(c));
    c.unite(a);
    QVERIFY(!c.isKnown());
}

void TestTileChanges::rowsMergeInOrder()
{
    RowChanges::Row row;
    row.add(0, 10);
    row.add(5, 20); // overlapping: one range
    row.add(20, 30); // touching
    row.add(40, 50);
    QCOMPARE(row.count, 2);
    QCOMPARE(row.spans[0], std::make_pair(0, 30));
    QCOMPARE(row.spans[1], std::make_pair(40, 50));
    // More ranges than a row keeps: the last grows over the rest.
    for (int i = 0; i < 20; ++i)
        row.add(100 + 10 * i, 105 + 10 * i);
    // The last of the 20 ranges is 290 to 295, so the final span must reach 295 however many were
    // folded into it.
    QCOMPARE(row.count, RowChanges::kSpans);
    QCOMPARE(row.spans[RowChanges::kSpans - 1].second, 295);

    RowChanges changes;
    changes.base = AngleImage(QSize(300, 3), AngleImage::Pixel());
    changes.rows.resize(3);
    changes.rows[1] = row;
    // The ranges touch all five tile columns, and one changed row marks the full tile height, here
    // cut to the map's 3 rows.
    COMPARE_AREA(changes.tiles().region(), QRegion(0, 0, 300, 3));
    changes.rows[1] = RowChanges::Row();
    // Column 64 is the first of the second tile, so the tile to its left must stay unmarked.
    changes.rows[2].add(64, 65);
    COMPARE_AREA(changes.tiles().region(), QRegion(64, 0, 64, 3));
}

LUMARETTO_TEST_CORE_MAIN(TestTileChanges)
#include "tst_tilechanges.moc"
