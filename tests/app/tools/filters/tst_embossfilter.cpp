/*
 * Tests the emboss filter on two levels. The interactive tests put a Body into a fresh Project,
 * let a FilterHarness activate the filter, wait for the job through runOnce and inspect the
 * preview, the job parameters or the undo stack. The job tests leave out dialog and project: they
 * fill EmbossParams by hand, call FilterEmbossAlgorithm::run and compare with steppedEmboss, which
 * chains the public imaging calls. Settings are redirected before the first test and cleared ahead
 * of each one, so the defaults of 4.0, 1 and up hold wherever a filter is made.
 */
#include "testmain.h"
#include "blurinstructionsets.h"

#include "filtertestsupport.h"

#include "base/gsettings.h"
#include "imaging/angleimagepainter.h"
#include "imaging/blur.h"
#include "imaging/emboss.h"
#include "imaging/normalmapper.h"
#include "tools/filters/embossfilter.h"
#include "widgets/gaction.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gintedit.h"

#include <QDialog>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace testsupport;
using Pixel = AngleImage::Pixel;

using testsupport::blurInstructionSets;
using testsupport::BlurInstructionSetLimit;

namespace {

// A bright square on a dark opaque ground, with a transparent margin whose
// colour is black.
QImage squareSprite()
{
    // The geometry the tests count on: opaque from 5 to 34 and bright from 15 to 24 in both
    // directions. Column 14 is therefore the last ground column before the bright square and
    // column 25 the first one after it, while column 4 is the last transparent one.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x)
            image.setPixel(x, y, (x >= 15 && x < 25 && y >= 15 && y < 25) ? qRgb(250, 250, 250) : qRgb(60, 60, 60));
    return image;
}

// The job's steps one after the other, each into an image of its own.
AngleImage steppedEmboss(const FilterEmboss::EmbossParams& p)
{
    // Serves as the reference for the algorithm tests, so the order of steps matters: heights are
    // blurred before slopes are taken from them, and the slopes are added to the stored map last.
    // Changing a step here changes what the job has to deliver.
    FloatImage heights(p.image.size(), 0.0f);
    // The direction is nothing but the sign of the height: with embossHeight 4 the call gets 4.0
    // for up and -4.0 for down.
    const double height = p.directionUp ? double(p.embossHeight) : -double(p.embossHeight);
    Emboss::emboss(p.image, height, heights, QRect());
    Blur::gaussianBlur(heights, p.smoothness);
    AngleImage slopes(p.image.size(), Pixel());
    NormalMapper::heightMapToAngleImage(heights, slopes, QRect());
    // The painter adds onto this separate image, so p.normalMap stays as it was and the same
    // parameters can be handed to the job afterwards.
    AngleImage result = p.normalMap;
    AngleImagePainter painter(&result);
    painter.overlay<AngleBlendMode::Add>(slopes, QRect());
    return result;
}



} // namespace

// Slots whose name ends in _data are run by Qt Test as the row source for the slot without the
// suffix, not as tests of their own.
class TestEmbossFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identityAndDialog();
    void downNegatesUp();
    void heightScalesLinearly();
    void outlineDoesNotFallOff();
    void selectionBoxGrowsByTen();
    void applyIsOneUndoStep();
    void settingsPersist();
    void changedSpriteKeepsTheFill();
    void jobsMatchTheSteps();
    void jobsMatchTheStepsOnEveryInstructionSet_data();
    void jobsMatchTheStepsOnEveryInstructionSet();

private:
    AngleImage runOnce(FilterEmboss& filter, Body* body, FilterHarness& harness);

    // A QTemporaryDir removes its folder when it is destroyed, so the redirected settings live as
    // long as the test object.
    QTemporaryDir mSettingsDir;
    std::unique_ptr<Project> mProject;
};

void TestEmbossFilter::initTestCase()
{
    // Redirection has to happen before the first QSettings object is made, because setPath does
    // not affect existing ones. The organisation and application names are what a QSettings made
    // without arguments uses to find its storage.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_embossfilter"));
}

void TestEmbossFilter::init()
{
    // Without this, the values written by settingsPersist could reach filters made in later tests.
    QSettings().clear();
    mProject = std::make_unique<Project>();
}

void TestEmbossFilter::cleanup()
{
    // The filters are locals of the test slots, so they are gone by now and the project is
    // destroyed after them.
    mProject.reset();
}

AngleImage TestEmbossFilter::runOnce(FilterEmboss& filter, Body* body, FilterHarness& harness)
{
    // The preview may be read only after the job has finished. Callers change a setting first and
    // then call this, so they get the result for the new setting and not the one before it.
    filter.waitForCompletion();
    return harness.temporary.value(body);
}

void TestEmbossFilter::identityAndDialog()
{
    // Nothing has been activated here, so the controls show plain defaults and the worker must
    // still be idle.
    FilterEmboss filter;
    QCOMPARE(filter.action()->text(), QStringLiteral("Emboss..."));
    QVERIFY(filter.supportsMultiSelection());
    QCOMPARE(filter.settingsWidget()->windowTitle(), QStringLiteral("Emboss"));
    QCOMPARE(filter.settingsWidget()->findChild<GDoubleEdit*>(QStringLiteral("EmbossHeight"))->value(), 4.0);
    QCOMPARE(filter.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Smoothness"))->value(), 1);
    QVERIFY(filter.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionUp"))->isChecked());
    QVERIFY(!filter.worker()->isRunning());
}

void TestEmbossFilter::downNegatesUp()
{
    // Compares two runs of one filter that differ in the direction button alone, pixel by pixel
    // over the whole map.
    Body* body = addBody(mProject.get(), squareSprite());
    FilterEmboss filter;
    FilterHarness harness(&filter);
    harness.activate({body});
    const AngleImage up = runOnce(filter, body, harness);
    filter.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->setChecked(true);
    const AngleImage down = runOnce(filter, body, harness);
    // Two flat maps would also be each other's negative, so the comparison below means something
    // only if the first result has slopes.
    QVERIFY(!isFlat(up));
    for (int y = 0; y < up.height(); ++y) {
        for (int x = 0; x < up.width(); ++x) {
            // Negating a qint16 yields an int, and QCOMPARE wants both sides to have the same
            // type, hence the cast back.
            QCOMPARE(down.pixel(x, y).x, qint16(-up.pixel(x, y).x));
            QCOMPARE(down.pixel(x, y).y, qint16(-up.pixel(x, y).y));
        }
    }
    // The bright square rises: its left edge faces -x.
    QVERIFY(up.pixel(14, 20).x < 0);
    // Column 25 is the mirror image of column 14: the first ground column right of the square,
    // where the slope faces the other way.
    QVERIFY(up.pixel(25, 20).x > 0);
}

void TestEmbossFilter::heightScalesLinearly()
{
    Body* body = addBody(mProject.get(), squareSprite());
    FilterEmboss filter;
    FilterHarness harness(&filter);
    harness.activate({body});
    const AngleImage single = runOnce(filter, body, harness);
    // Twice the default height of 4.0. The slot is called directly, so the control in the dialog
    // plays no part.
    filter.heightChanged(8.0);
    const AngleImage twice = runOnce(filter, body, harness);
    for (int y = 0; y < single.height(); ++y) {
        for (int x = 0; x < single.width(); ++x) {
            // Each is rounded to 1/256 on its own.
            QVERIFY(std::abs(twice.pixel(x, y).x - 2 * single.pixel(x, y).x) <= 1);
            // Rounding adds up to at most 1: a true slope of 10.4 is stored as 10, its double 20.8
            // as 21, and 21 - 2 * 10 = 1.
            QVERIFY(std::abs(twice.pixel(x, y).y - 2 * single.pixel(x, y).y) <= 1);
        }
    }
}

// The transparent margin takes the colour of the sprite's rim, so the grey
// ground does not drop to black at the sprite's outline.
void TestEmbossFilter::outlineDoesNotFallOff()
{
    Body* body = addBody(mProject.get(), squareSprite());
    FilterEmboss filter;
    FilterHarness harness(&filter);
    harness.activate({body});
    const AngleImage result = runOnce(filter, body, harness);
    // Columns 5 and 4 lie on either side of the outline, far from the bright square. Both must be
    // flat, since a drop from 60 to 0 between them would give a slope.
    QCOMPARE(result.pixel(5, 20), Pixel());
    QCOMPARE(result.pixel(4, 20), Pixel());
    // The fill changes the colour and leaves the alpha alone: the pixel is still fully transparent
    // but now carries the grey 60 of the rim.
    QCOMPARE(qAlpha(filter.params().at(0).image.pixel(0, 20)), 0);
    QCOMPARE(qRed(filter.params().at(0).image.pixel(0, 20)), 60);
}

void TestEmbossFilter::selectionBoxGrowsByTen()
{
    // A stored map that is neither flat nor symmetric, so a pixel that was overwritten or had its
    // axes swapped would differ from it.
    const AngleImage stored(40, 40, Pixel(-50, 70));
    Body* body = addBody(mProject.get(), squareSprite(), stored);
    FloatImage selection(40, 40, 0.0f);
    // The selection covers x 20 to 29 and y 2 to 7. Grown by 10 it spans x 10 to 39 and y -8 to
    // 17, and clipping to the sprite cuts the rows above 0. That leaves 30 columns and 18 rows
    // starting at (10, 0).
    for (int y = 2; y < 8; ++y)
        for (int x = 20; x < 30; ++x)
            selection.setPixel(x, y, 1.0f);
    FilterEmboss filter;
    FilterHarness harness(&filter);
    // The harness has to know the mask before it activates the filter, because the bounding box
    // checked next is worked out from it.
    harness.selections[body] = selection;
    harness.activate({body});
    QCOMPARE(filter.params().at(0).boundingBox, QRect(10, 0, 30, 18));
    const AngleImage shown = runOnce(filter, body, harness);
    QCOMPARE(harness.lastArea.value(body), QRect(10, 0, 30, 18));
    // The box is larger than the selection, so being inside it is no licence to change a pixel:
    // where the mask is 0 the stored value has to survive.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (selection.pixel(x, y) == 0.0f)
                QCOMPARE(shown.pixel(x, y), stored.pixel(x, y));
}

void TestEmbossFilter::applyIsOneUndoStep()
{
    // Two bodies, because one accept must gather the changes of both into a single entry on the
    // undo stack.
    Body* a = addBody(mProject.get(), squareSprite());
    Body* b = addBody(mProject.get(), squareSprite());
    FilterEmboss filter;
    FilterHarness harness(&filter);
    harness.activate({a, b});
    // Nobody waits for the jobs here. Both maps are read right after accept() returns, so by then
    // the results must have been committed.
    qobject_cast<QDialog*>(filter.settingsWidget())->accept();
    QCOMPARE(harness.commits, QStringList({QStringLiteral("create embossing")}));
    QCOMPARE(mProject->undoStack()->count(), 1);
    QCOMPARE(mProject->undoStack()->undoText(), QStringLiteral("create embossing"));
    QVERIFY(!isFlat(a->paintedNormalMap()->image()));
    QVERIFY(!isFlat(b->paintedNormalMap()->image()));
}

void TestEmbossFilter::settingsPersist()
{
    {
        // The three values differ from the defaults, so a setting that was not written or not read
        // back shows up as 4.0, 1 or up.
        FilterEmboss filter;
        filter.settingsWidget()->findChild<GDoubleEdit*>(QStringLiteral("EmbossHeight"))->setValue(12.5);
        filter.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Smoothness"))->setValue(5);
        filter.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->setChecked(true);
        GSettings settings;
        filter.writeSettings(settings);
    }
    // A plain QSettings reads the raw keys. It pins their names, which stored user settings depend
    // on, apart from the round trip through the filter below.
    QSettings stored;
    QCOMPARE(stored.value(QStringLiteral("emboss/height")).toDouble(), 12.5);
    QCOMPARE(stored.value(QStringLiteral("emboss/smoothness")).toInt(), 5);
    QCOMPARE(stored.value(QStringLiteral("emboss/directionUp")).toBool(), false);
    FilterEmboss restored;
    GSettings settings;
    restored.readSettings(settings);
    QCOMPARE(restored.settingsWidget()->findChild<GDoubleEdit*>(QStringLiteral("EmbossHeight"))->value(), 12.5);
    QCOMPARE(restored.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Smoothness"))->value(), 5);
    QVERIFY(restored.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->isChecked());
}

void TestEmbossFilter::changedSpriteKeepsTheFill()
{
    // Replaces the sprite while the filter is active and checks that the next job uses the new
    // picture with its margin filled again.
    Body* body = addBody(mProject.get(), squareSprite());
    FilterEmboss filter;
    FilterHarness harness(&filter);
    harness.activate({body});
    const AngleImage before = runOnce(filter, body, harness);

    // The same picture again, now 10 pixels smaller: cut again, clipped, and
    // still filled, so the margin keeps its colour and stays flat.
    body->sprite()->setLoadedImage(squareSprite().copy(0, 0, 30, 30));
    const AngleImage after = runOnce(filter, body, harness);
    // The box was 40 by 40 for the first picture and has to shrink with the second one, in the
    // parameters as well as in the area reported with the preview.
    QCOMPARE(filter.params().at(0).boundingBox, QRect(0, 0, 30, 30));
    QCOMPARE(harness.lastArea.value(body), QRect(0, 0, 30, 30));
    QCOMPARE(qRed(filter.params().at(0).image.pixel(0, 20)), 60);
    QCOMPARE(after.pixel(4, 20), Pixel());
    // The bright square ends at 24 and so lies whole inside the smaller picture, which is why its
    // left edge must give the same slope as before.
    QCOMPARE(after.pixel(14, 20), before.pixel(14, 20));
    qobject_cast<QDialog*>(filter.settingsWidget())->reject();
}

// The slots defined further down are declared in the class above, so their definitions may follow
// this line.
LUMARETTO_TEST_MAIN(TestEmbossFilter)
void TestEmbossFilter::jobsMatchTheSteps()
{
    // Noisy colours with extreme painted slopes, so sums clamp; a sprite in
    // another format is converted by the job.
    QImage sprite(70, 50, QImage::Format_ARGB32);
    // A fixed seed makes the noise the same on each run, so a mismatch can be reproduced.
    QRandomGenerator rng(8);
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width(); ++x)
            sprite.setPixel(x, y, qRgba(rng.bounded(256), rng.bounded(256), rng.bounded(256), 255));
    AngleImage painted(70, 50, Pixel());
    // The two index formulas step differently, so x and y get different mixes of the values: at
    // (1, 0) the pixel is (32767, 120).
    const qint16 extremes[] = {-32768, 32767, 32512, 120};
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            painted.setPixel(x, y, Pixel(extremes[(x + y) % 4], extremes[(x * 3 + y) % 4]));

    FilterEmboss::EmbossParams first;
    first.image = sprite;
    first.boundingBox = sprite.rect();
    first.normalMap = painted;
    first.embossHeight = 4.0f;
    first.smoothness = 2;
    first.bodyIndex = 0;
    FilterEmboss::EmbossParams higher = first;
    higher.embossHeight = 9.5f;
    FilterEmboss::EmbossParams down = first;
    down.directionUp = false;
    down.smoothness = 0;
    FilterEmboss::EmbossParams otherFormat = first;
    otherFormat.image = sprite.convertToFormat(QImage::Format_RGB888);

    // One object runs the whole sequence, so whatever it keeps from one job must not show in the
    // next.
    FilterEmbossAlgorithm algorithm;
    QList<AngleImage> held;
    QList<AngleImage> copies;
    // Neighbours differ in height alone, then in direction and smoothness, then in image format,
    // and the last two repeat earlier parameters. A result wrongly reused from the job before
    // would not match its reference.
    const QList<FilterEmboss::EmbossParams> sequence{first, higher, down, otherFormat, first, higher};
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        const AngleImage result = algorithm.run(sequence.at(i));
        QCOMPARE(result, steppedEmboss(sequence.at(i)));
        copies.append(result.subImage(result.rect()));
        // Every other result is let go, so later jobs may write into its block.
        if (i % 2 == 0)
            held.append(result);
    }
    // The results held are those of jobs 0, 2 and 4, so entry i belongs to copy 2 * i. A
    // difference means that a later job wrote into an image somebody still held.
    for (qsizetype i = 0; i < held.size(); ++i)
        QCOMPARE(held.at(i), copies.at(2 * i));
    // Heights of 4.0 and 9.5 must give different maps, or the comparisons above would say little
    // about the height.
    QVERIFY(copies.at(0) != copies.at(1));
}

void TestEmbossFilter::jobsMatchTheStepsOnEveryInstructionSet_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("smoothness");
    // An odd width such as 301 is no multiple of a vector width, so the row ends are exercised
    // too. The rows below cover other formats, a sprite with fewer lines or columns than the blur
    // reaches, and no sprite at all.
    QTest::newRow("many bands") << QSize(301, 1100) << int(QImage::Format_ARGB32) << 8;
    QTest::newRow("many bands, sharp") << QSize(301, 1100) << int(QImage::Format_ARGB32) << 0;
    QTest::newRow("many bands, converted") << QSize(301, 1100) << int(QImage::Format_RGB888) << 3;
    QTest::newRow("premultiplied, wide blur") << QSize(200, 600) << int(QImage::Format_ARGB32_Premultiplied) << 40;
    QTest::newRow("one row") << QSize(300, 1) << int(QImage::Format_RGB32) << 8;
    QTest::newRow("two rows") << QSize(300, 2) << int(QImage::Format_RGB32) << 2;
    QTest::newRow("three rows") << QSize(300, 3) << int(QImage::Format_RGB32) << 1;
    QTest::newRow("narrower than the kernel") << QSize(5, 400) << int(QImage::Format_ARGB32) << 8;
    QTest::newRow("empty") << QSize(0, 0) << int(QImage::Format_ARGB32) << 8;
}

void TestEmbossFilter::jobsMatchTheStepsOnEveryInstructionSet()
{
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(int, smoothness);
    // Flat patches, gradients and noise: stretches the blur fills and stretches it computes.
    QImage sprite(size, QImage::Format_ARGB32);
    QRandomGenerator rng(quint32(size.width() * 3 + size.height()));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // The pattern changes every 130 columns and every 97 rows. At (0, 0) the band is 0 and
            // flat, at (130, 0) it is 1 and a gradient, at (140, 100) it is 2 and noise.
            const int band = (y / 97 + x / 130) % 3;
            sprite.setPixel(x, y, band == 0   ? qRgba(90, 90, 90, 255)
                                  : band == 1 ? qRgba(x % 256, y % 256, 40, 200)
                                              : qRgba(rng.bounded(256), rng.bounded(256), rng.bounded(256), 255));
        }
    FilterEmboss::EmbossParams p;
    // The empty row passes a null image, whose rect is empty as well, along with an empty normal
    // map.
    p.image = size.isEmpty() ? QImage() : sprite.convertToFormat(QImage::Format(format));
    p.boundingBox = p.image.rect();
    // Close to both ends of the qint16 range, so added slopes run into the upper limit in x and
    // the lower one in y. The single different pixel in the middle keeps the map from being
    // uniform.
    p.normalMap = AngleImage(size, Pixel(32700, -32700));
    if (!size.isEmpty())
        p.normalMap.setPixel(size.width() / 2, size.height() / 2, Pixel(-5, 5));
    p.embossHeight = 6.5f;
    p.smoothness = smoothness;
    p.bodyIndex = 0;
    // Computed once, before a limit is in force. The levels are thus compared with one common
    // reference and must agree with one another to the last bit.
    const AngleImage expected = steppedEmboss(p);
    for (const int level : blurInstructionSets()) {
        // Declared ahead of the algorithm, so the limit is in place when the algorithm is made and
        // while it runs; both end with the iteration.
        const BlurInstructionSetLimit limit(level);
        FilterEmbossAlgorithm algorithm;
        QVERIFY2(algorithm.run(p) == expected, qPrintable(QStringLiteral("instruction set %1").arg(level)));
    }
}

#include "tst_embossfilter.moc"
