#include "testmain.h"

#include "imaging/floodfill.h"

namespace {

QImage fromRows(const QList<QList<QRgb>>& rows, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image.convertToFormat(format);
}

QString maskString(const FloatImage& mask)
{
    QString s;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x)
            s += mask.pixel(x, y) == 1.0f ? '#' : mask.pixel(x, y) == 0.0f ? '.' : '?';
        s += '/';
    }
    return s;
}

constexpr QRgb R = 0xffc83214; // opaque red
constexpr QRgb B = 0xff1e28c8; // opaque blue
constexpr QRgb C = 0x00c83214; // transparent, red colour
constexpr QRgb T = 0x00000000; // transparent black

} // namespace

class TestFloodFill : public QObject
{
    Q_OBJECT

private slots:
    void regions_data();
    void regions();
    void uniformImage();
    void toleranceMeasuresFromTheSeed();
    void otherFormats();
};

void TestFloodFill::regions_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<QString>("expected");
    const QImage twoColours = fromRows({{R, R, B, B}, {R, B, B, R}, {R, R, B, R}});
    QTest::newRow("red, exact") << twoColours << QPoint(0, 0) << 0 << false << "##../#.../##../";
    QTest::newRow("red, inverted") << twoColours << QPoint(0, 0) << 0 << true << "..##/.###/..##/";
    QTest::newRow("blue") << twoColours << QPoint(2, 1) << 0 << false << "..##/.##./..#./";
    QTest::newRow("tolerance joins both") << twoColours << QPoint(0, 0) << 200 << false << "####/####/####/";
    // Only diagonal contact: not connected.
    const QImage diagonal = fromRows({{R, B, B}, {B, R, B}, {B, B, R}});
    QTest::newRow("diagonal") << diagonal << QPoint(0, 0) << 0 << false << "#../.../.../";
    // The fill runs through transparent pixels of the same colour, but they are never selected.
    const QImage bridge = fromRows({{R, C, R}, {B, B, B}});
    QTest::newRow("transparent bridge") << bridge << QPoint(0, 0) << 0 << false << "#.#/.../";
    QTest::newRow("seed on transparency") << bridge << QPoint(1, 0) << 0 << false << "#.#/.../";
    QTest::newRow("transparent black") << fromRows({{R, T, R}}) << QPoint(0, 0) << 0 << false << "#../";
    QTest::newRow("inverted leaves transparency out")
        << fromRows({{R, T, B}}) << QPoint(0, 0) << 0 << true << ".##/";
}

void TestFloodFill::regions()
{
    QFETCH(QImage, image);
    QFETCH(QPoint, seed);
    QFETCH(int, tolerance);
    QFETCH(bool, invert);
    QFETCH(QString, expected);
    const FloatImage mask = FloodFill::floodFillMask(image, seed, tolerance, invert);
    QCOMPARE(mask.size(), image.size());
    QCOMPARE(maskString(mask), expected);
}

void TestFloodFill::uniformImage()
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(qRgba(90, 90, 90, 255));
    QVERIFY(FloodFill::floodFillMask(image, QPoint(3, 2), 0, false).hasUniformValue(1.0f));
    QVERIFY(FloodFill::floodFillMask(image, QPoint(3, 2), 0, true).hasUniformValue(0.0f));
}

void TestFloodFill::toleranceMeasuresFromTheSeed()
{
    // Each neighbour differs by 10, but only colours within 15 of the seed join.
    QList<QRgb> row;
    for (int i = 0; i < 6; ++i)
        row.append(qRgba(10 * i, 100, 100, 255));
    const QImage ramp = fromRows({row});
    QCOMPARE(maskString(FloodFill::floodFillMask(ramp, QPoint(0, 0), 15, false)), QString("##..../"));
    QCOMPARE(maskString(FloodFill::floodFillMask(ramp, QPoint(3, 0), 15, false)), QString("..###./"));
    // A difference in a single channel is enough to stop the fill.
    const QImage green = fromRows({{qRgb(0, 0, 0), qRgb(0, 16, 0), qRgb(0, 0, 0)}});
    QCOMPARE(maskString(FloodFill::floodFillMask(green, QPoint(0, 0), 15, false)), QString("#../"));
}

void TestFloodFill::otherFormats()
{
    const QImage twoColours = fromRows({{R, R, B}, {B, R, B}});
    const QString expected = "##./.#./";
    for (const QImage::Format format :
         {QImage::Format_RGBA8888, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        const QImage image = twoColours.convertToFormat(format);
        QCOMPARE(maskString(FloodFill::floodFillMask(image, QPoint(0, 0), 0, false)), expected);
    }
}

LUMARETTO_TEST_CORE_MAIN(TestFloodFill)
#include "tst_floodfill.moc"
