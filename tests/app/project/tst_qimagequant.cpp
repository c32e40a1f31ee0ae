#include "testmain.h"

#include "project/qimagequant.h"

class TestQImageQuant : public QObject
{
    Q_OBJECT

private slots:
    void fewColorsStayExact()
    {
        QImage image(10, 10, QImage::Format_ARGB32);
        const QRgb colors[3] = {qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 255), qRgba(0, 0, 0, 0)};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixel(x, y, colors[(x + y) % 3]);
        QImageQuant quant(image, 1.0f, 3, 16);
        const QImage result = quant.compress();
        QCOMPARE(result.format(), QImage::Format_Indexed8);
        QVERIFY(result.colorCount() <= 16);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const QRgb c = result.color(result.pixelIndex(x, y));
                if (qAlpha(colors[(x + y) % 3]) == 0)
                    QCOMPARE(qAlpha(c), 0); // transparent stays transparent
                else
                    QCOMPARE(c, colors[(x + y) % 3]);
            }
        }
    }

    void paletteLimit()
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
        QImageQuant quant(image, 1.0f, 3, 255);
        const QImage result = quant.compress();
        QVERIFY(!result.isNull());
        QVERIFY(result.colorCount() <= 255);
        QCOMPARE(result.size(), image.size());
    }

    void emptyImageFails()
    {
        QImageQuant quant(QImage(), 1.0f, 3, 16);
        QVERIFY(quant.compress().isNull());
        QImageQuant zeroWidth(QImage(0, 5, QImage::Format_ARGB32), 1.0f, 3, 16);
        QVERIFY(zeroWidth.compress().isNull());
    }
};

LUMARETTO_TEST_CORE_MAIN(TestQImageQuant)
#include "tst_qimagequant.moc"
