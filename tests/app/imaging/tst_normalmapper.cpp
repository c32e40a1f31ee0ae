/*
 * Checks the conversions between height fields, slope images and normal map colours, plus the
 * adding of slopes onto a base image and the clearing of colours under transparent sprites. The
 * anonymous namespace holds slow reference versions, one pixel at a time, and makers of seeded
 * random input. A test builds an input, runs the NormalMapper call on it and compares the result
 * with the reference or with numbers worked out by hand. Many targets start out filled with a
 * marker value, so that a pixel written by mistake, or left out by mistake, shows up in the
 * comparison.
 */
#include "testmain.h"
#include "angleimageprinter.h"

#include "base/error.h"
#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

using Pixel = AngleImage::Pixel;

namespace {

// The definitions, written out plainly, one pixel at a time.
qint16 refStore(float v)
{
    // The two ends differ. -128 passes on to the scaling and becomes -32768, the lowest qint16,
    // while anything above 127 becomes 127 * 256 = 32512 and not 32767.
    if (v < -128.0f)
        v = -128.0f;
    if (v > 127.0f)
        return 32512;
    const float s = 256.0f * v;
    // Adding half with the sign of s and then cutting off rounds halves away from zero: 2.5
    // becomes 3 and -2.5 becomes -3. At the low end -32768.5 is cut to -32768, so the cast still
    // fits.
    return qint16(std::trunc(s + (s < 0 ? -0.5f : 0.5f)));
}

// Slopes by a 3x3 Sobel filter, in units of 1/256. Each is the left or upper side minus the right
// or lower one, so heights that rise to the right or downwards give negative components.
AngleImage refSobel(const FloatImage& h)
{
    AngleImage out(h.size(), Pixel());
    const int w = h.width();
    const int ht = h.height();
    // Coordinates beyond an edge fall back to the nearest pixel inside, so the border rows and
    // columns are repeated outwards.
    auto at = [&](int x, int y) { return h.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, ht - 1)); };
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            // S is a column's sum weighted 1, 2, 1 and D its top minus its bottom. The tests
            // compare with == on rounded results, and the order of float additions can change the
            // last bit, so regrouping these sums could move a value across a rounding step.
            auto S = [&](int j) { return at(j, y - 1) + 2 * at(j, y) + at(j, y + 1); };
            auto D = [&](int j) { return at(j, y - 1) - at(j, y + 1); };
            // The weights on each side add up to 4 and the two sides lie two pixels apart, so
            // dividing by 8 gives the height change per pixel. For heights equal to x this is (4(x
            // - 1) - 4(x + 1)) / 8 = -1, stored as -256.
            const float sx = (S(x - 1) - S(x + 1)) / 8;
            const float sy = (D(x - 1) + 2 * D(x) + D(x + 1)) / 8;
            out.setPixel(x, y, Pixel(refStore(sx), refStore(sy)));
        }
    return out;
}

// Scales the vector (x, y, 1) to length one and packs it as opaque 0xffRRGGBB. The y component
// changes sign unless invertY is set. Red and green map -1..1 to 0..255; blue does the same, or
// with z8 maps 0..1 to 0..255.
quint32 refColor(Pixel p, bool invertY, bool z8)
{
    const float x = p.x / 256.0f;
    const float y = invertY ? p.y / 256.0f : p.y / -256.0f;
    const float d = std::sqrt(x * x + y * y + 1.0f);
    // With x slope 1 and y slope 0, d is 1.4142 and x / d is 0.7071, so red is 1.7071 * 127.5 +
    // 0.5 = 218.2, cut to 218 or 0xda. A component of zero gives exactly 128, or 0x80.
    const auto r = quint32(std::trunc((x / d + 1.0f) * 127.5f + 0.5f));
    const auto g = quint32(std::trunc((y / d + 1.0f) * 127.5f + 0.5f));
    // For that same slope the two scales part: 255 / 1.4142 + 0.5 = 180.8 gives 0xb4 with z8,
    // against 0xda without. On flat ground both give 0xff.
    const auto b = z8 ? quint32(std::trunc(255.0f / d + 0.5f)) : quint32(std::trunc((1.0f / d + 1.0f) * 127.5f + 0.5f));
    return 0xff000000u | r << 16 | g << 8 | b;
}

// About a quarter of the heights reach up to 1000 either way and the rest only up to 10.
// Differences between small neighbours stay inside the range of a slope, while the large ones run
// into the clamping, so one image exercises both.
FloatImage randomHeights(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    FloatImage image(w, h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, float(rng.bounded(2000.0) - 1000.0) * (rng.bounded(4) == 0 ? 1.0f : 0.01f));
    return image;
}

// The stretches where three rows hold one finite value.
std::vector<Blur::Flat> flatStretches(const std::vector<float>& above, const std::vector<float>& at,
                                      const std::vector<float>& below)
{
    // Stretches are half-open, from x up to but not including end. With 5 5 7 7 in two of the rows
    // and 5 5 7 0 in the third, the result is {0, 2} and {2, 3}: neighbouring stretches of
    // different values stay apart, and the last column belongs to none.
    std::vector<Blur::Flat> flat;
    const int w = int(at.size());
    for (int x = 0; x < w;) {
        int end = x;
        // end starts at x itself, so the first column has to pass the same test as the others.
        // Infinite values equal each other and would pass the comparisons, hence the check for a
        // finite value.
        while (end < w && std::isfinite(at[x]) && above[end] == at[x] && at[end] == at[x] && below[end] == at[x])
            ++end;
        if (end > x)
            flat.push_back({x, end});
        // Where no stretch was found end is still x, and without the step of one the loop would
        // never move on.
        x = std::max(end, x + 1);
    }
    return flat;
}

// About one component in eight is drawn from a list of limits and values around zero, the rest
// from the whole qint16 range. The list has 32767 too, a value refStore never returns, since its
// highest is 32512.
AngleImage randomSlopes(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    AngleImage image(w, h, Pixel());
    const qint16 extremes[] = {-32768, 32767, 32512, 0, -1, 1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto component = [&] {
                return rng.bounded(8) == 0 ? extremes[rng.bounded(6)] : qint16(rng.bounded(65536) - 32768);
            };
            // C++ leaves open which of the two calls runs first, so x and y may be swapped between
            // compilers. The tests work out their expected values from this same image and do not
            // depend on it.
            image.setPixel(x, y, Pixel(component(), component()));
        }
    return image;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, and the slot of the same name without the ending then runs once for each row,
// reading it with QFETCH; column names and types must match on both sides.
class TestNormalMapper : public QObject
{
    Q_OBJECT
private slots:
    void heightConstant();
    void heightRamps();
    void heightStepClamps();
    void heightThinImages();
    void heightRectangle();
    void heightMatchesDefinition_data();
    void heightMatchesDefinition();
    void slopesAddedOntoBase_data();
    void slopesAddedOntoBase();
    void slopesAddedRowByRow_data();
    void slopesAddedRowByRow();
    void colours_data();
    void colours();
    void coloursMatchDefinition();
    void coloursOfFlatRuns();
    void coloursRectangleAndTarget();
    void coloursNullTargetThrows();
    void coloursInsideRegion_data();
    void coloursInsideRegion();
    void coloursInsideRegionTarget();
    void heightsToColours_data();
    void heightsToColours();
    void fromColours_data();
    void fromColours();
    void fromColoursWholeImage();
    void clearTransparency_data();
    void clearTransparency();
    void clearTransparencyFormats();
    void manyPoolJobsAtOnce();
};

// Level ground has slope zero everywhere, also along the edges. The target starts at (9, 9), so
// zeros in it must have been written, and the empty QRect stands for the whole image.
void TestNormalMapper::heightConstant()
{
    AngleImage target(5, 4, Pixel(9, 9));
    NormalMapper::heightMapToAngleImage(FloatImage(5, 4, 3.25f), target, QRect());
    QCOMPARE(target, AngleImage(5, 4, Pixel()));
}

// A rise of one per pixel gives -256 inside. At the two ends the repeated border halves the
// difference: in column 0 the filter gives (0 - 4) / 8 = -0.5, stored as -128. The second ramp is
// the first with x and y exchanged.
void TestNormalMapper::heightRamps()
{
    FloatImage rampX(6, 3, 0.0f);
    FloatImage rampY(3, 6, 0.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            rampX.setPixel(x, y, float(x));
            rampY.setPixel(y, x, float(x));
        }
    AngleImage target(6, 3, Pixel());
    NormalMapper::heightMapToAngleImage(rampX, target, QRect());
    for (int y = 0; y < 3; ++y) {
        QCOMPARE(target.pixel(0, y), Pixel(-128, 0));
        for (int x = 1; x < 5; ++x)
            QCOMPARE(target.pixel(x, y), Pixel(-256, 0));
        QCOMPARE(target.pixel(5, y), Pixel(-128, 0));
    }
    AngleImage targetY(3, 6, Pixel());
    NormalMapper::heightMapToAngleImage(rampY, targetY, QRect());
    QCOMPARE(targetY.pixel(1, 0), Pixel(0, -128));
    QCOMPARE(targetY.pixel(2, 3), Pixel(0, -256));
    QCOMPARE(targetY.pixel(0, 5), Pixel(0, -128));
}

// A step from 0 to 1000 between columns 3 and 4 gives -4000 / 8 = -500 on both sides of it,
// clamped to -128 and stored as -32768. Column 2 sees only zeros, as the filter reaches just one
// pixel to each side.
void TestNormalMapper::heightStepClamps()
{
    FloatImage step(8, 2, 0.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x)
            step.setPixel(x, y, 1000.0f);
    AngleImage target(8, 2, Pixel());
    NormalMapper::heightMapToAngleImage(step, target, QRect());
    QCOMPARE(target.pixel(3, 0), Pixel(-32768, 0));
    QCOMPARE(target.pixel(4, 1), Pixel(-32768, 0));
    QCOMPARE(target.pixel(2, 0), Pixel(0, 0));
    // Mirrored, the step falls instead of rising: +500 is held at the upper limit, which is 32512
    // and not the opposite of -32768.
    step = step.mirrored(Direction::Horizontal);
    NormalMapper::heightMapToAngleImage(step, target, QRect());
    QCOMPARE(target.pixel(3, 0), Pixel(32512, 0));
}

void TestNormalMapper::heightThinImages()
{
    // One row: above and below are the row itself; one column: left and right are itself.
    const FloatImage row(3, 1, QList<float>{0.0f, 8.0f, 16.0f});
    // The single row counts for all three rows of the filter, so the weights still add up to 4.
    // The middle pixel gets (0 - 64) / 8 = -8, stored as -2048, and the ends get half of that.
    AngleImage target(3, 1, Pixel());
    NormalMapper::heightMapToAngleImage(row, target, QRect());
    QCOMPARE(target.pixels(), QList<Pixel>({Pixel(-1024, 0), Pixel(-2048, 0), Pixel(-1024, 0)}));
    const FloatImage column(1, 3, QList<float>{0.0f, 8.0f, 16.0f});
    AngleImage targetColumn(1, 3, Pixel());
    NormalMapper::heightMapToAngleImage(column, targetColumn, QRect());
    QCOMPARE(targetColumn.pixels(), QList<Pixel>({Pixel(0, -1024), Pixel(0, -2048), Pixel(0, -1024)}));
    // An empty height field has nothing to convert, and the target must keep both its size and its
    // contents.
    AngleImage untouched(1, 1, Pixel(4, 4));
    NormalMapper::heightMapToAngleImage(FloatImage(), untouched, QRect());
    QCOMPARE(untouched.pixel(0, 0), Pixel(4, 4));
}

void TestNormalMapper::heightRectangle()
{
    const FloatImage heights = randomHeights(20, 12, 7);
    // The expected slopes come from the whole field, so pixels on the rectangle's border must use
    // the heights just outside it. Treating the rectangle as an image of its own would repeat its
    // edges and give other values there.
    const AngleImage full = refSobel(heights);
    const Pixel marker(11, 22);
    AngleImage target(20, 12, marker);
    const QRect rect(3, 2, 9, 5);
    NormalMapper::heightMapToAngleImage(heights, target, rect);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            QCOMPARE(target.pixel(x, y), rect.contains(x, y) ? full.pixel(x, y) : marker);

    // Partly outside: clipped to the image; a smaller target is never written past.
    AngleImage clipped(20, 12, marker);
    // Only columns 15 to 19 and rows 10 to 11 of this rectangle lie in the image. Column 14 is
    // just outside and must keep the marker.
    NormalMapper::heightMapToAngleImage(heights, clipped, QRect(15, 10, 30, 30));
    QCOMPARE(clipped.pixel(19, 11), full.pixel(19, 11));
    QCOMPARE(clipped.pixel(14, 11), marker);
    // The target's last pixel still takes its slope from heights at column 4 and row 4, which
    // exist in the field though not in the target.
    AngleImage small(4, 4, marker);
    NormalMapper::heightMapToAngleImage(heights, small, QRect(0, 0, 20, 12));
    QCOMPARE(small.pixel(3, 3), full.pixel(3, 3));
    QCOMPARE(small.size(), QSize(4, 4));
}

// At 2x2 every pixel lies in a corner, so each one reads repeated borders in both directions.
void TestNormalMapper::heightMatchesDefinition_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("2x2") << 2 << 2;
    QTest::newRow("odd widths") << 13 << 7;
    QTest::newRow("large, in bands") << 517 << 300;
}

void TestNormalMapper::heightMatchesDefinition()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // The seed depends on the size, so the rows get different heights, yet the same ones on every
    // run: 13x7 uses 13 * 31 + 7 = 410.
    const FloatImage heights = randomHeights(width, height, quint32(width * 31 + height));
    AngleImage target(width, height, Pixel());
    NormalMapper::heightMapToAngleImage(heights, target, QRect());
    QCOMPARE(target, refSobel(heights));
}

// The origin is the field pixel whose slope goes to the base's pixel (0, 0). In the bevel layout
// the field is one pixel wider than the base on each side, 519 = 517 + 2, so each base pixel has
// real neighbours.
void TestNormalMapper::slopesAddedOntoBase_data()
{
    QTest::addColumn<QSize>("fieldSize");
    QTest::addColumn<QSize>("baseSize");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<bool>("flat");
    QTest::newRow("bevel layout, in bands") << QSize(519, 302) << QSize(517, 300) << QPoint(1, 1) << false;
    QTest::newRow("flat field with hills") << QSize(131, 42) << QSize(129, 40) << QPoint(1, 1) << true;
    QTest::newRow("same size") << QSize(31, 17) << QSize(31, 17) << QPoint(0, 0) << false;
    // Starting from (1, 1), a 20x10 field covers only 19x9 pixels of the base; the others must
    // come through unchanged.
    QTest::newRow("field smaller than base") << QSize(20, 10) << QSize(30, 30) << QPoint(1, 1) << false;
    QTest::newRow("field larger than base") << QSize(50, 50) << QSize(20, 20) << QPoint(5, 7) << false;
    // Column 25 is past the field's 20 columns, so no slope reaches the base. The empty field
    // below ends the same way.
    QTest::newRow("origin outside the field") << QSize(20, 20) << QSize(10, 10) << QPoint(25, 3) << false;
    QTest::newRow("empty field") << QSize(0, 0) << QSize(9, 4) << QPoint(1, 1) << false;
    QTest::newRow("single pixel") << QSize(3, 3) << QSize(1, 1) << QPoint(1, 1) << false;
}

void TestNormalMapper::slopesAddedOntoBase()
{
    QFETCH(QSize, fieldSize);
    QFETCH(QSize, baseSize);
    QFETCH(QPoint, origin);
    QFETCH(bool, flat);
    FloatImage heights = randomHeights(fieldSize.width(), fieldSize.height(), 5);
    if (flat) {
        // Level ground with a few hills: most runs of eight add no slope at all.
        heights = FloatImage(fieldSize, 7.5f);
        for (int i = 0; i < 12; ++i)
            heights.setPixel((i * 37) % fieldSize.width(), (i * 11) % fieldSize.height(), 7.5f + float(i * 40));
    }
    // Extreme components show the clamping of the sum, also where no slope is added.
    const AngleImage base = randomSlopes(baseSize.width(), baseSize.height(), 6);
    const AngleImage baseBefore = base.subImage(base.rect());

    // The steps written out: slopes into an image of their own, added onto a copy.
    AngleImage slopes(heights.size(), Pixel());
    const QRect inner(origin, base.size());
    NormalMapper::heightMapToAngleImage(heights, slopes, inner);
    // expected begins as the same image as base. Whether the blit gave it a block of its own
    // decides which pointer the check on reused asks for further down.
    AngleImage expected = base;
    AngleImagePainter painter(&expected);
    painter.blit<AngleBlendMode::Add>(QPoint(0, 0), slopes, inner);

    // The first of three kinds of target: one with no pixels yet, which has to take on the base's
    // size.
    AngleImage fresh;
    NormalMapper::addHeightSlopes(heights, origin, base, fresh);
    QCOMPARE(fresh, expected);

    // A block nobody else holds is written over whole, whatever it held.
    AngleImage reused(baseSize, Pixel(-7, 7));
    // The address is kept to show that the call writes into the block already there and does not
    // allocate another.
    const Pixel* block = reused.constData();
    NormalMapper::addHeightSlopes(heights, origin, base, reused);
    QCOMPARE(reused, expected);
    // Where nothing is added, the result is base itself.
    QCOMPARE(reused.constData(), expected.constData() == base.constData() ? base.constData() : block);

    // A shared target (here base itself) gets a block of its own.
    AngleImage alias = base;
    NormalMapper::addHeightSlopes(heights, origin, alias, alias);
    QCOMPARE(alias, expected);
    QCOMPARE(base, baseBefore);
}

void TestNormalMapper::slopesAddedRowByRow_data()
{
    // QtTest adds columns and rows to the table of whichever test is being prepared, so calling
    // the other slot gives this test the same cases.
    slopesAddedOntoBase_data();
}

// Feeds SlopeAdder one row at a time and expects the result of addHeightSlopes on the whole field.
void TestNormalMapper::slopesAddedRowByRow()
{
    QFETCH(QSize, fieldSize);
    QFETCH(QSize, baseSize);
    QFETCH(QPoint, origin);
    QFETCH(bool, flat);
    FloatImage heights = flat ? FloatImage(fieldSize, 7.5f) : randomHeights(fieldSize.width(), fieldSize.height(), 5);
    if (flat)
        heights.setPixel(fieldSize.width() / 2, fieldSize.height() / 2, 90.0f);
    const AngleImage base = randomSlopes(baseSize.width(), baseSize.height(), 6);
    AngleImage expected;
    NormalMapper::addHeightSlopes(heights, origin, base, expected);

    // The rows handed in last to first, each with its neighbours from a copy
    // of its own: the adder keeps nothing from one row to the next. Once
    // without flat stretches, once with every one the rows have.
    for (const bool withFlats : {false, true}) {
        AngleImage target(baseSize, Pixel(-7, 7));
        const NormalMapper::SlopeAdder adder(heights.size(), origin, base, target);
        const int w = heights.width();
        const int h = heights.height();
        // The range may be empty and begin past the field: with no rows, h is 0 while the origin's
        // row is 1. The check then forces endRow() down to firstRow() at most, so the loop below
        // does not run and std::clamp is never called with an upper bound of -1.
        QVERIFY(adder.firstRow() >= 0 && adder.endRow() <= std::max(h, adder.firstRow()));
        for (int y = adder.endRow() - 1; y >= adder.firstRow(); --y) {
            auto copy = [&](int row) {
                // Row -1 becomes row 0 and row h becomes row h - 1. The caller of addRow has to
                // supply these repeated edge rows itself.
                const float* at = heights.constData() + qsizetype(std::clamp(row, 0, h - 1)) * w;
                return std::vector<float>(at, at + w);
            };
            const std::vector<float> above = copy(y - 1), at = copy(y), below = copy(y + 1);
            // y counts rows of the field, not of the base. With the origin at (1, 1), field row 1
            // adds to the base's row 0.
            adder.addRow(y, above.data(), at.data(), below.data(),
                         withFlats ? flatStretches(above, at, below) : std::vector<Blur::Flat>());
        }
        // The comparison covers rows for which addRow was not called as well. These must hold the
        // base's slopes, not the (-7, 7) they were filled with.
        QCOMPARE(target, expected);
    }
}

void TestNormalMapper::colours_data()
{
    QTest::addColumn<Pixel>("slope");
    QTest::addColumn<bool>("invertY");
    QTest::addColumn<bool>("z8");
    QTest::addColumn<quint32>("colour");
    QTest::newRow("flat, 7-bit z") << Pixel() << false << false << 0xff8080ffu;
    QTest::newRow("flat, 8-bit z") << Pixel() << true << true << 0xff8080ffu;
    QTest::newRow("x slope 1, 7-bit z") << Pixel(256, 0) << false << false << 0xffda80dau;
    QTest::newRow("x slope 1, 8-bit z") << Pixel(256, 0) << false << true << 0xffda80b4u;
    QTest::newRow("y slope 1") << Pixel(0, 256) << false << false << 0xff8025dau;
    QTest::newRow("y slope 1 inverted") << Pixel(0, 256) << true << false << 0xff80dadau;
    // Here x is -128 and y, with its sign changed, is +128, so d is 181.02. Red is 0.2929 * 127.5
    // + 0.5 = 37.8, or 0x25, green 218 or 0xda, and blue just above the middle at 128.7, cut to
    // 0x80.
    QTest::newRow("most negative") << Pixel(-32768, -32768) << false << false << 0xff25da80u;
    // With d at 179.6, blue is 255 / 179.6 + 0.5 = 1.92, cut to 1: on the z8 scale a steep slope
    // comes close to zero and not to 0x80.
    QTest::newRow("largest") << Pixel(32512, 32512) << false << true << 0xffda2501u;
}

// The function for a single slope, the reference and the conversion of an image must give the same
// colour.
void TestNormalMapper::colours()
{
    QFETCH(Pixel, slope);
    QFETCH(bool, invertY);
    QFETCH(bool, z8);
    QFETCH(quint32, colour);
    QCOMPARE(NormalMapper::slopeToColor(slope, invertY, z8), colour);
    QCOMPARE(refColor(slope, invertY, z8), colour);
    QImage target(5, 1, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(AngleImage(5, 1, slope), target, QRect(), invertY, z8);
    for (int x = 0; x < 5; ++x)
        QCOMPARE(quint32(target.pixel(x, 0)), colour);
}

void TestNormalMapper::coloursMatchDefinition()
{
    const AngleImage slopes = randomSlopes(263, 301, 99);
    for (bool invertY : {false, true})
        for (bool z8 : {false, true}) {
            QImage target(263, 301, QImage::Format_RGB32);
            NormalMapper::angleImageToNormalMap(slopes, target, QRect(), invertY, z8);
            for (int y = 0; y < slopes.height(); ++y)
                for (int x = 0; x < slopes.width(); ++x)
                    if (quint32(target.pixel(x, y)) != refColor(slopes.pixel(x, y), invertY, z8))
                        QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));
        }
}

void TestNormalMapper::coloursOfFlatRuns()
{
    // Runs of equal slopes of every length and at every offset, broken by
    // single pixels and by runs of another slope: each colour is its own pixel's.
    const qint16 extremes[] = {-32768, 32767, 0, 300, -200};
    AngleImage slopes(97, 40, Pixel(300, -200));
    QRandomGenerator rng(4);
    for (int y = 0; y < slopes.height(); ++y) {
        // Starting at y % 11 shifts the first run from row to row. Every third row has runs of 1
        // to 3 pixels, the others 1 to 17.
        int x = y % 11;
        while (x < slopes.width()) {
            const Pixel other(extremes[rng.bounded(5)], extremes[rng.bounded(5)]);
            const int run = 1 + rng.bounded(y % 3 == 0 ? 3 : 17);
            for (int i = 0; i < run && x < slopes.width(); ++i, ++x)
                slopes.setPixel(x, y, other);
            // Leaves 0 to 19 pixels of the background slope (300, -200) before the next run. A gap
            // of 0 puts two runs side by side.
            x += rng.bounded(20);
        }
    }
    for (bool invertY : {false, true})
        for (bool z8 : {false, true}) {
            QImage target(97, 40, QImage::Format_RGB32);
            NormalMapper::angleImageToNormalMap(slopes, target, QRect(), invertY, z8);
            for (int y = 0; y < slopes.height(); ++y)
                for (int x = 0; x < slopes.width(); ++x)
                    if (quint32(target.pixel(x, y)) != refColor(slopes.pixel(x, y), invertY, z8))
                        QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));
        }
}

void TestNormalMapper::coloursRectangleAndTarget()
{
    const AngleImage slopes(6, 4, Pixel(256, 0));
    QImage target(8, 5, QImage::Format_ARGB32);
    target.fill(0x12345678u);
    // Slopes and target share their coordinates, so the area written is where the rectangle, the
    // 6x4 slopes and the 8x5 target overlap: columns 4 to 5 and rows 2 to 3.
    NormalMapper::angleImageToNormalMap(slopes, target, QRect(4, 2, 10, 10), false, false);
    QCOMPARE(quint32(target.pixel(4, 2)), 0xffda80dau);
    QCOMPARE(quint32(target.pixel(5, 3)), 0xffda80dau);
    QCOMPARE(quint32(target.pixel(6, 3)), 0x12345678u); // beyond the slopes
    QCOMPARE(quint32(target.pixel(3, 2)), 0x12345678u);
    NormalMapper::angleImageToNormalMap(slopes, target, QRect(20, 20, 2, 2), false, false);
    QCOMPARE(quint32(target.pixel(0, 0)), 0x12345678u);

    // A target smaller than the slopes is written only where it exists.
    QImage small(2, 2, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, small);
    QCOMPARE(small.size(), QSize(2, 2));
    QCOMPARE(quint32(small.pixel(1, 1)), 0xffda80dau);
    // Another depth is converted rather than overrun.
    QImage grey(6, 4, QImage::Format_Grayscale8);
    NormalMapper::angleImageToNormalMap(slopes, grey);
    QCOMPARE(grey.depth(), 32);
    QCOMPARE(quint32(grey.pixel(5, 3)), 0xffda80dau);

    // An empty slope image leaves the target untouched.
    QImage untouched(2, 2, QImage::Format_RGB32);
    untouched.fill(0xff010203u);
    NormalMapper::angleImageToNormalMap(AngleImage(), untouched);
    QCOMPARE(quint32(untouched.pixel(0, 0)), 0xff010203u);
}

// QImage turns out null when its pixels cannot be allocated, so a null target is reported as lack
// of memory and not passed over.
void TestNormalMapper::coloursNullTargetThrows()
{
    QImage target;
    QVERIFY_THROWS_EXCEPTION(OutOfMemoryError, NormalMapper::angleImageToNormalMap(AngleImage(2, 2, Pixel()), target));
}

void TestNormalMapper::coloursInsideRegion_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("rects");
    const int t = 64;
    QTest::newRow("empty") << QSize(130, 70) << QList<QRect>{};
    QTest::newRow("one tile") << QSize(200, 150) << QList<QRect>{QRect(t, t, t, t)};
    // The map's size is off the tile grid: the last tiles are cut.
    QTest::newRow("edge tiles") << QSize(200, 150)
                                << QList<QRect>{QRect(3 * t, 0, t, t), QRect(0, 2 * t, t, t), QRect(3 * t, 2 * t, t, t)};
    QTest::newRow("two tiles in every row") << QSize(200, 150)
                                            << QList<QRect>{QRect(t, 0, t, 3 * t), QRect(3 * t, 0, t, 3 * t)};
    QTest::newRow("touching tiles along a row")
        << QSize(300, 100) << QList<QRect>{QRect(0, t, t, t), QRect(t, t, t, t), QRect(2 * t, t, t, t)};
    QTest::newRow("past the edges") << QSize(100, 90) << QList<QRect>{QRect(-10, -10, 30, 30), QRect(90, 80, 40, 40)};
    // One rectangle begins just right of the last column, 99, and the other lies below the last
    // row, 89, so the target must stay as it was.
    QTest::newRow("off the map") << QSize(100, 90) << QList<QRect>{QRect(100, 0, 10, 10), QRect(-20, 95, 300, 3)};
    QTest::newRow("narrow pieces") << QSize(50, 40)
                                   << QList<QRect>{QRect(1, 1, 3, 5), QRect(7, 1, 9, 5), QRect(0, 20, 1, 1),
                                                   QRect(49, 39, 1, 1), QRect(12, 3, 30, 1)};
    // Neighbouring tiles touch only at their corners, so QRegion cannot join them along a row. The
    // last column starts at 512 and keeps 8 of its 64 pixels.
    QList<QRect> checkerboard;
    for (int row = 0; row < 7; ++row)
        for (int column = row % 2; column < 9; column += 2)
            checkerboard.append(QRect(column * t, row * t, t, t));
    QTest::newRow("checkerboard of tiles") << QSize(520, 400) << checkerboard;
    // Enough pixels to be shared between threads, in rows of very different widths.
    QList<QRect> ring;
    for (int row = 0; row < 11; ++row)
        for (int column = 0; column < 15; ++column) {
            // Takes the tiles whose centre is more than 180 and less than 320 pixels from (450,
            // 350). The first twelve tiles of the top row are added whatever their distance, which
            // makes that row 768 pixels wide.
            const double d = std::hypot(column * t + t / 2 - 450.0, row * t + t / 2 - 350.0);
            if (std::abs(d - 250.0) < 70.0 || (row == 0 && column < 12))
                ring.append(QRect(column * t, row * t, t, t));
        }
    QTest::newRow("ring of tiles") << QSize(900, 700) << ring;
    QTest::newRow("every tile") << QSize(700, 500) << QList<QRect>{QRect(0, 0, 704, 512)};
}

void TestNormalMapper::coloursInsideRegion()
{
    // Inside the region, exactly the colours of a whole conversion; outside,
    // the target as it was.
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, rects);
    QRegion region;
    // QRegion joins rectangles that touch or overlap, so the converter gets the region's own
    // pieces and not this list: three touching tiles arrive as one piece 192 pixels wide.
    for (const QRect& r : rects)
        region += r;
    AngleImage slopes = randomSlopes(size.width(), size.height(), 31);
    // Runs of one value, which the converter copies rather than computes.
    AngleImagePainter(&slopes).fillRect<AngleBlendMode::Set>(0, size.height() / 3, size.width(), 9, Pixel(300, -20));
    AngleImagePainter(&slopes).fillRect<AngleBlendMode::Set>(size.width() / 2, 0, 17, size.height(), Pixel(-5, 5));
    const quint32 untouched = 0xff010203u;
    for (bool invertY : {false, true})
        for (bool z8 : {false, true}) {
            QImage whole(size, QImage::Format_RGB32);
            NormalMapper::angleImageToNormalMap(slopes, whole, QRect(), invertY, z8);
            QImage expected(size, QImage::Format_RGB32);
            expected.fill(untouched);
            for (const QRect& r : region) {
                // A rectangle that misses the map gives an empty intersection, whose bottom is
                // above its top, so the loops skip it.
                const QRect inside = r & expected.rect();
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        expected.setPixel(x, y, whole.pixel(x, y));
            }
            QImage target(size, QImage::Format_RGB32);
            target.fill(untouched);
            NormalMapper::angleImageToNormalMap(slopes, target, region, invertY, z8);
            QCOMPARE(target, expected);
        }
}

void TestNormalMapper::coloursInsideRegionTarget()
{
    const AngleImage slopes(6, 4, Pixel(256, 0));
    // In the 5x3 target the second square keeps only column 4, and the third rectangle, from row 3
    // on, falls outside. In the 6x4 one it is this third rectangle that covers pixel (5, 3).
    const QRegion region = QRegion(0, 0, 2, 2) + QRegion(4, 0, 2, 2) + QRegion(1, 3, 9, 9);
    // A target smaller than the slopes is written only where it exists.
    QImage small(5, 3, QImage::Format_RGB32);
    small.fill(0xff010203u);
    NormalMapper::angleImageToNormalMap(slopes, small, region, false, false);
    QCOMPARE(small.size(), QSize(5, 3));
    QCOMPARE(quint32(small.pixel(4, 1)), 0xffda80dau);
    QCOMPARE(quint32(small.pixel(2, 1)), 0xff010203u);
    // Another depth is converted rather than overrun.
    QImage grey(6, 4, QImage::Format_Grayscale8);
    NormalMapper::angleImageToNormalMap(slopes, grey, region, false, false);
    QCOMPARE(grey.depth(), 32);
    QCOMPARE(quint32(grey.pixel(5, 3)), 0xffda80dau);
    QImage none;
    QVERIFY_THROWS_EXCEPTION(OutOfMemoryError,
                             NormalMapper::angleImageToNormalMap(slopes, none, region, false, false));
}

void TestNormalMapper::heightsToColours_data()
{
    QTest::addColumn<QRect>("view");
    QTest::addColumn<bool>("invertY");
    QTest::addColumn<bool>("z8");
    QTest::newRow("inside a border") << QRect(1, 1, 211, 150) << false << false;
    QTest::newRow("whole field, options") << QRect(0, 0, 213, 152) << true << true;
    QTest::newRow("corner") << QRect(150, 100, 63, 52) << true << false;
    // The field ends at column 212 and row 151, so only the first 13 columns and 12 rows of this
    // view receive colours.
    QTest::newRow("past the field") << QRect(200, 140, 30, 30) << false << true;
}

void TestNormalMapper::heightsToColours()
{
    QFETCH(QRect, view);
    QFETCH(bool, invertY);
    QFETCH(bool, z8);
    const FloatImage heights = randomHeights(213, 152, 5);
    // The expected colours come from slopes already rounded to 1/256. Going from heights to
    // colours in one call must therefore give what the two separate steps give, rounding in
    // between included.
    const AngleImage slopes = refSobel(heights);
    QImage target(view.size(), QImage::Format_ARGB32);
    target.fill(0x12345678u);
    // The target's pixel (0, 0) shows the field at the view's top left corner. Heights around the
    // view still count for the slopes along its edges.
    NormalMapper::heightMapToNormalMap(heights, view.topLeft(), target, invertY, z8);
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            const QPoint at = view.topLeft() + QPoint(x, y);
            // Where the field has no heights the target keeps its pixels.
            const quint32 expected
                = heights.rect().contains(at) ? refColor(slopes.pixel(at.x(), at.y()), invertY, z8) : 0x12345678u;
            if (quint32(target.pixel(x, y)) != expected)
                QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));
        }
    }
    QImage none;
    QVERIFY_THROWS_EXCEPTION(OutOfMemoryError, NormalMapper::heightMapToNormalMap(heights, QPoint(), none, false, false));
}

void TestNormalMapper::fromColours_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<Pixel>("slope");
    // No byte stands for exactly zero: 128 / 127.5 - 1 is 0.0039, which times 256 rounds to 1. The
    // y component changes sign on the way back, hence -1.
    QTest::newRow("flat colour is not quite flat") << 0xff8080ffu << Pixel(1, -1);
    // Red and green at 255 give x = y = 1, which leaves nothing for z. Its square is held at 1e-6,
    // so z is 0.001 and the slopes of 1000 either way are clamped to the two limits.
    QTest::newRow("outside the unit circle") << 0xffffffffu << Pixel(32512, -32768);
    QTest::newRow("zero red and green") << 0xff000000u << Pixel(-32768, 32512);
    QTest::newRow("blue and alpha ignored") << 0x00808000u << Pixel(1, -1);
    // Slope 256 turns into this colour, but the way back gives 258: red 218 is 0.7098 and z comes
    // out as 0.7044, a ratio of 1.0077. Conversion there and back is not exact.
    QTest::newRow("x slope 1") << 0xffda80dau << Pixel(258, -1);
}

void TestNormalMapper::fromColours()
{
    QFETCH(quint32, colour);
    QFETCH(Pixel, slope);
    QCOMPARE(NormalMapper::colorToSlope(colour), slope);
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(colour);
    // The target has another size and other contents, both of which the conversion must replace.
    AngleImage target(1, 1, Pixel(7, 7));
    NormalMapper::normalMapToAngleImage(image, target);
    QCOMPARE(target, AngleImage(3, 2, slope));
}

void TestNormalMapper::fromColoursWholeImage()
{
    // Every red/green pair, through the table and in bands, equals the definition.
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, y, 77));
    AngleImage target;
    NormalMapper::normalMapToAngleImage(image, target);
    QCOMPARE(target.size(), QSize(256, 256));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float nx = x / 127.5f - 1.0f;
            const float ny = y / 127.5f - 1.0f;
            const float nz = std::sqrt(std::max(1e-6f, 1.0f - nx * nx - ny * ny));
            // The minus on y undoes the change of sign that refColor makes without invertY.
            const Pixel expected(refStore(nx / nz), refStore(-(ny / nz)));
            if (target.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));
        }
    // Other formats are read by their colours.
    AngleImage fromRgb888;
    NormalMapper::normalMapToAngleImage(image.convertToFormat(QImage::Format_RGB888), fromRgb888);
    QCOMPARE(fromRgb888, target);
    // Premultiplied colours are read as the colours they stand for.
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 100 at alpha 128 stands for a red of about 199, which is above the middle and gives a
    // positive x. Read as it is stored, 100 would give a negative x, so the check on the sign
    // below tells the two readings apart.
    premultiplied.setPixel(0, 0, qRgba(100, 100, 128, 128));
    AngleImage fromPremultiplied;
    NormalMapper::normalMapToAngleImage(premultiplied, fromPremultiplied);
    AngleImage fromUnpremultiplied;
    NormalMapper::normalMapToAngleImage(premultiplied.convertToFormat(QImage::Format_RGB32), fromUnpremultiplied);
    QCOMPARE(fromPremultiplied, fromUnpremultiplied);
    QVERIFY(fromPremultiplied.pixel(0, 0).x > 0);
    // before shares its pixels with same, so the conversion must give same a block of its own,
    // even though the size already fits.
    AngleImage same(256, 256, Pixel(3, 3));
    const AngleImage before = same;
    NormalMapper::normalMapToAngleImage(image, same);
    QCOMPARE(same, target);
    QCOMPARE(before, AngleImage(256, 256, Pixel(3, 3)));
}

// With a transparent background the map takes over the sprite's alpha; with an opaque one it stays
// at 0xff. In both cases the colour is replaced by the flat 0x8080ff only where the sprite's alpha
// is 0, not where it is merely low.
void TestNormalMapper::clearTransparency_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<quint32>("sprite");
    QTest::addColumn<quint32>("result");
    QTest::newRow("opaque sprite, kept") << true << 0xff000000u << 0xff123456u;
    QTest::newRow("transparent bg, partly") << true << 0x40ffffffu << 0x40123456u;
    QTest::newRow("transparent bg, fully") << true << 0x00000000u << 0x008080ffu;
    QTest::newRow("opaque bg, partly") << false << 0x40ffffffu << 0xff123456u;
    QTest::newRow("opaque bg, fully") << false << 0x00000000u << 0xff8080ffu;
}

void TestNormalMapper::clearTransparency()
{
    QFETCH(bool, transparent);
    QFETCH(quint32, sprite);
    QFETCH(quint32, result);
    QImage spriteImage(2, 2, QImage::Format_ARGB32);
    spriteImage.fill(sprite);
    QImage map(2, 2, QImage::Format_ARGB32);
    map.fill(0xff123456u);
    NormalMapper::clearTransparency(spriteImage, map, transparent);
    QCOMPARE(quint32(map.pixel(1, 1)), result);
}

void TestNormalMapper::clearTransparencyFormats()
{
    QImage sprite(2, 1, QImage::Format_ARGB32);
    sprite.setPixel(0, 0, 0x00000000u);
    sprite.setPixel(1, 0, 0xff000000u);
    QImage map(2, 1, QImage::Format_RGB32);
    map.fill(0xff123456u);
    QImage opaque = map;
    NormalMapper::clearTransparency(sprite, opaque, false);
    QCOMPARE(opaque.format(), QImage::Format_RGB32);
    QCOMPARE(quint32(opaque.pixel(0, 0)), 0xff8080ffu);
    QCOMPARE(quint32(map.pixel(0, 0)), 0xff123456u); // the caller's copy is detached
    // Now the map has to hold alpha, so its format changes from RGB32 to ARGB32, whereas the
    // opaque case above keeps RGB32. The sprite comes in another byte order, and its alpha must
    // still be read correctly.
    NormalMapper::clearTransparency(sprite.convertToFormat(QImage::Format_RGBA8888), map, true);
    QCOMPARE(map.format(), QImage::Format_ARGB32);
    QCOMPARE(quint32(map.pixel(0, 0)), 0x008080ffu);
    QCOMPARE(quint32(map.pixel(1, 0)), 0xff123456u);

    // A smaller map is not written past its end.
    QImage small(1, 1, QImage::Format_RGB888);
    small.fill(Qt::white);
    NormalMapper::clearTransparency(sprite, small, false);
    QCOMPARE(small.size(), QSize(1, 1));
    QCOMPARE(quint32(small.pixel(0, 0)), 0xff8080ffu);
}

void TestNormalMapper::manyPoolJobsAtOnce()
{
    // Background jobs convert on pool threads; with every pool thread taken by
    // such a job, each must still finish on its own thread.
    const AngleImage slopes = randomSlopes(700, 300, 3);
    QImage expected(700, 300, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, expected);
    QList<QFuture<QImage>> jobs;
    // Three jobs for each pool thread keep the pool full, with more waiting. A conversion that
    // waited for a free pool thread would then never get one.
    for (int i = 0; i < 3 * QThreadPool::globalInstance()->maxThreadCount(); ++i) {
        jobs.append(QtConcurrent::run([&slopes] {
            QImage image(slopes.size(), QImage::Format_RGB32);
            NormalMapper::angleImageToNormalMap(slopes, image);
            AngleImage heights(slopes.size(), Pixel());
            NormalMapper::heightMapToAngleImage(FloatImage(slopes.size(), 1.0f), heights, QRect());
            return image;
        }));
    }
    QElapsedTimer timer;
    timer.start();
    for (QFuture<QImage>& job : jobs) {
        // Polling lets a deadlock fail the test; result() would block for good on a job that never
        // ends. One timer runs for all jobs together, so the 60 seconds are a limit for the whole
        // batch.
        while (!job.isFinished())
            QVERIFY2(timer.elapsed() < 60000, "conversions inside pool jobs do not finish");
        QCOMPARE(job.result(), expected);
    }
}

LUMARETTO_TEST_CORE_MAIN(TestNormalMapper)
#include "tst_normalmapper.moc"
