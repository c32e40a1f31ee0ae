/*
 * Drives an angle picker with simulated clicks and direct calls and compares three things that
 * must agree: the picked slope, the mark's position relative to the centre, and the dome image.
 * Clicks must emit the new value, while setting a value from code stays silent. Other tests cover
 * the coarser step modes, the reset button and the painted colours. No picker is shown, so those
 * that get mouse clicks or are grabbed are first resized to their size hint.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "tools/anglepicker.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>

namespace {

// A left click at a point relative to the globe's centre.
void clickAt(AnglePicker& picker, QPointF offset)
{
    // The globe is 180 pixels wide and high, so (90, 90) is its centre. Its top left is added
    // because the click is sent to the picker, in the picker's coordinates.
    const QPoint centre = picker.globe()->geometry().topLeft() + QPoint(90, 90);
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, centre + offset.toPoint());
}

double steepness(AnglePixel p)
{
    // Slopes are stored in units of 1/256, so (512, 0) gives 2.0.
    return std::hypot(p.x / 256.0, p.y / 256.0);
}

} // namespace

class TestAnglePicker : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndDome();
    // Qt Test runs pickSetRoundTrip() once for each row added here.
    void pickSetRoundTrip_data();
    void pickSetRoundTrip();
    void pickBeyondTheClampStopsAtNinetyPercent();
    void directionsPointAwayFromTheCentre();
    void fineStepsShareOneValuePerSector();
    void switchingStepsKeepsTheValue();
    void resetEmitsFlat();
    void setPixelValueEmitsNothing();
    void paintsTheGlobe();
};

void TestAnglePicker::layoutAndDome()
{
    AnglePicker picker(nullptr);
    QCOMPARE(picker.globe()->size(), QSize(180, 180));
    QCOMPARE(picker.globe()->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(picker.stepSizeCombo()->count(), 3);
    QCOMPARE(picker.stepSizeCombo()->itemText(1), QStringLiteral("fine"));
    QCOMPARE(picker.resetButton()->text(), QStringLiteral("Reset"));
    QCOMPARE(picker.angleImage().size(), QSize(160, 160));
    // Centre flat, corners outside the dome flat, the rim steep.
    QCOMPARE(picker.angleImage().pixel(80, 80), AnglePixel());
    QCOMPARE(picker.angleImage().pixel(0, 0), AnglePixel());
    // 75 pixels right of the centre, 5 short of the dome's radius of 80.
    QVERIFY(steepness(picker.angleImage().pixel(155, 80)) > 2.0);
}

void TestAnglePicker::pickSetRoundTrip_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("flat");
    QTest::newRow("centre") << QPointF(0, 0) << true;
    QTest::newRow("half way right") << QPointF(40, 0) << false;
    QTest::newRow("up left") << QPointF(-30, -30) << false;
    QTest::newRow("near the rim") << QPointF(0, 70) << false;
}

void TestAnglePicker::pickSetRoundTrip()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, flat);
    AnglePicker picker(nullptr);
    picker.resize(picker.sizeHint());
    QSignalSpy picked(&picker, &AnglePicker::pixelValueChanged);
    clickAt(picker, offset);
    QCOMPARE(picked.size(), 1);
    const AnglePixel value = picker.pixelValue();
    QCOMPARE(picked.first().first().value<AnglePixel>(), value);
    QCOMPARE(value == AnglePixel(), flat);
    // The offsets are whole pixels at most 70 from the centre, inside the clamp at 72, so the
    // position comes back unchanged.
    QCOMPARE(picker.position(), offset);

    // Setting the picked value places the mark back where it was picked, within a pixel or two.
    AnglePicker other(nullptr);
    other.setPixelValue(value);
    QVERIFY2(std::hypot(other.position().x() - offset.x(), other.position().y() - offset.y()) < 3.0,
             qPrintable(QStringLiteral("(%1, %2)").arg(other.position().x()).arg(other.position().y())));
}

void TestAnglePicker::pickBeyondTheClampStopsAtNinetyPercent()
{
    AnglePicker picker(nullptr);
    picker.resize(picker.sizeHint());
    clickAt(picker, QPointF(89, 0));
    // 72 is 90 percent of the dome's radius of 80.
    QCOMPARE(picker.position(), QPointF(72, 0));
    const AnglePixel atClamp = picker.pixelValue();
    clickAt(picker, QPointF(72, 0));
    QCOMPARE(picker.pixelValue(), atClamp);
    clickAt(picker, QPointF(-60, -60));
    // (-60, -60) is about 84.9 pixels from the centre, so this click is pulled back too. QCOMPARE
    // allows for rounding when it compares doubles.
    QCOMPARE(std::hypot(picker.position().x(), picker.position().y()), 72.0);
}

void TestAnglePicker::directionsPointAwayFromTheCentre()
{
    AnglePicker picker(nullptr);
    const AngleImage& dome = picker.angleImage();
    QVERIFY(dome.pixel(120, 80).x > 0);
    QVERIFY(dome.pixel(40, 80).x < 0);
    QVERIFY(dome.pixel(80, 120).y > 0);
    QVERIFY(dome.pixel(80, 40).y < 0);
    // Symmetric: mirrored points have mirrored slopes.
    QCOMPARE(dome.pixel(60, 70).x, qint16(-dome.pixel(100, 70).x));
    // Columns 60 and 100 both lie 20 from the centre at 80, in the same row, so x changes sign and
    // y does not.
    QCOMPARE(dome.pixel(60, 70).y, dome.pixel(100, 70).y);
}

void TestAnglePicker::fineStepsShareOneValuePerSector()
{
    AnglePicker picker(nullptr);
    picker.resize(picker.sizeHint());
    picker.stepSizeCombo()->setCurrentIndex(1);
    QCOMPARE(picker.angleSteps(), 16);
    QCOMPARE(picker.radialSteps(), 6);
    // Two points in one sector of one ring.
    clickAt(picker, QPointF(0, 45));
    const AnglePixel first = picker.pixelValue();
    // About 1 degree and 2 pixels from the first click, while 16 steps make each sector 22.5
    // degrees wide.
    clickAt(picker, QPointF(1, 47));
    QCOMPARE(picker.pixelValue(), first);
    QVERIFY(first != AnglePixel());
    // The innermost ring is flat.
    clickAt(picker, QPointF(5, 3));
    QCOMPARE(picker.pixelValue(), AnglePixel());
}

void TestAnglePicker::switchingStepsKeepsTheValue()
{
    AnglePicker picker(nullptr);
    picker.resize(picker.sizeHint());
    clickAt(picker, QPointF(33, 17));
    const AnglePixel value = picker.pixelValue();
    const AngleImage continuous = picker.angleImage();
    picker.stepSizeCombo()->setCurrentIndex(2);
    QCOMPARE(picker.angleSteps(), 12);
    QCOMPARE(picker.radialSteps(), 4);
    QVERIFY(picker.angleImage() != continuous);
    // The coarser steps redraw the dome but don't snap a value picked earlier.
    QCOMPARE(picker.pixelValue(), value);
    picker.stepSizeCombo()->setCurrentIndex(0);
    QCOMPARE(picker.angleImage(), continuous);
}

void TestAnglePicker::resetEmitsFlat()
{
    AnglePicker picker(nullptr);
    // Starts away from flat, so that the reset has something to change.
    picker.setPixelValue(AnglePixel(300, 300));
    QSignalSpy picked(&picker, &AnglePicker::pixelValueChanged);
    picker.resetButton()->click();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().value<AnglePixel>(), AnglePixel());
    QCOMPARE(picker.position(), QPointF(0, 0));
}

void TestAnglePicker::setPixelValueEmitsNothing()
{
    AnglePicker picker(nullptr);
    QSignalSpy picked(&picker, &AnglePicker::pixelValueChanged);
    // Very steep: close to the rim.
    picker.setPixelValue(AnglePixel(32000, 0));
    QCOMPARE(picked.size(), 0);
    // 32000 / 256 is a slope of 125, almost vertical. The clamp at 72 applies to clicks, not to
    // values set from code.
    QVERIFY(picker.position().x() > 79.0 && picker.position().x() <= 80.0);
    QCOMPARE(picker.pixelValue(), AnglePixel(32000, 0));
}

void TestAnglePicker::paintsTheGlobe()
{
    AnglePicker picker(nullptr);
    picker.resize(picker.sizeHint());
    picker.setPixelValue(AnglePixel(200, -100));
    const QImage image = picker.globe()->grab().toImage();
    // The 160 pixel dome leaves a margin of 10 around it: (90, 3) is above the dome and (160, 90)
    // is 70 pixels right of the centre.
    QCOMPARE(image.size(), QSize(180, 180));
    // The dome shows normal-map colours: bluish in the middle, red towards the right rim.
    const QColor middle = image.pixelColor(90, 140);
    QVERIFY(middle.blue() > 200);
    const QColor right = image.pixelColor(160, 90);
    QVERIFY2(right.red() > 200, qPrintable(right.name()));
    // Above the dome the sky gradient.
    QVERIFY(image.pixelColor(90, 3).blue() > 240);
}

LUMARETTO_TEST_MAIN(TestAnglePicker)
#include "tst_anglepicker.moc"
