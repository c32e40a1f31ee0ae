#include "testmain.h"

#include "imaging/floatpainter.h"

namespace {

FloatImage imageOf(int width, int height, std::initializer_list<float> values)
{
    return FloatImage(width, height, QList<float>(values));
}

FloatImage counting(int width, int height)
{
    FloatImage image(width, height, 0.0f);
    for (int i = 0; i < width * height; ++i)
        image.data()[i] = float(i + 1);
    return image;
}

} // namespace

class TestFloatPainter : public QObject
{
    Q_OBJECT
private slots:
    void overlaySet();
    void overlayAddMasked();
    void blitPlacement();
    void blitModes_data();
    void blitModes();
    void setPixel_data();
    void setPixel();
    void fillWithMask();
    void copy();
    void outsideTheContract();
    void copiesKeepTheirContent();
};

void TestFloatPainter::overlaySet()
{
    const FloatImage source = counting(3, 3);
    FloatImage target(3, 3, 0.0f);
    FloatPainter(&target).overlay<FloatBlendMode::Set>(source, QRect());
    QCOMPARE(target, source);

    FloatImage partly(3, 3, 0.0f);
    FloatPainter(&partly).overlay<FloatBlendMode::Set>(source, QRect(1, 1, 5, 5));
    QCOMPARE(partly.pixels(), QList<float>({0, 0, 0, 0, 5, 6, 0, 8, 9}));
    FloatImage disjoint(3, 3, 0.0f);
    FloatPainter(&disjoint).copy(source, QRect(4, 0, 2, 2));
    QCOMPARE(disjoint, FloatImage(3, 3, 0.0f));

    FloatImage masked(2, 1, 1.0f);
    FloatPainter painter(&masked);
    painter.setMask(imageOf(2, 1, {0.5f, 0.0f}));
    painter.overlay<FloatBlendMode::Set>(FloatImage(2, 1, 3.0f), QRect());
    QCOMPARE(masked.pixels(), QList<float>({2.0f, 1.0f}));
}

void TestFloatPainter::overlayAddMasked()
{
    FloatImage target(2, 2, 1.0f);
    FloatPainter painter(&target);
    painter.setMask(FloatImage(2, 2, 0.25f));
    painter.overlayAdd(FloatImage(2, 2, 2.0f), QRect(0, 0, 1, 2));
    QCOMPARE(target.pixels(), QList<float>({1.5f, 1.0f, 1.5f, 1.0f}));
    painter.setMask(FloatImage());
    painter.overlay<FloatBlendMode::Add>(FloatImage(2, 2, 2.0f), QRect());
    QCOMPARE(target.pixels(), QList<float>({3.5f, 3.0f, 3.5f, 3.0f}));
}

void TestFloatPainter::blitPlacement()
{
    const FloatImage source = counting(3, 3);
    FloatImage target(3, 3, 0.0f);
    FloatPainter(&target).blit<FloatBlendMode::Set>(QPoint(-1, -1), source, QRect());
    QCOMPARE(target.pixels(), QList<float>({5, 6, 0, 8, 9, 0, 0, 0, 0}));

    // A source rectangle reaching past the source's top-left corner is not shifted.
    FloatImage shifted(3, 3, 0.0f);
    FloatPainter(&shifted).blit<FloatBlendMode::Set>(QPoint(1, 1), source, QRect(-1, -1, 2, 2));
    QCOMPARE(shifted.pixels(), QList<float>({0, 0, 0, 0, 1, 0, 0, 0, 0}));

    FloatImage unchanged(3, 3, 7.0f);
    FloatPainter(&unchanged).blit<FloatBlendMode::Set>(QPoint(0, 0), source, QRect(5, 5, 2, 2));
    QCOMPARE(unchanged, FloatImage(3, 3, 7.0f));
    FloatPainter(&unchanged).blit<FloatBlendMode::Set>(QPoint(0, 0), FloatImage(), QRect());
    QCOMPARE(unchanged, FloatImage(3, 3, 7.0f));
}

void TestFloatPainter::blitModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("target");
    QTest::addColumn<float>("source");
    QTest::addColumn<float>("mask");
    QTest::addColumn<float>("result");
    const float none = -1.0f;
    QTest::newRow("max keeps larger target") << 0 << 0.5f << 0.3f << none << 0.5f;
    QTest::newRow("max takes larger source") << 0 << 0.5f << 0.8f << none << 0.8f;
    QTest::newRow("max against masked mix") << 0 << 0.5f << 1.0f << 0.5f << 0.75f;
    QTest::newRow("max, mask 0") << 0 << 0.5f << 1.0f << 0.0f << 0.5f;
    QTest::newRow("min keeps smaller target") << 1 << 0.2f << 0.3f << none << 0.2f;
    QTest::newRow("min takes smaller source") << 1 << 0.5f << 0.25f << none << 0.25f;
    QTest::newRow("min against masked mix") << 1 << 1.0f << 0.0f << 0.5f << 0.5f;
    QTest::newRow("min, mask 1") << 1 << 1.0f << 0.0f << 1.0f << 0.0f;
    QTest::newRow("set") << 2 << 1.0f << 3.0f << none << 3.0f;
    QTest::newRow("set masked") << 2 << 1.0f << 3.0f << 0.25f << 1.5f;
}

void TestFloatPainter::blitModes()
{
    QFETCH(int, mode);
    QFETCH(float, target);
    QFETCH(float, source);
    QFETCH(float, mask);
    QFETCH(float, result);
    FloatImage image(2, 2, target);
    FloatPainter painter(&image);
    if (mask >= 0)
        painter.setMask(FloatImage(2, 2, mask));
    const FloatImage src(1, 1, source);
    if (mode == 0)
        painter.blit<FloatBlendMode::Max>(QPoint(1, 1), src, QRect());
    else if (mode == 1)
        painter.blit<FloatBlendMode::Min>(QPoint(1, 1), src, QRect());
    else
        painter.blit<FloatBlendMode::Set>(QPoint(1, 1), src, QRect());
    QCOMPARE(image.pixel(1, 1), result);
    QCOMPARE(image.pixel(0, 0), target);
}

void TestFloatPainter::setPixel_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<int>("column");
    QTest::newRow("half rounds up") << 2.5f << 3;
    QTest::newRow("-0.4 is column 0") << -0.4f << 0;
    QTest::newRow("-0.6 is outside") << -0.6f << -1;
    QTest::newRow("3.4 is column 3") << 3.4f << 3;
    QTest::newRow("3.5 is outside") << 3.5f << -1;
    QTest::newRow("just below a half is column 0") << 0.49999997f << 0;
    QTest::newRow("just below -0.5 is column 0") << -0.49999997f << 0;
    QTest::newRow("huge is outside") << 1e20f << -1;
}

void TestFloatPainter::setPixel()
{
    QFETCH(float, x);
    QFETCH(int, column);
    FloatImage image(4, 1, 0.0f);
    FloatPainter(&image).setPixel<FloatBlendMode::Set>(x, 0.0f, 2.0f);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(image.pixel(i, 0), i == column ? 2.0f : 0.0f);

    FloatImage masked(4, 1, 1.0f);
    FloatPainter painter(&masked);
    painter.setMask(FloatImage(4, 1, 0.5f));
    painter.setPixel<FloatBlendMode::Set>(1.0f, 0.2f, 3.0f);
    QCOMPARE(masked.pixel(1, 0), 2.0f);
}

void TestFloatPainter::fillWithMask()
{
    FloatImage plain(3, 2, 1.0f);
    FloatPainter(&plain).fill(4.0f);
    FloatImage ones(3, 2, 1.0f);
    FloatPainter painter(&ones);
    painter.setMask(FloatImage(3, 2, 1.0f));
    painter.fill(4.0f);
    QCOMPARE(ones, plain);
    FloatImage zeros(3, 2, 1.0f);
    FloatPainter zeroPainter(&zeros);
    zeroPainter.setMask(FloatImage(3, 2, 0.0f));
    zeroPainter.fill(4.0f);
    QCOMPARE(zeros, FloatImage(3, 2, 1.0f));

    FloatImage rect(3, 2, 0.0f);
    FloatPainter(&rect).fillRect<FloatBlendMode::Set>(1, 0, 2, 1, 9.0f);
    QCOMPARE(rect.pixels(), QList<float>({0, 9, 9, 0, 0, 0}));
}

void TestFloatPainter::copy()
{
    const FloatImage source = counting(2, 2);
    FloatImage target(2, 2, 0.0f);
    FloatPainter painter(&target);
    painter.setMask(FloatImage(2, 2, 0.0f));
    painter.copy(source);
    QCOMPARE(target, source); // the mask does not apply
    QVERIFY(target.constData() == source.constData());
}

void TestFloatPainter::outsideTheContract()
{
    const float marker = -9.0f;
    // Rectangles reaching past the target are clipped.
    FloatImage target(3, 3, marker);
    FloatPainter painter(&target);
    painter.fillRect<FloatBlendMode::Set>(-5, 1, 100, 100, 1.0f);
    QCOMPARE(target.pixels(), QList<float>({marker, marker, marker, 1, 1, 1, 1, 1, 1}));

    // A source smaller than the area is read only where it exists.
    FloatImage big(4, 4, marker);
    FloatPainter(&big).overlay<FloatBlendMode::Add>(FloatImage(2, 2, 1.0f), QRect());
    QCOMPARE(big.pixel(1, 1), marker + 1.0f);
    QCOMPARE(big.pixel(2, 1), marker);
    FloatImage copied(4, 4, marker);
    FloatPainter(&copied).copy(FloatImage(2, 3, 1.0f));
    QCOMPARE(copied.size(), QSize(4, 4));
    QCOMPARE(copied.pixel(1, 2), 1.0f);
    QCOMPARE(copied.pixel(2, 2), marker);

    // A mask smaller than the target leaves the uncovered part alone.
    FloatImage masked(4, 4, marker);
    FloatPainter maskedPainter(&masked);
    maskedPainter.setMask(FloatImage(2, 2, 1.0f));
    maskedPainter.fill(0.0f);
    maskedPainter.blit<FloatBlendMode::Max>(QPoint(0, 0), FloatImage(4, 4, 5.0f), QRect());
    maskedPainter.setPixel<FloatBlendMode::Set>(3.0f, 3.0f, 1.0f);
    QCOMPARE(masked.pixel(1, 1), 5.0f);
    QCOMPARE(masked.pixel(3, 3), marker);
    QCOMPARE(masked.pixel(2, 0), marker);

    // Images whose sample list is shorter than their size are not touched or read.
    FloatImage broken(3, 3, QList<float>{1.0f});
    FloatPainter(&broken).fillRect<FloatBlendMode::Set>(0, 0, 3, 3, 2.0f);
    QCOMPARE(broken.pixels(), QList<float>{1.0f});
    FloatImage fine(3, 3, marker);
    FloatPainter(&fine).overlay<FloatBlendMode::Set>(FloatImage(3, 3, QList<float>{1.0f}), QRect());
    QCOMPARE(fine, FloatImage(3, 3, marker));
}

void TestFloatPainter::copiesKeepTheirContent()
{
    FloatImage target(2, 2, 0.0f);
    const FloatImage before = target;
    FloatPainter(&target).fillRect<FloatBlendMode::Set>(0, 0, 1, 1, 3.0f);
    QCOMPARE(before, FloatImage(2, 2, 0.0f));
    QCOMPARE(target.pixel(0, 0), 3.0f);
}

LUMARETTO_TEST_CORE_MAIN(TestFloatPainter)
#include "tst_floatpainter.moc"
