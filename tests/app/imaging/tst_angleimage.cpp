/*
 * Checks the slope image: storage, byte form, turning, mirroring, cutting, scaling, colours and
 * copying. A pixel is a pair of signed 16-bit slopes in steps of 1/256, so operations that move
 * pixels must also turn or negate the pair. Many rows use the ends of the range, where -32768 has
 * no positive counterpart and 32512, which is 127 * 256, takes its place.
 */
#include "testmain.h"
#include "testhelpers.h"
#include "angleimageprinter.h"

#include "base/error.h"
#include "imaging/angleimage.h"

using Pixel = AngleImage::Pixel;

using testsupport::bytesOf;

namespace {

// Pixels are listed row by row. The list has to hold width * height entries, because the image
// takes it as given.
AngleImage imageOf(int width, int height, std::initializer_list<Pixel> pixels)
{
    return AngleImage(width, height, QList<Pixel>(pixels));
}

} // namespace

class TestAngleImage : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void byteForm();
    void byteFormRejectsDamagedData_data();
    void byteFormRejectsDamagedData();
    void byteFormOfALargeMap();
    void rotated_data();
    void rotated();
    void rotatedMovesPixels();
    void mirrored();
    void subImage();
    void scaled();
    void colours();
    void equalityAndSharing();
};

void TestAngleImage::construction()
{
    AngleImage image(QSize(2, 3), Pixel(5, -5));
    QCOMPARE(image.rect(), QRect(0, 0, 2, 3));
    QCOMPARE(image.pixels(), QList<Pixel>(6, Pixel(5, -5)));
    // A resize to the same size still refills: all six pixels must lose their 5, -5.
    image.resize(2, 3, Pixel());
    QCOMPARE(image.pixels(), QList<Pixel>(6, Pixel()));
    QVERIFY(AngleImage().isEmpty());
    // One side of zero is enough to make an image empty, even though the other is 3.
    QVERIFY(AngleImage(3, 0, Pixel()).isEmpty());

    // The pixel is one word: x in the low half.
    const Pixel p(1, -1);
    // For x = 1 and y = -1 the halves are 0x0001 and 0xffff, and on a little-endian machine the
    // word reads 0xffff0001. memcpy reads the pixel without breaking the aliasing rules.
    quint32 word = 0;
    std::memcpy(&word, &p, 4);
    QCOMPARE(word, 0xffff0001u);
}

void TestAngleImage::byteForm()
{
    const AngleImage image = imageOf(2, 1, {Pixel(1, -1), Pixel(-32768, 32512)});
    const QByteArray bytes = image.toByteArray();
    // The header is width and height as 32-bit numbers, low byte first; then come x and y of each
    // pixel in 16 bits. Here -32768 is written 00 80 and 32512, or 0x7f00, is written 00 7f.
    QCOMPARE(bytes, bytesOf({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0xff, 0xff, 0x00, 0x80, 0x00, 0x7f}));
    AngleImage back;
    back.fromByteArray(bytes);
    QCOMPARE(back, image);

    // An empty image is still a full header of eight zero bytes, and reading that back is valid,
    // unlike reading no bytes at all.
    QCOMPARE(AngleImage().toByteArray(), QByteArray(8, '\0'));
    back.fromByteArray(QByteArray(8, '\0'));
    QCOMPARE(back.size(), QSize(0, 0));
}

void TestAngleImage::byteFormRejectsDamagedData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short header") << bytesOf({0, 0, 0, 0});
    // Two pixels need 8 bytes after the header and only 4 follow.
    QTest::newRow("entries missing") << bytesOf({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0xff, 0xff});
    // The length has to match exactly: one pixel takes 4 bytes, and the four sevens behind it make
    // the data invalid.
    QTest::newRow("trailing bytes") << bytesOf({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0xff, 0xff, 7, 7, 7, 7});
    // Both sides are -2, whose product is +4, so the sign of the product alone would not give them
    // away.
    QTest::newRow("negative width") << bytesOf({0xfe, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff, 1, 0, 1, 0, 1, 0, 1, 0});
    QTest::newRow("negative height") << bytesOf({1, 0, 0, 0, 0x00, 0x00, 0x00, 0x80});
    QTest::newRow("product wraps in 32 bits")
        << bytesOf({0, 0, 0, 0x40, 4, 0, 0, 0, 1, 0, 1, 0}); // 2^30 x 4: 2^32 entries
}

void TestAngleImage::byteFormRejectsDamagedData()
{
    QFETCH(QByteArray, bytes);
    // The target starts with a pixel of its own so that the final comparison can show that a
    // failed read changes nothing. Reading must therefore finish its checks before it touches the
    // image.
    AngleImage image(1, 1, Pixel(3, 4));
    try {
        image.fromByteArray(bytes);
        QFAIL("no exception");
    } catch (const Error& e) {
        QVERIFY(!e.toString().isEmpty());
        QCOMPARE(e.lineNumber(), -1);
    }
    QCOMPARE(image, AngleImage(1, 1, Pixel(3, 4)));
}

// Large enough to be copied in bands, with a last band shorter than the others.
void TestAngleImage::byteFormOfALargeMap()
{
    const int w = 1021;
    const int h = 517;
    AngleImage image(w, h, Pixel());
    Pixel* p = image.data();
    // Both factors are odd, so modulo 65536 each component runs through all its values before it
    // repeats. A band copied to a place less than 65536 pixels off would show.
    for (qsizetype i = 0; i < qsizetype(w) * h; ++i)
        p[i] = Pixel(qint16(i * 7919), qint16(-(i * 104729)));
    const QByteArray bytes = image.toByteArray();
    QCOMPARE(bytes.size(), 8 + qsizetype(w) * h * 4);
    // 1021 is 0x03fd and 517 is 0x0205, each with the low byte first.
    QCOMPARE(bytes.left(8), bytesOf({0xfd, 0x03, 0, 0, 0x05, 0x02, 0, 0}));
    QVERIFY(std::memcmp(bytes.constData() + 8, image.constData(), size_t(w) * size_t(h) * 4) == 0);
    AngleImage back;
    back.fromByteArray(bytes);
    QCOMPARE(back, image);
}

void TestAngleImage::rotated_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<Pixel>("in");
    QTest::addColumn<Pixel>("out");
    QTest::newRow("0") << 0 << Pixel(100, 20) << Pixel(100, 20);
    // A quarter turn sends (x, y) to (-y, x): (100, 20) becomes (-20, 100).
    QTest::newRow("90") << 90 << Pixel(100, 20) << Pixel(-20, 100);
    QTest::newRow("180") << 180 << Pixel(100, 20) << Pixel(-100, -20);
    QTest::newRow("270") << 270 << Pixel(100, 20) << Pixel(20, -100);
    // The most negative slope turns into the most positive one, keeping its direction.
    QTest::newRow("90 most negative") << 90 << Pixel(5, -32768) << Pixel(32512, 5);
    // Negating -32768 would give 32768, which does not fit 16 bits, so 32512 is stored instead.
    QTest::newRow("180 most negative") << 180 << Pixel(-32768, -32768) << Pixel(32512, 32512);
    QTest::newRow("270 most negative") << 270 << Pixel(-32768, 0) << Pixel(0, 32512);
    // Only the value without a counterpart is replaced: 32767 lies above 32512 but negates to
    // -32767 unchanged.
    QTest::newRow("180 raw maximum") << 180 << Pixel(32767, 32512) << Pixel(-32767, -32512);
}

void TestAngleImage::rotated()
{
    QFETCH(int, degrees);
    QFETCH(Pixel, in);
    QFETCH(Pixel, out);
    QCOMPARE(AngleImage(1, 1, in).rotated(degrees).pixel(0, 0), out);
}

void TestAngleImage::rotatedMovesPixels()
{
    // The rows are 1 2 3 and 4 5 6. Turned by 90 degrees the lower left 4 comes to the top left,
    // and its slope (4, 0) becomes (0, 4). Turned by 270 the upper right 3 lands there as (0, -3).
    const AngleImage image = imageOf(3, 2, {Pixel(1, 0), Pixel(2, 0), Pixel(3, 0), Pixel(4, 0), Pixel(5, 0), Pixel(6, 0)});
    const AngleImage r90 = image.rotated(90);
    QCOMPARE(r90.size(), QSize(2, 3));
    QCOMPARE(r90.pixel(1, 0), Pixel(0, 1)); // top-left moves to top-right
    QCOMPARE(r90.pixel(0, 0), Pixel(0, 4));
    const AngleImage r270 = image.rotated(270);
    QCOMPARE(r270.pixel(0, 0), Pixel(0, -3));
    QCOMPARE(image.rotated(180).pixel(0, 0), Pixel(-6, 0));
    // Angles are not brought into range: -90 throws and is not taken as 270.
    QVERIFY_THROWS_EXCEPTION(Error, image.rotated(-90));
}

void TestAngleImage::mirrored()
{
    const AngleImage image = imageOf(2, 1, {Pixel(10, 5), Pixel(0, 0)});
    // Horizontal mirroring swaps columns and negates x only; the vertical case below swaps rows
    // and negates y only.
    QCOMPARE(image.mirrored(Direction::Horizontal), imageOf(2, 1, {Pixel(0, 0), Pixel(-10, 5)}));
    const AngleImage column = imageOf(1, 2, {Pixel(10, 5), Pixel(-32768, -32768)});
    QCOMPARE(column.mirrored(Direction::Vertical), imageOf(1, 2, {Pixel(-32768, 32512), Pixel(10, -5)}));
    QCOMPARE(imageOf(1, 1, {Pixel(-32768, 1)}).mirrored(Direction::Horizontal).pixel(0, 0), Pixel(32512, 1));
    // A value outside the enumeration yields a flat image of the same size, neither a copy nor an
    // error.
    QCOMPARE(image.mirrored(static_cast<Direction>(7)), AngleImage(2, 1, Pixel()));
}

void TestAngleImage::subImage()
{
    const AngleImage image = imageOf(2, 2, {Pixel(1, 1), Pixel(2, 2), Pixel(3, 3), Pixel(4, 4)});
    // The cut covers columns 1 to 2 and rows -1 to 0. Of these only the source pixel at (1, 0)
    // exists, and it lands at (0, 1); the rest is filled with flat slopes.
    const AngleImage cut = image.subImage(QRect(1, -1, 2, 2));
    QCOMPARE(cut, imageOf(2, 2, {Pixel(), Pixel(), Pixel(2, 2), Pixel()}));
    QCOMPARE(image.subImage(QRect(5, 5, 3, 1)), AngleImage(3, 1, Pixel()));
    QCOMPARE(image.subImage(QRect()), AngleImage());
}

void TestAngleImage::scaled()
{
    const AngleImage flat(3, 2, Pixel());
    QCOMPARE(flat.scaled(0.0f), AngleImage());
    QCOMPARE(AngleImage().scaled(2.0f), AngleImage());
    // The flat colour comes back as (1, -1): slopes pass through 8-bit colours.
    QCOMPARE(flat.scaled(2.0f), AngleImage(6, 4, Pixel(1, -1)));
    // Half of 3 is 1.5, which rounds up to 2.
    QCOMPARE(AngleImage(3, 3, Pixel()).scaled(0.5f).size(), QSize(2, 2));
}

void TestAngleImage::colours()
{
    const QImage colours = imageOf(2, 1, {Pixel(), Pixel(256, 0)}).toQImage();
    QCOMPARE(colours.format(), QImage::Format_RGB32);
    QCOMPARE(colours.pixel(0, 0), 0xff8080ffu);
    // A slope of 256 is 1.0, so the normal is (1, 0, 1) divided by the root of 2. 0.7071 * 127.5 +
    // 127.5 is about 217.7, stored as 218 or 0xda in red and blue, while green stays at the middle
    // value 0x80.
    QCOMPARE(colours.pixel(1, 0), 0xffda80dau);
    QVERIFY(AngleImage().toQImage().isNull());
}

void TestAngleImage::equalityAndSharing()
{
    AngleImage a(2, 2, Pixel(1, 2));
    const AngleImage b = a;
    QVERIFY(a == b);
    // Both images share their pixels until this write, which must give a its own copy and leave b
    // as it was.
    a.setPixel(1, 1, Pixel(9, 9));
    QCOMPARE(b.pixel(1, 1), Pixel(1, 2));
    QVERIFY(a != b);
    // Both have two equal pixels, so the size has to take part in the comparison.
    QVERIFY(AngleImage(2, 1, Pixel()) != AngleImage(1, 2, Pixel()));
    QCOMPARE(QVariant::fromValue(a).value<AngleImage>(), a);
    QCOMPARE(QVariant::fromValue(Pixel(3, -3)).value<Pixel>(), Pixel(3, -3));
}

LUMARETTO_TEST_CORE_MAIN(TestAngleImage)
#include "tst_angleimage.moc"
