/*
 * Pins down how a float slope becomes a 16-bit count of 1/256 steps: halves round away from zero,
 * and results are held within -32768 to 32512, that is -128 to 127. Negation has to stay inside
 * the 16-bit range too.
 */
#include "testmain.h"

#include "imaging/slopemath.h"

#include <limits>

class TestSlopeMath : public QObject
{
    Q_OBJECT
private slots:
    void storeSlope_data();
    void storeSlope();
    void roundHalfAway_data();
    void roundHalfAway();
    void negate();
};

void TestSlopeMath::storeSlope_data()
{
    QTest::addColumn<float>("slope");
    QTest::addColumn<int>("stored");
    QTest::newRow("flat") << 0.0f << 0;
    QTest::newRow("one") << 1.0f << 256;
    QTest::newRow("half step up") << 0.5f / 256.0f << 1;
    QTest::newRow("half step down") << -0.5f / 256.0f << -1;
    QTest::newRow("one and a half steps") << 1.5f / 256.0f << 2;
    QTest::newRow("just below half") << 0.49f / 256.0f << 0;
    // 0.501953125 * 256 is exactly 128.5, so the tie is real and not a product of float error.
    QTest::newRow("128.5 steps") << 0.501953125f << 129;
    QTest::newRow("-128.5 steps") << -0.501953125f << -129;
    QTest::newRow("largest") << 127.0f << 32512;
    QTest::newRow("above largest") << 127.001f << 32512;
    QTest::newRow("far above") << 1e30f << 32512;
    QTest::newRow("smallest") << -128.0f << -32768;
    QTest::newRow("below smallest") << -200.0f << -32768;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 32512;
    QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << -32768;
    // NaN has no order, so clamping alone does not settle it; the expected result is the lower
    // limit.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << -32768;
}

void TestSlopeMath::storeSlope()
{
    QFETCH(float, slope);
    QFETCH(int, stored);
    QCOMPARE(int(SlopeMath::storeSlope(slope)), stored);
}

void TestSlopeMath::roundHalfAway_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("rounded");
    QTest::newRow("2.5") << 2.5f << 3.0f;
    QTest::newRow("-2.5") << -2.5f << -3.0f;
    QTest::newRow("127.5") << 127.5f << 128.0f;
    QTest::newRow("2.49") << 2.49f << 2.0f;
    // Negative zero compares equal to zero, so the sign of the result is not checked here.
    QTest::newRow("-0.4") << -0.4f << -0.0f;
}

void TestSlopeMath::roundHalfAway()
{
    QFETCH(float, value);
    QFETCH(float, rounded);
    QCOMPARE(SlopeMath::roundHalfAway(value), rounded);
}

void TestSlopeMath::negate()
{
    // 32768 does not fit in qint16, so the lowest value becomes 32512, the largest that storeSlope
    // is expected to give. Negating twice therefore does not bring -32768 back.
    QCOMPARE(SlopeMath::negate(-32768), qint16(32512));
    QCOMPARE(SlopeMath::negate(32767), qint16(-32767));
    QCOMPARE(SlopeMath::negate(32512), qint16(-32512));
    QCOMPARE(SlopeMath::negate(-5), qint16(5));
    QCOMPARE(SlopeMath::negate(0), qint16(0));
}

LUMARETTO_TEST_CORE_MAIN(TestSlopeMath)
#include "tst_slopemath.moc"
