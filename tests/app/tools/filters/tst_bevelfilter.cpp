/*
 * Checks the bevel filter at two levels. The filter tests run it through its dialog and a
 * FilterHarness: activate, change controls, wait or close the dialog, then inspect previews,
 * stored maps and the undo stack. The algorithm tests hand jobs straight to
 * FilterCreateRimAlgorithm and compare them with steppedRim, which chains the library steps
 * without any cache. Jobs run on a worker, so results are read only after waitForCompletion or
 * after the dialog was accepted or rejected.
 */
#include "testmain.h"
#include "blurinstructionsets.h"

#include "filtertestsupport.h"

#include "base/gsettings.h"
#include "imaging/angleimagepainter.h"
#include "imaging/bevelchain.h"
#include "imaging/blur.h"
#include "imaging/distancefield.h"
#include "imaging/normalmapper.h"
#include "tools/filters/bevelfilter.h"
#include "imaging/tilechanges.h"
#include "widgets/gaction.h"
#include "widgets/gintedit.h"

#include <QCheckBox>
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

// The job's steps one after the other, each into an image of its own.
AngleImage steppedRim(const FilterCreateRim::RimParams& p)
{
    const FloatImage distances = BevelChain::distanceField(p.image, p.mask, p.tileMode);
    // The height is a percentage of the width: width 20 at 150 percent gives 30, and 16 at 100
    // percent gives 16. A negative height turns the rim downward, which flips the slopes.
    float height = float(p.rimWidth) * float(p.rimHeight) / 100.0f;
    if (!p.directionUp)
        height = -height;
    FloatImage heights = DistanceField::distanceFieldToHeightField(distances, float(p.rimWidth), height);
    Blur::gaussianBlur(heights, p.smoothness);
    AngleImage slopes(heights.size(), Pixel());
    NormalMapper::heightMapToAngleImage(heights, slopes, QRect());
    AngleImage result = p.normalMap;
    AngleImagePainter painter(&result);
    // The source rectangle starts at (1, 1) and is as large as the painted map, so slope pixel (1,
    // 1) lands on map pixel (0, 0). For a 64 by 64 map it spans 1 to 64 both ways. Without this
    // offset the rim would sit one pixel off.
    painter.blit<AngleBlendMode::Add>(QPoint(0, 0), slopes,
                                      QRect(QPoint(1, 1), QPoint(p.normalMap.width(), p.normalMap.height())));
    return result;
}

// A painted map with components at the ends of the range, so sums clamp.
AngleImage paintedMap(int w, int h)
{
    // A fixed seed, so repeated calls with the same size give the same map and a failure can be
    // repeated.
    QRandomGenerator rng(17);
    AngleImage map(w, h, Pixel());
    const qint16 extremes[] = {-32768, 32767, 32512, -32512};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto component = [&] {
                // About one component in six is an extreme value; the others lie between -10000
                // and 9999.
                return rng.bounded(6) == 0 ? extremes[rng.bounded(4)] : qint16(rng.bounded(20000) - 10000);
            };
            map.setPixel(x, y, Pixel(component(), component()));
        }
    }
    return map;
}



} // namespace

// Qt Test runs init and cleanup around each test function and each data row, and calls the
// matching _data slot first to fill the rows.
class TestBevelFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identityAndDialog();
    void widthZeroLeavesTheMap();
    void rimRisesInward();
    void downNegatesUp();
    void twoBodiesOneUndoStep();
    void discardLeavesTheMaps();
    void settingsPersist();
    void distanceFieldIsReused();
    void cachedJobMatchesFreshJob_data();
    void cachedJobMatchesFreshJob();
    void jobsMatchTheStepsOnEveryInstructionSet_data();
    void jobsMatchTheStepsOnEveryInstructionSet();
    void tileModeKeepsTheBorder();
    void selectionLimitsTheBox();
    void applyDeliversQueuedJobsFirst();
    void changedSpriteIsCutAgain();
    void bodyWithoutStoredMap();

private:
    void setWidth(FilterCreateRim& filter, int value);
    GIntEdit* edit(FilterCreateRim& filter, const char* name);

    // Holds the settings written by the tests and is removed together with the test object.
    QTemporaryDir mSettingsDir;
    // Replaced before every test, so undo counts and bodies never carry over from one test to the
    // next.
    std::unique_ptr<Project> mProject;
};

void TestBevelFilter::initTestCase()
{
    // All of this has to happen before the first QSettings is created, because a default
    // constructed one takes its location from the path, organization and application set here.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_bevelfilter"));
}

void TestBevelFilter::init()
{
    // Clears what an earlier test wrote, so each filter starts from its built-in values.
    QSettings().clear();
    mProject = std::make_unique<Project>();
}

void TestBevelFilter::cleanup()
{
    mProject.reset();
}

GIntEdit* TestBevelFilter::edit(FilterCreateRim& filter, const char* name)
{
    // Controls are found by object name, so renaming one in the dialog breaks these tests and
    // trips the assertion in debug builds.
    auto* e = filter.settingsWidget()->findChild<GIntEdit*>(QLatin1String(name));
    Q_ASSERT(e);
    return e;
}

void TestBevelFilter::setWidth(FilterCreateRim& filter, int value)
{
    // Sets the control and then calls the filter's slot itself, so the new width reaches the
    // filter even if the control's signal does not.
    edit(filter, "RimWidth")->setValue(value);
    filter.rimWidthChanged(value);
}

void TestBevelFilter::identityAndDialog()
{
    FilterCreateRim filter;
    QCOMPARE(filter.action()->text(), QStringLiteral("Bevel..."));
    QVERIFY(filter.action()->isCheckable());
    QVERIFY(filter.action()->shortcut().isEmpty());
    QVERIFY(filter.supportsMultiSelection());
    QCOMPARE(filter.preferredDisplayMode(), 1);
    QCOMPARE(filter.settingsLabel(), QString());
    QWidget* dialog = filter.settingsWidget();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Create bevel"));
    QVERIFY(dialog->windowFlags() & Qt::Tool);
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // Later tests count on these starting values. The reference job in
    // applyDeliversQueuedJobsFirst, for one, is filled with height 100 and smoothness 8 by hand.
    QCOMPARE(edit(filter, "RimWidth")->value(), 16);
    QCOMPARE(edit(filter, "RimHeight")->value(), 100);
    QCOMPARE(edit(filter, "Smoothness")->value(), 8);
    QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("TileMode"))->isChecked());
    QVERIFY(dialog->findChild<QRadioButton*>(QStringLiteral("DirectionUp"))->isChecked());
    QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("TileMode"))->toolTip().isEmpty());
    // Start values computed nothing.
    QVERIFY(!filter.worker()->isRunning());
}

void TestBevelFilter::widthZeroLeavesTheMap()
{
    // A tilted map rather than a flat one, so that a result which dropped the stored map would be
    // noticed.
    const AngleImage stored(64, 64, Pixel(300, -200));
    Body* body = addBody(mProject.get(), discSprite(64, 24), stored);
    FilterCreateRim filter;
    // Done before activation, so the run has a single job and exactly one preview is expected.
    // With width 0 the height is 0 too, and the slopes added to the map are flat.
    setWidth(filter, 0);
    FilterHarness harness(&filter);
    harness.activate({body});
    filter.waitForCompletion();
    QCOMPARE(harness.previews.value(body), 1);
    QCOMPARE(harness.temporary.value(body), stored);
}

void TestBevelFilter::rimRisesInward()
{
    Body* body = addBody(mProject.get(), discSprite(64, 24));
    FilterCreateRim filter;
    // Without smoothing the rim ends sharply at its width; a blur would carry slopes toward the
    // centre that has to be flat below.
    edit(filter, "Smoothness")->setValue(0);
    filter.smoothnessChanged(0);
    FilterHarness harness(&filter);
    harness.activate({body});
    filter.waitForCompletion();
    const AngleImage result = harness.temporary.value(body);
    QCOMPARE(result.size(), QSize(64, 64));
    QCOMPARE(harness.lastArea.value(body), QRect(0, 0, 64, 64));
    // The surface faces outward on the rim: left of centre toward -x, above it toward -y.
    QVERIFY(result.pixel(12, 32).x < 0);
    QVERIFY(result.pixel(51, 32).x > 0);
    QVERIFY(result.pixel(32, 12).y != 0);
    QCOMPARE(result.pixel(32, 12).y, qint16(-result.pixel(32, 51).y));
    // Deeper inside than the width, the rim is flat again.
    QCOMPARE(result.pixel(32, 32), Pixel());
    // Outside the sprite nothing rises.
    QCOMPARE(result.pixel(1, 1), Pixel());
}

void TestBevelFilter::downNegatesUp()
{
    Body* body = addBody(mProject.get(), discSprite(64, 24));
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.activate({body});
    filter.waitForCompletion();
    const AngleImage up = harness.temporary.value(body);
    // Switching the button during the run starts another job, whose preview replaces the first one
    // in the harness.
    filter.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->setChecked(true);
    filter.waitForCompletion();
    const AngleImage down = harness.temporary.value(body);
    QVERIFY(!isFlat(up));
    int compared = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Pixel a = up.pixel(x, y);
            const Pixel b = down.pixel(x, y);
            // The clamp is one unit wider below zero than above.
            if (a.x > -32512 && a.x < 32512)
                QCOMPARE(b.x, qint16(-a.x));
            if (a.y > -32512 && a.y < 32512)
                QCOMPARE(b.y, qint16(-a.y));
            // Counts sloped pixels, since two flat maps would pass the comparisons above without
            // showing anything.
            compared += a.x != 0 ? 1 : 0;
        }
    }
    QVERIFY(compared > 100);
}

void TestBevelFilter::twoBodiesOneUndoStep()
{
    Body* a = addBody(mProject.get(), discSprite(64, 24));
    Body* b = addBody(mProject.get(), discSprite(48, 20));
    GUndoStack* stack = mProject->undoStack();
    const int before = stack->count();
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.activate({a, b});
    // There is no wait before this: accepting has to finish the pending jobs itself, so that both
    // previews are in place when the commit arrives.
    qobject_cast<QDialog*>(filter.settingsWidget())->accept();
    QCOMPARE(harness.previews.value(a), 1);
    QCOMPARE(harness.previews.value(b), 1);
    QCOMPARE(harness.commits, QStringList({QStringLiteral("create rim")}));
    QCOMPARE(harness.closed, 1);
    // Both maps are stored in one macro, so a single undo has to flatten both bodies again.
    QCOMPARE(stack->count(), before + 1);
    QCOMPARE(stack->undoText(), QStringLiteral("create rim"));
    QVERIFY(!isFlat(a->paintedNormalMap()->image()));
    QVERIFY(!isFlat(b->paintedNormalMap()->image()));
    stack->undo();
    QVERIFY(isFlat(a->paintedNormalMap()->image()));
    QVERIFY(isFlat(b->paintedNormalMap()->image()));
}

void TestBevelFilter::discardLeavesTheMaps()
{
    Body* a = addBody(mProject.get(), discSprite(32, 12));
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.activate({a});
    qobject_cast<QDialog*>(filter.settingsWidget())->reject();
    // Rejected straight after activation, yet the preview has been delivered once by the time the
    // dialog is closed. Only the reset and the missing commit set this apart from an accepted run.
    QCOMPARE(harness.previews.value(a), 1);
    QCOMPARE(harness.resets, 1);
    QCOMPARE(harness.closed, 1);
    QVERIFY(harness.commits.isEmpty());
    // Zero is exact here, because addBody leaves no undo step either.
    QCOMPARE(mProject->undoStack()->count(), 0);
}

void TestBevelFilter::settingsPersist()
{
    {
        FilterCreateRim filter;
        // The five settings all differ from their starting values, so one that is not written or
        // not restored shows up.
        edit(filter, "RimWidth")->setValue(40);
        edit(filter, "RimHeight")->setValue(250);
        edit(filter, "Smoothness")->setValue(3);
        filter.settingsWidget()->findChild<QCheckBox*>(QStringLiteral("TileMode"))->setChecked(true);
        filter.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->setChecked(true);
        GSettings settings;
        filter.writeSettings(settings);
    }
    // Read through plain QSettings after the writing filter and its GSettings are gone, which pins
    // the key names and stored values independently of readSettings.
    QSettings stored;
    QCOMPARE(stored.value(QStringLiteral("bevel/width")).toInt(), 40);
    QCOMPARE(stored.value(QStringLiteral("bevel/height")).toInt(), 250);
    QCOMPARE(stored.value(QStringLiteral("bevel/smoothness")).toInt(), 3);
    QCOMPARE(stored.value(QStringLiteral("bevel/tileMode")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("bevel/directionUp")).toBool(), false);

    FilterCreateRim restored;
    GSettings settings;
    restored.readSettings(settings);
    QCOMPARE(edit(restored, "RimWidth")->value(), 40);
    QCOMPARE(edit(restored, "RimHeight")->value(), 250);
    QCOMPARE(edit(restored, "Smoothness")->value(), 3);
    QVERIFY(restored.settingsWidget()->findChild<QCheckBox*>(QStringLiteral("TileMode"))->isChecked());
    QVERIFY(restored.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->isChecked());

    // Out of range values are bounded by the controls; absent keys keep them.
    stored.clear();
    // Only the width is present now, far above the range: it has to come back as 255, while the
    // height stays at its initial 100.
    stored.setValue(QStringLiteral("bevel/width"), 9000);
    FilterCreateRim bounded;
    bounded.readSettings(settings);
    QCOMPARE(edit(bounded, "RimWidth")->value(), 255);
    QCOMPARE(edit(bounded, "RimHeight")->value(), 100);
    QVERIFY(bounded.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionUp"))->isChecked());
}

void TestBevelFilter::distanceFieldIsReused()
{
    Body* a = addBody(mProject.get(), discSprite(40, 15));
    Body* b = addBody(mProject.get(), discSprite(30, 10));
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.activate({a, b});
    filter.waitForCompletion();
    // One distance field for each of the two bodies.
    QCOMPARE(filter.algorithm()->distanceFieldsComputed(), 2);
    setWidth(filter, 5);
    // Width, height, smoothness and direction act on the distances after they are computed, so
    // none of them may cost a new field. The slots are called directly and the controls keep their
    // old values.
    filter.rimHeightChanged(200);
    filter.smoothnessChanged(2);
    filter.directionChanged(false);
    filter.waitForCompletion();
    QCOMPARE(filter.algorithm()->distanceFieldsComputed(), 2);
    filter.tileModeChanged(true);
    filter.waitForCompletion();
    // Tile mode changes the distances themselves, so both fields are computed again: 2 + 2 = 4.
    QCOMPARE(filter.algorithm()->distanceFieldsComputed(), 4);

    // A new run with a selection is another mask.
    qobject_cast<QDialog*>(filter.settingsWidget())->reject();
    // Only the first body takes part in the next run, and its selection gives it a different mask,
    // so exactly one more field is due: 4 + 1 = 5.
    FloatImage selection(40, 40, 0.0f);
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 20; ++x)
            selection.setPixel(x, y, 1.0f);
    harness.selections[a] = selection;
    harness.activate({a});
    filter.waitForCompletion();
    QCOMPARE(filter.algorithm()->distanceFieldsComputed(), 5);
}

void TestBevelFilter::cachedJobMatchesFreshJob_data()
{
    // The columns are the parameter that changes between jobs, the number of distance fields the
    // six jobs may compute in total, and the side of the square sprite.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("fieldsComputed");
    QTest::addColumn<int>("side");
    QTest::newRow("height") << QStringLiteral("height") << 1 << 90;
    QTest::newRow("width") << QStringLiteral("width") << 1 << 90;
    QTest::newRow("smoothness") << QStringLiteral("smoothness") << 1 << 90;
    QTest::newRow("no smoothing") << QStringLiteral("no smoothing") << 1 << 90;
    QTest::newRow("direction") << QStringLiteral("direction") << 1 << 90;
    // Mask and tile mode go into the distance field, so going back and forth between two values
    // makes each of the six jobs compute its own.
    QTest::newRow("mask") << QStringLiteral("mask") << 6 << 90;
    QTest::newRow("tile mode") << QStringLiteral("tile mode") << 6 << 90;
    QTest::newRow("painted map") << QStringLiteral("painted map") << 1 << 90;
    // A sprite with distances past the widest rim the control offers: the kept
    // field serves every width up to it, a wider one needs its own.
    QTest::newRow("large, width") << QStringLiteral("width") << 1 << 620;
    // Four is one kept field shared by the three jobs of width 9, plus one for each of the three
    // jobs of width 300. The wide jobs must not push out the kept field.
    QTest::newRow("large, wider than the control") << QStringLiteral("wider than the control") << 4 << 620;
}

void TestBevelFilter::cachedJobMatchesFreshJob()
{
    QFETCH(QString, change);
    QFETCH(int, fieldsComputed);
    QFETCH(int, side);
    // Radius 33 for side 90 and 620 / 2 - 6 = 304 for side 620, which puts the large disc's centre
    // further from its edge than the control's maximum of 255.
    QImage sprite = discSprite(side, side == 90 ? 33 : side / 2 - 6);
    {
        // A hole and a shape touching the border, so tile mode matters.
        QPainter painter(&sprite);
        // Source mode is needed to cut the hole: with the default mode, painting a transparent
        // colour would leave the sprite as it is.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(40, 40, 9, 7), Qt::transparent);
        painter.fillRect(QRect(0, 70, 30, 20), QColor(10, 200, 30));
    }
    FilterCreateRim::RimParams first;
    first.image = sprite;
    first.boundingBox = sprite.rect();
    first.normalMap = paintedMap(side, side);
    first.mask = FloatImage(side, side, 1.0f);
    first.rimWidth = 9;
    first.rimHeight = 100;
    first.smoothness = 3;
    // The jobs all carry the same body index, so the changes have to be told apart by their
    // parameters.
    first.bodyIndex = 0;

    FilterCreateRim::RimParams next = first;
    if (change == QLatin1String("height")) {
        next.rimHeight = 270;
    } else if (change == QLatin1String("width")) {
        next.rimWidth = 23;
    } else if (change == QLatin1String("wider than the control")) {
        next.rimWidth = 300;
    } else if (change == QLatin1String("smoothness")) {
        next.smoothness = 11;
    } else if (change == QLatin1String("no smoothing")) {
        next.smoothness = 0;
    } else if (change == QLatin1String("direction")) {
        next.directionUp = false;
    } else if (change == QLatin1String("mask")) {
        // The fixed 90 is the side in the rows that use this change. Rows 10 to 34 of the
        // rectangle are fully masked out and rows 35 to 59 are half selected; the rest stays at 1.
        next.mask = FloatImage(90, 90, 1.0f);
        for (int y = 10; y < 60; ++y)
            for (int x = 5; x < 80; ++x)
                next.mask.setPixel(x, y, y < 35 ? 0.0f : 0.5f);
    } else if (change == QLatin1String("tile mode")) {
        next.tileMode = true;
    } else if (change == QLatin1String("painted map")) {
        next.normalMap = AngleImage(90, 90, Pixel(-300, 500));
    }

    // first, the change, and back: each result equals a fresh job's and the
    // steps done one by one.
    FilterCreateRimAlgorithm algorithm;
    QList<AngleImage> held;
    QList<AngleImage> copies;
    // Alternating makes each job follow one with other parameters, so anything left over from the
    // previous job would show as a wrong result.
    const QList<FilterCreateRim::RimParams> sequence{first, next, first, next, first, next};
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        const FilterCreateRim::RimParams& p = sequence.at(i);
        const AngleImage result = algorithm.run(p);
        const AngleImage expected = steppedRim(p);
        QCOMPARE(result, expected);
        // A new algorithm has nothing cached, so a difference between it and the shared one points
        // to the cache and not to the computation.
        FilterCreateRimAlgorithm fresh;
        QCOMPARE(fresh.run(p), expected);
        // Taken with subImage to get pixels of its own; a plain assignment might share the block
        // that the check after the loop is about.
        copies.append(result.subImage(result.rect()));
        // The preview learns where the result differs from the painted map.
        const TileChanges changes = algorithm.changesOf(result);
        QVERIFY(changes.isKnown());
        // Compares addresses, not contents: the changes have to refer to the very map that was
        // passed in.
        QVERIFY(changes.base().constData() == p.normalMap.constData());
        // Checks one direction only: a pixel that differs must be marked, while marking unchanged
        // pixels is allowed. The range is half open, so x to x + 1 asks about a single pixel.
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                if (!(result.pixel(x, y) == p.normalMap.pixel(x, y)))
                    QVERIFY(changes.anyMarked(y, x, x + 1));
        // The copy has equal pixels but is not the image the job returned, so nothing may be known
        // about it.
        QVERIFY(!algorithm.changesOf(copies.last()).isKnown());
        // Every other result is let go, so later jobs may write into its block.
        if (i % 2 == 0)
            held.append(result);
    }
    QCOMPARE(algorithm.distanceFieldsComputed(), fieldsComputed);
    // What is still held stays as it was handed out.
    for (qsizetype i = 0; i < held.size(); ++i)
        QCOMPARE(held.at(i), copies.at(2 * i));
    QCOMPARE(copies.at(0), copies.at(2));
    // Makes sure the change has an effect on the result at all; otherwise a stale cache could not
    // be noticed.
    QVERIFY(copies.at(0) != copies.at(1));
}

void TestBevelFilter::jobsMatchTheStepsOnEveryInstructionSet_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("smoothness");
    // Sizes whose rows split into many bands, and the box a selection cuts out.
    QTest::newRow("many bands") << QSize(260, 1100) << QRect() << 8;
    QTest::newRow("many bands, sharp") << QSize(260, 1100) << QRect() << 0;
    QTest::newRow("many bands, wide blur") << QSize(260, 1100) << QRect() << 40;
    QTest::newRow("selection box") << QSize(300, 900) << QRect(37, 101, 201, 613) << 8;
    QTest::newRow("selection at the corner") << QSize(300, 900) << QRect(0, 850, 40, 50) << 5;
    QTest::newRow("one row") << QSize(300, 1) << QRect() << 8;
    QTest::newRow("two rows") << QSize(300, 2) << QRect() << 2;
    QTest::newRow("three rows") << QSize(300, 3) << QRect() << 1;
    QTest::newRow("narrower than the kernel") << QSize(4, 500) << QRect() << 8;
}

void TestBevelFilter::jobsMatchTheStepsOnEveryInstructionSet()
{
    QFETCH(QSize, size);
    QFETCH(QRect, box);
    QFETCH(int, smoothness);
    const QImage sprite = discSprite(std::max(size.width(), size.height()), std::min(size.width(), size.height()) / 2 - 3)
                              .copy(QRect(QPoint(0, 0), size));
    FilterCreateRim::RimParams p;
    // As the filter cuts a selection: the sprite, mask and map of the box alone.
    const QRect cut = box.isNull() ? sprite.rect() : box;
    FloatImage selection(size, 0.0f);
    for (int y = cut.top(); y <= cut.bottom(); ++y)
        for (int x = cut.left(); x <= cut.right(); ++x)
            selection.setPixel(x, y, (x + y) % 7 == 0 ? 0.5f : 1.0f);
    p.image = sprite.copy(cut);
    p.boundingBox = cut;
    p.mask = selection.subImage(cut);
    p.normalMap = paintedMap(size.width(), size.height()).subImage(cut);
    p.rimWidth = 20;
    p.rimHeight = 150;
    p.smoothness = smoothness;
    p.bodyIndex = 0;
    // Computed once before any limit is set, so every instruction set is held to the same pixels,
    // bit for bit.
    const AngleImage expected = steppedRim(p);
    for (const int level : blurInstructionSets()) {
        // Lives for one pass of the loop, so both runs below happen under this limit.
        const BlurInstructionSetLimit limit(level);
        FilterCreateRimAlgorithm algorithm;
        // Compared inside QVERIFY2 so that a failure names the instruction set.
        QVERIFY2(algorithm.run(p) == expected, qPrintable(QStringLiteral("instruction set %1").arg(level)));
        // The same job again with the field from the cache.
        QVERIFY(algorithm.run(p) == expected);
    }
}

void TestBevelFilter::tileModeKeepsTheBorder()
{
    QImage full(24, 24, QImage::Format_ARGB32);
    // Opaque up to the border, so the image border is the only outline the sprite can have.
    full.fill(qRgb(90, 90, 90));
    Body* body = addBody(mProject.get(), full);
    FilterCreateRim filter;
    // The centre is about 12 pixels from the border, three times this width, and stays flat even
    // with the border bevelled.
    setWidth(filter, 4);
    edit(filter, "Smoothness")->setValue(0);
    FilterHarness harness(&filter);
    harness.activate({body});
    filter.waitForCompletion();
    const AngleImage edged = harness.temporary.value(body);
    QVERIFY(edged.pixel(0, 12).x < 0);
    QVERIFY(edged.pixel(23, 12).x > 0);
    QCOMPARE(edged.pixel(12, 12), Pixel());

    filter.settingsWidget()->findChild<QCheckBox*>(QStringLiteral("TileMode"))->setChecked(true);
    filter.waitForCompletion();
    // In tile mode the border is no outline any more, which leaves this sprite without a rim.
    QVERIFY(isFlat(harness.temporary.value(body)));
}

void TestBevelFilter::selectionLimitsTheBox()
{
    const AngleImage stored(64, 64, Pixel(100, 100));
    Body* body = addBody(mProject.get(), discSprite(64, 28), stored);
    FloatImage selection(64, 64, 0.0f);
    // Selects columns 20 to 39 and rows 10 to 29, that is 20 by 20 pixels.
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            selection.setPixel(x, y, 1.0f);
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.selections[body] = selection;
    harness.activate({body});
    filter.waitForCompletion();
    // The box is the selection plus one pixel on each side: columns 19 to 40 and rows 9 to 30, so
    // 22 by 22.
    QCOMPARE(filter.params().at(0).boundingBox, QRect(19, 9, 22, 22));
    QCOMPARE(harness.lastArea.value(body), QRect(19, 9, 22, 22));
    const AngleImage shown = harness.temporary.value(body);
    int changedInside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = selection.pixel(x, y) > 0.0f;
            // The extra pixels around the selection belong to the box but not to the selection, so
            // they too have to keep the stored map.
            if (!inside)
                QCOMPARE(shown.pixel(x, y), stored.pixel(x, y));
            else if (shown.pixel(x, y) != stored.pixel(x, y))
                ++changedInside;
        }
    }
    // The selection's own edge is an outline: a rim rises inside it.
    QVERIFY(changedInside > 20);

    // A selection at the image's corner is clipped to the image.
    FloatImage corner(64, 64, 0.0f);
    // One pixel with its margin would span -1 to 1; clipped at the image's edge, 0 to 1 remains, a
    // box of 2 by 2.
    corner.setPixel(0, 0, 1.0f);
    harness.selections[body] = corner;
    // The old run has to end first, because selections are handed to the filter only on
    // activation.
    qobject_cast<QDialog*>(filter.settingsWidget())->reject();
    harness.activate({body});
    // The parameters are ready as soon as activation returns, before the job has finished.
    QCOMPARE(filter.params().at(0).boundingBox, QRect(0, 0, 2, 2));
    filter.waitForCompletion();
}

void TestBevelFilter::applyDeliversQueuedJobsFirst()
{
    Body* a = addBody(mProject.get(), discSprite(96, 40));
    Body* b = addBody(mProject.get(), discSprite(80, 30));
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.activate({a, b});
    // Changes the width four times without waiting, so jobs for outdated widths may still be
    // pending when the dialog is accepted. Only the last width, 21, may end up in the stored maps.
    for (int w : {3, 9, 14, 21})
        setWidth(filter, w);
    qobject_cast<QDialog*>(filter.settingsWidget())->accept();
    QVERIFY(!filter.worker()->isRunning());

    for (Body* body : {a, b}) {
        FilterCreateRim::RimParams p;
        p.image = body->sprite()->image();
        p.boundingBox = p.image.rect();
        // Rebuilds by hand the job the filter should have run last: addBody stored a flat map, and
        // a body without a selection is treated as fully selected.
        p.normalMap = AngleImage(p.image.size(), Pixel());
        p.mask = FloatImage(p.image.size(), 1.0f);
        p.rimWidth = 21;
        p.rimHeight = 100;
        p.smoothness = 8;
        p.bodyIndex = 0;
        // A separate algorithm for each body, so the reference takes nothing from a cache.
        FilterCreateRimAlgorithm reference;
        QCOMPARE(body->paintedNormalMap()->image(), reference.run(p));
    }
}

void TestBevelFilter::changedSpriteIsCutAgain()
{
    Body* body = addBody(mProject.get(), discSprite(64, 24));
    FloatImage selection(64, 64, 0.0f);
    for (int y = 40; y < 64; ++y)
        for (int x = 40; x < 64; ++x)
            selection.setPixel(x, y, 1.0f);
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.selections[body] = selection;
    harness.activate({body});
    filter.waitForCompletion();
    // The selection covers 40 to 63 both ways. The margin adds a pixel at 39, but the one at 64 is
    // cut off by the image, so 25 pixels remain.
    QCOMPARE(harness.lastArea.value(body), QRect(39, 39, 25, 25));

    // The sprite shrinks while the dialog is open: the box follows it.
    body->sprite()->setLoadedImage(discSprite(50, 20));
    filter.waitForCompletion();
    const FilterCreateRim::RimParams& p = filter.params().at(0);
    QCOMPARE(p.boundingBox, QRect(39, 39, 11, 11));
    // Image, mask and map must agree with the box in size, since the job reads them pixel by pixel
    // against each other.
    QCOMPARE(p.image.size(), QSize(11, 11));
    QCOMPARE(p.mask.size(), QSize(11, 11));
    QCOMPARE(p.normalMap.size(), QSize(11, 11));
    QCOMPARE(harness.lastArea.value(body), QRect(39, 39, 11, 11));
    // One preview for the activation and one for the new sprite.
    QCOMPARE(harness.previews.value(body), 2);

    // After the run the sprite is no longer watched.
    qobject_cast<QDialog*>(filter.settingsWidget())->reject();
    body->sprite()->setLoadedImage(discSprite(64, 24));
    // Gives queued signals a chance to arrive, so that a late preview would be counted by the next
    // check.
    QCoreApplication::processEvents();
    QCOMPARE(harness.previews.value(body), 2);
}

void TestBevelFilter::bodyWithoutStoredMap()
{
    // Built by hand because addBody would store a flat map, and this test needs a body with none.
    auto* body = new Body(mProject.get());
    body->sprite()->setLoadedImage(discSprite(32, 12));
    mProject->bodies()->addWithoutUndo(body);
    // Confirms the starting condition; if new bodies came with a map, the test would no longer
    // cover the empty case.
    QVERIFY(body->paintedNormalMap()->image().isEmpty());
    FilterCreateRim filter;
    FilterHarness harness(&filter);
    harness.activate({body});
    filter.waitForCompletion();
    // The result takes its size from the sprite, as there is no stored map to take it from.
    QCOMPARE(harness.temporary.value(body).size(), QSize(32, 32));
    QVERIFY(!isFlat(harness.temporary.value(body)));
}

// The moc file is included after this because the class with Q_OBJECT is declared in a source file
// and not in a header.
LUMARETTO_TEST_MAIN(TestBevelFilter)
#include "tst_bevelfilter.moc"
