/*
 * Checks the painter that blends slopes into an image through an optional mask. refBlend and
 * refStore state the blend rule in scalar float code, and matchesDefinition holds the painter to
 * it on random data; the other tests use small cases worked out by hand for clamping, rounding,
 * clipping and masks. A painter keeps a pointer to its target, and its mask stays in force for
 * later calls until another replaces it. Unmasked Set and Overlay copy raw values, while all other
 * blends go through the clamp to -32768 up to 32512.
 */
#include "testmain.h"
#include "angleimageprinter.h"

#include "imaging/angleimagepainter.h"

#include <QRandomGenerator>

#include <cmath>

using Pixel = AngleImage::Pixel;

namespace {

// A plain enumeration, since the modes travel through int columns of the test data. Its numbers
// also enter the seed in matchesDefinition.
enum Mode { Set, Add, Overlay };

// The blend rule written out plainly.
qint16 refStore(float v)
{
    if (v < -128.0f)
        v = -128.0f;
    // The range is not symmetric: the upper end is 127 * 256 = 32512, so 32767, which is nearly
    // 128, comes back as 32512. The lower end reaches the full -32768.
    if (v > 127.0f)
        return 32512;
    const float s = 256.0f * v;
    // Adding a half away from zero and then cutting off rounds halves outwards: 128.5 gives 129
    // and -128.5 gives -129.
    return qint16(std::trunc(s + (s < 0 ? -0.5f : 0.5f)));
}

qint16 refBlend(Mode mode, qint16 d, qint16 s, const float* m)
{
    const float ds = d * (1.0f / 256.0f);
    const float ss = s * (1.0f / 256.0f);
    // Add weighs only the source; the target always counts in full. With target 256, source 512
    // and mask 0.5 this is 0.5 * 2 + 1 = 2, stored as 512.
    if (mode == Add)
        return m ? refStore(*m * ss + ds) : refStore(ds + ss);
    // Set and Overlay share one rule. Without a mask the source is returned as it is, so 32767
    // survives; a mask of 1 goes through refStore and yields 32512.
    return m ? refStore(*m * ss + (1.0f - *m) * ds) : s;
}

AngleImage randomSlopes(int w, int h, QRandomGenerator& rng)
{
    AngleImage image(w, h, Pixel());
    // The full 16-bit range is used, including values above 32512, so that raw copies and clamped
    // results can be told apart.
    for (Pixel* p = image.data(), *end = p + qsizetype(w) * h; p != end; ++p)
        *p = Pixel(qint16(rng.bounded(65536) - 32768), qint16(rng.bounded(65536) - 32768));
    return image;
}

FloatImage randomMask(int w, int h, QRandomGenerator& rng)
{
    FloatImage mask(w, h, 0.0f);
    // About a quarter of the weights are exact values, above all 0 and 1, which a random fraction
    // would hardly ever hit.
    const float special[] = {0.0f, 1.0f, 0.5f, 0.25f};
    for (float* m = mask.data(), *end = m + qsizetype(w) * h; m != end; ++m)
        *m = rng.bounded(4) == 0 ? special[rng.bounded(4)] : float(rng.generateDouble());
    return mask;
}

} // namespace

class TestAngleImagePainter : public QObject
{
    Q_OBJECT
private slots:
    void clampsAndRounds_data();
    void clampsAndRounds();
    void fillRect();
    void blit();
    void overlayArea();
    void copy();
    void matchesDefinition_data();
    void matchesDefinition();
    void outsideTheContract();
};

void TestAngleImagePainter::clampsAndRounds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("source");
    QTest::addColumn<float>("mask");
    QTest::addColumn<int>("result");
    // Real weights are not negative, so -1 can mark a row that sets no mask.
    const float none = -1.0f;
    // 25600 is 100 and 12800 is 50; their sum of 150 is above 127 and stops at 32512.
    QTest::newRow("add clamps up") << int(Add) << 25600 << 12800 << none << 32512;
    QTest::newRow("add clamps down") << int(Add) << -25600 << -12800 << none << -32768;
    QTest::newRow("add masked") << int(Add) << 256 << 512 << 0.5f << 512;
    // 257 * 0.5 is 128.5, a tie that is rounded away from zero, as is its negative in the next
    // row.
    QTest::newRow("set half up") << int(Set) << 0 << 257 << 0.5f << 129;
    QTest::newRow("set half down") << int(Set) << 0 << -257 << 0.5f << -129;
    QTest::newRow("set raw copy") << int(Set) << 0 << 32767 << none << 32767;
    QTest::newRow("set mask 1 clamps") << int(Set) << 0 << 32767 << 1.0f << 32512;
    QTest::newRow("set mask 0 keeps") << int(Set) << 1234 << 32767 << 0.0f << 1234;
    QTest::newRow("overlay as set") << int(Overlay) << 0 << -257 << 0.5f << -129;
    QTest::newRow("overlay raw copy") << int(Overlay) << 5 << -32768 << none << -32768;
}

void TestAngleImagePainter::clampsAndRounds()
{
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(int, source);
    QFETCH(float, mask);
    QFETCH(int, result);
    // Wide enough for the vector path and its scalar tail.
    const int width = 7;
    AngleImage image(width, 2, Pixel(qint16(target), qint16(-target)));
    // y takes the negated source, except for -32768, whose negation does not fit a qint16. Only x
    // is compared below.
    const AngleImage src(width, 2, Pixel(qint16(source), qint16(source == -32768 ? 0 : -source)));
    AngleImagePainter painter(&image);
    if (mask >= 0)
        painter.setMask(FloatImage(width, 2, mask));
    // The blend mode is a template argument, so the mode of the data row has to be turned into one
    // of three calls.
    if (mode == Add)
        painter.overlay<AngleBlendMode::Add>(src, QRect());
    else if (mode == Set)
        painter.overlay<AngleBlendMode::Set>(src, QRect());
    else
        painter.overlay<AngleBlendMode::Overlay>(src, QRect());
    for (int x = 0; x < width; ++x)
        QCOMPARE(int(image.pixel(x, 1).x), result);
}

void TestAngleImagePainter::fillRect()
{
    AngleImage image(4, 3, Pixel(100, 100));
    AngleImagePainter painter(&image);
    // With weight 0 everywhere the fill must leave the image as it was.
    painter.setMask(FloatImage(4, 3, 0.0f));
    painter.fillRect<AngleBlendMode::Overlay>(0, 0, 4, 3, Pixel(32767, -32768));
    QCOMPARE(image, AngleImage(4, 3, Pixel(100, 100)));
    painter.setMask(FloatImage(4, 3, 1.0f));
    // A weight of 1 still clamps: 32767 is stored as 32512, while -32768 is within the range and
    // stays.
    painter.fillRect<AngleBlendMode::Overlay>(1, 1, 2, 2, Pixel(32767, -32768));
    QCOMPARE(image.pixel(1, 1), Pixel(32512, -32768));
    QCOMPARE(image.pixel(2, 2), Pixel(32512, -32768));
    QCOMPARE(image.pixel(0, 0), Pixel(100, 100));
    // An empty mask takes the old one away, after which raw values are written again.
    painter.setMask(FloatImage());
    painter.fillRect<AngleBlendMode::Set>(0, 0, 1, 3, Pixel(32767, 1));
    QCOMPARE(image.pixel(0, 2), Pixel(32767, 1)); // unmasked: raw
    painter.fill(Pixel(-1, -1));
    QCOMPARE(image, AngleImage(4, 3, Pixel(-1, -1)));
    // Halfway between -1 and 255 is (255 - 1) / 2 = 127, with nothing to round.
    painter.setMask(FloatImage(4, 3, 0.5f));
    painter.fill(Pixel(255, 255));
    QCOMPARE(image, AngleImage(4, 3, Pixel(127, 127)));
}

void TestAngleImagePainter::blit()
{
    AngleImage image(3, 3, Pixel(256, 0));
    // The source covers columns 2 to 3 and rows -1 to 0, so only its lower left pixel hits the
    // target, at (2, 0): 256 + 256 = 512 and 0 + 256 = 256.
    AngleImagePainter(&image).blit<AngleBlendMode::Add>(QPoint(2, -1), AngleImage(2, 2, Pixel(256, 256)), QRect());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(image.pixel(x, y), x == 2 && y == 0 ? Pixel(512, 256) : Pixel(256, 0));

    AngleImage unchanged(3, 3, Pixel(1, 1));
    // The source area starts at column 2 of an image two columns wide. Nothing of it is left after
    // clipping, so nothing is drawn.
    AngleImagePainter(&unchanged).blit<AngleBlendMode::Set>(QPoint(0, 0), AngleImage(2, 2, Pixel(9, 9)), QRect(2, 0, 3, 3));
    QCOMPARE(unchanged, AngleImage(3, 3, Pixel(1, 1)));

    AngleImage source(3, 1, Pixel());
    source.setPixel(1, 0, Pixel(5, 6));
    source.setPixel(2, 0, Pixel(7, 8));
    AngleImage placed(3, 1, Pixel());
    // Clipping shortens the area from five columns to two. Its left edge goes to the given point,
    // so source column 1 lands at column 0, and the third target pixel stays flat.
    AngleImagePainter(&placed).blit<AngleBlendMode::Set>(QPoint(0, 0), source, QRect(1, 0, 5, 1));
    QCOMPARE(placed.pixels(), QList<Pixel>({Pixel(5, 6), Pixel(7, 8), Pixel()}));
}

void TestAngleImagePainter::overlayArea()
{
    AngleImage image(3, 2, Pixel());
    AngleImagePainter painter(&image);
    // A null rectangle means the whole image. One that merely lies outside, as in the next call,
    // paints nothing; the two must not be confused.
    painter.overlay<AngleBlendMode::Set>(AngleImage(3, 2, Pixel(4, 4)), QRect());
    QCOMPARE(image, AngleImage(3, 2, Pixel(4, 4)));
    painter.overlay<AngleBlendMode::Set>(AngleImage(3, 2, Pixel(9, 9)), QRect(5, 5, 2, 2));
    QCOMPARE(image, AngleImage(3, 2, Pixel(4, 4)));
    // Only pixel (2, 1) is inside both the area and the image: 4 + 1 = 5.
    painter.overlay<AngleBlendMode::Add>(AngleImage(3, 2, Pixel(1, 1)), QRect(2, 1, 9, 9));
    QCOMPARE(image.pixel(2, 1), Pixel(5, 5));
    QCOMPARE(image.pixel(1, 1), Pixel(4, 4));
    QCOMPARE(painter.adjustedBoundingRect(QRect()), QRect(0, 0, 3, 2));
    // The rectangle covers -1 to 0 both ways, which leaves the single pixel (0, 0).
    QCOMPARE(painter.adjustedBoundingRect(QRect(-1, -1, 2, 2)), QRect(0, 0, 1, 1));
    QVERIFY(painter.adjustedBoundingRect(QRect(10, 10, 1, 1)).isEmpty());
}

void TestAngleImagePainter::copy()
{
    QRandomGenerator rng(5);
    const AngleImage source = randomSlopes(9, 4, rng);
    const FloatImage mask = randomMask(9, 4, rng);
    const AngleImage start = randomSlopes(9, 4, rng);
    // The images painted here all begin as shared copies of start, so the first write has to
    // detach them.
    AngleImage copied = start;
    AngleImagePainter copyPainter(&copied);
    copyPainter.setMask(mask);
    copyPainter.copy(source);
    AngleImage overlaid = start;
    AngleImagePainter overlayPainter(&overlaid);
    overlayPainter.setMask(mask);
    overlayPainter.overlay<AngleBlendMode::Set>(source, QRect());
    // A masked copy must equal a masked Set overlay of the same source. Without a mask, copy gives
    // the source exactly, values above 32512 included.
    QCOMPARE(copied, overlaid);

    AngleImage unmasked = start;
    AngleImagePainter(&unmasked).copy(source);
    QCOMPARE(unmasked, source);
    QCOMPARE(start, start.subImage(start.rect())); // the copy taken before painting is intact
}

void TestAngleImagePainter::matchesDefinition_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Three modes, with and without a mask, in two sizes make twelve rows. The sizes are odd, so
    // rows do not divide evenly into vector steps.
    for (int mode : {Set, Add, Overlay})
        for (bool masked : {false, true}) {
            const QByteArray name = QByteArray("mode ") + QByteArray::number(mode) + (masked ? " masked" : "");
            QTest::newRow(name + ", small") << mode << masked << 13 << 5;
            QTest::newRow(name + ", in bands") << mode << masked << 611 << 257;
        }
}

void TestAngleImagePainter::matchesDefinition()
{
    QFETCH(int, mode);
    QFETCH(bool, masked);
    QFETCH(int, width);
    QFETCH(int, height);
    // The seed depends only on the data row, so a failure comes back with the same slopes and
    // mask.
    QRandomGenerator rng(quint32(width + mode * 7 + masked));
    const AngleImage start = randomSlopes(width, height, rng);
    const AngleImage source = randomSlopes(width, height, rng);
    const FloatImage mask = randomMask(width, height, rng);
    // The area leaves out the top row and the first and last columns but reaches the bottom row,
    // so writes beyond it show on three sides.
    const QRect rect(1, 1, width - 2, height - 1);

    AngleImage image = start;
    AngleImagePainter painter(&image);
    if (masked)
        painter.setMask(mask);
    if (mode == Set)
        painter.overlay<AngleBlendMode::Set>(source, rect);
    else if (mode == Add)
        painter.overlay<AngleBlendMode::Add>(source, rect);
    else
        painter.overlay<AngleBlendMode::Overlay>(source, rect);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Expected values are built from start, never from the painted image. Outside the area
            // the old pixel has to be there bit for bit.
            Pixel expected = start.pixel(x, y);
            if (rect.contains(x, y)) {
                const float m = mask.pixel(x, y);
                const Pixel d = start.pixel(x, y);
                const Pixel s = source.pixel(x, y);
                expected = Pixel(refBlend(Mode(mode), d.x, s.x, masked ? &m : nullptr),
                                 refBlend(Mode(mode), d.y, s.y, masked ? &m : nullptr));
            }
            // The larger size has 157,027 pixels, so only a difference is reported, with its
            // place.
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));
        }
}

void TestAngleImagePainter::outsideTheContract()
{
    const Pixel marker(-7, 7);
    AngleImage image(4, 4, marker);
    AngleImagePainter painter(&image);
    // Rectangles reaching past the image are clipped: this one to the lower right 2 by 2 pixels,
    // the next one to the single pixel (0, 0).
    painter.fillRect<AngleBlendMode::Set>(2, 2, 50, 50, Pixel(1, 1));
    painter.fillRect<AngleBlendMode::Overlay>(-3, -3, 4, 4, Pixel(2, 2));
    QCOMPARE(image.pixel(3, 3), Pixel(1, 1));
    QCOMPARE(image.pixel(0, 0), Pixel(2, 2));
    QCOMPARE(image.pixel(1, 1), marker);

    // A source smaller than the target covers only itself.
    AngleImage bigger(4, 4, marker);
    // The source is narrower and taller than the target. Two columns are written, the fifth source
    // row is dropped and the target keeps its size.
    AngleImagePainter(&bigger).copy(AngleImage(2, 5, Pixel(3, 3)));
    QCOMPARE(bigger.size(), QSize(4, 4));
    QCOMPARE(bigger.pixel(1, 3), Pixel(3, 3));
    QCOMPARE(bigger.pixel(2, 0), marker);
    AngleImage added(4, 4, marker);
    AngleImagePainter(&added).overlay<AngleBlendMode::Add>(AngleImage(1, 1, Pixel(1, 1)), QRect());
    // -7 + 1 = -6 and 7 + 1 = 8; the neighbour lies beyond the one-pixel source.
    QCOMPARE(added.pixel(0, 0), Pixel(-6, 8));
    QCOMPARE(added.pixel(1, 0), marker);

    // A mask smaller than the target: the uncovered part is left alone.
    AngleImage masked(4, 4, marker);
    AngleImagePainter maskedPainter(&masked);
    maskedPainter.setMask(FloatImage(2, 2, 1.0f));
    maskedPainter.fill(Pixel());
    // The blit would cover (1, 1) to (3, 3), but the mask ends after column and row 1. So only (1,
    // 1) changes, from the flat slope just filled in to 256, and (2, 2) keeps the marker.
    maskedPainter.blit<AngleBlendMode::Add>(QPoint(1, 1), AngleImage(3, 3, Pixel(256, 256)), QRect());
    QCOMPARE(masked.pixel(0, 0), Pixel());
    QCOMPARE(masked.pixel(1, 1), Pixel(256, 256));
    QCOMPARE(masked.pixel(2, 2), marker);

    // A target or source whose list is shorter than its size is neither written nor read.
    AngleImage broken(3, 3, QList<Pixel>{Pixel(1, 1)});
    // The image claims nine pixels and lists one. The painter has to compare list and size first,
    // or it would write past the list's end.
    AngleImagePainter(&broken).fillRect<AngleBlendMode::Set>(0, 0, 3, 3, Pixel(2, 2));
    QCOMPARE(broken.pixels(), QList<Pixel>{Pixel(1, 1)});
    AngleImage fine(3, 3, marker);
    AngleImagePainter(&fine).overlay<AngleBlendMode::Add>(AngleImage(3, 3, QList<Pixel>{Pixel(1, 1)}), QRect());
    QCOMPARE(fine, AngleImage(3, 3, marker));
}

LUMARETTO_TEST_CORE_MAIN(TestAngleImagePainter)
#include "tst_angleimagepainter.moc"
