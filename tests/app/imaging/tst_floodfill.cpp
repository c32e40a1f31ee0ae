#include "testmain.h"

#include "imaging/floodfill.h"

#include <QRandomGenerator>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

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

// The region as OpenCV grows it: a 4-connected fixed-range fill of the colour
// channels alone, then only the pixels with alpha above 0, then inverted if asked.
QString openCvRegion(const QImage& argb, const QPoint& seed, int tolerance, bool invert)
{
    cv::Mat rgb(argb.height(), argb.width(), CV_8UC3);
    cv::Mat opaque(argb.height(), argb.width(), CV_8UC1);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(qRed(p)), uchar(qGreen(p)), uchar(qBlue(p)));
            opaque.at<uchar>(y, x) = qAlpha(p) > 0 ? 1 : 0;
        }
    }
    cv::Mat fill = cv::Mat::zeros(argb.height() + 2, argb.width() + 2, CV_8UC1);
    const cv::Scalar diff(tolerance, tolerance, tolerance, tolerance);
    cv::floodFill(rgb, fill, cv::Point(seed.x(), seed.y()), cv::Scalar(0), nullptr, diff, diff,
                  4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
    QString s;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const bool selected = fill.at<uchar>(y + 1, x + 1) != 0 && opaque.at<uchar>(y, x) != 0;
            s += selected != invert ? '#' : '.';
        }
        s += '/';
    }
    return s;
}

// Blotches of a few colours close to each other, so that regions wind around,
// with scattered transparent pixels.
QImage randomSprite(QRandomGenerator& rng, int width, int height)
{
    const QRgb palette[] = {0xff404040, 0xff484040, 0xff405040, 0xffc0c0c0, 0xff404048};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb p = palette[rng.bounded(5)];
            if (x > 0 && rng.bounded(3) != 0)
                p = image.pixel(x - 1, y);
            else if (y > 0 && rng.bounded(2) != 0)
                p = image.pixel(x, y - 1);
            const int roll = int(rng.bounded(10));
            if (roll == 0)
                p &= 0x00ffffff;
            else if (roll == 1)
                p = (p & 0x00ffffff) | 0x80000000;
            image.setPixel(x, y, p);
        }
    }
    return image;
}

qsizetype countOnes(const FloatImage& mask)
{
    return std::count(mask.constData(), mask.constData() + qsizetype(mask.width()) * mask.height(), 1.0f);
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
    void matchesOpenCv();
    void seedsOnTheEdges_data();
    void seedsOnTheEdges();
    void paddedRows();
    void toleranceOutOfRange();
    void seedOutsideSelectsNothing();
    void targetStorage();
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

void TestFloodFill::matchesOpenCv()
{
    // Sizes around the four-pixel steps of the row scans, seeds anywhere
    // (edges and corners included), every tolerance class.
    QRandomGenerator rng(23);
    const QList<QSize> sizes = {QSize(1, 1), QSize(1, 9), QSize(9, 1), QSize(4, 4), QSize(5, 3),
                                QSize(13, 7), QSize(37, 29), QSize(64, 48)};
    for (const QSize& size : sizes) {
        for (int round = 0; round < 12; ++round) {
            const QImage image = randomSprite(rng, size.width(), size.height());
            const QPoint seed(int(rng.bounded(size.width())), int(rng.bounded(size.height())));
            const int tolerance = QList<int>{0, 1, 8, 9, int(rng.bounded(256)), 254, 255}[round % 7];
            const bool invert = round % 2 == 1;
            const QImage::Format format = round % 3 == 2 ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
            FloatImage mask;
            const qsizetype selected =
                FloodFill::floodFillMaskInto(image.convertToFormat(format), seed, tolerance, invert, mask);
            const QString where = QStringLiteral("%1x%2 seed (%3,%4) tolerance %5 invert %6")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(seed.x())
                                      .arg(seed.y())
                                      .arg(tolerance)
                                      .arg(invert);
            QVERIFY2(maskString(mask) == openCvRegion(image, seed, tolerance, invert), qPrintable(where));
            QVERIFY2(selected == countOnes(mask), qPrintable(where));
        }
    }
}

void TestFloodFill::seedsOnTheEdges_data()
{
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<QString>("expected");
    // Red in the corners and along the last column, reached only by the edges.
    QTest::newRow("top left") << QPoint(0, 0) << false << "##......./........./........./";
    QTest::newRow("top right") << QPoint(8, 0) << false << "........#/........#/......###/";
    QTest::newRow("bottom right") << QPoint(8, 2) << false << "........#/........#/......###/";
    QTest::newRow("bottom right, inverted") << QPoint(8, 2) << true << "########./########./######.../";
    QTest::newRow("left edge, blue") << QPoint(0, 1) << false << "..######./########./######.../";
}

void TestFloodFill::seedsOnTheEdges()
{
    QFETCH(QPoint, seed);
    QFETCH(bool, invert);
    QFETCH(QString, expected);
    const QImage image = fromRows({{R, R, B, B, B, B, B, B, R}, {B, B, B, B, B, B, B, B, R}, {B, B, B, B, B, B, R, R, R}});
    FloatImage mask;
    const qsizetype selected = FloodFill::floodFillMaskInto(image, seed, 0, invert, mask);
    QCOMPARE(maskString(mask), expected);
    QCOMPARE(selected, countOnes(mask));
}

void TestFloodFill::paddedRows()
{
    // Rows longer than their pixels: the bytes past each row's end are no pixels,
    // even when they hold the seed's colour.
    const int width = 5;
    const int height = 3;
    const int stride = 4 * width + 12;
    std::vector<QRgb> words(size_t(stride / 4 * height), R);
    const QList<QRgb> pixels = {R, R, B, B, R, //
                                B, R, B, R, R, //
                                B, R, R, B, B};
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + y * width, width, words.begin() + y * stride / 4);
    const QImage image(reinterpret_cast<const uchar*>(words.data()), width, height, stride, QImage::Format_ARGB32);
    QCOMPARE(maskString(FloodFill::floodFillMask(image, QPoint(0, 0), 0, false)), QString("##.../.#.../.##../"));
    QCOMPARE(maskString(FloodFill::floodFillMask(image, QPoint(4, 0), 0, false)), QString("....#/...##/...../"));
}

void TestFloodFill::toleranceOutOfRange()
{
    // Beyond 255 every colour is similar; below 0 only the seed's own colour.
    const QImage image = fromRows({{R, B, T, B}});
    QCOMPARE(maskString(FloodFill::floodFillMask(image, QPoint(0, 0), 1000, false)), QString("##.#/"));
    QCOMPARE(maskString(FloodFill::floodFillMask(image, QPoint(0, 0), -5, false)), QString("#.../"));
}

void TestFloodFill::seedOutsideSelectsNothing()
{
    const QImage image = fromRows({{R, R}, {R, R}});
    FloatImage mask;
    QCOMPARE(FloodFill::floodFillMaskInto(image, QPoint(2, 0), 0, false, mask), 0);
    QCOMPARE(maskString(mask), QString("../../"));
    QCOMPARE(FloodFill::floodFillMaskInto(image, QPoint(-1, 1), 0, true, mask), 4);
    QCOMPARE(maskString(mask), QString("##/##/"));
}

void TestFloodFill::targetStorage()
{
    const QImage image = fromRows({{R, R, B, B, R}, {B, R, B, R, R}});
    const QString expected = "##.../.#.../";

    // A mask of the image's size that nobody shares is written over in place,
    // stale samples included.
    FloatImage own(5, 2, 0.5f);
    const float* storage = own.constData();
    QCOMPARE(FloodFill::floodFillMaskInto(image, QPoint(0, 0), 0, false, own), 3);
    QCOMPARE(own.constData(), storage);
    QCOMPARE(maskString(own), expected);
    QCOMPARE(FloodFill::floodFillMaskInto(image, QPoint(0, 0), 0, true, own), 7);
    QCOMPARE(own.constData(), storage);
    QCOMPARE(maskString(own), QString("..###/#.###/"));

    // A shared mask (an undo step may hold it) is left alone.
    FloatImage shared(5, 2, 0.5f);
    const FloatImage holder = shared;
    FloodFill::floodFillMaskInto(image, QPoint(0, 0), 0, false, shared);
    QCOMPARE(maskString(shared), expected);
    QVERIFY(holder.hasUniformValue(0.5f));

    // Another size gets a mask of the image's size.
    FloatImage small(2, 2, 0.5f);
    FloodFill::floodFillMaskInto(image, QPoint(0, 0), 0, false, small);
    QCOMPARE(maskString(small), expected);
}

LUMARETTO_TEST_CORE_MAIN(TestFloodFill)
#include "tst_floodfill.moc"
