/*
 * Tests what a ScalableToolCursor reports after construction, how copies share its shapes, and
 * what render() paints. Rendering is checked in two ways: a RecordingShape notes the pen of each
 * pass without drawing, while renderAtZoom() paints real circles on grey so that pixels can be
 * probed or counted with countPixels(). The functions ending in _data supply the rows for the test
 * of the same name.
 */
#include "testmain.h"

#include "tools/scalabletoolcursor.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// Records the pen of every pass.
class RecordingShape : public ScalableToolCursor::Shape
{
public:
    // The list stays with the caller and must outlive the shape, which keeps only the pointer.
    explicit RecordingShape(QList<QPen>* pens) : mPens(pens) {}
    void draw(QPainter* painter) override { mPens->append(painter->pen()); }

private:
    QList<QPen>* mPens;
};

// A circle of the given radius drawn at the given zoom into a 96 x 96 picture,
// the pointer in the middle.
QImage renderAtZoom(const ScalableToolCursor& cursor, double zoom)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    // The shift comes before the scaling, so it stays 48 image pixels at every zoom. The other way
    // round, zoom 4 would move the centre to 192, outside the picture.
    painter.translate(48, 48);
    painter.scale(zoom, zoom);
    cursor.render(&painter);
    return image;
}

int countPixels(const QImage& image, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // All three channels must lie within the tolerance, bounds included. With black and
            // 60, a pixel of (60, 60, 60) counts and (61, 0, 0) does not, so darker blended edge
            // pixels are counted too.
            if (qAbs(qRed(p) - qRed(colour)) <= tolerance && qAbs(qGreen(p) - qGreen(colour)) <= tolerance
                && qAbs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    }
    return n;
}

} // namespace

class TestScalableToolCursor : public QObject
{
    Q_OBJECT

private slots:
    void constructors_data();
    void constructors();
    void pixmapCursorKeepsHotSpot();
    void copiesShareShapesButNotLists();
    void twoPassesWhiteThenBlack_data();
    void twoPassesWhiteThenBlack();
    void circleKeepsSpritePixelsAtEveryZoom_data();
    void circleKeepsSpritePixelsAtEveryZoom();
    void dashedCircleLeavesGaps();
    void zeroRadiusDrawsAPointAtMost();
    void travelsThroughQueuedSignals();
};

void TestScalableToolCursor::constructors_data()
{
    QTest::addColumn<ScalableToolCursor>("cursor");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("standardShape");

    QTest::newRow("default") << ScalableToolCursor() << int(Qt::ArrowCursor) << QSizeF(0, 0) << false
                             << int(Qt::ArrowCursor);
    QTest::newRow("cross") << ScalableToolCursor(Qt::CrossCursor) << int(Qt::CrossCursor) << QSizeF(0, 0) << false
                           << int(Qt::CrossCursor);
    // A drawn cursor reports BitmapCursor as its own shape, yet its standard cursor is still an
    // arrow. The two rows below show that both width and height must be above zero for it to count
    // as custom.
    QTest::newRow("drawn") << ScalableToolCursor(QSizeF(30, 30)) << int(Qt::BitmapCursor) << QSizeF(30, 30) << true
                           << int(Qt::ArrowCursor);
    // Not custom: the views get the standard cursor, a default arrow.
    QTest::newRow("drawn, no size") << ScalableToolCursor(QSizeF(0, 0)) << int(Qt::BitmapCursor) << QSizeF(0, 0)
                                    << false << int(Qt::ArrowCursor);
    QTest::newRow("drawn, no height") << ScalableToolCursor(QSizeF(10, 0)) << int(Qt::BitmapCursor) << QSizeF(10, 0)
                                      << false << int(Qt::ArrowCursor);
}

void TestScalableToolCursor::constructors()
{
    QFETCH(ScalableToolCursor, cursor);
    QFETCH(int, shape);
    QFETCH(QSizeF, size);
    QFETCH(bool, custom);
    QFETCH(int, standardShape);

    QCOMPARE(int(cursor.shape()), shape);
    QCOMPARE(cursor.size(), size);
    QCOMPARE(cursor.isCustomCursor(), custom);
    QCOMPARE(int(cursor.standardCursor().shape()), standardShape);
}

void TestScalableToolCursor::pixmapCursorKeepsHotSpot()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::red);
    const ScalableToolCursor cursor(pixmap, 9, 18);
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    // A pixmap also gives BitmapCursor, so shape() alone cannot tell it from a drawn cursor;
    // isCustomCursor() can.
    QVERIFY(!cursor.isCustomCursor());
    const QCursor standard = cursor.standardCursor();
    QCOMPARE(standard.shape(), Qt::BitmapCursor);
    QCOMPARE(standard.hotSpot(), QPoint(9, 18));
    QCOMPARE(standard.pixmap().size(), QSize(24, 24));
}

void TestScalableToolCursor::copiesShareShapesButNotLists()
{
    ScalableToolCursor first(QSizeF(20, 20));
    first.addCircle(10, false);
    ScalableToolCursor second = first;
    QCOMPARE(second.shapes().size(), 1);
    // Compares the raw pointers: the copy must hold the same shape object, not merely an equal
    // one.
    QCOMPARE(second.shapes().first().data(), first.shapes().first().data());

    // Adding to the copy must leave the first cursor's list at one entry, although the shape
    // already in it is shared.
    second.addCircle(5, true);
    QCOMPARE(first.shapes().size(), 1);
    QCOMPARE(second.shapes().size(), 2);
    auto* circle = dynamic_cast<ScalableToolCursor::ShapeCircle*>(second.shapes().last().data());
    QVERIFY(circle);
    QCOMPARE(circle->centre(), QPointF(0, 0));
    QCOMPARE(circle->radius(), 5.0f);
    QVERIFY(circle->dashed());
}

void TestScalableToolCursor::twoPassesWhiteThenBlack_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("zoomed in 4x") << 4.0;
    QTest::newRow("zoomed out to 1/2") << 0.5;
}

void TestScalableToolCursor::twoPassesWhiteThenBlack()
{
    QFETCH(double, zoom);
    // Declared before the cursor, so the list is still there for as long as the shape that writes
    // to it.
    QList<QPen> pens;
    ScalableToolCursor cursor(QSizeF(10, 10));
    cursor.addShape(QSharedPointer<ScalableToolCursor::Shape>(new RecordingShape(&pens)));

    QImage image(16, 16, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    const QPen before = painter.pen();
    cursor.render(&painter);

    QCOMPARE(pens.size(), 2);
    QCOMPARE(pens[0].color(), QColor(Qt::white));
    // The pen width is in painter units, so it is divided by the zoom to stay three pixels on
    // screen: at zoom 4 it is 0.75 units, and 0.75 x 4 = 3; at zoom 0.5 it is 6 units.
    QCOMPARE(pens[0].widthF(), 3.0 / zoom);
    QCOMPARE(pens[0].capStyle(), Qt::SquareCap);
    QCOMPARE(pens[0].joinStyle(), Qt::BevelJoin);
    QCOMPARE(pens[1].color(), QColor(Qt::black));
    // Qt draws a pen of width 0 one pixel wide under any scaling, so this pass needs no division
    // by the zoom.
    QCOMPARE(pens[1].widthF(), 0.0);
    QCOMPARE(pens[1].style(), Qt::SolidLine);
    // The painter is handed back as it came.
    QCOMPARE(painter.pen(), before);
    QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
}

void TestScalableToolCursor::circleKeepsSpritePixelsAtEveryZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("4x") << 4.0;
}

void TestScalableToolCursor::circleKeepsSpritePixelsAtEveryZoom()
{
    QFETCH(double, zoom);
    ScalableToolCursor cursor(QSizeF(20, 20));
    cursor.addCircle(10, false);
    const QImage image = renderAtZoom(cursor, zoom);

    // The black line lies on the circle of 10 sprite pixels, whatever the zoom.
    const int r = int(std::lround(10 * zoom));
    // Searches a 3 x 3 patch where the circle crosses the horizontal axis, as smoothing may move
    // the darkest pixel by one. At zoom 4, r is 40 and x runs from 87 to 89. Red alone is enough
    // because background, halo and line are all shades of grey.
    int darkest = 255;
    for (int y = 47; y <= 49; ++y)
        for (int x = 48 + r - 1; x <= 48 + r + 1; ++x)
            darkest = std::min(darkest, qRed(image.pixel(x, y)));
    // An anti-aliased hairline over the halo: clearly darker than the grey background.
    QVERIFY2(darkest < 110, qPrintable(QString::number(darkest)));
    // The white halo is about three screen pixels wide at every zoom.
    const int white = countPixels(image, qRgb(255, 255, 255), 40);
    QVERIFY(white > 0);
    // The limit is the circumference times four pixels: about 251 at zoom 1 and 1005 at zoom 4. A
    // halo that grew with the zoom would be twelve pixels wide at zoom 4 and go far beyond it.
    QVERIFY2(white < 2 * 3.1416 * r * 4, qPrintable(QString::number(white)));
    // Inside and outside the circle nothing is drawn.
    QCOMPARE(image.pixel(48, 48), qRgb(128, 128, 128));
    QCOMPARE(image.pixel(48 + r / 2, 48), qRgb(128, 128, 128));
    // At zoom 4 this probes x = 92, still inside the 96 pixel picture; a larger zoom or radius
    // would need a larger picture.
    QCOMPARE(image.pixel(48 + r + 4, 48), qRgb(128, 128, 128));
}

void TestScalableToolCursor::dashedCircleLeavesGaps()
{
    ScalableToolCursor solid(QSizeF(40, 40));
    solid.addCircle(20, false);
    ScalableToolCursor dashed(QSizeF(40, 40));
    dashed.addCircle(20, true);
    // Both circles have the same radius and zoom, so only the dashes can make the counts differ.
    // At least a quarter of the dark pixels must be missing.
    const int solidBlack = countPixels(renderAtZoom(solid, 2.0), qRgb(0, 0, 0), 60);
    const int dashedBlack = countPixels(renderAtZoom(dashed, 2.0), qRgb(0, 0, 0), 60);
    QVERIFY(dashedBlack > 0);
    QVERIFY2(dashedBlack < solidBlack * 3 / 4, qPrintable(QStringLiteral("%1 of %2").arg(dashedBlack).arg(solidBlack)));
}

void TestScalableToolCursor::zeroRadiusDrawsAPointAtMost()
{
    ScalableToolCursor cursor(QSizeF(30, 30));
    cursor.addCircle(0, false);
    const QImage image = renderAtZoom(cursor, 4.0);
    // Only a few pixels around the pointer may change.
    const int grey = countPixels(image, qRgb(128, 128, 128), 0);
    // Tolerance 0 counts only untouched background. Of 9216 pixels at most 36 may change, the area
    // of a 6 x 6 patch.
    QVERIFY(grey >= 96 * 96 - 36);
}

void TestScalableToolCursor::travelsThroughQueuedSignals()
{
    ScalableToolCursor cursor(QSizeF(12, 12));
    cursor.addCircle(6, false);
    // Queued connections copy their arguments through the meta type system. A round trip through
    // QVariant uses the same registration without needing an event loop.
    const QVariant value = QVariant::fromValue(cursor);
    QVERIFY(value.canConvert<ScalableToolCursor>());
    const ScalableToolCursor back = value.value<ScalableToolCursor>();
    QCOMPARE(back.size(), QSizeF(12, 12));
    QCOMPARE(back.shapes().size(), 1);
}

LUMARETTO_TEST_MAIN(TestScalableToolCursor)
#include "tst_scalabletoolcursor.moc"
