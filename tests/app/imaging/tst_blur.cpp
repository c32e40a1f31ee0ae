#include "testmain.h"

#include "imaging/blur.h"
#include "imaging/opencvimageconversion.h"

#include <QRandomGenerator>

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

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
    const int k = Blur::kernelSizeForRadius(radius);
    cv::GaussianBlur(src, dst, cv::Size(k, k), radius / 2, radius / 2, cv::BORDER_REPLICATE);
    return dst;
}

AngleImage randomSlopes(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    AngleImage slopes(w, h, AngleImage::Pixel());
    AngleImage::Pixel* p = slopes.data();
    for (qsizetype i = 0, n = qsizetype(w) * h; i < n; ++i)
        p[i] = AngleImage::Pixel(qint16(rng.bounded(65536) - 32768), qint16(rng.bounded(4000) - 2000));
    return slopes;
}

// The instruction-set levels this processor runs: always the plain one.
QList<int> instructionSets()
{
    QList<int> levels{0};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        levels << 1;
    if (__builtin_cpu_supports("avx512f"))
        levels << 2;
    return levels;
}

struct InstructionSetLimit
{
    explicit InstructionSetLimit(int level) : previous(Blur::limitInstructionSet(level)) {}
    ~InstructionSetLimit() { Blur::limitInstructionSet(previous); }
    int previous;
};

} // namespace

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
};

void TestBlur::kernelSize_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("kernel");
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
    const cv::Mat expected = wholeBlur(OpenCVImageConversion::floatImage2Mat(heights), radius);
    Blur::gaussianBlur(heights, radius);
    QCOMPARE(heights.size(), QSize(w, h));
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
    QVERIFY(std::memcmp(slopes.constData(), expected.data, size_t(w) * h * 4) == 0);
}

void TestBlur::sparseContent_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<double>("radius");
    QTest::newRow("middle rows") << 40 << 60 << 5.0;
    QTest::newRow("near the top") << 2 << 3 << 8.0;
    QTest::newRow("near the bottom") << 95 << 99 << 3.0;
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
    const cv::Mat k = cv::getGaussianKernel(3, 0.5, CV_32F);
    const float centre = k.at<float>(1);
    const float side = k.at<float>(0);
    QVERIFY(std::abs(heights.pixel(2, 2) - centre * centre) < 1e-7f);
    QVERIFY(std::abs(heights.pixel(1, 2) - side * centre) < 1e-7f);
    QVERIFY(std::abs(heights.pixel(3, 3) - side * side) < 1e-7f);
    QCOMPARE(heights.pixel(0, 0), 0.0f);
    QVERIFY(std::abs(side - 0.10650698f) < 1e-6f);
}

void TestBlur::constantSlopesStay()
{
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
    const FloatImage snapshot(30, 20, QList<float>(copy.constData(), copy.constData() + 600));
    Blur::gaussianBlur(heights, 2.0);
    QVERIFY(copy == snapshot);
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
    for (const int level : instructionSets()) {
        const InstructionSetLimit limit(level);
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
    for (const int level : instructionSets()) {
        const InstructionSetLimit limit(level);
        AngleImage blurred = slopes;
        Blur::gaussianBlur(blurred, radius);
        QVERIFY(std::memcmp(blurred.constData(), expected.data, size_t(70) * 50 * 4) == 0);
    }
}

void TestBlur::slopeCopiesKeepTheirContent()
{
    const AngleImage slopes = randomSlopes(40, 30, 9);
    AngleImage copy = slopes;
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
    for (const int level : instructionSets()) {
        const InstructionSetLimit limit(level);
        FloatImage blurred = heights;
        Blur::gaussianBlur(blurred, 6.0);
        QVERIFY(std::memcmp(blurred.constData(), expected.data, size_t(150) * 3000 * sizeof(float)) == 0);
    }
}

LUMARETTO_TEST_CORE_MAIN(TestBlur)
#include "tst_blur.moc"
