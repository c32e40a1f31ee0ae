/*
 * Holds the bevel chain to the result of its separate stages, byte for byte. The stepped helpers
 * build a full-size field, heights, blur, slopes and colours one after another; BevelChain must
 * reach the same values while it limits distances, reuses buffers or goes straight from distances
 * to slopes. Drawn shapes, noise and hand-made fields supply edges, flat areas and odd sizes, all
 * from fixed seeds so that failures repeat. Several tests run once for each level
 * blurInstructionSets lists. The last ones hand back what earlier runs learned about a block or
 * field, which may save work but must not alter a result.
 */
#include "testmain.h"
#include "blurinstructionsets.h"

#include "imaging/angleimage.h"
#include "imaging/bevelchain.h"
#include "imaging/blur.h"
#include "imaging/distancefield.h"
#include "imaging/normalmapper.h"
#include "imaging/samplesprite.h"
#include "imaging/tilechanges.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// A real sprite: the start screen's picture, from the editor's resources.
static QImage realSprite()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // the unnamed one. If the picture cannot be loaded the returned image is null, and callers
    // test for that.
    Q_INIT_RESOURCE(lumaretto_shaders);
    return QImage(QStringLiteral(":/startscreen.png"));
}

using testsupport::blurInstructionSets;
using testsupport::BlurInstructionSetLimit;

namespace {

// The chain as separate steps, each with its full-size result.
FloatImage steppedDistanceField(const QImage& image, const FloatImage& mask, bool tileMode)
{
    // Semi-transparent parts are reduced before the border is added, and the border is one pixel
    // wide on each side. The field is therefore two larger than the sprite both ways: 90 by 70
    // pixels give 92 by 72 distances.
    const QImage reduced = DistanceField::reduceSemiTransparentParts(image);
    const QImage bordered = DistanceField::addBorder(
        reduced, tileMode ? DistanceField::BorderRepeat : DistanceField::BorderTransparent, 1);
    // An empty mask means that everything is selected. The mask gets a one-pixel border too, so
    // that it matches the bordered sprite, and that border repeats the mask's edge values, so a
    // selection does not end at the sprite's edge.
    const FloatImage selection = mask.isEmpty() ? FloatImage(image.size(), 1.0f) : mask;
    return DistanceField::distanceField(bordered, selection.addBorder(1, true));
}

QImage steppedNormalMap(const QImage& sprite, const BevelChain::Settings& s)
{
    const FloatImage distances = steppedDistanceField(sprite, FloatImage(), s.tileMode);
    // The rim height is a percentage of the rim width: a width of 16 at 100 gives 16, a width of 5
    // at 400 gives 20. The sign alone decides between a raised and a sunken bevel.
    float height = float(s.rimWidth) * float(s.rimHeight) / 100.0f;
    if (!s.directionUp)
        height = -height;
    FloatImage heights = DistanceField::distanceFieldToHeightField(distances, float(s.rimWidth), height);
    Blur::gaussianBlur(heights, s.smoothness);
    AngleImage slopes(heights.size(), AngleImage::Pixel());
    NormalMapper::heightMapToAngleImage(heights, slopes, QRect());
    // The slopes are cut back to the sprite only at this point. Until then the border has supplied
    // neighbours for the pixels at the sprite's edge.
    const AngleImage inner = slopes.subImage(QRect(1, 1, sprite.width(), sprite.height()));
    QImage normals(sprite.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(inner, normals);
    // Transparency is applied to the finished colours, with the sprite as reference, so it comes
    // after the conversion.
    NormalMapper::clearTransparency(sprite, normals, true);
    return normals;
}

// Anti-aliased shapes (a semi-transparent fringe around opaque cores), some
// with semi-transparent insides and holes, some touching the image border.
QImage shapes(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the shapes cover only part of it.
    image.fill(Qt::transparent);
    QRandomGenerator rng(seed);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        QPainterPath path;
        const QPointF c(rng.bounded(double(w)), rng.bounded(double(h)));
        // Radii run from 0.1 to 0.4 of the shorter side and centres lie anywhere, so some shapes
        // are cut off by the image border.
        const double r = (0.1 + rng.bounded(0.3)) * std::min(w, h);
        path.addEllipse(c, r, r * 0.7);
        path.addEllipse(c, r * 0.2, r * 0.3);
        // With the odd-even rule the small inner ellipse becomes a hole, which gives each shape an
        // inner edge as well. The fourth shape has alpha 140, so its inside is semi-transparent.
        path.setFillRule(Qt::OddEvenFill);
        p.setBrush(QColor(200, 100, 50, i == 3 ? 140 : 255));
        p.drawPath(path);
    }
    return image;
}

// Noise of opaque, semi-transparent and clear pixels over an opaque block:
// edges everywhere and in every direction.
QImage speckled(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    QRandomGenerator rng(seed);
    // One try for every 40 pixels: a 200 by 150 image gets 750 of them, some perhaps on the same
    // pixel.
    for (int i = 0; i < w * h / 40; ++i) {
        const int x = int(rng.bounded(w));
        const int y = int(rng.bounded(h));
        // The alpha is 0, 120 or 240; fully opaque pixels come only from the background.
        image.setPixel(x, y, qRgba(10, 20, 30, int(rng.bounded(3)) * 120));
    }
    return image;
}

// An opaque image with one hole. Its pixels touch all four borders, so the result there depends on
// whether the added border is transparent or repeats the image.
QImage filledToBorder(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(qRgba(90, 80, 70, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Clear mode erases under the shape whatever the brush colour, and antialiasing leaves
    // semi-transparent pixels around the hole.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(w * 0.3, h * 0.3, w * 0.3, h * 0.25));
    return image;
}

// A selection with hard and soft values, its edges cut through the shapes.
FloatImage selection(int w, int h, bool softEdges)
{
    // Starting from 0, columns beyond a fifth of the width and all but the last three rows are
    // selected. For 90 by 70 that is x from 19 and y up to 66.
    FloatImage mask(w, h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x > w / 5 && y < h - 3)
                mask.setPixel(x, y, softEdges && (x + 2 * y) % 11 == 0 ? 0.4f : 1.0f);
    // The soft variant gives one pixel in eleven, along slanted lines, a weight of 0.4, and puts
    // one weight above 1 on the right edge, where the mask's border picks it up.
    if (softEdges)
        mask.setPixel(w - 1, h / 2, 1.7f); // truncated where the border repeats it
    return mask;
}



// Slopes with every component somewhere, extremes included, so the clamping of the sums shows.
AngleImage randomSlopes(QSize size, quint32 seed)
{
    QRandomGenerator rng(seed);
    AngleImage slopes(size, AngleImage::Pixel());
    AngleImage::Pixel* p = slopes.data();
    for (qsizetype i = 0, n = qsizetype(size.width()) * size.height(); i < n; ++i) {
        // About one pixel in ten has x at either end of the 16-bit range and any y. The others
        // stay within 300 of zero, where adding a slope does not reach the limit.
        const bool extreme = rng.bounded(10) == 0;
        p[i] = extreme ? AngleImage::Pixel(qint16(rng.bounded(2) ? 32767 : -32768), qint16(rng.bounded(65536) - 32768))
                       : AngleImage::Pixel(qint16(rng.bounded(600) - 300), qint16(rng.bounded(600) - 300));
    }
    return slopes;
}

// Blocks past any rim and blocks outside the sprite meeting with no rim
// between them, across rows and down columns, on and off the multiples of 8
// the flat stretches keep to; one block climbs through a rim, and a rim
// touches the last columns.
FloatImage flatBlocks(int w, int h)
{
    // Of the inner bounds 96, 264, 64 and 200 are multiples of 8, while 170 and 131 are not.
    // Blocks thus meet both at the start of a stretch of eight and inside one.
    const int columns[] = {0, 96, 170, 264, w};
    const int rows[] = {0, 64, 131, 200, h};
    FloatImage field(w, h, 0.0f);
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            for (int y = rows[by]; y < std::min(h, rows[by + 1]); ++y) {
                for (int x = columns[bx]; x < std::min(w, columns[bx + 1]); ++x) {
                    // The blocks alternate like a chessboard between 200, which is past the rims
                    // used with this field, and 0, which is outside the sprite. Heights are level
                    // within a block and jump at its edge.
                    float d = (bx + by) % 2 ? 200.0f : 0.0f;
                    // This block rises by 0.5 per column, from 0 at column 170 to 46.5 at column
                    // 263. A rim of 20 is passed 40 columns in, so here rim and level heights
                    // share one block.
                    if (bx == 2 && by == 1)
                        d = float(x - columns[bx]) * 0.5f;
                    // A rim in the last columns, past the last whole 8.
                    if (by == 0 && x >= w - 2)
                        d = 5.0f;
                    field.setPixel(x, y, d);
                }
            }
        }
    }
    return field;
}

// Distances from 0 to 50 in steps of a quarter, with runs of one value.
FloatImage randomDistances(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    FloatImage field(w, h, 0.0f);
    float v = 0.0f;
    for (qsizetype i = 0; i < qsizetype(w) * h; ++i) {
        // A new value is drawn for about one sample in eight, so runs average eight samples and
        // carry on over row ends. Quarters are exact in binary, so the samples themselves bring in
        // no rounding.
        if (rng.bounded(8) == 0)
            v = float(rng.bounded(200)) / 4.0f;
        field.data()[i] = v;
    }
    return field;
}

void compareFields(const FloatImage& actual, const FloatImage& expected)
{
    // A failing check returns from this helper, so memcmp is not reached with sizes that differ.
    QCOMPARE(actual.size(), expected.size());
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 are equal as floats but
    // differ here.
    QVERIFY(std::memcmp(actual.constData(), expected.constData(),
                        size_t(expected.width()) * size_t(expected.height()) * sizeof(float))
            == 0);
}


// The settings of the current data row's columns width, height, smoothness,
// up and (where the row has it) tileMode.
BevelChain::Settings rowSettings(bool withTileMode)
{
    // QFETCH reads the current data row and works outside the test function too. It needs the
    // column to exist, which is why tileMode is fetched only for tables that have it. Here width
    // and height are those of the rim, not of an image.
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, smoothness);
    QFETCH(bool, up);
    BevelChain::Settings s;
    s.rimWidth = width;
    s.rimHeight = height;
    s.smoothness = smoothness;
    s.directionUp = up;
    if (withTileMode) {
        QFETCH(bool, tileMode);
        s.tileMode = tileMode;
    }
    return s;
}

} // namespace

class TestBevelChain : public QObject
{
    Q_OBJECT

private slots:
    void distanceFieldMatchesSteps_data();
    void distanceFieldMatchesSteps();
    void maskOfAnotherSize();
    void normalMapMatchesSteps_data();
    void normalMapMatchesSteps();
    void normalMapOnEveryInstructionSet_data();
    void normalMapOnEveryInstructionSet();
    void heightsLeaveASharedFieldAlone();
    void limitedFieldKeepsNearDistances_data();
    void limitedFieldKeepsNearDistances();
    void slopesMatchSteps_data();
    void slopesMatchSteps();
    void keptBlockFollowsEarlierJobs_data();
    void keptBlockFollowsEarlierJobs();
    void keptKnowledgeOfAnotherMapIsIgnored();
};

void TestBevelChain::distanceFieldMatchesSteps_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<FloatImage>("mask");
    QTest::addColumn<bool>("tileMode");
    const QImage blobs = shapes(90, 70, 4);
    const QImage border = filledToBorder(40, 30);
    for (const bool tile : {false, true}) {
        const char* mode = tile ? "tiled" : "edged";
        QTest::addRow("shapes, no mask, %s", mode) << blobs << FloatImage() << tile;
        QTest::addRow("shapes, all selected, %s", mode) << blobs << FloatImage(90, 70, 1.0f) << tile;
        QTest::addRow("shapes, hard selection, %s", mode) << blobs << selection(90, 70, false) << tile;
        QTest::addRow("shapes, soft selection, %s", mode) << blobs << selection(90, 70, true) << tile;
        QTest::addRow("to the border, %s", mode) << border << FloatImage() << tile;
        QTest::addRow("to the border, soft selection, %s", mode) << border << selection(40, 30, true) << tile;
        // The 24-bit format has no alpha, so the hole's edge disappears and all pixels count as
        // opaque. The premultiplied format below keeps its alpha and stores colours differently.
        QTest::addRow("24-bit, %s", mode) << border.convertToFormat(QImage::Format_RGB888) << FloatImage() << tile;
        QTest::addRow("premultiplied, %s", mode)
            << blobs.convertToFormat(QImage::Format_ARGB32_Premultiplied) << FloatImage() << tile;
        // For a single pixel the field is 3 by 3, and nearly all of it is border.
        QTest::addRow("one pixel, %s", mode) << border.copy(3, 3, 1, 1) << FloatImage() << tile;
        QTest::addRow("one row, %s", mode) << blobs.copy(0, 35, 90, 1) << FloatImage() << tile;
    }
    const QImage sprite = realSprite();
    // Missing resources are caught here, before null images could pass for a real sprite in the
    // rows that follow.
    QVERIFY(!sprite.isNull());
    QTest::newRow("real sprite") << sprite << FloatImage() << false;
    QTest::newRow("real sprite, tiled") << sprite << FloatImage() << true;
    QTest::newRow("real sprite, soft selection")
        << sprite << selection(sprite.width(), sprite.height(), true) << false;
}

void TestBevelChain::distanceFieldMatchesSteps()
{
    QFETCH(QImage, image);
    QFETCH(FloatImage, mask);
    QFETCH(bool, tileMode);
    compareFields(BevelChain::distanceField(image, mask, tileMode), steppedDistanceField(image, mask, tileMode));
}

void TestBevelChain::maskOfAnotherSize()
{
    // The field takes the mask's size; image pixels beyond it are not read and
    // mask pixels beyond the image are transparent.
    const QImage image = shapes(50, 40, 9);
    for (const bool tile : {false, true}) {
        // Each mask is smaller than the 50 by 40 image one way and larger the other. With the mask
        // of 30 by 45 the field is 32 by 47: 20 image columns are ignored and five mask rows have
        // no image under them.
        for (const QSize size : {QSize(30, 45), QSize(60, 20)}) {
            const FloatImage mask = selection(size.width(), size.height(), true);
            const QImage bordered = DistanceField::addBorder(DistanceField::reduceSemiTransparentParts(image),
                                                             tile ? DistanceField::BorderRepeat
                                                                  : DistanceField::BorderTransparent,
                                                             1);
            compareFields(BevelChain::distanceField(image, mask, tile),
                          DistanceField::distanceField(bordered, mask.addBorder(1, true)));
        }
    }
}

void TestBevelChain::normalMapMatchesSteps_data()
{
    QTest::addColumn<QImage>("sprite");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("smoothness");
    QTest::addColumn<bool>("tileMode");
    QTest::addColumn<bool>("up");
    const QImage blobs = shapes(120, 90, 7);
    // Values are matched to the columns by position: rim width, rim height in percent, smoothness,
    // tileMode, up. The two flags are both bool, so a swap would compile.
    QTest::newRow("defaults") << blobs << 16 << 100 << 8 << false << true;
    QTest::newRow("sunken, tiled") << blobs << 16 << 100 << 8 << true << false;
    QTest::newRow("steep, sharp") << blobs << 5 << 400 << 0 << false << true;
    // A rim width of 0 makes the height 0 too, since the height is a percentage of the width.
    QTest::newRow("flat") << blobs << 0 << 100 << 3 << false << true;
    QTest::newRow("wide, to the border") << filledToBorder(70, 50) << 40 << 25 << 12 << false << true;
    // A null sprite has to pass through the whole chain. Only size and format are compared then,
    // because there are no rows.
    QTest::newRow("empty sprite") << QImage() << 16 << 100 << 8 << false << true;
    const QImage sprite = realSprite();
    QVERIFY(!sprite.isNull());
    QTest::newRow("real sprite") << sprite.convertToFormat(QImage::Format_ARGB32) << 30 << 100 << 8 << false << true;
}

void TestBevelChain::normalMapMatchesSteps()
{
    QFETCH(QImage, sprite);
    const BevelChain::Settings s = rowSettings(true);
    const QImage actual = BevelChain::normalMap(sprite, s);
    const QImage expected = steppedNormalMap(sprite, s);
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(actual.format(), expected.format());
    // Four bytes per pixel are compared, so the byte RGB32 does not use for colour has to agree as
    // well.
    for (int y = 0; y < expected.height(); ++y)
        QVERIFY(std::memcmp(actual.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4) == 0);
}

void TestBevelChain::normalMapOnEveryInstructionSet_data()
{
    // The earlier table is built first, since it creates the columns that the rows below fill.
    normalMapMatchesSteps_data();
    const QImage ring = SampleSprite::ring(600);
    QTest::newRow("ring") << ring << 16 << 100 << 8 << false << true;
    QTest::newRow("ring, sharp") << ring << 16 << 100 << 0 << false << true;
    QTest::newRow("ring, three weights, sunken") << ring << 30 << 200 << 1 << false << false;
    QTest::newRow("one row") << ring.copy(0, 300, 600, 1) << 16 << 100 << 8 << false << true;
    QTest::newRow("two rows") << ring.copy(0, 300, 600, 2) << 16 << 100 << 8 << true << true;
    // At three columns the strip is narrower than the blur kernel, so the kernel reaches past both
    // edges at every pixel.
    QTest::newRow("narrower than the kernel") << ring.copy(300, 0, 3, 600) << 16 << 100 << 8 << false << true;
    QTest::newRow("one pixel") << ring.copy(300, 300, 1, 1) << 16 << 100 << 8 << false << true;
}

void TestBevelChain::normalMapOnEveryInstructionSet()
{
    QFETCH(QImage, sprite);
    const BevelChain::Settings s = rowSettings(true);
    for (const int level : blurInstructionSets()) {
        // The limit holds until this object goes out of scope at the end of the round. Both
        // results are made under it, so the chain is compared with the separate steps at the same
        // level, not one level with another.
        const BlurInstructionSetLimit limit(level);
        const QImage actual = BevelChain::normalMap(sprite, s);
        const QImage expected = steppedNormalMap(sprite, s);
        QCOMPARE(actual.size(), expected.size());
        QCOMPARE(actual.format(), expected.format());
        for (int y = 0; y < expected.height(); ++y)
            QVERIFY2(std::memcmp(actual.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4) == 0,
                     qPrintable(QStringLiteral("instruction set %1, row %2").arg(level).arg(y)));
    }
}

void TestBevelChain::heightsLeaveASharedFieldAlone()
{
    const FloatImage distances = BevelChain::distanceField(shapes(60, 50, 2), FloatImage(), false);
    // This copy keeps the samples shared, so heights is not the only user and has to write
    // elsewhere. The bytes saved next are a separate copy to compare with.
    const FloatImage before = distances;
    const QByteArray bytes = distances.toByteArray();
    BevelChain::Settings s;
    s.rimWidth = 10;
    s.smoothness = 2;
    const FloatImage shared = BevelChain::heights(distances, s);
    QCOMPARE(distances.toByteArray(), bytes);
    // An unshared field is reused, with the same heights.
    FloatImage own = BevelChain::distanceField(shapes(60, 50, 2), FloatImage(), false);
    // The address is kept before the field is moved in. Finding the result at the same address
    // shows that the moved field's own memory was reused and no second buffer was made.
    const float* samples = own.constData();
    const FloatImage inPlace = BevelChain::heights(std::move(own), s);
    QCOMPARE(inPlace.constData(), samples);
    QCOMPARE(inPlace.toByteArray(), shared.toByteArray());
}

void TestBevelChain::limitedFieldKeepsNearDistances_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<FloatImage>("mask");
    QTest::addColumn<bool>("tileMode");
    QTest::addColumn<float>("limit");
    const QImage big = SampleSprite::ring(700);
    // The limits run from 0, where every sample becomes 0, to 5000, which is longer than the
    // diagonal of a 702 by 702 field, about 993, and so changes nothing.
    for (const float limit : {0.0f, 1.0f, 2.5f, 16.0f, 60.0f, 255.0f, 5000.0f})
        QTest::addRow("ring, limit %g", double(limit)) << big << FloatImage() << false << limit;
    QTest::newRow("ring, no limit") << big << FloatImage() << false << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("ring, below 0") << big << FloatImage() << false << -3.0f;
    QTest::newRow("ring, tiled") << big << FloatImage() << true << 30.0f;
    QTest::newRow("ring, soft selection") << big << selection(700, 700, true) << false << 30.0f;
    QTest::newRow("ring, hard selection") << big << selection(700, 700, false) << false << 12.0f;
    for (const quint32 seed : {1u, 2u, 3u}) {
        const QImage blobs = shapes(300, 240, seed);
        QTest::addRow("shapes %u, limit 8", seed) << blobs << FloatImage() << false << 8.0f;
        QTest::addRow("shapes %u, limit 40, tiled", seed) << blobs << FloatImage() << true << 40.0f;
    }
    QTest::newRow("speckled") << speckled(200, 150, 5) << FloatImage() << false << 6.0f;
    // Tall enough to be swept in many strips of rows.
    QTest::newRow("speckled, tall") << speckled(300, 700, 6) << FloatImage() << false << 3.0f;
    QTest::newRow("speckled, tall, tiled") << speckled(250, 900, 8) << FloatImage() << true << 9.0f;
    QTest::newRow("shapes, tall") << shapes(500, 900, 11) << FloatImage() << false << 12.0f;
    QTest::newRow("shapes, tall, soft selection") << shapes(500, 900, 12) << selection(500, 900, true) << false << 20.0f;
    QTest::newRow("to the border, tiled") << filledToBorder(260, 200) << FloatImage() << true << 20.0f;
    QTest::newRow("one row") << SampleSprite::ring(400).copy(0, 200, 400, 1) << FloatImage() << false << 10.0f;
    // Random shapes, sizes, selections and limits, many of them tall enough for strips.
    QRandomGenerator rng(2026);
    // The generator has a fixed seed and is drawn from in a fixed order, so the same forty rows
    // come up in each run. Adding a draw anywhere would change all the rows after it.
    for (int i = 0; i < 40; ++i) {
        const int w = 20 + int(rng.bounded(240));
        const int h = 20 + int(rng.bounded(500));
        const QImage image = rng.bounded(2) ? shapes(w, h, rng.generate()) : speckled(w, h, rng.generate());
        // Kind 0 has no mask, 1 a hard selection and 2 a soft one.
        const int kind = int(rng.bounded(3));
        const FloatImage mask = kind == 0 ? FloatImage() : selection(w, h, kind == 2);
        const float limit = float(rng.bounded(40.0));
        QTest::addRow("random %d: %dx%d, limit %.2f", i, w, h, double(limit))
            << image << mask << bool(rng.bounded(2)) << limit;
    }
    const QImage sprite = realSprite();
    QVERIFY(!sprite.isNull());
    QTest::newRow("real sprite") << sprite << FloatImage() << false << 30.0f;
    QTest::newRow("real sprite, limit 4") << sprite << FloatImage() << false << 4.0f;
}

// Below the limit every distance keeps its bits; at or above it, the limit stands in.
void TestBevelChain::limitedFieldKeepsNearDistances()
{
    QFETCH(QImage, image);
    QFETCH(FloatImage, mask);
    QFETCH(bool, tileMode);
    QFETCH(float, limit);
    // The reference is the unlimited field, cut off afterwards. With a limit of 2.5 a distance of
    // 1 stays 1 and a distance of 7 becomes 2.5.
    const FloatImage full = BevelChain::distanceField(image, mask, tileMode);
    // NaN is no limit; one below 0 is 0.
    const float bound = std::isnan(limit) ? std::numeric_limits<float>::infinity() : std::max(0.0f, limit);
    FloatImage expected = full;
    // Asking for writable samples detaches expected from full, with which it shares them up to
    // here.
    float* samples = expected.data();
    for (qsizetype i = 0; i < qsizetype(expected.width()) * expected.height(); ++i)
        samples[i] = std::min(samples[i], bound);
    compareFields(BevelChain::distanceField(image, mask, tileMode, limit), expected);
}

void TestBevelChain::slopesMatchSteps_data()
{
    QTest::addColumn<FloatImage>("distances");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("smoothness");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QSize>("baseSize");
    // The origin is where the map's first pixel lies in the field: with (1, 1), map pixel (0, 0)
    // belongs to the field sample at column 1, row 1.
    QTest::addColumn<QPoint>("origin");
    // As the bevel job lays them out: the field one pixel larger than the map on every side.
    auto job = [](const char* name, const FloatImage& field, int width, int height, int smoothness, bool up) {
        QTest::newRow(name) << field << width << height << smoothness << up
                            << QSize(field.width() - 2, field.height() - 2) << QPoint(1, 1);
    };
    // A limit of 255 is far above the widest rim used here, 60, so the limited field still holds
    // each distance a rim needs.
    const FloatImage ring = BevelChain::distanceField(SampleSprite::ring(700), FloatImage(), false, 255.0f);
    job("ring", ring, 16, 100, 8, true);
    job("ring, sunken, steep", ring, 30, 400, 8, false);
    job("ring, wide and smooth", ring, 60, 100, 40, true);
    job("ring, three weights", ring, 16, 100, 1, true);
    job("ring, five weights", ring, 16, 100, 2, true);
    job("ring, sharp", ring, 16, 100, 0, true);
    job("ring, no rim", ring, 0, 100, 8, true);
    const QImage blobs = shapes(301, 1030, 3);
    job("shapes, tall", BevelChain::distanceField(blobs, FloatImage(), false), 20, 100, 8, true);
    job("shapes, tiled", BevelChain::distanceField(blobs, FloatImage(), true), 20, 100, 5, false);
    // A selection: the job cuts the sprite and its mask to the selection's box.
    const FloatImage mask = selection(301, 1030, true);
    // One pixel is added around the selected area and the result is cut to the image. The
    // selection covers columns 61 to 300 and rows 0 to 1026, so the box covers columns 60 to 300
    // and rows 0 to 1027.
    const QRect box = mask.nonEmptyArea().adjusted(-1, -1, 1, 1) & blobs.rect();
    job("shapes, soft selection", BevelChain::distanceField(blobs.copy(box), mask.subImage(box), false), 20, 100, 8,
        true);
    const QImage sprite = realSprite();
    QVERIFY(!sprite.isNull());
    job("real sprite", BevelChain::distanceField(sprite, FloatImage(), false), 30, 100, 8, true);
    job("one pixel", BevelChain::distanceField(blobs.copy(150, 500, 1, 1), FloatImage(), false), 16, 100, 8, true);
    const FloatImage blocks = flatBlocks(333, 270);
    job("flat blocks meeting", blocks, 20, 100, 8, true);
    job("flat blocks meeting, sharp", blocks, 20, 100, 0, false);
    // The same along whole rows (a width of whole stretches): past the rim
    // above, outside the sprite below.
    FloatImage halves(304, 230, 0.0f);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 304; ++x)
            halves.setPixel(x, y, 200.0f);
    job("flat halves meeting", halves, 20, 100, 8, true);
    // The map takes 150 by 120 pixels from the middle of a 333 by 270 field, so neither its left
    // edge at 101 nor its top at 77 falls on a multiple of 8.
    QTest::newRow("flat blocks, map inside the field")
        << blocks << 20 << 100 << 5 << true << QSize(150, 120) << QPoint(101, 77);

    // Fields of any shape, under maps placed anywhere.
    auto any = [](const char* name, QSize field, int smoothness, QSize base, QPoint origin) {
        // The rim of 40 lies inside the range of the random distances, so a field has samples on
        // the rim and beyond it. The seed comes from the size, which fixes the field for each row.
        QTest::newRow(name) << randomDistances(field.width(), field.height(), quint32(field.width() * 7 + field.height()))
                            << 40 << 100 << smoothness << true << base << origin;
    };
    any("one row high", QSize(300, 1), 8, QSize(300, 1), QPoint(0, 0));
    any("two rows high", QSize(300, 2), 8, QSize(300, 2), QPoint(0, 0));
    any("three rows high", QSize(300, 3), 8, QSize(298, 1), QPoint(1, 1));
    any("three rows high, sharp", QSize(300, 3), 0, QSize(300, 3), QPoint(0, 0));
    any("narrower than the kernel", QSize(6, 500), 8, QSize(4, 498), QPoint(1, 1));
    any("one column", QSize(1, 200), 8, QSize(1, 200), QPoint(0, 0));
    any("rows that split unevenly", QSize(257, 1001), 8, QSize(255, 999), QPoint(1, 1));
    any("map inside the field", QSize(300, 400), 8, QSize(100, 150), QPoint(37, 201));
    // The map would reach column 349 and row 549 of a field that ends at 299 and 399. Only its
    // upper left 150 by 150 pixels lie over samples.
    any("map over the field's corner", QSize(300, 400), 8, QSize(200, 300), QPoint(150, 250));
    any("map larger than the field", QSize(120, 90), 8, QSize(200, 150), QPoint(1, 1));
    // The map starts at column 130 and the field ends at column 119, so they do not meet at all.
    any("map beside the field", QSize(120, 90), 8, QSize(20, 20), QPoint(130, 5));
    any("map larger, sharp", QSize(120, 90), 0, QSize(200, 150), QPoint(3, 2));
    // A list shorter than the field: its heights are zero-padded, as the two steps make them.
    QTest::newRow("field without all its samples")
        << FloatImage(50, 40, QList<float>(300, 3.0f)) << 16 << 100 << 8 << true << QSize(48, 38) << QPoint(1, 1);
}

void TestBevelChain::slopesMatchSteps()
{
    QFETCH(FloatImage, distances);
    QFETCH(QSize, baseSize);
    QFETCH(QPoint, origin);
    const BevelChain::Settings s = rowSettings(false);
    // The base map holds extreme slopes, so the order of adding and clamping shows in the result.
    const AngleImage base = randomSlopes(baseSize, quint32(baseSize.width() + baseSize.height()));
    const QByteArray baseBytes = base.toByteArray();
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        // The two steps, with the full-size heights between them.
        FloatImage heights;
        // The reference goes through a complete height image, the step that addSlopes has to do
        // without changing any bit of the outcome.
        BevelChain::heights(distances, s, heights);
        AngleImage expected;
        NormalMapper::addHeightSlopes(heights, origin, base, expected);

        AngleImage fresh;
        BevelChain::addSlopes(distances, s, origin, base, fresh);
        QVERIFY2(fresh == expected, qPrintable(QStringLiteral("instruction set %1").arg(level)));

        // A kept block is written over whole.
        AngleImage kept(baseSize, AngleImage::Pixel(-5, 9));
        // The old content of the block, -5 and 9, must not show through, not even where the field
        // adds nothing.
        BevelChain::addSlopes(distances, s, origin, base, kept);
        QVERIFY(kept == expected);

        // The map itself as the target: base keeps its values.
        AngleImage alias = base;
        // Input and output are the same image here, so a base pixel must not be needed again once
        // it has been overwritten. The image also shares its samples with base at first, hence the
        // check that base still has its bytes.
        BevelChain::addSlopes(distances, s, origin, alias, alias);
        QVERIFY(alias == expected);
        QCOMPARE(base.toByteArray(), baseBytes);
    }
}

namespace {

// Whether map equals base outside the columns changes lists for each row, and
// the tiles cover every listed column.
bool differsOnlyWhereListed(const AngleImage& map, const AngleImage& base, const RowChanges& changes)
{
    // Unknown changes prove nothing, and differing sizes would make the pixel reads below invalid,
    // so both count as a failure.
    if (!changes.isKnown() || changes.rows.size() != size_t(base.height()) || map.size() != base.size())
        return false;
    const TileChanges tiles = changes.tiles();
    for (int y = 0; y < base.height(); ++y) {
        const RowChanges::Row& row = changes.rows[size_t(y)];
        int x = 0;
        // One round more than there are spans: the last one checks the pixels behind the final
        // span. In a row 10 wide with the span 2 to 5, the first round checks columns 0 and 1,
        // skips to 5, and the second checks 5 to 9. This relies on spans that are sorted and
        // exclude their end.
        for (int i = 0; i <= row.count; ++i) {
            const int end = i < row.count ? row.spans[i].first : base.width();
            for (; x < end; ++x)
                if (!(map.pixel(x, y) == base.pixel(x, y)))
                    return false;
            if (i < row.count) {
                // The probes are the first and the last column of a span; for 2 to 5 these are
                // columns 2 and 4.
                if (!tiles.anyMarked(y, row.spans[i].first, row.spans[i].first + 1)
                    || !tiles.anyMarked(y, row.spans[i].second - 1, row.spans[i].second))
                    return false;
                x = row.spans[i].second;
            }
        }
    }
    return true;
}

} // namespace

void TestBevelChain::keptBlockFollowsEarlierJobs_data()
{
    slopesMatchSteps_data();
}

// A slider moving: each job writes into the block of an earlier one, knowing
// where that differs from the map, and reads only the field's rows where the
// last job over the same width found no flat heights. Every result must be
// the fresh job's, bit for bit.
void TestBevelChain::keptBlockFollowsEarlierJobs()
{
    QFETCH(FloatImage, distances);
    QFETCH(QSize, baseSize);
    QFETCH(QPoint, origin);
    const BevelChain::Settings first = rowSettings(false);
    // Extremes in base: its clamped values differ from it, flat or not.
    const AngleImage base = randomSlopes(baseSize, quint32(baseSize.width() * 3 + baseSize.height()));
    QList<BevelChain::Settings> moves;
    // Moves 0 and 6 use the row's own settings. Moves 1 and 5 raise the height by 37 and 185, 2
    // switches the smoothing on or off, 3 roughly halves the rim width and 4 turns the direction
    // round, so each differs from the one before.
    for (int i = 0; i < 7; ++i) {
        BevelChain::Settings s = first;
        if (i == 1 || i == 5)
            s.rimHeight += 37 * i;
        if (i == 2)
            s.smoothness = first.smoothness > 0 ? 0 : 3;
        if (i == 3)
            s.rimWidth = first.rimWidth / 2 + 1;
        if (i == 4)
            s.directionUp = !first.directionUp;
        moves.append(s);
    }
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        // Two blocks taken in turn, as the preview holds the newest.
        AngleImage blocks[2];
        RowChanges changes[2];
        // The stretches describe the field and not a block, so one object serves both blocks,
        // while each block has its own record of changes.
        BevelChain::FieldStretches stretches;
        for (int step = 0; step < moves.size(); ++step) {
            const BevelChain::Settings& s = moves.at(step);
            AngleImage expected;
            // The reference is made without any earlier knowledge, in an empty image.
            BevelChain::addSlopes(distances, s, origin, base, expected);
            AngleImage& block = blocks[step % 2];
            RowChanges made;
            // The block was last written two steps ago, so the changes handed in are those
            // recorded then: step 2 gets what step 0 reported. The new record goes to a separate
            // object, so that the old one can be read while it is made.
            BevelChain::addSlopes(distances, s, origin, base, block, &changes[step % 2], &made, &stretches);
            QVERIFY2(block == expected, qPrintable(QStringLiteral("instruction set %1, step %2").arg(level).arg(step)));
            // A field with fewer samples than its size says gives no account of its changes. The
            // slopes must still be right, and the record has to stay unknown.
            if (distances.pixels().size() == qsizetype(distances.width()) * distances.height()) {
                QVERIFY2(differsOnlyWhereListed(block, base, made), qPrintable(QStringLiteral("step %1").arg(step)));
            } else {
                QVERIFY(!made.isKnown());
            }
            // The record is stored only now, after the checks, and replaces the one that described
            // the block's former content.
            changes[step % 2] = std::move(made);
        }
    }
}

// What is known of a block is used only for the block and the map it was made from.
void TestBevelChain::keptKnowledgeOfAnotherMapIsIgnored()
{
    const FloatImage field = BevelChain::distanceField(SampleSprite::ring(300), FloatImage(), false, 255.0f);
    const QSize size(field.width() - 2, field.height() - 2);
    const QPoint origin(1, 1);
    BevelChain::Settings s;
    const AngleImage base = randomSlopes(size, 11);
    AngleImage block;
    RowChanges made;
    BevelChain::FieldStretches stretches;
    // The first run has no earlier record to use. It fills the block and leaves the two kinds of
    // knowledge that the steps below present in the wrong place.
    BevelChain::addSlopes(field, s, origin, base, block, nullptr, &made, &stretches);

    // Another map of the same size (a painted stroke in between): the block is written whole.
    const AngleImage other = randomSlopes(size, 12);
    AngleImage expected;
    BevelChain::addSlopes(field, s, origin, other, expected);
    RowChanges next;
    // The record was made over base, and the map is now other. Both have the same size, so a size
    // check would not tell them apart; trusting the record would leave base's values wherever it
    // lists no change.
    BevelChain::addSlopes(field, s, origin, other, block, &made, &next, &stretches);
    QVERIFY(block == expected);

    // Knowledge of one block handed with another block.
    AngleImage stranger(size, AngleImage::Pixel(7, 7));
    // The record fits other but describes block, not this image filled with 7, 7. If it were used,
    // the sevens would remain outside the listed columns.
    BevelChain::addSlopes(field, s, origin, other, stranger, &next, nullptr, &stretches);
    QVERIFY(stranger == expected);

    // Stretches of another field of the same size.
    const FloatImage shifted = BevelChain::distanceField(SampleSprite::ring(300).transformed(QTransform().rotate(90)),
                                                         FloatImage(), false, 255.0f);
    QCOMPARE(shifted.size(), field.size());
    AngleImage turned;
    BevelChain::addSlopes(shifted, s, origin, other, turned);
    AngleImage withStretches;
    BevelChain::addSlopes(shifted, s, origin, other, withStretches, nullptr, nullptr, &stretches);
    QVERIFY(withStretches == turned);
}

LUMARETTO_TEST_CORE_MAIN(TestBevelChain)
#include "tst_bevelchain.moc"
