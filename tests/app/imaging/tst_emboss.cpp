#include "testmain.h"

#include "imaging/emboss.h"

#include <cmath>

namespace {

float expectedHeight(QRgb c, double height)
{
    const float luminance = float(qRed(c) * (0.2126 / 256) + qGreen(c) * (0.7152 / 256) + qBlue(c) * (0.0722 / 256));
    return float(luminance * height);
}

// Left half white, right half a dark blue, the bottom row half transparent.
QImage twoColours()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, x < 3 ? qRgba(255, 255, 255, y == 3 ? 0 : 255) : qRgba(10, 20, 200, 255));
    return image;
}

} // namespace

class TestEmboss : public QObject
{
    Q_OBJECT

private slots:
    void pureRed();
    void twoColourSprite();
    void rectangles_data();
    void rectangles();
    void otherFormats();
    void imageSmallerThanOutput();
};

void TestEmboss::pureRed()
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    FloatImage out(1, 1, 0.0f);
    Emboss::emboss(image, 4.0, out, QRect());
    QCOMPARE(out.pixel(0, 0), float(float(255 * (0.2126 / 256)) * 4.0));
    QVERIFY(std::abs(out.pixel(0, 0) - 0.8471f) < 1e-4f);
}

void TestEmboss::twoColourSprite()
{
    FloatImage out(6, 4, -9.0f);
    Emboss::emboss(twoColours(), 2.0, out, QRect());
    const float white = expectedHeight(qRgb(255, 255, 255), 2.0);
    const float blue = expectedHeight(qRgb(10, 20, 200), 2.0);
    QVERIFY(std::abs(white - 2.0f * 255 / 256) < 1e-5f); // the divisor is 256
    QVERIFY(std::abs(blue - 2.0f * (10 * 0.2126f + 20 * 0.7152f + 200 * 0.0722f) / 256) < 1e-5f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(out.pixel(x, y), x < 3 ? white : blue); // alpha plays no part

    // Downward: the same relief, negative.
    Emboss::emboss(twoColours(), -2.0, out, QRect());
    QCOMPARE(out.pixel(0, 0), -white);
}

void TestEmboss::rectangles_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("written");
    QTest::newRow("null") << QRect() << QRect(0, 0, 6, 4);
    QTest::newRow("inside") << QRect(1, 1, 2, 2) << QRect(1, 1, 2, 2);
    QTest::newRow("partly outside") << QRect(4, -3, 10, 5) << QRect(4, 0, 2, 2);
    QTest::newRow("wholly outside") << QRect(10, 10, 3, 3) << QRect();
}

void TestEmboss::rectangles()
{
    QFETCH(QRect, rect);
    QFETCH(QRect, written);
    FloatImage out(6, 4, -1.0f);
    Emboss::emboss(twoColours(), 1.0, out, rect);
    QCOMPARE(out.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(out.pixel(x, y) != -1.0f, written.contains(x, y));
}

void TestEmboss::otherFormats()
{
    // Whatever the byte order of the image, red is red.
    QImage rgba(2, 1, QImage::Format_RGBA8888);
    rgba.setPixel(0, 0, qRgba(255, 0, 0, 255));
    rgba.setPixel(1, 0, qRgba(0, 0, 255, 255));
    FloatImage out(2, 1, 0.0f);
    Emboss::emboss(rgba, 1.0, out, QRect());
    QCOMPARE(out.pixel(0, 0), expectedHeight(qRgb(255, 0, 0), 1.0));
    QCOMPARE(out.pixel(1, 0), expectedHeight(qRgb(0, 0, 255), 1.0));
    Emboss::emboss(rgba.convertToFormat(QImage::Format_Grayscale8), 1.0, out, QRect());
    QCOMPARE(out.pixel(0, 0), expectedHeight(qGray(255, 0, 0) * 0x010101u, 1.0));
}

void TestEmboss::imageSmallerThanOutput()
{
    // Only what the image covers is written; nothing is read past its end.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    FloatImage out(4, 3, -1.0f);
    Emboss::emboss(image, 1.0, out, QRect());
    QCOMPARE(out.pixel(1, 1), expectedHeight(qRgb(255, 255, 255), 1.0));
    QCOMPARE(out.pixel(2, 1), -1.0f);
    QCOMPARE(out.pixel(0, 2), -1.0f);
}

LUMARETTO_TEST_CORE_MAIN(TestEmboss)
#include "tst_emboss.moc"
