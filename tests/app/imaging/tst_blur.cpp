/*
 * Blurs generated images with Blur::gaussianBlur and compares the results, largely bit for bit,
 * with one cv::GaussianBlur call over the same image, made by wholeBlur. The images come from
 * seeded generators (randomHeights, randomSlopes, flatImage), so a failing case can be run again
 * with the same pixels. The blur works in place, so a test computes its expectation first and
 * blurs afterwards. Tests that loop over blurInstructionSets() hold a BlurInstructionSetLimit for
 * each level and blur a fresh copy against one shared expectation. The last test receives rows
 * through a callback instead and compares them with the image that the row-source overload
 * produces.
 */
#include "testmain.h"
#include "blurinstructionsets.h"

#include "imaging/bevelchain.h"
#include "imaging/blur.h"
#include "imaging/opencvimageconversion.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

using testsupport::blurInstructionSets;
using testsupport::BlurInstructionSetLimit;

namespace {

// Noise between -100 and 100, so neighbouring samples practically never form a stretch of one
// value. The seed alone decides the content: callers derive it from the size or the kind to get
// different but repeatable images.
FloatImage randomHeights(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    FloatImage image(w, h, 0.0f);
    for (int i = 0; i < w * h; ++i)
        image.data()[i] = float(rng.bounded(200.0) - 100.0);
    return image;
}

// One call of OpenCV over the whole image, as the blur is defined.
cv::Mat wholeBlur(const cv::Mat& src, double radius)
{
    cv::Mat dst;
    // The kernel size comes from the code under test, so a wrong size would be wrong on both sides
    // of a comparison. The kernelSize test pins the sizes separately.
    const int k = Blur::kernelSizeForRadius(radius);
    // Sigma is half the radius: radius 8 gives a 17 x 17 kernel with sigma 4. BORDER_REPLICATE
    // repeats the edge pixel outwards, which also defines results where the kernel is larger than
    // the image. OpenCV allocates dst here without gaps between rows, so callers can compare it
    // with memcmp in one go.
    cv::GaussianBlur(src, dst, cv::Size(k, k), radius / 2, radius / 2, cv::BORDER_REPLICATE);
    return dst;
}

// The first component covers the full qint16 range: bounded(65536) gives 0 to 65535, so the values
// run from -32768 to 32767. The second stays within -2000 to 1999, so the two components differ
// clearly in size and a mix-up of them would show.
AngleImage randomSlopes(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    AngleImage slopes(w, h, AngleImage::Pixel());
    AngleImage::Pixel* p = slopes.data();
    for (qsizetype i = 0, n = qsizetype(w) * h; i < n; ++i)
        p[i] = AngleImage::Pixel(qint16(rng.bounded(65536) - 32768), qint16(rng.bounded(4000) - 2000));
    return slopes;
}


// Images with stretches of one value, which the blur fills instead of computing.
enum class Flat {
    // The enumerators travel through the test tables as int and also feed the seeds in flatImage.
    // Reordering them changes the noise around the flat areas, and the value -1 is taken by
    // rowsToASinkMatchTheImage for random heights.
    PlusZeroBlock,
    MinusZeroBlock,
    NarrowMinusZeroBlocks,
    LargeValueBlock,
    BesideARamp,
    NarrowerThanTheKernel,
    ColumnsOnly,
    RowsOnly,
    AtEveryBorder,
    PlusAndMinusZero,
    TwoValuesMeeting,
    WholeImage,
    Infinity,
    Bevel,
    // Finite, but twice it is not.
    HugeValueBlock,
};

// Starts from noise and paints flat areas over it, so whatever a case leaves unpainted stays
// random and the flat areas have hard edges. The Bevel case is the exception: it replaces the
// whole image.
FloatImage flatImage(Flat kind, int w, int h)
{
    QRandomGenerator rng(quint32(kind) * 31 + quint32(w));
    FloatImage image = randomHeights(w, h, quint32(kind) + 5);
    // Bounds are half open and clipped to the image, so cases may pass rectangles that stick out.
    // Later calls overwrite earlier ones, and several cases depend on that order.
    auto rect = [&](int x0, int y0, int x1, int y1, float v) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
                image.setPixel(x, y, v);
    };
    switch (kind) {
    case Flat::PlusZeroBlock:
        // At 301 x 203 this covers columns 50 to 250 and rows 40 to 162, with noise on all four
        // sides.
        rect(w / 6, h / 5, w - w / 6, h - h / 5, 0.0f);
        break;
    case Flat::MinusZeroBlock:
        // -0.0f equals 0.0f under ==, but its sign bit differs. Only a comparison of the bytes
        // notices when a fill or a sum turns one zero into the other.
        rect(w / 6, h / 5, w - w / 6, h - h / 5, -0.0f);
        break;
    case Flat::NarrowMinusZeroBlocks:
        // Wider than the kernel, too narrow to be filled: computed, with the same sign of zero.
        for (int x0 = 2; x0 < w; x0 += 50)
            rect(x0, 5, x0 + 44, h - 5, -0.0f);
        break;
    case Flat::LargeValueBlock:
        rect(w / 6, h / 5, w - w / 6, h - h / 5, 1.0e30f);
        break;
    case Flat::BesideARamp:
        // Flat from the left border, then a ramp that starts at the same value.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, x < w / 2 ? 7.5f : 7.5f + float(x - w / 2) * 0.37f + float(y % 5));
        break;
    case Flat::NarrowerThanTheKernel:
        // Blocks 9, 20 and 70 wide, separated by random samples.
        for (int x0 = 3, width = 9; x0 < w; x0 += width + 7, width = width == 9 ? 20 : width == 20 ? 70 : 9)
            rect(x0, 10, x0 + width, h - 12, float(width));
        break;
    case Flat::ColumnsOnly:
        // Every column holds one value from top to bottom while the values change along each row.
        // Being equal to the rows above and below is therefore not enough for a flat stretch;
        // RowsOnly is the opposite case.
        for (int x = 0; x < w; ++x) {
            const float v = float(rng.bounded(50.0));
            rect(x, 0, x + 1, h, v);
        }
        break;
    case Flat::RowsOnly:
        for (int y = 0; y < h; ++y)
            rect(0, y, w, y + 1, float(rng.bounded(50.0)));
        break;
    case Flat::AtEveryBorder:
        // The order decides the corners. The left strip overwrites the top and bottom ones over
        // the full height, while the right strip starts at row 30 and stops 30 rows before the
        // end. The top right corner is thus 3 in rows 0 to 29 and -4 from row 30 on.
        rect(0, 0, w, 40, 3.0f);
        rect(0, h - 40, w, h, 0.0f);
        rect(0, 0, 90, h, 12.0f);
        rect(w - 90, 30, w, h - 30, -4.0f);
        break;
    case Flat::PlusAndMinusZero:
        rect(0, 0, w, h / 2, -0.0f);
        rect(0, h / 2, w, h, 0.0f);
        // A single 1 inside the -0 half, at (150, 67) for 301 x 203. It interrupts an area that is
        // otherwise zero, so rows near it have to be computed while rows far from it need not be.
        rect(w / 2, h / 3, w / 2 + 1, h / 3 + 1, 1.0f);
        break;
    case Flat::TwoValuesMeeting:
        rect(0, 0, w / 2, h, 5.0f);
        rect(w / 2, 0, w, h, 6.0f);
        // The 70 rows from h / 3 on become 5 across the whole width, because the left half is 5
        // already. The two values therefore meet along a vertical edge and along horizontal ones.
        rect(w / 3, h / 3, w, h / 3 + 70, 5.0f);
        break;
    case Flat::WholeImage:
        rect(0, 0, w, h, 60.0f);
        break;
    case Flat::Infinity:
        rect(w / 6, h / 5, w - w / 6, h - h / 5, std::numeric_limits<float>::infinity());
        break;
    case Flat::HugeValueBlock:
        // The largest float is about 3.4e38, so this value is finite while the sum of two such
        // samples overflows to infinity. Adding mirrored samples before weighting them would go
        // wrong here.
        rect(w / 6, h / 5, w - w / 6, h - h / 5, 3.0e38f);
        break;
    case Flat::Bevel: {
        // A real bevel's heights: the full rim height inside, 0 outside.
        QImage sprite(w - 2, h - 2, QImage::Format_ARGB32);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 120, 60));
        QPainterPath outline;
        outline.addEllipse(QPointF(w * 0.45, h * 0.5), w * 0.4, h * 0.42);
        outline.addEllipse(QPointF(w * 0.5, h * 0.5), w * 0.1, h * 0.08);
        // The small ellipse lies inside the large one, and the odd-even rule turns it into a hole.
        // The bevel then has an inner rim as well as an outer one.
        outline.setFillRule(Qt::OddEvenFill);
        p.drawPath(outline);
        // Reaches the sprite's top and right edges, so the shape also touches the border of the
        // image.
        p.drawRect(QRectF(w * 0.8, 0, w * 0.2, h * 0.3));
        // The painter has to be finished before distanceField reads the sprite's pixels.
        p.end();
        BevelChain::Settings settings;
        settings.rimWidth = 30;
        // No smoothing in the chain, so the caller receives heights that have not been blurred
        // yet.
        settings.smoothness = 0;
        image = BevelChain::heights(BevelChain::distanceField(sprite, FloatImage(), false), settings);
        break;
    }
    }
    return image;
}


} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once per row.
class TestBlur : public QObject
{
    Q_OBJECT

private slots:
    void kernelSize_data();
    void kernelSize();
    void noRadiusNoChange();
    void heightsMatchOneWholeCall_data();
    void heightsMatchOneWholeCall();
    void slopesMatchOneWholeCall_data();
    void slopesMatchOneWholeCall();
    void sparseContent_data();
    void sparseContent();
    void impulse();
    void constantSlopesStay();
    void copiesKeepTheirContent();
    void everyInstructionSetMatchesOpenCV_data();
    void everyInstructionSetMatchesOpenCV();
    void extremeSlopes_data();
    void extremeSlopes();
    void slopeCopiesKeepTheirContent();
    void sparseContentOverSeveralBands();
    void flatStretchesMatchOpenCV_data();
    void flatStretchesMatchOpenCV();
    void flatNotANumber();
    void bevelHeightsMatchOpenCV();
    void rowsToASinkMatchTheImage_data();
    void rowsToASinkMatchTheImage();
};

void TestBlur::kernelSize_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("kernel");
    // Sizes are odd, so the kernel has a centre sample. The rows sit close to where the size
    // changes: 1.5 still gives 3 weights while 1.75 gives 5, and even 0.3 gets 3 weights instead
    // of none.
    QTest::newRow("0.3") << 0.3 << 3;
    QTest::newRow("1") << 1.0 << 3;
    QTest::newRow("1.5") << 1.5 << 3;
    QTest::newRow("1.75") << 1.75 << 5;
    QTest::newRow("2") << 2.0 << 5;
    QTest::newRow("2.3") << 2.3 << 5;
    QTest::newRow("3") << 3.0 << 7;
    QTest::newRow("8") << 8.0 << 17;
    QTest::newRow("255") << 255.0 << 511;
}

void TestBlur::kernelSize()
{
    QFETCH(double, radius);
    QFETCH(int, kernel);
    QCOMPARE(Blur::kernelSizeForRadius(radius), kernel);
}

void TestBlur::noRadiusNoChange()
{
    FloatImage heights = randomHeights(9, 7, 1);
    // Shares its pixel buffer with heights until one of them is written to, which is what the
    // pointer comparison below relies on.
    const FloatImage before = heights;
    Blur::gaussianBlur(heights, 0.0);
    Blur::gaussianBlur(heights, -2.0);
    QVERIFY(heights == before);
    QCOMPARE(heights.constData(), before.constData()); // not even detached

    AngleImage slopes(4, 4, AngleImage::Pixel(300, -7));
    slopes.setPixel(1, 1, AngleImage::Pixel(-9000, 4000));
    const AngleImage slopesBefore = slopes;
    Blur::gaussianBlur(slopes, 0.0);
    QVERIFY(slopes == slopesBefore);

    // An image without pixels must come back empty even though the radius asks for a blur.
    FloatImage empty;
    Blur::gaussianBlur(empty, 3.0);
    QVERIFY(empty.isEmpty());
}

void TestBlur::heightsMatchOneWholeCall_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("radius");
    QTest::newRow("light") << 40 << 30 << 0.3;
    QTest::newRow("small") << 300 << 257 << 3.0;
    QTest::newRow("wide kernel") << 200 << 301 << 50.0;
    // A kernel of 511 over 64 x 48 pixels: every result reaches beyond all four borders, so the
    // replicated edge pixels carry much of the weight.
    QTest::newRow("kernel larger than the image") << 64 << 48 << 255.0;
    QTest::newRow("tall") << 7 << 900 << 8.0;
    QTest::newRow("one row") << 50 << 1 << 2.0;
}

void TestBlur::heightsMatchOneWholeCall()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, radius);
    FloatImage heights = randomHeights(w, h, quint32(w * 31 + h));
    // Has to come before the blur, which overwrites heights.
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), radius);
    Blur::gaussianBlur(heights, radius);
    QCOMPARE(heights.size(), QSize(w, h));
    // Comparing bytes allows no tolerance at all: a different order of additions, or a zero of the
    // other sign, already fails.
    QVERIFY(std::memcmp(heights.constData(), expected.data, size_t(w) * h * sizeof(float)) == 0);
}

void TestBlur::slopesMatchOneWholeCall_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("radius");
    QTest::newRow("small") << 120 << 90 << 2.0;
    QTest::newRow("wide kernel") << 150 << 400 << 40.0;
}

void TestBlur::slopesMatchOneWholeCall()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, radius);
    QRandomGenerator rng(5);
    AngleImage slopes(w, h, AngleImage::Pixel());
    for (int i = 0; i < w * h; ++i)
        slopes.data()[i] = AngleImage::Pixel(qint16(rng.bounded(65536) - 32768), qint16(rng.bounded(2000) - 1000));
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::angleImage2Mat(slopes), radius);
    Blur::gaussianBlur(slopes, radius);
    // 4 bytes per pixel: two qint16 components.
    QVERIFY(std::memcmp(slopes.constData(), expected.data, size_t(w) * h * 4) == 0);
}

void TestBlur::sparseContent_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<double>("radius");
    QTest::newRow("middle rows") << 40 << 60 << 5.0;
    // Radius 8 reaches 8 rows, so content in rows 2 and 3 affects rows 0 to 11 and the affected
    // range is cut off by the top border.
    QTest::newRow("near the top") << 2 << 3 << 8.0;
    QTest::newRow("near the bottom") << 95 << 99 << 3.0;
    // The reach is more than half the height, so the single row 50 affects the whole image and no
    // row can be left out.
    QTest::newRow("wide kernel") << 50 << 50 << 60.0;
    QTest::newRow("one row") << 70 << 70 << 0.5;
}

void TestBlur::sparseContent()
{
    // Zeros around a band of content: rows far from it are not blurred, with the
    // same result as blurring everything.
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(double, radius);
    FloatImage heights(37, 100, 0.0f);
    QRandomGenerator rng(quint32(first * 100 + last));
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < 37; ++x)
            heights.setPixel(x, y, rng.bounded(3) == 0 ? -0.0f : float(rng.bounded(5.0)));
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), radius);
    Blur::gaussianBlur(heights, radius);
    // Rows that were left out are compared too, so they must hold the same +0 bits that OpenCV
    // computes for them.
    QVERIFY(std::memcmp(heights.constData(), expected.data, size_t(37) * 100 * sizeof(float)) == 0);

    // Nothing but zeros stays zero.
    FloatImage zeros(20, 10, 0.0f);
    Blur::gaussianBlur(zeros, radius);
    QVERIFY(zeros.hasUniformValue(0.0f));
}

void TestBlur::impulse()
{
    // Radius 1: a 3 x 3 kernel with sigma 0.5; the weights multiply per axis.
    FloatImage heights(5, 5, 0.0f);
    heights.setPixel(2, 2, 1.0f);
    Blur::gaussianBlur(heights, 1.0);
    // The same one-dimensional weights OpenCV uses for the blur. The neighbour's weight before
    // scaling is exp(-1 / (2 * 0.25)) = 0.1353, and divided by the sum 1.2707 it gives the 0.1065
    // checked at the end.
    const cv::Mat k = cv::getGaussianKernel(3, 0.5, CV_32F);
    const float centre = k.at<float>(1);
    const float side = k.at<float>(0);
    QVERIFY(std::abs(heights.pixel(2, 2) - centre * centre) < 1e-7f);
    QVERIFY(std::abs(heights.pixel(1, 2) - side * centre) < 1e-7f);
    QVERIFY(std::abs(heights.pixel(3, 3) - side * side) < 1e-7f);
    // Two pixels away in both directions, outside the reach of 1, so it must be exactly zero
    // instead of merely small.
    QCOMPARE(heights.pixel(0, 0), 0.0f);
    QVERIFY(std::abs(side - 0.10650698f) < 1e-6f);
}

void TestBlur::constantSlopesStay()
{
    // -32768 is the lowest qint16, where a rounding error downwards would wrap or saturate. Slopes
    // are whole numbers, so the small error of the weights rounds away and the result can be
    // compared exactly.
    AngleImage slopes(13, 11, AngleImage::Pixel(1234, -32768));
    const AngleImage before = slopes;
    Blur::gaussianBlur(slopes, 6.0);
    QVERIFY(slopes == before);
    // Float weights do not sum to exactly 1: a constant field stays within rounding.
    FloatImage heights(17, 3, 2.5f);
    Blur::gaussianBlur(heights, 9.0);
    float lo, hi;
    heights.minMax(lo, hi);
    QVERIFY(lo > 2.4999f && hi < 2.5001f);
}

void TestBlur::copiesKeepTheirContent()
{
    FloatImage heights = randomHeights(30, 20, 3);
    const FloatImage copy = heights;
    // Built from the raw samples (30 * 20 = 600) so that it shares no memory with copy. If it did
    // share, a blur that wrote into the common buffer would change both sides and the comparison
    // would still pass.
    const FloatImage snapshot(30, 20, QList<float>(copy.constData(), copy.constData() + 600));
    Blur::gaussianBlur(heights, 2.0);
    QVERIFY(copy == snapshot);
    // Shows that the blur did something; otherwise the check above would pass for a blur that does
    // nothing.
    QVERIFY(heights != copy);
}

void TestBlur::everyInstructionSetMatchesOpenCV_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("radius");
    QTest::newRow("1x1") << 1 << 1 << 3.0;
    QTest::newRow("1x37") << 1 << 37 << 2.0;
    QTest::newRow("37x1") << 37 << 1 << 8.0;
    QTest::newRow("2x2 small kernel") << 2 << 2 << 1.0;
    QTest::newRow("smaller than the kernel") << 5 << 4 << 8.0;
    QTest::newRow("odd width, 3 weights") << 13 << 40 << 1.0;
    QTest::newRow("odd width, 5 weights") << 61 << 33 << 2.0;
    QTest::newRow("even width, 5 weights") << 64 << 9 << 1.75;
    QTest::newRow("light") << 31 << 17 << 0.3;
    QTest::newRow("4096x16") << 4096 << 16 << 8.0;
    QTest::newRow("4096x16 small kernel") << 4096 << 16 << 1.0;
    QTest::newRow("many bands") << 300 << 1500 << 3.0;
    QTest::newRow("many bands, wide kernel") << 129 << 2100 << 20.0;
    QTest::newRow("wide kernel over few bands") << 97 << 700 << 60.0;
    // Images this large write their rows past the caches, where the rows are whole lines.
    QTest::newRow("large") << 2048 << 4096 << 8.0;
    QTest::newRow("large, rows not of whole lines") << 2056 << 4096 << 2.0;
    // Wide slopes go in strips of columns, each reading its neighbours'
    // columns before they are overwritten; large ones past the caches too.
    QTest::newRow("strips, many bands") << 4096 << 700 << 8.0;
    QTest::newRow("strips, large") << 4096 << 2048 << 8.0;
    QTest::newRow("strips off the vector grid, wide kernel") << 6001 << 150 << 20.0;
    QTest::newRow("strips, three weights") << 4099 << 70 << 1.0;
    // Slopes are read as they are, but for copies at the ends of a row (or a
    // strip): rows of whole blocks read those copies with every reach, the
    // ones two vectors wide too.
    QTest::newRow("whole blocks, reach 7") << 256 << 40 << 7.0;
    QTest::newRow("strips of whole blocks, reach 7") << 4096 << 40 << 7.0;
    QTest::newRow("strips of whole blocks, reach 13") << 4096 << 40 << 13.0;
    // Each reach has row and column code of its own up to 16; the rows are
    // wide enough for the slopes' row code and end in groups of eight, four
    // and one.
    for (int reach = 1; reach <= 17; ++reach)
        QTest::newRow(qPrintable(QStringLiteral("reach %1").arg(reach))) << 301 << 45 << double(reach);
}

void TestBlur::everyInstructionSetMatchesOpenCV()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, radius);
    const AngleImage slopes = randomSlopes(w, h, quint32(w * 7 + h));
    const cv::Mat expectedSlopes = wholeBlur(OpenCVImageConversion::angleImage2Mat(slopes), radius);
    const FloatImage heights = randomHeights(w, h, quint32(w + h * 3));
    const cv::Mat expectedHeights = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), radius);
    for (const int level : blurInstructionSets()) {
        // A named object lives until the end of the iteration, so both blurs below run under it.
        // The expectations were computed once before the loop and serve all levels.
        const BlurInstructionSetLimit limit(level);
        // Each level needs its own copy, because the blur works in place and the next level must
        // start from the same input.
        AngleImage blurredSlopes = slopes;
        Blur::gaussianBlur(blurredSlopes, radius);
        QVERIFY2(std::memcmp(blurredSlopes.constData(), expectedSlopes.data, size_t(w) * h * 4) == 0,
                 qPrintable(QStringLiteral("slopes, instruction set %1").arg(level)));
        FloatImage blurredHeights = heights;
        Blur::gaussianBlur(blurredHeights, radius);
        QVERIFY2(std::memcmp(blurredHeights.constData(), expectedHeights.data, size_t(w) * h * 4) == 0,
                 qPrintable(QStringLiteral("heights, instruction set %1").arg(level)));
    }
}

void TestBlur::extremeSlopes_data()
{
    QTest::addColumn<double>("radius");
    QTest::newRow("3 weights") << 1.0;
    QTest::newRow("17 weights") << 8.0;
}

void TestBlur::extremeSlopes()
{
    // Only the two ends of the range, in stripes and blocks: sums at the limits
    // round and saturate as OpenCV's do.
    QFETCH(double, radius);
    AngleImage slopes(70, 50, AngleImage::Pixel());
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x)
            slopes.setPixel(x, y, AngleImage::Pixel((x / 3) % 2 ? 32767 : -32768, (y / 7) % 2 ? -32768 : 32767));
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::angleImage2Mat(slopes), radius);
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        AngleImage blurred = slopes;
        Blur::gaussianBlur(blurred, radius);
        QVERIFY(std::memcmp(blurred.constData(), expected.data, size_t(70) * 50 * 4) == 0);
    }
}

void TestBlur::slopeCopiesKeepTheirContent()
{
    const AngleImage slopes = randomSlopes(40, 30, 9);
    AngleImage copy = slopes;
    // Taken as bytes before the blur. Here the copy is blurred and the original must stay, the
    // reverse of copiesKeepTheirContent.
    const QByteArray before = slopes.toByteArray();
    Blur::gaussianBlur(copy, 3.0);
    QCOMPARE(slopes.toByteArray(), before);
    QVERIFY(copy != slopes);
}

void TestBlur::sparseContentOverSeveralBands()
{
    // Zero rows above and below a tall band of content: the rows blurred start
    // and end inside the image and are shared out between threads.
    FloatImage heights(150, 3000, 0.0f);
    QRandomGenerator rng(11);
    for (int y = 700; y < 2600; ++y)
        for (int x = 0; x < 150; ++x)
            heights.setPixel(x, y, float(rng.bounded(50.0)));
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), 6.0);
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        FloatImage blurred = heights;
        Blur::gaussianBlur(blurred, 6.0);
        QVERIFY(std::memcmp(blurred.constData(), expected.data, size_t(150) * 3000 * sizeof(float)) == 0);
    }
}

void TestBlur::flatStretchesMatchOpenCV_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("radius");
    const QList<std::pair<const char*, Flat>> kinds = {
        {"+0 block", Flat::PlusZeroBlock},
        {"-0 block", Flat::MinusZeroBlock},
        {"narrow -0 blocks", Flat::NarrowMinusZeroBlocks},
        {"large value block", Flat::LargeValueBlock},
        {"beside a ramp", Flat::BesideARamp},
        {"narrower than the kernel", Flat::NarrowerThanTheKernel},
        {"flat columns, not rows", Flat::ColumnsOnly},
        {"flat rows, not columns", Flat::RowsOnly},
        {"at every border", Flat::AtEveryBorder},
        {"+0 and -0", Flat::PlusAndMinusZero},
        {"two values meeting", Flat::TwoValuesMeeting},
        {"whole image", Flat::WholeImage},
        {"infinity", Flat::Infinity},
        {"bevel", Flat::Bevel},
    };
    // 17, 5 and 3 weights (the last two with their own order for odd widths), and a wide kernel.
    const QList<std::pair<const char*, double>> radii = {{"r8", 8.0}, {"r2", 2.0}, {"r1", 1.0}, {"r20", 20.0}};
    // Every kind is crossed with every radius at an odd width. The kind is stored as int and cast
    // back to Flat in the test.
    for (const auto& [name, kind] : kinds)
        for (const auto& [radiusName, radius] : radii)
            QTest::addRow("%s, %s", name, radiusName) << int(kind) << 301 << 203 << radius;
    QTest::newRow("bevel, even width, many bands") << int(Flat::Bevel) << 258 << 1400 << 8.0;
    QTest::newRow("at every border, even width, many bands") << int(Flat::AtEveryBorder) << 300 << 1200 << 3.0;
    QTest::newRow("narrower than the kernel, wide") << int(Flat::NarrowerThanTheKernel) << 1030 << 64 << 8.0;
    // Over 32 MiB: long flat stretches are written past the caches.
    QTest::newRow("at every border, large") << int(Flat::AtEveryBorder) << 4100 << 2100 << 8.0;
}

void TestBlur::flatStretchesMatchOpenCV()
{
    QFETCH(int, kind);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, radius);
    const FloatImage heights = flatImage(Flat(kind), w, h);
    // A bevel's size is decided by BevelChain, not by w and h. The loop below reads w * h samples,
    // so a smaller image would be read past its end.
    QCOMPARE(heights.size(), QSize(w, h));
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), radius);
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        FloatImage blurred = heights;
        Blur::gaussianBlur(blurred, radius);
        const float* actual = blurred.constData();
        const float* wanted = expected.ptr<float>();
        for (qsizetype i = 0; i < qsizetype(w) * h; ++i) {
            // Goes sample by sample instead of over the whole block, so that a failure can name
            // the pixel: column i % w, row i / w.
            if (std::memcmp(actual + i, wanted + i, sizeof(float)) != 0)
                QFAIL(qPrintable(QStringLiteral("instruction set %1: (%2, %3) is %4, OpenCV gives %5")
                                     .arg(level)
                                     .arg(i % w)
                                     .arg(i / w)
                                     .arg(QString::number(double(actual[i]), 'g', 9) + (std::signbit(actual[i]) ? "(-)" : ""))
                                     .arg(QString::number(double(wanted[i]), 'g', 9) + (std::signbit(wanted[i]) ? "(-)" : ""))));
        }
    }
}

void TestBlur::flatNotANumber()
{
    // A stretch of one NaN is never filled: results are NaN exactly where OpenCV's are.
    FloatImage heights = randomHeights(200, 150, 3);
    for (int y = 30; y < 120; ++y)
        for (int x = 20; x < 180; ++x)
            heights.setPixel(x, y, std::numeric_limits<float>::quiet_NaN());
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), 8.0);
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        FloatImage blurred = heights;
        Blur::gaussianBlur(blurred, 8.0);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const float a = blurred.pixel(x, y);
                const float e = expected.at<float>(y, x);
                // Two NaNs may differ in their bits, so here only the fact of being NaN is
                // compared. The other samples are compared by their bytes.
                QVERIFY(std::isnan(a) == std::isnan(e));
                if (!std::isnan(e))
                    QVERIFY(std::memcmp(&a, &e, sizeof a) == 0);
            }
    }
}

void TestBlur::bevelHeightsMatchOpenCV()
{
    // The chain's own smoothing of a real bevel gives the same bits as blurring
    // its unsmoothed heights in one call of OpenCV.
    QImage sprite(500, 380, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    {
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 160, 60));
        QPainterPath outline;
        for (int k = 0; k <= 360; k += 2) {
            const double a = k * M_PI / 180.0;
            // The radius swings between 120 and 180, giving a five-pointed outline with both
            // convex and concave parts. k = 360 repeats the first point and so closes the path.
            const double r = 150 + 30 * std::sin(5 * a);
            const QPointF q(250 + std::cos(a) * r, 190 + std::sin(a) * r * 0.8);
            k == 0 ? outline.moveTo(q) : outline.lineTo(q);
        }
        outline.addEllipse(QPointF(250, 190), 40, 40);
        outline.setFillRule(Qt::OddEvenFill);
        p.drawPath(outline);
    }
    for (const bool up : {true, false}) {
        BevelChain::Settings settings;
        settings.rimWidth = 60;
        settings.directionUp = up;
        // Unsmoothed heights first, as input for OpenCV. The same settings object is then switched
        // to 8, which must match the radius 8.0 passed to wholeBlur.
        settings.smoothness = 0;
        const FloatImage distances = BevelChain::distanceField(sprite, FloatImage(), false);
        const FloatImage raw = BevelChain::heights(distances, settings);
        const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(raw), 8.0);
        settings.smoothness = 8;
        const size_t bytes = size_t(raw.width()) * size_t(raw.height()) * sizeof(float);
        for (const int level : blurInstructionSets()) {
            const BlurInstructionSetLimit limit(level);
            const FloatImage smoothed = BevelChain::heights(distances, settings);
            QCOMPARE(smoothed.size(), raw.size());
            QVERIFY(std::memcmp(smoothed.constData(), expected.data, bytes) == 0);

            // Into a kept target, whose rows the blur makes from the distances as it goes.
            FloatImage target(raw.size(), 123.0f);
            const float* block = target.constData();
            BevelChain::heights(distances, settings, target);
            // The same address means that the result was written into the target's existing buffer
            // and no new one was allocated.
            QCOMPARE(target.constData(), block);
            QVERIFY(std::memcmp(target.constData(), expected.data, bytes) == 0);

            // A target that is the distances themselves.
            FloatImage field = distances;
            // The returned pointer is not needed. The call gives field memory of its own, so that
            // source and target below are one unshared buffer and distances stays intact for the
            // next level.
            field.data();
            BevelChain::heights(field, settings, field);
            QVERIFY(std::memcmp(field.constData(), expected.data, bytes) == 0);
        }
    }
}

void TestBlur::rowsToASinkMatchTheImage_data()
{
    QTest::addColumn<int>("kind"); // a Flat, or -1 for random heights
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    const int random = -1;
    const int bevel = int(Flat::Bevel);
    const int borders = int(Flat::AtEveryBorder);
    QTest::newRow("random") << random << 301 << 203 << 8.0 << 0 << 203;
    QTest::newRow("bevel, many bands") << bevel << 258 << 1400 << 8.0 << 0 << 1400;
    QTest::newRow("bevel, some rows") << bevel << 258 << 1400 << 8.0 << 97 << 1333;
    // The range is half open and may stick out of the image: -5 to 900 over 300 rows must hand out
    // rows 0 to 299 once each.
    QTest::newRow("bevel, a range past the image") << bevel << 258 << 300 << 8.0 << -5 << 900;
    QTest::newRow("bevel, one row inside") << bevel << 258 << 300 << 8.0 << 150 << 151;
    QTest::newRow("bevel, wide kernel") << bevel << 258 << 700 << 40.0 << 1 << 699;
    QTest::newRow("five weights, odd width") << borders << 301 << 1200 << 2.0 << 0 << 1200;
    QTest::newRow("three weights, odd width") << borders << 301 << 500 << 1.0 << 0 << 500;
    QTest::newRow("one row") << random << 300 << 1 << 8.0 << 0 << 1;
    QTest::newRow("two rows") << random << 300 << 2 << 8.0 << 0 << 2;
    QTest::newRow("three rows") << random << 300 << 3 << 2.0 << 0 << 3;
    QTest::newRow("five rows") << random << 300 << 5 << 8.0 << 0 << 5;
    QTest::newRow("narrower than the kernel") << random << 5 << 400 << 8.0 << 0 << 400;
    QTest::newRow("one column") << random << 1 << 90 << 8.0 << 0 << 90;
    QTest::newRow("one pixel") << random << 1 << 1 << 3.0 << 0 << 1;
    QTest::newRow("no radius") << bevel << 258 << 1400 << 0.0 << 0 << 1400;
    QTest::newRow("no radius, some rows") << random << 100 << 300 << 0.0 << 33 << 250;
    QTest::newRow("no radius, one row") << random << 100 << 1 << 0.0 << 0 << 1;
    QTest::newRow("no radius, two rows") << random << 100 << 2 << 0.0 << 0 << 2;
    // First equals end, so no row may be handed out at all.
    QTest::newRow("empty range") << random << 100 << 50 << 8.0 << 20 << 20;
    for (const double radius : {8.0, 2.0, 0.0}) {
        QTest::addRow("+0 and -0, r%g", radius) << int(Flat::PlusAndMinusZero) << 301 << 203 << radius << 0 << 203;
        QTest::addRow("two values meeting, r%g", radius) << int(Flat::TwoValuesMeeting) << 301 << 203 << radius << 0 << 203;
        QTest::addRow("infinity, r%g", radius) << int(Flat::Infinity) << 301 << 203 << radius << 0 << 203;
        QTest::addRow("huge values, r%g", radius) << int(Flat::HugeValueBlock) << 301 << 203 << radius << 0 << 203;
        QTest::addRow("whole image, r%g", radius) << int(Flat::WholeImage) << 301 << 203 << radius << 0 << 203;
    }
}

void TestBlur::rowsToASinkMatchTheImage()
{
    QFETCH(int, kind);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, radius);
    QFETCH(int, first);
    QFETCH(int, end);
    const int bevelKind = int(Flat::Bevel);
    const FloatImage source = kind < 0 ? randomHeights(w, h, quint32(w + 7 * h)) : flatImage(Flat(kind), w, h);
    QCOMPARE(source.size(), QSize(w, h));
    // Supplies row y on request. It only reads source and keeps no state, so it may be called in
    // any order and from several threads.
    const Blur::RowSource rows = [&](int y, float* out) {
        std::memcpy(out, source.constData() + qsizetype(y) * w, size_t(w) * sizeof(float));
    };
    const int from = std::max(0, first);
    const int to = std::min(h, end);
    for (const int level : blurInstructionSets()) {
        const BlurInstructionSetLimit limit(level);
        FloatImage expected;
        // The reference is the blur's own result for the full image, made from the same rows.
        // Comparison with OpenCV is left to the tests above; this one compares the two ways of
        // receiving the result.
        Blur::gaussianBlur(w, h, rows, expected, radius);
        // Clamping makes the first row its own upper neighbour and the last row its own lower one,
        // like the replicated border. The sink must be given exactly these rows.
        auto row = [&](int y) { return expected.constData() + qsizetype(std::clamp(y, 0, h - 1)) * w; };
        auto same = [&](const float* a, const float* b) { return std::memcmp(a, b, size_t(w) * sizeof(float)) == 0; };

        // A flat stretch: in order, inside the row, and one finite value in all three rows.
        auto flatHolds = [&](std::span<const Blur::Flat> flat, const float* above, const float* at, const float* below) {
            int end = 0;
            for (const Blur::Flat& f : flat) {
                // The bounds are tested before at[f.from] is read, so a stretch outside the row
                // cannot cause a read outside it. Touching stretches are allowed, while empty,
                // overlapping and unordered ones are not. A stretch of infinities counts as wrong
                // even though its samples are equal.
                if (f.from < end || f.to <= f.from || f.to > w || !std::isfinite(at[f.from]))
                    return false;
                for (int x = f.from; x < f.to; ++x)
                    for (const float* line : {above, at, below})
                        if (std::memcmp(line + x, at + f.from, sizeof(float)) != 0)
                            return false;
                end = f.to;
            }
            return true;
        };

        // Looking for flat stretches or not, the rows are the same; not looking, none are handed.
        for (const bool seekFlats : {true, false}) {
            // One counter per row, starting at zero. They are atomic because the sink can run on
            // several threads at once, and the vectors get their full size here because atomics
            // cannot be moved.
            std::vector<std::atomic<int>> handed(static_cast<size_t>(h));
            std::vector<std::atomic<int>> wrong(static_cast<size_t>(h));
            std::atomic<qint64> flatColumns{0};
            Blur::gaussianBlur(
                w, h, rows, radius, first, end,
                [&](int y, const float* above, const float* at, const float* below, std::span<const Blur::Flat> flat) {
                    // Such a row has no counter of its own, so it is booked on row 0. The sink
                    // only counts, since a QVERIFY in here would leave the lambda and not the
                    // test.
                    if (y < 0 || y >= h) {
                        wrong[0] += 1;
                        return;
                    }
                    ++handed[size_t(y)];
                    if (!same(above, row(y - 1)) || !same(at, row(y)) || !same(below, row(y + 1))
                        || !flatHolds(flat, above, at, below))
                        ++wrong[size_t(y)];
                    for (const Blur::Flat& f : flat)
                        flatColumns += f.to - f.from;
                },
                false, seekFlats);
            for (int y = 0; y < h; ++y) {
                // Rows inside the clipped range must arrive exactly once and rows outside it not
                // at all. This catches gaps and repeats where the work is divided into bands.
                if (handed[size_t(y)] != (y >= from && y < to ? 1 : 0))
                    QFAIL(qPrintable(QStringLiteral("instruction set %1: row %2 handed out %3 times")
                                         .arg(level).arg(y).arg(handed[size_t(y)].load())));
                if (wrong[size_t(y)] != 0)
                    QFAIL(qPrintable(QStringLiteral("instruction set %1: row %2, its neighbours or its flat stretches differ")
                                         .arg(level).arg(y)));
            }
            if (!seekFlats)
                QCOMPARE(flatColumns.load(), qint64(0));
            // A bevel's inside and outside are flat, and are found so.
            else if (kind == bevelKind && radius <= 8.0 && to - from > 100)
                QVERIFY2(flatColumns > qint64(to - from) * w / 10, qPrintable(QString::number(flatColumns.load())));
        }
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it is included after the class.
LUMARETTO_TEST_CORE_MAIN(TestBlur)
#include "tst_blur.moc"
