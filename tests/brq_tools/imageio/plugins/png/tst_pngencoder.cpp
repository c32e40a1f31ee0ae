#include "testmain.h"

#include "imageio/plugins/png/pngencoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace QtUniversalImageLoader;

namespace {

// Gradients, flat areas and noise, so every row filter gets its turn.
QImage testImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator gen(11);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int band = (y / 7) % 4;
            int r = (x * 3 + y) & 255, g = (y * 5) & 255, b = (x ^ y) & 255;
            if (band == 1)
                r = g = b = 90;
            else if (band == 2)
                r = int(gen.bounded(256));
            const int a = x % 11 == 0 ? 0 : x % 5 == 0 ? 128 : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    }
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2835);
    return image.convertToFormat(format);
}

// Decoded by Qt's reader (libpng), not by anything of ours.
QImage decode(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

QByteArray encodeWithQt(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return bytes;
}

} // namespace

class TestPNGEncoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesToTheSamePixels_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("decodedFormat");
        QTest::addRow("rgb 1x1") << QImage::Format_RGB32 << QSize(1, 1) << QImage::Format_RGB32;
        QTest::addRow("rgb 3x2") << QImage::Format_RGB32 << QSize(3, 2) << QImage::Format_RGB32;
        QTest::addRow("argb 37x19") << QImage::Format_ARGB32 << QSize(37, 19) << QImage::Format_ARGB32;
        QTest::addRow("premultiplied 20x9") << QImage::Format_ARGB32_Premultiplied << QSize(20, 9)
                                            << QImage::Format_ARGB32;
        QTest::addRow("rgba8888 13x4") << QImage::Format_RGBA8888 << QSize(13, 4) << QImage::Format_ARGB32;
        QTest::addRow("grey 17x5") << QImage::Format_Grayscale8 << QSize(17, 5) << QImage::Format_Grayscale8;
        // More filtered bytes than one deflate band, with odd sizes.
        QTest::addRow("argb many bands") << QImage::Format_ARGB32 << QSize(613, 1501) << QImage::Format_ARGB32;
        QTest::addRow("rgb many bands") << QImage::Format_RGB32 << QSize(1027, 777) << QImage::Format_RGB32;
    }
    void decodesToTheSamePixels()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QFETCH(QImage::Format, decodedFormat);
        const QImage image = testImage(size.width(), size.height(), format);
        QVERIFY(PNGEncoder::canEncode(image));
        const QImage back = decode(PNGEncoder::encode(image));
        QVERIFY(!back.isNull());
        // The colour type Qt's own writer picks for the format.
        QCOMPARE(back.format(), decode(encodeWithQt(image)).format());
        QCOMPARE(back.format(), decodedFormat);
        QCOMPARE(back.size(), size);
        QCOMPARE(back.dotsPerMeterX(), 3780);
        QCOMPARE(back.dotsPerMeterY(), 2835);
        const QImage expected = image.convertToFormat(decodedFormat);
        for (int y = 0; y < size.height(); ++y) {
            const qsizetype bytes = qsizetype(size.width()) * (decodedFormat == QImage::Format_Grayscale8 ? 1 : 4);
            if (memcmp(back.constScanLine(y), expected.constScanLine(y), size_t(bytes)) != 0)
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
        }
    }

    void sizeStaysNearQts()
    {
        const QImage image = testImage(700, 600, QImage::Format_RGB32);
        const qsizetype ours = PNGEncoder::encode(image).size();
        const qsizetype qts = encodeWithQt(image).size();
        QVERIFY2(double(ours) <= double(qts) * 1.03, qPrintable(QStringLiteral("%1 vs %2").arg(ours).arg(qts)));
    }

    void leavesToQtWhatItCannotWrite_data()
    {
        QTest::addColumn<QImage>("image");
        QImage text = testImage(8, 8, QImage::Format_ARGB32);
        text.setText("Author", "someone");
        QImage colorSpace = testImage(8, 8, QImage::Format_RGB32);
        colorSpace.setColorSpace(QColorSpace::SRgb);
        QTest::addRow("text") << text;
        QTest::addRow("colour space") << colorSpace;
        QTest::addRow("indexed") << testImage(8, 8, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
        QTest::addRow("16 bit") << testImage(8, 8, QImage::Format_RGBA64);
    }
    void leavesToQtWhatItCannotWrite()
    {
        QFETCH(QImage, image);
        QVERIFY(!PNGEncoder::canEncode(image));
        QVERIFY(PNGEncoder::encode(image).isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("qt.png");
        QVERIFY(PNGEncoder::save(image, path));
        const QImage back = QImageReader(path).read();
        QCOMPARE(back.size(), image.size());
        QCOMPARE(back.text("Author"), image.text("Author"));
        QCOMPARE(back.pixel(3, 2), image.pixel(3, 2));
    }

    void nullImageIsNotEncoded()
    {
        QVERIFY(!PNGEncoder::canEncode(QImage()));
        QTemporaryDir dir;
        QVERIFY(!PNGEncoder::save(QImage(), dir.filePath("null.png")));
        QVERIFY(!QFile::exists(dir.filePath("null.png")));
    }

    void failedSaveKeepsExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.png");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // A folder in the target's place cannot be replaced; nothing is written.
        QVERIFY(!PNGEncoder::save(testImage(4, 4, QImage::Format_RGB32), dir.path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        QVERIFY(PNGEncoder::save(testImage(4, 4, QImage::Format_RGB32), path));
        QCOMPARE(QImageReader(path).read().size(), QSize(4, 4));
    }
};

LUMARETTO_TEST_CORE_MAIN(TestPNGEncoder)
#include "tst_pngencoder.moc"
