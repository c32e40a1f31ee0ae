/*
 * Tests the algorithm that keeps a map of x and y slopes and its colour image up to date from one
 * job to the next, returning both as a pair. A test first runs a full update to set the shown map,
 * then sends overlays, further full updates or merged jobs to the same algorithm object, whose
 * earlier jobs are the state under test. The expected slopes come from a model map painted
 * alongside, and the expected colours from converting that whole map into a new image. Some tests
 * hold earlier results while later jobs run, which shows whether a buffer still in use gets
 * overwritten. Others spoil one pixel of the algorithm's own image, which shows which tiles were
 * converted again.
 */
#include "testmain.h"
#include "changedmaps.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"

#include "imaging/normalmapupdatealgorithm.h"
#include "imaging/tilechanges.h"

#include <QPointF>
#include <QRandomGenerator>

#include <cmath>
#include <utility>

using Pixel = AngleImage::Pixel;

namespace {

using testsupport::randomMap;
using testsupport::ringOver;

// A slope of zero in both axes: the normal points straight out, so x and y sit at mid-scale 0x80
// and z at full 0xff.
const quint32 flat = 0xff8080ffu;
// The tests write this slope as Pixel(256, 0), so 256 units make a slope of 1. The normal (1, 0,
// 1) / sqrt(2) has 0.707 in x and z, and (0.707 + 1) / 2 * 255 rounds to 218, which is 0xda.
const quint32 slopeOne = 0xffda80dau; // x slope 1

// The reference most tests compare with: the whole map is converted into a new image, so no
// earlier job can affect it.
QImage colours(const AngleImage& slopes)
{
    // QImage leaves new pixels uninitialised, so the comparisons rely on the conversion writing
    // each one.
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image);
    return image;
}

// The same reference for jobs with options. The empty rectangle puts no limit on the conversion,
// so it covers the whole map.
QImage colours(const AngleImage& slopes, bool invertYAxis, bool zAxis8Bit)
{
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image, QRect(), invertYAxis, zAxis8Bit);
    return image;
}

// Builds a preview job: an overlay as large as the map, taken over its whole rectangle and without
// a selection. One flag sets both conversion options. A default TileChanges says that the changed
// tiles are not known.
NormalMapUpdateParams wholeOverlay(const AngleImage& map, const TileChanges& changes, bool options = false)
{
    return NormalMapUpdateParams(map, map.rect(), FloatImage(), options, options, changes);
}

// A ring given by its centre and radii as fractions of the map's size.
struct Ring
{
    // The centre is scaled by width and height separately, but both radii by the shorter side, so
    // the ring stays round on an oblong map.
    double cx, cy, inner, outer;
};

// Turns the fractions into pixels and passes them to the overload that takes a QPointF. On a 200 x
// 150 map, {0.5, 0.5, 0.2, 0.3} becomes the centre (100, 75) with radii 30 and 45.
std::pair<AngleImage, TileChanges> ringOver(const AngleImage& base, const Ring& ring, Pixel value)
{
    const double scale = std::min(base.width(), base.height());
    return ringOver(base, QPointF(ring.cx * base.width(), ring.cy * base.height()), ring.inner * scale,
                    ring.outer * scale, value);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once per row. Each test makes its own algorithm object,
// so no shown map or buffer passes from one test to another.
class TestNormalMapUpdateAlgorithm : public QObject
{
    Q_OBJECT
private slots:
    void fullUpdate();
    void overlayPlacement_data();
    void overlayPlacement();
    void overlayConvertsOnlyItsRectangle();
    void selectionMasksOverlays();
    void conversionOptions();
    void resultsStayIntact();
    void reusedBuffersMatchDefinition();
    void dabsMatchFullRecompute_data();
    void dabsMatchFullRecompute();
    void updateFromTheShownMap();
    void merging();
    void knownChangesMatchFullConversion_data();
    void knownChangesMatchFullConversion();
    void knownChangesAmongOtherUpdates_data();
    void knownChangesAmongOtherUpdates();
    void knownChangesConvertOnlyTheirTiles_data();
    void knownChangesConvertOnlyTheirTiles();
    void mergingKeepsChanges();
    void knownChangesOfTileShapes_data();
    void knownChangesOfTileShapes();
};

void TestNormalMapUpdateAlgorithm::fullUpdate()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(5, 3, Pixel());
    const auto [slopes, image] = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    QCOMPARE(slopes, base);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(5, 3));
    QCOMPARE(image, colours(base));
    // The last pixel of the 5 x 3 map, which a conversion that stops a row or a column short would
    // miss.
    QCOMPARE(quint32(image.pixel(4, 2)), flat);

    // Another size replaces the image.
    const auto second = algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(2, 2, Pixel(256, 0)), false, false));
    QCOMPARE(second.second.size(), QSize(2, 2));
    QCOMPARE(quint32(second.second.pixel(1, 1)), slopeOne);
}

// The column "changed" holds the pixels expected to take the overlay. The rows cover two ways of
// placing it: a small overlay starts at the rectangle's top left corner, while a map-sized one is
// read at the map's own coordinates and cut to the rectangle.
void TestNormalMapUpdateAlgorithm::overlayPlacement_data()
{
    QTest::addColumn<QSize>("overlaySize");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("changed");
    QTest::newRow("smaller overlay at the rectangle's corner") << QSize(2, 2) << QRect(3, 1, 2, 2) << QRect(3, 1, 2, 2);
    // The overlay's size limits the change, not the rectangle's: 2 x 2 pixels from (1, 1) change,
    // and the rest of the 3 x 3 rectangle keeps its slopes.
    QTest::newRow("smaller overlay, larger rectangle") << QSize(2, 2) << QRect(1, 1, 3, 3) << QRect(1, 1, 2, 2);
    QTest::newRow("map-sized overlay inside its rectangle") << QSize(6, 4) << QRect(1, 2, 2, 1) << QRect(1, 2, 2, 1);
    // A rectangle of the map's size counts as the whole map even when it is shifted, so the offset
    // (2, 2) leaves no strip at the left or top unchanged.
    QTest::newRow("map-sized rectangle anywhere replaces all") << QSize(6, 4) << QRect(2, 2, 6, 4) << QRect(0, 0, 6, 4);
    // On a 6 x 4 map only the pixel (5, 3) of this rectangle exists, so the rest has to be
    // clipped.
    QTest::newRow("rectangle past the edge") << QSize(2, 2) << QRect(5, 3, 2, 2) << QRect(5, 3, 1, 1);
}

void TestNormalMapUpdateAlgorithm::overlayPlacement()
{
    QFETCH(QSize, overlaySize);
    QFETCH(QRect, rect);
    QFETCH(QRect, changed);
    NormalMapUpdateAlgorithm algorithm;
    // Overlays are composed over the map shown last, so a flat 6 x 4 map is set first.
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(6, 4, Pixel()), false, false));
    const auto [slopes, image] =
        algorithm.run(NormalMapUpdateParams(AngleImage(overlaySize, Pixel(256, 0)), rect, FloatImage(), false, false));
    // Checking slopes and colours at every pixel also catches a write outside the expected area,
    // and an image that no longer matches its slopes.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = changed.contains(x, y);
            QCOMPARE(slopes.pixel(x, y), inside ? Pixel(256, 0) : Pixel());
            QCOMPARE(quint32(image.pixel(x, y)), inside ? slopeOne : flat);
        }
}

void TestNormalMapUpdateAlgorithm::overlayConvertsOnlyItsRectangle()
{
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(4, 4, Pixel()), false, false));
    // A map-sized overlay that differs everywhere, but only its rectangle is taken and converted.
    NormalMapUpdateParams params(AngleImage(4, 4, Pixel(256, 0)), QRect(0, 0, 1, 1), FloatImage(), false, false);
    // A second overlay in the same job. Overlays and rectangles are parallel lists, so each append
    // to one needs an append to the other.
    params.overlays.append(AngleImage(4, 4, Pixel(256, 0)));
    params.rectangles.append(QRect(3, 3, 1, 1));
    const auto [slopes, image] = algorithm.run(params);
    QCOMPARE(quint32(image.pixel(0, 0)), slopeOne);
    QCOMPARE(quint32(image.pixel(3, 3)), slopeOne);
    // The pixels (1, 1) and (2, 2) lie between the two rectangles but in neither. They would turn
    // to slope 1 if the job took the box around both rectangles instead of each one alone.
    QCOMPARE(quint32(image.pixel(1, 1)), flat);
    QCOMPARE(slopes.pixel(2, 2), Pixel());

    // A base and overlays in one job convert the whole map.
    NormalMapUpdateParams both = NormalMapUpdateParams::fullUpdate(AngleImage(4, 4, Pixel(0, 256)), false, false);
    both.overlays.append(AngleImage(1, 1, Pixel(256, 0)));
    both.rectangles.append(QRect(2, 2, 1, 1));
    const auto result = algorithm.run(both);
    QCOMPARE(result.first.pixel(2, 2), Pixel(256, 0));
    QCOMPARE(result.first.pixel(0, 0), Pixel(0, 256));
    QCOMPARE(result.second, colours(result.first));
}

void TestNormalMapUpdateAlgorithm::selectionMasksOverlays()
{
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(2, 1, Pixel()), false, false));
    // A selection of 0 keeps the shown slope and 1 takes the overlay's, so only the right one of
    // the two pixels may change.
    FloatImage selection(2, 1, 0.0f);
    selection.setPixel(1, 0, 1.0f);
    const auto [slopes, image] =
        algorithm.run(NormalMapUpdateParams(AngleImage(2, 1, Pixel(256, 0)), QRect(0, 0, 2, 1), selection, false, false));
    QCOMPARE(slopes.pixels(), QList<Pixel>({Pixel(), Pixel(256, 0)}));
    QCOMPARE(quint32(image.pixel(0, 0)), flat);
    QCOMPARE(quint32(image.pixel(1, 0)), slopeOne);
}

void TestNormalMapUpdateAlgorithm::conversionOptions()
{
    NormalMapUpdateAlgorithm algorithm;
    // The slope lies along y because inverting the y axis would not alter a slope along x alone.
    const auto [slopes, image] = algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(1, 1, Pixel(0, 256)), true, true));
    QCOMPARE(quint32(image.pixel(0, 0)), NormalMapper::slopeToColor(Pixel(0, 256), true, true));
}

// Results share their data with the algorithm, so a job that wrote into a buffer a caller still
// holds would change that caller's result. Here the first and third results are held while later
// jobs run.
void TestNormalMapUpdateAlgorithm::resultsStayIntact()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(3, 3, Pixel());
    const auto first = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    // A deep copy is needed here: a plain QImage copy shares its pixels with the original and
    // would change along with it, so the comparison would pass regardless.
    const QImage firstImage = first.second.copy();
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(3, 3, Pixel(256, 0)), false, false));
    const auto third = algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(3, 3, Pixel(512, 0)), false, false));
    // This overlay is composed over the very map and image held in the third result, so the job
    // has to write its change somewhere else.
    algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(-256, 0)), QRect(1, 1, 1, 1), FloatImage(), false, false));
    QCOMPARE(first.second, firstImage);
    QCOMPARE(first.first, base);
    QCOMPARE(third.first, AngleImage(3, 3, Pixel(512, 0)));
    QCOMPARE(third.second, colours(AngleImage(3, 3, Pixel(512, 0))));
}

void TestNormalMapUpdateAlgorithm::reusedBuffersMatchDefinition()
{
    // A stroke of overlays and full updates in any order, with the results held
    // (as the processor does) or dropped: each result is its slopes' colours,
    // and earlier results never change.
    QRandomGenerator rng(11);
    NormalMapUpdateAlgorithm algorithm;
    const QSize size(37, 23);
    AngleImage model(size, Pixel(7, -7));
    algorithm.run(NormalMapUpdateParams::fullUpdate(model, false, false));
    QList<std::pair<AngleImage, QImage>> held;
    QList<std::pair<AngleImage, QImage>> heldCopies;
    std::pair<AngleImage, QImage> last;
    for (int step = 0; step < 200; ++step) {
        NormalMapUpdateParams params;
        // Of ten equal chances one is a full update, four are small overlays placed at the
        // rectangle and five are map-sized overlays cut to it.
        const int kind = int(rng.bounded(10));
        if (kind == 0) {
            model = AngleImage(size, Pixel(qint16(rng.bounded(512)), 0));
            params = NormalMapUpdateParams::fullUpdate(model, false, false);
        } else {
            // The corner runs from (-3, -3) to (36, 22), the last pixel of the 37 x 23 map, and
            // the sides from 1 to 12. Rectangles therefore cross each edge, and some miss the map
            // entirely.
            const QRect r(int(rng.bounded(40)) - 3, int(rng.bounded(26)) - 3, int(rng.bounded(12)) + 1,
                          int(rng.bounded(12)) + 1);
            const Pixel value(qint16(rng.bounded(2000) - 1000), qint16(rng.bounded(2000) - 1000));
            const AngleImage overlay(kind < 5 ? r.size() : size, value);
            params = NormalMapUpdateParams(overlay, r, FloatImage(), false, false);
            // The model repeats the composition with the painter: blit places a small overlay by
            // its corner, and overlay reads a map-sized one at the map's coordinates.
            AngleImagePainter painter(&model);
            if (kind < 5)
                painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
            else
                painter.overlay<AngleBlendMode::Set>(overlay, r);
        }
        // The assignment comes after the job has run, so the previous result is still held while
        // the algorithm works and is let go only afterwards.
        last = algorithm.run(params);
        if (last.first != model)
            QFAIL(qPrintable(QStringLiteral("slopes differ at step %1").arg(step)));
        if (last.second != colours(model))
            QFAIL(qPrintable(QStringLiteral("colours differ at step %1").arg(step)));
        // About a quarter of the results stay held to the end. The others are released one step
        // later, so the algorithm meets both free buffers and buffers in use.
        if (rng.bounded(4) == 0) {
            held.append(last);
            // Both halves are copied into memory of their own, so that a later write into the held
            // buffers shows as a difference.
            heldCopies.append({last.first.subImage(last.first.rect()), last.second.copy()});
        }
    }
    for (qsizetype i = 0; i < held.size(); ++i) {
        QCOMPARE(held[i].first, heldCopies[i].first);
        QCOMPARE(held[i].second, heldCopies[i].second);
    }
}

void TestNormalMapUpdateAlgorithm::dabsMatchFullRecompute_data()
{
    // Dab rectangles on a 16 x 12 map; each stroke moves them by a pixel.
    QTest::addColumn<QList<QRect>>("dabs");
    QTest::newRow("inside") << QList<QRect>{QRect(3, 3, 5, 5), QRect(5, 4, 5, 5), QRect(8, 5, 4, 4)};
    // These dabs end exactly on the map's edges in the first stroke: x 12 to 15 and y 8 to 11 on
    // 16 x 12 pixels. The later strokes push some of them past the edge.
    QTest::newRow("at the edges") << QList<QRect>{QRect(0, 0, 4, 4), QRect(12, 8, 4, 4), QRect(0, 7, 5, 5),
                                                  QRect(11, 0, 5, 3)};
    QTest::newRow("across the edges") << QList<QRect>{QRect(-2, -2, 5, 5), QRect(13, 9, 6, 6), QRect(-3, 5, 6, 3),
                                                      QRect(6, 10, 4, 5)};
    // The first three dabs miss the map in every stroke: even moved by (3, 1), the first ends at x
    // -1. The last one lies inside, so a stroke still changes something after the jobs that change
    // nothing.
    QTest::newRow("off the map") << QList<QRect>{QRect(-8, -8, 5, 5), QRect(17, 2, 4, 4), QRect(3, 13, 4, 4),
                                                 QRect(4, 4, 3, 3)};
}

void TestNormalMapUpdateAlgorithm::dabsMatchFullRecompute()
{
    // Strokes of dabs, each ending in a commit (a full update from the result
    // itself, as the body then stores it), with the results held the way the
    // processor and the body hold them: every result equals composing and
    // converting the whole map anew.
    QFETCH(QList<QRect>, dabs);
    const QSize size(16, 12);
    QRandomGenerator rng(5);
    AngleImage model(size, Pixel());
    // Random slopes from -2000 to 1999 make neighbouring pixels differ, so a pixel taken from the
    // wrong place would show.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            model.setPixel(x, y, Pixel(qint16(rng.bounded(4000) - 2000), qint16(rng.bounded(4000) - 2000)));
    NormalMapUpdateAlgorithm algorithm;
    std::pair<AngleImage, QImage> shown = algorithm.run(NormalMapUpdateParams::fullUpdate(model, false, false));
    AngleImage stored = model;
    for (int stroke = 0; stroke < 4; ++stroke) {
        for (qsizetype i = 0; i < dabs.size(); ++i) {
            const QRect r = dabs.at(i).translated(stroke, stroke % 2);
            // The x slope tells the stroke and the y slope the dab: stroke 1 with i = 2 gives
            // (200, -150). Old slopes left in a reused buffer therefore can't pass for the current
            // dab.
            const Pixel value(qint16(100 * (stroke + 1)), qint16(-50 * qint16(i + 1)));
            // Alternately a snippet at the rectangle and a map-sized overlay inside it.
            const bool snippet = (i + stroke) % 2 == 0;
            // The map-sized overlay has its value outside the rectangle too, so taking more than
            // the rectangle would show. As the choice depends on i + stroke, each dab changes its
            // form from one stroke to the next.
            const AngleImage overlay(snippet ? r.size() : size, value);
            AngleImagePainter painter(&model);
            if (snippet)
                painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
            else
                painter.overlay<AngleBlendMode::Set>(overlay, r);
            shown = algorithm.run(NormalMapUpdateParams(overlay, r, FloatImage(), false, false));
            // A new algorithm object has no earlier map or image to build on, so its result
            // depends on the model alone.
            const auto expected = NormalMapUpdateAlgorithm().run(NormalMapUpdateParams::fullUpdate(model, false, false));
            QCOMPARE(shown.first, expected.first);
            QCOMPARE(shown.second, expected.second);
        }
        // Keeps the map the algorithm returned, not the equal model, so that the next full update
        // gets the same data that is already shown.
        stored = shown.first;
        shown = algorithm.run(NormalMapUpdateParams::fullUpdate(stored, false, false));
        QCOMPARE(shown.first, model);
        QCOMPARE(shown.second, colours(model));
    }
    QCOMPARE(stored, model);
}

void TestNormalMapUpdateAlgorithm::updateFromTheShownMap()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(4, 3, Pixel(0, 300));
    const auto first = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    const auto dabbed = algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(300, 0)), QRect(1, 1, 1, 1),
                                                            FloatImage(), false, false));

    // Other options convert again, also from the map already shown.
    const auto inverted = algorithm.run(NormalMapUpdateParams::fullUpdate(dabbed.first, true, true));
    QCOMPARE(inverted.first, dabbed.first);
    QImage expected(4, 3, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(dabbed.first, expected, QRect(), true, true);
    QCOMPARE(inverted.second, expected);

    // An overlay converted with other options than the rest of the image
    // leaves mixed colours, so the next full update converts everything.
    algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(-300, 0)), QRect(2, 2, 1, 1), FloatImage(), false,
                                        false));
    // After this job the image is converted with both options on except at (2, 2), which the job
    // before converted with both off. Remembering only the options of the latest job would hide
    // that pixel from the next full update.
    const auto mixed = algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(0, 0)), QRect(0, 0, 1, 1),
                                                           FloatImage(), true, true));
    const auto again = algorithm.run(NormalMapUpdateParams::fullUpdate(mixed.first, true, true));
    NormalMapper::angleImageToNormalMap(mixed.first, expected, QRect(), true, true);
    QCOMPARE(again.second, expected);

    // The first results are untouched by all of this.
    QCOMPARE(first.first, base);
    QCOMPARE(first.second, colours(base));
}

// mergeParameters takes the older, queued job first and the newer one second, and returns one job
// to run in place of both. Order matters, as later overlays are painted over earlier ones.
void TestNormalMapUpdateAlgorithm::merging()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage a(1, 1, Pixel(1, 0));
    const AngleImage b(1, 1, Pixel(2, 0));
    const AngleImage c(1, 1, Pixel(3, 0));
    const FloatImage selection(8, 8, 1.0f);

    // Growing rectangles: only the last overlay stays queued.
    NormalMapUpdateParams queued(a, QRect(2, 2, 1, 1), selection, true, false);
    // The new rectangle spans 1 to 3 in both axes and so covers the queued pixel (2, 2), which
    // makes the older overlay pointless. The next merge has an equal rectangle, which counts as
    // covering too.
    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(b, QRect(1, 1, 3, 3), FloatImage(), false, true));
    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(c, QRect(1, 1, 3, 3), FloatImage(), false, true));
    QCOMPARE(queued.overlays, QList<AngleImage>{c});
    QCOMPARE(queued.rectangles, QList<QRect>{QRect(1, 1, 3, 3)});
    QCOMPARE(queued.selection, selection); // the older request's selection and options stay
    // The older job has the y axis inverted and the 8 bit z axis off, the newer ones the opposite,
    // so these two checks tell whose options were kept.
    QVERIFY(queued.invertYAxis);
    QVERIFY(!queued.zAxis8Bit);

    // An overlay that does not cover a queued one is added after it.
    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(a, QRect(0, 0, 2, 2), FloatImage(), false, false));
    QCOMPARE(queued.overlays, QList<AngleImage>({c, a}));

    // An overlay behind a queued full update keeps the base.
    const NormalMapUpdateParams full = NormalMapUpdateParams::fullUpdate(AngleImage(8, 8, Pixel()), false, false);
    const NormalMapUpdateParams withOverlay =
        algorithm.mergeParameters(full, NormalMapUpdateParams(b, QRect(4, 4, 1, 1), FloatImage(), false, false));
    // The overlay is queued beside the base, not painted into it, so the base stays equal to the
    // full update's map.
    QCOMPARE(withOverlay.base, full.base);
    QCOMPARE(withOverlay.overlays, QList<AngleImage>{b});

    // A full update discards the queued overlays.
    const NormalMapUpdateParams replaced = algorithm.mergeParameters(queued, full);
    QCOMPARE(replaced.base, full.base);
    QVERIFY(replaced.overlays.isEmpty());
}

// The column "held" says whether the caller keeps the last result while the next job runs. That
// decides whether the algorithm can write into its latest image or has to use another one.
void TestNormalMapUpdateAlgorithm::knownChangesMatchFullConversion_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("held");
    // Sizes off the tile grid leave part tiles at the right and bottom.
    QTest::newRow("200x150, results dropped") << QSize(200, 150) << false;
    QTest::newRow("200x150, results held") << QSize(200, 150) << true;
    QTest::newRow("whole tiles, held") << QSize(128, 128) << true;
    QTest::newRow("just past one tile, dropped") << QSize(70, 65) << false;
    QTest::newRow("just past one tile, held") << QSize(70, 65) << true;
}

void TestNormalMapUpdateAlgorithm::knownChangesMatchFullConversion()
{
    // A filter's previews over one stored map, each saying which tiles it
    // changed: rings that move, grow, shrink, vanish and reach the edges.
    // Every result is exactly the full conversion of its map, whether the
    // caller holds the last result while the next job runs (as the processor
    // and the scene do: the job then brings a spare up to date) or not.
    QFETCH(QSize, size);
    QFETCH(bool, held);
    const AngleImage base = randomMap(size, 17);
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    // Each ring is laid over the same base, so a job also has to undo the ring before it. The rows
    // with both radii 0 make an earlier ring vanish, and the outer radius 2.0 reaches past every
    // corner of the map.
    const QList<Ring> rings{
        {0.5, 0.5, 0.2, 0.3},   {0.55, 0.5, 0.2, 0.3}, {0.55, 0.55, 0.1, 0.45}, {0.55, 0.55, 0.25, 0.27},
        {0.5, 0.5, 0.0, 0.0},   {0.5, 0.5, 0.0, 0.0},  {0.97, 0.97, 0.0, 0.2},  {1.0, 1.0, 0.0, 0.6},
        {0.0, 1.0, 0.1, 0.3},   {1.0, 0.0, 0.1, 0.3},  {0.5, 0.5, 0.2, 0.3},    {0.5, 0.5, 0.2, 0.3},
        {0.3, 0.6, 0.05, 0.08}, {0.5, 0.5, 0.0, 2.0},  {0.5, 0.5, 0.3, 0.31}};
    std::pair<AngleImage, QImage> previous;
    QImage previousCopy;
    for (qsizetype i = 0; i < rings.size(); ++i) {
        // The value changes at each step, from (300, 0) at i = 0 to (-400, 280) at i = 14. A ring
        // repeated in place therefore still needs its tiles converted again.
        const auto [map, changes] = ringOver(base, rings.at(i), Pixel(qint16(300 - 50 * i), qint16(20 * i)));
        auto result = algorithm.run(wholeOverlay(map, changes));
        if (result.first != map)
            QFAIL(qPrintable(QStringLiteral("slopes differ at step %1").arg(i)));
        if (result.second != colours(map))
            QFAIL(qPrintable(QStringLiteral("colours differ at step %1").arg(i)));
        // The result of the step before was held while this job ran, so it is checked before being
        // replaced. On the first step both images are null and compare equal.
        if (held) {
            QCOMPARE(previous.second, previousCopy);
            previous = result;
            previousCopy = result.second.copy();
        }
    }
}

void TestNormalMapUpdateAlgorithm::knownChangesAmongOtherUpdates_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("results dropped") << false;
    QTest::newRow("results held") << true;
}

void TestNormalMapUpdateAlgorithm::knownChangesAmongOtherUpdates()
{
    // Previews with known changes over two stored maps, mixed with previews
    // whose changes are unknown, other options, full updates, dabs, masked
    // previews and merged jobs: each result is the full conversion of the map
    // composed so far.
    QFETCH(bool, held);
    QRandomGenerator rng(23);
    const QSize size(150, 100);
    // Two different maps, as the known changes only tell how a preview differs from the one base
    // they were made for.
    const AngleImage bases[2] = {randomMap(size, 1), randomMap(size, 2)};
    NormalMapUpdateAlgorithm algorithm;
    AngleImage model = bases[0];
    bool options = false;
    algorithm.run(NormalMapUpdateParams::fullUpdate(model, options, options));
    QList<std::pair<AngleImage, QImage>> kept;
    QList<QImage> keptCopies;
    // Draws a ring and its value at random. The first Ring only carries the drawn numbers; the
    // second adds up to 0.3 to the inner radius, so the outer one is never the smaller.
    auto randomRing = [&](const AngleImage& base) {
        const Ring ring{rng.bounded(1.0), rng.bounded(1.0), rng.bounded(0.4), 0.0};
        return ringOver(base, Ring{ring.cx, ring.cy, ring.inner, ring.inner + rng.bounded(0.3)},
                        Pixel(qint16(rng.bounded(2000) - 1000), qint16(rng.bounded(2000) - 1000)));
    };
    for (int step = 0; step < 120; ++step) {
        // Kinds 0 to 2 are plain previews with known changes, a third of all steps, so that such
        // previews often follow each other as well as the other kinds.
        const int kind = int(rng.bounded(9));
        // About one step in four uses the second map, so previews often follow a job made from
        // another base.
        const AngleImage& base = bases[rng.bounded(4) == 0 ? 1 : 0];
        NormalMapUpdateParams params;
        if (kind <= 2) {
            auto [map, changes] = randomRing(base);
            // An unmasked overlay of the whole map replaces everything shown, so the model becomes
            // the preview itself.
            model = map;
            params = wholeOverlay(map, changes, options);
        } else if (kind == 3) {
            auto [map, changes] = randomRing(base);
            model = map;
            params = wholeOverlay(map, TileChanges(), options);
        } else if (kind == 4) {
            // The options change only together with a preview of the whole map. The image thus
            // never mixes colours of two settings, which the check against a single conversion of
            // the model relies on.
            options = !options;
            auto [map, changes] = randomRing(base);
            model = map;
            params = wholeOverlay(map, changes, options);
        } else if (kind == 5) {
            model = base;
            params = NormalMapUpdateParams::fullUpdate(base, options, options);
        } else if (kind == 6) {
            // Corners run from (-5, -5) to (154, 104) on a 150 x 100 map, so dabs also cross the
            // edges or miss the map.
            const QRect r(int(rng.bounded(160)) - 5, int(rng.bounded(110)) - 5, int(rng.bounded(30)) + 1,
                          int(rng.bounded(30)) + 1);
            const AngleImage dab(r.size(), Pixel(qint16(rng.bounded(1000)), -7));
            AngleImagePainter(&model).blit<AngleBlendMode::Set>(r.topLeft(), dab, QRect());
            params = NormalMapUpdateParams(dab, r, FloatImage(), options, options);
        } else if (kind == 7) {
            // A preview through a selection mixes it with the map shown.
            auto [map, changes] = randomRing(base);
            // The selection covers the left 75 of 150 columns. The right half keeps what was shown
            // before, which may come from the other base or contain a dab.
            FloatImage selection(size.width(), size.height(), 0.0f);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width() / 2; ++x)
                    selection.setPixel(x, y, 1.0f);
            AngleImagePainter painter(&model);
            painter.setMask(selection);
            painter.copy(map);
            // The changes describe the preview against its base, not the mixed result, so on their
            // own they don't tell which pixels of the image are out of date.
            params = NormalMapUpdateParams(map, map.rect(), selection, options, options, changes);
        } else {
            // Two previews merged into one job, or a dab and then a preview.
            auto [first, firstChanges] = randomRing(base);
            auto [second, secondChanges] = randomRing(base);
            if (rng.bounded(2) == 0) {
                params = wholeOverlay(first, firstChanges, options);
            } else {
                const QRect r(10, 10, 20, 20);
                params = NormalMapUpdateParams(AngleImage(r.size(), Pixel(5, 5)), r, FloatImage(), options, options);
            }
            // The second preview covers the whole map, so nothing of the first preview or the dab
            // may show, and the model is the second map alone.
            params = algorithm.mergeParameters(params, wholeOverlay(second, secondChanges, options));
            model = second;
        }
        const auto result = algorithm.run(params);
        if (result.first != model)
            QFAIL(qPrintable(QStringLiteral("slopes differ at step %1 (kind %2)").arg(step).arg(kind)));
        if (result.second != colours(model, options, options))
            QFAIL(qPrintable(QStringLiteral("colours differ at step %1 (kind %2)").arg(step).arg(kind)));
        // Keeping about half of the results makes the algorithm find its buffers sometimes free
        // and sometimes in use.
        if (held && rng.bounded(2) == 0) {
            kept.append(result);
            keptCopies.append(result.second.copy());
        }
    }
    for (qsizetype i = 0; i < kept.size(); ++i)
        QCOMPARE(kept.at(i).second, keptCopies.at(i));
}

// "between" names the job run after the first preview, "next" what sets the final preview apart,
// and "kept" whether the spoiled pixel is expected to survive it. It survives only where the image
// is known to show the base of the final preview, apart from tiles that are known too.
void TestNormalMapUpdateAlgorithm::knownChangesConvertOnlyTheirTiles_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same base") << "" << "" << true;
    QTest::newRow("changes unknown") << "" << "unknown" << false;
    QTest::newRow("another base") << "" << "another base" << false;
    QTest::newRow("other y axis") << "" << "y axis" << false;
    QTest::newRow("other z axis") << "" << "z axis" << false;
    QTest::newRow("through a selection") << "" << "selection" << false;
    // The dab's pixels are in neither preview's changes, so the image no longer differs from the
    // base only in known tiles.
    QTest::newRow("a dab between") << "dab" << "" << false;
    QTest::newRow("a dab in the preview's job") << "merged dab" << "" << false;
    // A full update alone leaves the image showing the stored map: the next
    // preview made from that map converts only its own tiles.
    QTest::newRow("a full update between") << "full" << "" << true;
    QTest::newRow("a full update, then other options") << "full" << "y axis" << false;
    QTest::newRow("a full update with other options between") << "full with options" << "" << false;
    QTest::newRow("a full update and a dab between") << "full and dab" << "" << false;
    QTest::newRow("a full update merged with a dab") << "full merged with dab" << "" << false;
    // The stored map is now the first preview, while the changes of the next one still refer to
    // the old base.
    QTest::newRow("a full update from the preview") << "full from preview" << "" << false;
    // As after a commit of the preview: the next preview is made from it.
    QTest::newRow("a full update from the preview, previews over it") << "full from preview" << "over preview"
                                                                     << true;
    // The next preview is made from a map that was shown only as a preview and never stored by a
    // full update, so its changes have no known starting point.
    QTest::newRow("previews over the preview") << "" << "over preview" << false;
    // The preview replaces what a dab queued before it in its job wrote.
    QTest::newRow("a dab before the preview in its job") << "" << "after dab" << true;
    QTest::newRow("a full update, then a dab before the preview in its job") << "full" << "after dab" << true;
}

void TestNormalMapUpdateAlgorithm::knownChangesConvertOnlyTheirTiles()
{
    // A pixel of the image far from both previews' tiles is spoiled behind
    // the algorithm's back: a preview that converts only its tiles leaves it,
    // every preview that cannot know what the image shows converts it again.
    QFETCH(QString, between);
    QFETCH(QString, next);
    QFETCH(bool, kept);
    const AngleImage base = randomMap(QSize(256, 192), 3);
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    const auto [first, firstChanges] = ringOver(base, QPointF(128, 96), 20, 30, Pixel(300, 0));
    const auto [second, secondChanges] = ringOver(base, QPointF(128, 96), 22, 28, Pixel(-300, 0));
    // The larger ring reaches x 98 to 158 and y 66 to 126. With tiles of 64 pixels that is columns
    // 1 and 2 of row 1, while this point lies in column 3 of row 0.
    const QPoint far(250, 2);
    QVERIFY(!firstChanges.isMarked(far.x() / TileChanges::kTile, far.y() / TileChanges::kTile));
    QVERIFY(!secondChanges.isMarked(far.x() / TileChanges::kTile, far.y() / TileChanges::kTile));

    auto last = algorithm.run(wholeOverlay(first, firstChanges));
    QCOMPARE(last.second, colours(first));
    if (between == "dab") {
        last = algorithm.run(
            NormalMapUpdateParams(AngleImage(4, 4, Pixel(1, 1)), QRect(100, 100, 4, 4), FloatImage(), false, false));
    } else if (between == "merged dab") {
        const NormalMapUpdateParams dab(AngleImage(4, 4, Pixel(1, 1)), QRect(100, 100, 4, 4), FloatImage(), false,
                                        false);
        last = algorithm.run(algorithm.mergeParameters(wholeOverlay(first, firstChanges), dab));
    } else if (between == "full") {
        last = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    } else if (between == "full with options") {
        last = algorithm.run(NormalMapUpdateParams::fullUpdate(base, true, false));
    } else if (between == "full and dab") {
        algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
        last = algorithm.run(
            NormalMapUpdateParams(AngleImage(4, 4, Pixel()), QRect(100, 100, 4, 4), FloatImage(), false, false));
    } else if (between == "full merged with dab") {
        const NormalMapUpdateParams dab(AngleImage(4, 4, Pixel()), QRect(100, 100, 4, 4), FloatImage(), false,
                                        false);
        last = algorithm.run(algorithm.mergeParameters(NormalMapUpdateParams::fullUpdate(base, false, false), dab));
    } else if (between == "full from preview") {
        last = algorithm.run(NormalMapUpdateParams::fullUpdate(first, false, false));
    }
    // Only the algorithm holds its image now, so the next job writes into it.
    QImage image = last.second;
    // Drops the result's share of the pixels, leaving only the local image and the algorithm's
    // own.
    last = {};
    // A colour the conversion of this map is not expected to give, so the pixel shows whether it
    // was written again.
    const quint32 spoiled = 0xff123456u;
    // Writes through constBits because bits() would first detach the shared image, and the change
    // would land in a private copy the algorithm never sees. The row offset counts bytes, so it is
    // added before the cast to 32 bit pixels.
    reinterpret_cast<quint32*>(const_cast<uchar*>(image.constBits()) + far.y() * image.bytesPerLine())[far.x()] =
        spoiled;
    // Releases the last outside share; with it still held, the next job could not write into this
    // image and the spoiled pixel would prove nothing.
    image = QImage();

    // Over the preview, the next one differs from it in the second ring and
    // from base in both.
    const auto [overFirst, overFirstChanges] = ringOver(first, QPointF(128, 96), 22, 28, Pixel(-300, 0));
    const bool overPreview = next == "over preview";
    NormalMapUpdateParams params = overPreview ? wholeOverlay(overFirst, overFirstChanges)
                                               : wholeOverlay(second, secondChanges);
    AngleImage expected = overPreview ? overFirst : second;
    bool invertYAxis = false;
    bool zAxis8Bit = false;
    if (next == "unknown") {
        // One entry for the one overlay, as the changes run parallel to the overlays.
        params.changes = {TileChanges()};
    } else if (next == "another base") {
        // Equal pixels in another block: not the same stored map.
        TileChanges other(base.subImage(base.rect()));
        // The same tiles are marked as in the real changes, so only the identity of the base
        // differs.
        for (const QRect& r : secondChanges.region())
            other.markRect(r);
        params.changes = {other};
    } else if (next == "y axis") {
        // The job and the expected conversion get the option together, here and in the next case.
        params.invertYAxis = invertYAxis = true;
    } else if (next == "z axis") {
        params.zAxis8Bit = zAxis8Bit = true;
    } else if (next == "selection") {
        // A selection of 1 everywhere gives the same slopes as none, so the expected map stays the
        // second preview. Only the presence of the selection can make the job convert everything.
        params.selection = FloatImage(base.width(), base.height(), 1.0f);
    } else if (next == "after dab") {
        // Built by hand: merging drops a queued dab that a whole map covers.
        params.overlays.prepend(AngleImage(4, 4, Pixel(9, 9)));
        // All three lists get an entry at the front, so that each overlay keeps its own rectangle
        // and changes.
        params.rectangles.prepend(QRect(100, 100, 4, 4));
        params.changes.prepend(TileChanges());
    }
    const auto result = algorithm.run(params);
    QCOMPARE(result.first, expected);
    QImage wanted = colours(expected, invertYAxis, zAxis8Bit);
    // The check works both ways: with "kept" set, converting more than the marked tiles repairs
    // the pixel and fails, and without it a conversion that leaves the tile out fails.
    if (kept)
        wanted.setPixel(far, spoiled);
    QCOMPARE(result.second, wanted);
}

void TestNormalMapUpdateAlgorithm::mergingKeepsChanges()
{
    // Each queued overlay keeps its own changes; a dropped overlay drops them.
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(130, 70, Pixel());
    // Each set of changes marks one pixel in opposite corners of the map, so a look at the marks
    // tells which set a queued job has.
    TileChanges first(base);
    first.markRect(QRect(0, 0, 1, 1));
    TileChanges second(base);
    second.markRect(QRect(129, 69, 1, 1));
    const AngleImage a(1, 1, Pixel(1, 0));
    const AngleImage whole(130, 70, Pixel(2, 0));

    // An overlay queued without changes, as a caller may build it.
    NormalMapUpdateParams queued;
    queued.overlays = {a};
    queued.rectangles = {QRect(2, 2, 1, 1)};
    // The rectangle covers the queued pixel (2, 2), so that overlay is dropped. The list of
    // changes was empty before although one overlay was queued, and has to end up with exactly one
    // entry.
    queued = algorithm.mergeParameters(queued,
                                       NormalMapUpdateParams(whole, QRect(0, 0, 3, 3), FloatImage(), false, false, first));
    QCOMPARE(queued.overlays.size(), 1);
    QCOMPARE(queued.changes.size(), 1);
    QVERIFY(queued.changes.at(0).sameBase(first));
    QVERIFY(queued.changes.at(0).isMarked(0, 0));

    // The pixel (5, 5) lies outside the queued rectangle, so this overlay is added. It comes
    // without changes but still needs an entry of its own, or the two lists would no longer line
    // up.
    queued = algorithm.mergeParameters(queued,
                                       NormalMapUpdateParams(a, QRect(5, 5, 1, 1), FloatImage(), false, false));
    QCOMPARE(queued.changes.size(), 2);
    QVERIFY(queued.changes.at(0).isKnown());
    QVERIFY(!queued.changes.at(1).isKnown());

    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(whole, whole.rect(), FloatImage(), false, false,
                                                                     second));
    QCOMPARE(queued.overlays, QList<AngleImage>{whole});
    QCOMPARE(queued.changes.size(), 1);
    QVERIFY(queued.changes.at(0).sameBase(second));
    // The pixel (129, 69) lies in tile (2, 1), as 129 / 64 is 2 and 69 / 64 is 1. Tile (0, 0) is
    // no longer marked, so the old changes were dropped and not joined with the new ones.
    QVERIFY(queued.changes.at(0).isMarked(2, 1));
    QVERIFY(!queued.changes.at(0).isMarked(0, 0));
}

void TestNormalMapUpdateAlgorithm::knownChangesOfTileShapes_data()
{
    // Pixels changed by the previews; their tiles are what is converted.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("changed");
    // The preview equals the stored map and marks no tile, so the image has to stay as it is.
    QTest::newRow("nothing") << QSize(200, 150) << QList<QRect>{};
    QTest::newRow("one tile") << QSize(200, 150) << QList<QRect>{QRect(70, 70, 1, 1)};
    // Off the tile grid, the last tiles are cut by the map's edge.
    QTest::newRow("edge tiles") << QSize(200, 150)
                                << QList<QRect>{QRect(199, 0, 1, 1), QRect(0, 149, 1, 1), QRect(195, 140, 5, 10)};
    // The two strips fall into tile columns 0 and 2, so each row of tiles has two separate parts
    // with an unchanged tile between them.
    QTest::newRow("every row") << QSize(200, 150) << QList<QRect>{QRect(10, 0, 1, 150), QRect(150, 0, 3, 150)};
    // The changed pixels run from x 60 to 259, which is tiles 0 to 4 of row 1; column 5 of the map
    // stays unchanged.
    QTest::newRow("touching tiles along a row") << QSize(330, 150) << QList<QRect>{QRect(60, 64, 200, 2)};
    // Leaves no tile unmarked, so the test finds no pixel to spoil and checks the colours alone.
    QTest::newRow("every tile") << QSize(130, 70) << QList<QRect>{QRect(0, 0, 130, 70)};
    QList<QRect> scattered;
    // Marks tiles like the dark squares of a chessboard, 5 in even rows and 4 in odd ones. No two
    // share an edge, so none can be joined into a longer run.
    for (int row = 0; row < 6; ++row)
        for (int column = row % 2; column < 9; column += 2)
            scattered.append(QRect(column * TileChanges::kTile + 9, row * TileChanges::kTile + 5, 1, 1));
    QTest::newRow("scattered tiles") << QSize(560, 360) << scattered;
}

void TestNormalMapUpdateAlgorithm::knownChangesOfTileShapes()
{
    // Previews made from the stored map just shown, in tiles of every shape:
    // each result is exactly the full conversion of its map, and a pixel
    // spoiled outside their tiles behind the algorithm's back is never
    // converted again, from the first preview on.
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, changed);
    const AngleImage base = randomMap(size, 41);
    // Makes a preview and its changes from the same rectangles. The seed only alters the new
    // slopes, so both previews mark the same tiles and a pixel outside the tiles of one is outside
    // those of the other.
    auto changedMap = [&](quint32 seed) {
        QRandomGenerator rng(seed);
        AngleImage map = base;
        // The changes are tied to the very map given to the full update below, which lets the
        // first preview already convert only its tiles.
        TileChanges changes(base);
        for (const QRect& r : changed) {
            changes.markRect(r);
            const QRect inside = r & map.rect();
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    map.setPixel(x, y, Pixel(qint16(rng.bounded(4000) - 2000), qint16(rng.bounded(4000) - 2000)));
        }
        return std::pair<AngleImage, TileChanges>(map, changes);
    };
    const auto [a, aChanges] = changedMap(1);
    const auto [b, bChanges] = changedMap(2);

    NormalMapUpdateAlgorithm algorithm;
    QImage image = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false)).second;
    QCOMPARE(image, colours(base));
    // A negative x means that no pixel was found, which stops both loops at the first hit and
    // skips the spoiling when every tile is marked. For the scattered tiles the first unmarked
    // pixel is (64, 0).
    QPoint spoilt(-1, -1);
    for (int y = 0; y < size.height() && spoilt.x() < 0; ++y)
        for (int x = 0; x < size.width() && spoilt.x() < 0; ++x)
            if (!aChanges.isMarked(x / TileChanges::kTile, y / TileChanges::kTile))
                spoilt = QPoint(x, y);
    const quint32 spoiled = 0xff123456u;
    if (spoilt.x() >= 0)
        reinterpret_cast<quint32*>(const_cast<uchar*>(image.constBits()) + spoilt.y() * image.bytesPerLine())
            [spoilt.x()] = spoiled;
    // From here only the algorithm holds the image, so the first preview can update it in place.
    image = QImage();

    // The first preview comes back after the second: their tiles are the same but not their
    // slopes, so the tiles have to be converted each time.
    const QList<std::pair<AngleImage, TileChanges>> previews{{a, aChanges}, {b, bChanges}, {a, aChanges}};
    for (qsizetype i = 0; i < previews.size(); ++i) {
        // The result is dropped at the end of each pass, so the next preview can use the same
        // image and the spoiled pixel stays in it throughout.
        const auto result = algorithm.run(wholeOverlay(previews.at(i).first, previews.at(i).second));
        QCOMPARE(result.first, previews.at(i).first);
        QImage wanted = colours(previews.at(i).first);
        if (spoilt.x() >= 0)
            wanted.setPixel(spoilt, spoiled);
        if (result.second != wanted)
            QFAIL(qPrintable(QStringLiteral("colours differ at preview %1").arg(i)));
    }
}

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it is included
// here, after the class.
LUMARETTO_TEST_CORE_MAIN(TestNormalMapUpdateAlgorithm)
#include "tst_normalmapupdatealgorithm.moc"
