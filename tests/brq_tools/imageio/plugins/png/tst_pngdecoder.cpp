#include "testmain.h"

#include "imageio/plugins/png/pngdecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace QtUniversalImageLoader;

namespace {

QImage testImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator gen(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 5 + y) & 255, int(gen.bounded(256)), (x ^ y) & 255,
                                       x % 3 == 0 ? 0 : x % 3 == 1 ? 77 : 255));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2000);
    return image.convertToFormat(format);
}

// Files made by Qt's writer (libpng), the independent encoder here.
QByteArray writeWithQt(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return bytes;
}

QImage readWithQt(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

} // namespace

class TestPNGDecoder : public QObject
{
    Q_OBJECT

private slots:
    void givesWhatQtGives_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addRow("rgb") << QImage::Format_RGB32 << QSize(31, 17);
        QTest::addRow("rgba") << QImage::Format_ARGB32 << QSize(40, 23);
        QTest::addRow("grey") << QImage::Format_Grayscale8 << QSize(9, 33);
        QTest::addRow("one pixel") << QImage::Format_ARGB32 << QSize(1, 1);
        QTest::addRow("large rgba") << QImage::Format_ARGB32 << QSize(1500, 900);
    }
    void givesWhatQtGives()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        const QByteArray png = writeWithQt(testImage(size.width(), size.height(), format));
        const QImage ours = PNGDecoder::decode(png);
        const QImage qts = readWithQt(png);
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.format(), qts.format());
        QCOMPARE(ours.size(), qts.size());
        QCOMPARE(ours.dotsPerMeterX(), qts.dotsPerMeterX());
        QCOMPARE(ours.dotsPerMeterY(), qts.dotsPerMeterY());
        QCOMPARE(ours, qts);
    }

    void leavesToQt_data()
    {
        QTest::addColumn<QByteArray>("png");
        QImage text = testImage(6, 5, QImage::Format_ARGB32);
        text.setText("Title", "hero");
        QImage srgb = testImage(6, 5, QImage::Format_RGB32);
        srgb.setColorSpace(QColorSpace::SRgb);
        QTest::addRow("text") << writeWithQt(text);
        QTest::addRow("colour space") << writeWithQt(srgb);
        QTest::addRow("palette") << writeWithQt(testImage(6, 5, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8));
        QTest::addRow("16 bit") << writeWithQt(testImage(6, 5, QImage::Format_RGBA64));
        QTest::addRow("mono") << writeWithQt(testImage(6, 5, QImage::Format_RGB32).convertToFormat(QImage::Format_Mono));
        const QByteArray whole = writeWithQt(testImage(60, 50, QImage::Format_RGB32));
        QTest::addRow("truncated") << whole.left(whole.size() / 2);
        QByteArray flipped = whole;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
        QTest::addRow("damaged pixels") << flipped;
        QTest::addRow("not a png") << QByteArray("GIF89a........");
        QTest::addRow("empty") << QByteArray();
    }
    void leavesToQt()
    {
        QFETCH(QByteArray, png);
        QVERIFY(PNGDecoder::decode(png).isNull());
        // read() then gives exactly Qt's result, whatever that is.
        QTemporaryDir dir;
        const QString path = dir.filePath("x.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        const QImage viaRead = PNGDecoder::read(path);
        const QImage qts = QImageReader(path).read();
        QCOMPARE(viaRead.isNull(), qts.isNull());
        QCOMPARE(viaRead, qts);
        QCOMPARE(viaRead.text(), qts.text());
        QCOMPARE(viaRead.colorSpace(), qts.colorSpace());
    }

    void missingFileReadsAsNull()
    {
        QVERIFY(PNGDecoder::read(QStringLiteral("/nonexistent/sprite.png")).isNull());
    }
};

LUMARETTO_TEST_CORE_MAIN(TestPNGDecoder)
#include "tst_pngdecoder.moc"
