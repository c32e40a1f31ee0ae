/*
 * Drives a NormalMapProcessor against a body in a fresh project and checks what it shows, stores
 * and undoes. Overlays go in through setTemporaryNormalMap(), are worked off as jobs, and come out
 * as slopeMap(), normalMap() and the normalMapChanged signal; copyTemporaryNormalMapToBody() then
 * writes the slopes to the body as an undo step. Most tests keep a model map painted by hand
 * beside the processor and compare both after waitForCompletion(), since results are not ready
 * when a setter returns. A commit needs no such wait beforehand, because it finishes the queued
 * overlays itself.
 */
#include "testmain.h"
#include "changedmaps.h"
#include "angleimageprinter.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"
#include "project/normalmapprocessor.h"
#include "imaging/normalmapupdatealgorithm.h"
#include "base/outofmemorynotifier.h"
#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"

#include "imaging/tilechanges.h"

#include <QPointF>
#include <QRandomGenerator>

#include <atomic>
#include <cmath>
#include <utility>

using Pixel = AngleImage::Pixel;

namespace {

using testsupport::randomMap;
using testsupport::ringOver;

// Colour of a zero slope after a real conversion: 128/128/255. It differs by one in red and green
// from the 127/127/255 placeholder shown before the first job ends, so the two states can be told
// apart.
const quint32 flat = 0xff8080ffu;

// The real job, failing on request.
class FailingAlgorithm : public NormalMapUpdateAlgorithm
{
public:
    // None lets the job run normally. OutOfMemory and Other take separate paths in run(), because
    // only the first is expected to reach OutOfMemoryNotifier.
    enum Failure { None, OutOfMemory, Other };

    std::pair<AngleImage, QImage> run(NormalMapUpdateParams parameters) override
    {
        // Reading and clearing in one step makes a request fail exactly one job. The next job runs
        // normally unless the test sets failNext again.
        const Failure f = failNext.exchange(None);
        if (f == OutOfMemory)
            throw std::bad_alloc();
        if (f == Other)
            throw Error(QStringLiteral("broken"), QString(), -1);
        // Reached only without a requested failure, so results come from the real algorithm and
        // can be compared pixel by pixel.
        return NormalMapUpdateAlgorithm::run(parameters);
    }

    // Set by a test just before the call whose job should fail. Jobs still pending at that moment
    // could use it up, so tests wait for completion first.
    std::atomic<Failure> failNext{None};
};

// Converts a whole slope map in one go, with the default options. This is the reference for images
// the processor may have built up piece by piece: both must agree in each pixel.
QImage coloursOf(const AngleImage& slopes)
{
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image);
    return image;
}

// Compares the complete 32-bit value, alpha included, so colours must be given with 0xff in the
// top byte.
bool allPixels(const QImage& image, quint32 colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (quint32(image.pixel(x, y)) != colour)
                return false;
    // Both loops are skipped for a null image; without this check such an image would pass as
    // uniformly coloured.
    return !image.isNull();
}

} // namespace

// Qt Test runs the private slots as test functions, with init() and cleanup() around each run,
// data rows included. A slot ending in _data supplies the rows for the test of the same name and
// is not run as a test itself.
class TestNormalMapProcessor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsFlatThenConverted();
    void emptyStoredMapIsFlat();
    void conversionOptions();
    void overlays();
    void selectionMasksOverlays();
    void commitUndoRedo();
    void commitWaitsForQueuedOverlays();
    void resetDropsOverlays();
    void dabsAndCommitsMatchTheStoredMap();
    void toolStrokesUndoExactly();
    void commitRefusedAfterFailure_data();
    void commitRefusedAfterFailure();
    void commitRefusedWithoutMap();
    void previewsWithKnownChanges_data();
    void previewsWithKnownChanges();
    void knownChangesAgainstAnotherMap();
    void knownChangesWithOtherUpdates();
    void previewsAfterFullUpdates_data();
    void previewsAfterFullUpdates();

private:
    // An empty size leaves the sprite without an image, and an empty map leaves nothing stored;
    // tests use either case on purpose.
    Body* addBody(const QSize& size, const AngleImage& stored);
    // Replaced for each run, so the undo stack starts empty and its count can be compared with
    // plain numbers.
    std::unique_ptr<Project> mProject;
};

void TestNormalMapProcessor::init()
{
    mProject = std::make_unique<Project>();
}

// Runs after the test function has returned. The processors are locals there, so they are gone
// before the project whose bodies they work on.
void TestNormalMapProcessor::cleanup()
{
    mProject.reset();
}

// Sets everything without undo, so the steps counted later come from the processor's commits
// alone. The sprite's pixels stay uninitialised, as the tests depend on its size and not on its
// content.
Body* TestNormalMapProcessor::addBody(const QSize& size, const AngleImage& stored)
{
    auto* body = new Body(mProject.get());
    if (!size.isEmpty())
        body->sprite()->setLoadedImage(QImage(size, QImage::Format_ARGB32));
    if (!stored.isEmpty())
        body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(stored);
    mProject->bodies()->addWithoutUndo(body);
    return body;
}

void TestNormalMapProcessor::startsFlatThenConverted()
{
    Body* body = addBody(QSize(5, 4), AngleImage(5, 4, Pixel()));
    NormalMapProcessor processor(body, false, false);
    QSignalSpy changed(&processor, &NormalMapProcessor::normalMapChanged);
    // Until the first job ends: the flat image of the sprite's size, 127/127/255.
    const QImage before = processor.normalMap();
    QCOMPARE(before.size(), QSize(5, 4));
    QCOMPARE(before.format(), QImage::Format_RGB32);
    // The first job may already have ended and been announced, in which case the placeholder is
    // gone. The colour is therefore checked only while no change has been recorded.
    if (changed.isEmpty())
        QVERIFY(allPixels(before, 0xff7f7fffu));

    // Keeps the event loop running until the first conversion is announced. A count of exactly one
    // also shows that opening does not announce the placeholder as a change.
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(allPixels(processor.normalMap(), flat));
    QCOMPARE(changed.at(0).at(0).value<QImage>(), processor.normalMap());
    QCOMPARE(processor.slopeMap(), AngleImage(5, 4, Pixel()));
}

void TestNormalMapProcessor::emptyStoredMapIsFlat()
{
    Body* body = addBody(QSize(3, 3), AngleImage());
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();
    QCOMPARE(processor.slopeMap(), AngleImage(3, 3, Pixel()));
    QVERIFY(allPixels(processor.normalMap(), flat));
    // A commit without any overlay is allowed: it writes the flat 3x3 map that was assumed for the
    // body, which had nothing stored until now.
    processor.copyTemporaryNormalMapToBody(QStringLiteral("paint"));
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(3, 3, Pixel()));
}

void TestNormalMapProcessor::conversionOptions()
{
    const AngleImage stored(2, 2, Pixel(0, 256));
    Body* body = addBody(QSize(2, 2), stored);
    NormalMapProcessor processor(body, true, true);
    processor.waitForCompletion();
    // The two flags given to the constructor must arrive in the conversion unchanged. The expected
    // colour is therefore worked out for a single slope with the same two flags.
    QVERIFY(allPixels(processor.normalMap(), NormalMapper::slopeToColor(Pixel(0, 256), true, true)));
}

void TestNormalMapProcessor::overlays()
{
    Body* body = addBody(QSize(6, 4), AngleImage(6, 4, Pixel()));
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();

    // A null rectangle covers the overlay's own rectangle.
    processor.setTemporaryNormalMap(AngleImage(2, 2, Pixel(256, 0)), QRect());
    processor.waitForCompletion();
    // The 2x2 overlay without a rectangle should fill x 0 to 1 and y 0 to 1, and leave the other
    // 20 of the 24 pixels at zero slope.
    AngleImage expected(6, 4, Pixel());
    AngleImagePainter(&expected).fillRect<AngleBlendMode::Set>(0, 0, 2, 2, Pixel(256, 0));
    QCOMPARE(processor.slopeMap(), expected);
    QCOMPARE(processor.normalMap(), coloursOf(expected));

    // A smaller overlay lands at its rectangle's corner.
    processor.setTemporaryNormalMap(AngleImage(1, 1, Pixel(0, 512)), QRect(4, 3, 1, 1));
    processor.waitForCompletion();
    // The model is extended, not started again: the second overlay is laid over the result of the
    // first, so the 2x2 block in the corner must still be there.
    expected.setPixel(4, 3, Pixel(0, 512));
    QCOMPARE(processor.slopeMap(), expected);
    QCOMPARE(processor.normalMap(), coloursOf(expected));

    // The stored map is not touched by overlays.
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(6, 4, Pixel()));
    QCOMPARE(mProject->undoStack()->count(), 0);
}

void TestNormalMapProcessor::selectionMasksOverlays()
{
    Body* body = addBody(QSize(2, 1), AngleImage(2, 1, Pixel()));
    NormalMapProcessor processor(body, false, false);
    // A weight of 1 takes the overlay and 0 keeps the map below. With weights 1 and 0, an overlay
    // of (256, 256) gives (256, 256) and (0, 0). The selection has to be set before the overlay it
    // should mask.
    FloatImage selection(2, 1, 0.0f);
    selection.setPixel(0, 0, 1.0f);
    processor.setPixelSelection(selection);
    processor.setTemporaryNormalMap(AngleImage(2, 1, Pixel(256, 256)), QRect());
    processor.waitForCompletion();
    QCOMPARE(processor.slopeMap().pixels(), QList<Pixel>({Pixel(256, 256), Pixel()}));
}

void TestNormalMapProcessor::commitUndoRedo()
{
    const AngleImage stored(4, 4, Pixel());
    Body* body = addBody(QSize(4, 4), stored);
    NormalMapProcessor processor(body, false, false);
    QSignalSpy changed(&processor, &NormalMapProcessor::normalMapChanged);
    processor.setTemporaryNormalMap(AngleImage(4, 4, Pixel(256, 0)), QRect());
    // Called without waiting, so the overlay may still be queued. The commit has to finish it
    // before it reads the slopes, or the body would receive the old flat map.
    processor.copyTemporaryNormalMapToBody(QStringLiteral("Height brush"));

    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(4, 4, Pixel(256, 0)));
    QCOMPARE(mProject->undoStack()->count(), 1);
    QCOMPARE(mProject->undoStack()->undoText(), QStringLiteral("Height brush"));

    // The announcement of the change brings a full update from the stored map.
    processor.waitForCompletion();
    const int afterCommit = int(changed.count());
    // A lower bound, because the number of announcements before this point depends on how the jobs
    // fall in time. The later check after undo is relative to this count and can be exact.
    QVERIFY(afterCommit >= 2);
    QCOMPARE(processor.slopeMap(), AngleImage(4, 4, Pixel(256, 0)));

    mProject->undoStack()->undo();
    processor.waitForCompletion();
    // One undo brings exactly one announced image: the stored map changed once, so the processor
    // converts it once.
    QCOMPARE(changed.count(), afterCommit + 1);
    QCOMPARE(processor.slopeMap(), stored);
    QVERIFY(allPixels(processor.normalMap(), flat));

    mProject->undoStack()->redo();
    processor.waitForCompletion();
    QCOMPARE(processor.slopeMap(), AngleImage(4, 4, Pixel(256, 0)));
    // Red and blue are both 218 and green is 128. The first slope component moves red and lowers
    // blue, while the zero second component leaves green as in the flat colour.
    QVERIFY(allPixels(processor.normalMap(), 0xffda80dau));
}

void TestNormalMapProcessor::commitWaitsForQueuedOverlays()
{
    Body* body = addBody(QSize(8, 8), AngleImage(8, 8, Pixel()));
    NormalMapProcessor processor(body, false, false);
    // A stroke: ever larger temporary maps, committed at once.
    for (int i = 1; i <= 8; ++i) {
        // The stroke maps grow from 1x1 to 8x8 filled pixels. Only the last one covers the whole
        // map, so a commit that missed it would leave zero slopes in the last row and column.
        AngleImage stroke(8, 8, Pixel());
        AngleImagePainter(&stroke).fillRect<AngleBlendMode::Set>(0, 0, i, i, Pixel(100, 0));
        processor.setTemporaryNormalMap(stroke, QRect(0, 0, i, i));
    }
    // However fast overlays arrive, at most one job may be waiting. Eight calls must not leave a
    // backlog that the commit would have to work through one by one.
    QVERIFY(processor.worker()->queue().size() <= 1);
    processor.copyTemporaryNormalMapToBody(QStringLiteral("stroke"));
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(8, 8, Pixel(100, 0)));
}

void TestNormalMapProcessor::resetDropsOverlays()
{
    const AngleImage stored(3, 3, Pixel(-256, 0));
    Body* body = addBody(QSize(3, 3), stored);
    NormalMapProcessor processor(body, false, false);
    processor.setTemporaryNormalMap(AngleImage(3, 3, Pixel(256, 0)), QRect());
    // Sent while the overlay may be waiting, running or done. In each case the stored map must
    // win, so the overlay's 256 may not appear in the result.
    processor.resetTemporaryNormalMap();
    processor.waitForCompletion();
    QCOMPARE(processor.slopeMap(), stored);
    QCOMPARE(processor.normalMap(), coloursOf(stored));
}

void TestNormalMapProcessor::dabsAndCommitsMatchTheStoredMap()
{
    // Strokes of small dabs, each committed, inside and across the edges: the
    // image always shows the colours of the map composed so far, the body
    // stores the processor's own map (shared, not copied), and undo brings
    // each earlier map back.
    const QSize size(12, 10);
    AngleImage model(size, Pixel(20, -20));
    Body* body = addBody(size, model);
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();
    QList<AngleImage> history{model};
    // On the 12x10 map these lie inside, across the left edge, across the lower right corner and
    // wholly outside. The third covers x 10 to 13 and y 8 to 11, of which 2x2 pixels are on the
    // map. Each stroke shifts them right by one, which changes how much is cut off.
    const QList<QRect> dabs{QRect(2, 2, 3, 3), QRect(-1, 4, 3, 3), QRect(10, 8, 4, 4), QRect(20, 2, 2, 2)};
    for (int stroke = 0; stroke < 3; ++stroke) {
        for (const QRect& dab : dabs) {
            const QRect r = dab.translated(stroke, 0);
            const AngleImage overlay(r.size(), Pixel(qint16(100 + stroke), qint16(-stroke)));
            // The model is painted with the same clipping the processor should apply: parts
            // outside are dropped and the rest keeps its place, not moved to fit.
            AngleImagePainter(&model).blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
            processor.setTemporaryNormalMap(overlay, r);
            processor.waitForCompletion();
            QCOMPARE(processor.slopeMap(), model);
            QCOMPARE(processor.normalMap(), coloursOf(model));
        }
        processor.copyTemporaryNormalMapToBody(QStringLiteral("Height"));
        processor.waitForCompletion();
        // Compares addresses, not pixels: after the commit and the update that follows it, both
        // must still point to the same buffer.
        QCOMPARE(body->paintedNormalMap()->image().constData(), processor.slopeMap().constData());
        QCOMPARE(processor.normalMap(), coloursOf(model));
        history.append(model);
    }
    // The history holds four maps after three commits. The last one is on show, so the first undo
    // must bring back index 2 and the third index 0, the map the body started with.
    for (qsizetype i = history.size() - 2; i >= 0; --i) {
        mProject->undoStack()->undo();
        processor.waitForCompletion();
        QCOMPARE(processor.slopeMap(), history.at(i));
        QCOMPARE(processor.normalMap(), coloursOf(history.at(i)));
    }
}

void TestNormalMapProcessor::toolStrokesUndoExactly()
{
    // As the tools send them: whole temporary maps with the dab's rectangle,
    // and small pasted maps at a rectangle of another size. Each commit keeps
    // only what changed, so every undo and redo must bring its map back whole.
    const QSize size(64, 48);
    AngleImage model(size, Pixel(7, 7));
    Body* body = addBody(size, model);
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();
    QList<AngleImage> history{model};
    for (int stroke = 0; stroke < 4; ++stroke) {
        AngleImage temporary = model;
        for (int dab = 0; dab < 5; ++dab) {
            // Dabs overlap sideways and move down the map. The first starts at x -4, so four of
            // its six columns are off the map; the last, for stroke 3 and dab 4, starts at (50,
            // 39).
            const QRect r(stroke * 14 + dab * 3 - 4, dab * 9 + stroke, 6, 5);
            AngleImagePainter(&temporary).fillRect<AngleBlendMode::Set>(r.x(), r.y(), r.width(), r.height(),
                                                                        Pixel(qint16(50 * stroke + dab), 1));
            // No wait between dabs, so several may be combined before a job runs. The area of each
            // one must survive that, or pixels of an earlier dab would be missing from the commit.
            processor.setTemporaryNormalMap(temporary, r);
        }
        model = temporary;
        if (stroke % 2 == 1) {
            // A paste: a 5x3 map at a rectangle one pixel wide, on the right edge.
            const AngleImage pasted(5, 3, Pixel(-30, qint16(stroke)));
            // The pasted map counts with its own size and takes only the corner from this
            // rectangle. From x 61, three of its five columns fit on the 64 pixel wide map, in
            // three rows, not just the one pixel named here.
            const QRect at(61, 10 * stroke, 1, 1);
            AngleImagePainter(&model).blit<AngleBlendMode::Set>(at.topLeft(), pasted, QRect());
            processor.setTemporaryNormalMap(pasted, at);
        }
        processor.copyTemporaryNormalMapToBody(QStringLiteral("stroke"));
        processor.waitForCompletion();
        QCOMPARE(body->paintedNormalMap()->image(), model);
        history.append(model);
    }
    // Four strokes give four steps: the five overlays of a stroke, and the paste where there is
    // one, are committed as one.
    QCOMPARE(mProject->undoStack()->count(), history.size() - 1);
    for (qsizetype i = history.size() - 2; i >= 0; --i) {
        mProject->undoStack()->undo();
        processor.waitForCompletion();
        QCOMPARE(body->paintedNormalMap()->image(), history.at(i));
        QCOMPARE(processor.normalMap(), coloursOf(history.at(i)));
    }
    // Starts at 1, since all steps are undone and index 0 is on show. The first redo must give the
    // map after the first commit.
    for (qsizetype i = 1; i < history.size(); ++i) {
        mProject->undoStack()->redo();
        processor.waitForCompletion();
        QCOMPARE(processor.slopeMap(), history.at(i));
    }
}

void TestNormalMapProcessor::commitRefusedAfterFailure_data()
{
    QTest::addColumn<int>("failure");
    // The enum travels through the data table as an int and is cast back where it is used.
    QTest::newRow("out of memory") << int(FailingAlgorithm::OutOfMemory);
    QTest::newRow("other error") << int(FailingAlgorithm::Other);
}

void TestNormalMapProcessor::commitRefusedAfterFailure()
{
    QFETCH(int, failure);
    const AngleImage stored(4, 2, Pixel());
    Body* body = addBody(QSize(4, 2), stored);
    // The pointer is kept so that the test can set failNext after the processor has been given the
    // algorithm.
    auto* algorithm = new FailingAlgorithm;
    NormalMapProcessor processor(body, false, false, algorithm);
    // Lets the opening job end first. Otherwise it could take the failure meant for the overlay,
    // and there would be no valid image to compare with.
    processor.waitForCompletion();
    const QImage shown = processor.normalMap();
    QSignalSpy changed(&processor, &NormalMapProcessor::normalMapChanged);
    QSignalSpy reports(OutOfMemoryNotifier::instance(), &OutOfMemoryNotifier::outOfMemory);

    algorithm->failNext = FailingAlgorithm::Failure(failure);
    processor.setTemporaryNormalMap(AngleImage(4, 2, Pixel(256, 0)), QRect());
    // The commit waits for the failing job and then throws. The checks below show that a refusal
    // leaves no trace: same stored map, no undo step, no announced image and the old image still
    // on show.
    QVERIFY_THROWS_EXCEPTION(Error, processor.copyTemporaryNormalMapToBody(QStringLiteral("paint")));
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    QCOMPARE(mProject->undoStack()->count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(processor.normalMap(), shown);
    // Running out of memory is reported once through the shared notifier; another error must not
    // appear there as a memory problem.
    QCOMPARE(reports.count(), failure == FailingAlgorithm::OutOfMemory ? 1 : 0);

    // A later overlay alone does not make the slopes trustworthy again...
    processor.setTemporaryNormalMap(AngleImage(1, 1, Pixel(0, 256)), QRect(0, 0, 1, 1));
    // This overlay's own job succeeds, yet the failed one is still missing from the slopes.
    // Storing them would silently lose a part of the user's change.
    QVERIFY_THROWS_EXCEPTION(Error, processor.copyTemporaryNormalMapToBody(QStringLiteral("paint")));
    // ...a full update from the stored map does.
    processor.resetTemporaryNormalMap();
    processor.setTemporaryNormalMap(AngleImage(4, 2, Pixel(256, 0)), QRect());
    processor.copyTemporaryNormalMapToBody(QStringLiteral("paint"));
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(4, 2, Pixel(256, 0)));
}

void TestNormalMapProcessor::commitRefusedWithoutMap()
{
    // No sprite image and nothing stored: no job can produce a map.
    Body* body = addBody(QSize(), AngleImage());
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();
    // There is no size to assume a flat map for, unlike with a sprite and no stored map, so the
    // commit must throw and not store an empty map as a step.
    QVERIFY_THROWS_EXCEPTION(Error, processor.copyTemporaryNormalMapToBody(QStringLiteral("paint")));
    QVERIFY(body->paintedNormalMap()->value().isEmpty());
    QCOMPARE(mProject->undoStack()->count(), 0);
}

void TestNormalMapProcessor::previewsWithKnownChanges_data()
{
    // With true, the test holds on to every image shown. The processor's image then shares its
    // buffer with others, and updating a few tiles in place must not alter theirs.
    QTest::addColumn<bool>("held");
    QTest::newRow("images dropped") << false;
    QTest::newRow("images held") << true;
}

void TestNormalMapProcessor::previewsWithKnownChanges()
{
    // A filter's slider: whole previews made from the stored map, each with
    // the tiles it changed, on a map off the tile grid, then a reset, more
    // previews and a commit. The image is always the full conversion of the
    // last preview, the commit stores it, and undo and redo are exact.
    const QSize size(200, 150);
    const AngleImage stored = randomMap(size, 8);
    Body* body = addBody(size, stored);
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();
    QFETCH(bool, held);
    QList<QImage> shown;
    QList<QImage> shownCopies;
    const QList<QPointF> centres{QPointF(100, 75), QPointF(110, 80), QPointF(195, 145), QPointF(100, 75),
                                 QPointF(0, 140)};
    AngleImage last;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < centres.size(); ++i) {
            const double inner = 10.0 + 5.0 * double(i);
            // Each ring is made from the stored map, not from the preview before. The processor
            // must thus also restore tiles that only the former ring covered. Rings are 12 wide in
            // the first round and 24 in the second, and those around (195, 145) and (0, 140) run
            // over the edges.
            const auto [map, changes] = ringOver(body->paintedNormalMap()->image(), centres.at(i), inner,
                                                 inner + 12.0 * double(round + 1), Pixel(qint16(40 * i), -90));
            processor.setTemporaryNormalMap(map, QRect(), changes);
            processor.waitForCompletion();
            QCOMPARE(processor.slopeMap(), map);
            QCOMPARE(processor.normalMap(), coloursOf(map));
            if (held) {
                shown.append(processor.normalMap());
                // A deep copy, which cannot change together with the processor's image. It is the
                // witness for the shared one kept beside it.
                shownCopies.append(processor.normalMap().copy());
            }
            last = map;
        }
        // Only the first round ends in a reset. After the second, the last preview has to stay in
        // place for the commit.
        if (round == 0) {
            processor.resetTemporaryNormalMap();
            processor.waitForCompletion();
            QCOMPARE(processor.normalMap(), coloursOf(stored));
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        QCOMPARE(shown.at(i), shownCopies.at(i));

    processor.copyTemporaryNormalMapToBody(QStringLiteral("Bevel"));
    processor.waitForCompletion();
    QCOMPARE(body->paintedNormalMap()->image(), last);
    QCOMPARE(processor.normalMap(), coloursOf(last));
    mProject->undoStack()->undo();
    processor.waitForCompletion();
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    QCOMPARE(processor.normalMap(), coloursOf(stored));
    mProject->undoStack()->redo();
    processor.waitForCompletion();
    QCOMPARE(body->paintedNormalMap()->image(), last);
}

void TestNormalMapProcessor::knownChangesAgainstAnotherMap()
{
    // Changes known against a map that is not the stored one (here one that
    // differs from it in a corner) say nothing about the stored map: the
    // commit must still keep the corner for undo.
    const QSize size(130, 70);
    const AngleImage stored = randomMap(size, 4);
    Body* body = addBody(size, stored);
    NormalMapProcessor processor(body, false, false);
    processor.waitForCompletion();
    AngleImage other = stored;
    AngleImagePainter(&other).fillRect<AngleBlendMode::Set>(0, 0, 10, 10, Pixel(500, 500));
    // The ring spans x 85 to 115 and y 25 to 55, far from the changed corner at 0 to 9, so nothing
    // in the ring itself points to the difference there. Relying on these changes at commit would
    // make undo leave 500 in the corner.
    const auto [map, changes] = ringOver(other, QPointF(100, 40), 5, 15, Pixel(-100, 0));
    processor.setTemporaryNormalMap(map, QRect(), changes);
    processor.waitForCompletion();
    QCOMPARE(processor.normalMap(), coloursOf(map));
    processor.copyTemporaryNormalMapToBody(QStringLiteral("Bevel"));
    QCOMPARE(body->paintedNormalMap()->image(), map);
    mProject->undoStack()->undo();
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    mProject->undoStack()->redo();
    QCOMPARE(body->paintedNormalMap()->image(), map);
}

void TestNormalMapProcessor::knownChangesWithOtherUpdates()
{
    // Known previews mixed with a dab, a selection, a failed job and previews
    // whose changes are unknown: the image and a commit stay exact.
    const QSize size(140, 90);
    const AngleImage stored = randomMap(size, 6);
    Body* body = addBody(size, stored);
    auto* algorithm = new FailingAlgorithm;
    NormalMapProcessor processor(body, false, false, algorithm);
    processor.waitForCompletion();
    // Shows a ring over the stored map and returns the map that should be visible. Without known
    // changes, an empty TileChanges is passed, and the processor has to work out the difference
    // itself. It returns after a failed job too, and then its result is not what is shown.
    auto preview = [&](QPointF centre, double inner, Pixel value, bool known) {
        const auto [map, changes] = ringOver(stored, centre, inner, inner + 10, value);
        processor.setTemporaryNormalMap(map, QRect(), known ? changes : TileChanges());
        processor.waitForCompletion();
        return map;
    };
    AngleImage model = preview(QPointF(70, 45), 20, Pixel(100, 0), true);
    QCOMPARE(processor.normalMap(), coloursOf(model));

    // A dab over the preview, then another preview.
    const AngleImage dab(3, 3, Pixel(0, 700));
    processor.setTemporaryNormalMap(dab, QRect(5, 5, 3, 3));
    processor.waitForCompletion();
    // The expected map has no dab in it. The known changes are relative to the stored map and do
    // not mention the tiles around (5, 5), yet the dab must vanish with the old preview.
    model = preview(QPointF(72, 45), 20, Pixel(200, 0), true);
    QCOMPARE(processor.normalMap(), coloursOf(model));

    // A failed preview, and the next one.
    algorithm->failNext = FailingAlgorithm::Other;
    // The returned map is ignored because this job fails. The image still shows the preview before
    // it, so the next one must clear that ring and not the one that never appeared.
    preview(QPointF(72, 45), 30, Pixel(300, 0), true);
    model = preview(QPointF(60, 40), 25, Pixel(400, 0), true);
    QCOMPARE(processor.normalMap(), coloursOf(model));
    // No wait here: the reset may still be queued when the preview arrives, and the result must be
    // the same as if it had run alone.
    processor.resetTemporaryNormalMap();
    model = preview(QPointF(60, 40), 26, Pixel(400, 0), true);
    QCOMPARE(processor.normalMap(), coloursOf(model));

    // Unknown changes, then known ones again.
    model = preview(QPointF(10, 10), 5, Pixel(0, -300), false);
    QCOMPARE(processor.normalMap(), coloursOf(model));
    model = preview(QPointF(60, 40), 26, Pixel(-400, 0), true);
    QCOMPARE(processor.normalMap(), coloursOf(model));

    // Through a selection, the preview is mixed with the map shown.
    FloatImage selection(size.width(), size.height(), 0.0f);
    // Selects the columns 0 to 69. The last preview's ring around (60, 40) reaches to about x 96,
    // so its right part lies outside the selection and must remain beside the new one.
    for (int x = 0; x < 70; ++x)
        for (int y = 0; y < size.height(); ++y)
            selection.setPixel(x, y, 1.0f);
    processor.setPixelSelection(selection);
    const AngleImage masked = preview(QPointF(70, 45), 15, Pixel(9, 9), true);
    // Repeats the masking on the model: selected pixels come from the new preview, the others from
    // the map shown before, not from the stored map.
    AngleImagePainter painter(&model);
    painter.setMask(selection);
    painter.copy(masked);
    QCOMPARE(processor.slopeMap(), model);
    QCOMPARE(processor.normalMap(), coloursOf(model));
    processor.copyTemporaryNormalMapToBody(QStringLiteral("Bevel"));
    QCOMPARE(body->paintedNormalMap()->image(), model);
    // One undo must remove both parts of the mixture, including the old ring's remains outside the
    // selection, which the last preview's changes do not list.
    mProject->undoStack()->undo();
    QCOMPARE(body->paintedNormalMap()->image(), stored);
}

void TestNormalMapProcessor::previewsAfterFullUpdates_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("after opening") << "";
    QTest::newRow("after a reset") << "reset";
    QTest::newRow("after a commit") << "commit";
    QTest::newRow("after an undo") << "undo";
    QTest::newRow("after a failed reset") << "failed reset";
    QTest::newRow("after a dab") << "dab";
    QTest::newRow("after a preview with unknown changes") << "unknown";
}

void TestNormalMapProcessor::previewsAfterFullUpdates()
{
    // The first previews made from the stored map after it was shown whole
    // (the dialog opened, a reset, a commit, an undo), or after anything else
    // in between: the image is exactly the full conversion of each, and a
    // commit stores the last.
    QFETCH(QString, before);
    const QSize size(200, 150);
    const AngleImage original = randomMap(size, 12);
    Body* body = addBody(size, original);
    auto* algorithm = new FailingAlgorithm;
    NormalMapProcessor processor(body, false, false, algorithm);
    processor.waitForCompletion();
    // Builds on the body's current map, so after a commit the ring committed before is part of the
    // base. The return value is what should be shown if the job succeeds.
    auto preview = [&](QPointF centre, double inner, Pixel value, bool known = true) {
        const auto [map, changes] =
            ringOver(body->paintedNormalMap()->image(), centre, inner, inner + 14, value);
        processor.setTemporaryNormalMap(map, QRect(), known ? changes : TileChanges());
        processor.waitForCompletion();
        return map;
    };
    // Follows what the body should hold. Only the commit case changes it, as previews, dabs and
    // resets leave the stored map alone.
    AngleImage stored = original;
    if (before == "reset") {
        preview(QPointF(60, 60), 20, Pixel(250, 0));
        processor.resetTemporaryNormalMap();
    } else if (before == "commit" || before == "undo") {
        stored = preview(QPointF(60, 60), 20, Pixel(250, 0));
        processor.copyTemporaryNormalMapToBody(QStringLiteral("Bevel"));
        // The undo case needs the commit first and then takes it back, so its expected map is the
        // original again.
        if (before == "undo") {
            mProject->undoStack()->undo();
            stored = original;
        }
    } else if (before == "failed reset") {
        preview(QPointF(60, 60), 20, Pixel(250, 0));
        algorithm->failNext = FailingAlgorithm::Other;
        processor.resetTemporaryNormalMap();
        // Makes sure the failure falls on the first reset. The second one then runs normally and
        // puts the whole stored map on show.
        processor.waitForCompletion();
        processor.resetTemporaryNormalMap();
    } else if (before == "dab") {
        processor.setTemporaryNormalMap(AngleImage(5, 5, Pixel(0, 600)), QRect(190, 2, 5, 5));
    } else if (before == "unknown") {
        preview(QPointF(190, 10), 3, Pixel(-250, 0), false);
    }
    processor.waitForCompletion();
    // Checks the starting point before the previews below, which are built from this map. A wrong
    // base would otherwise look like a fault in the previews.
    QCOMPARE(body->paintedNormalMap()->image(), stored);

    const QList<QPointF> centres{QPointF(100, 75), QPointF(150, 100), QPointF(30, 140)};
    AngleImage last;
    for (qsizetype i = 0; i < centres.size(); ++i) {
        // Inner radii are 8, 12 and 16, each with a ring 14 wide. The last, around (30, 140),
        // reaches to y 170 and is cut off by the lower edge at 150.
        last = preview(centres.at(i), 8.0 + 4.0 * double(i), Pixel(qint16(-60 * i), 80));
        QCOMPARE(processor.slopeMap(), last);
        // Fails with the index of the preview, which tells whether the first one after the
        // preparation or a later one went wrong.
        if (processor.normalMap() != coloursOf(last))
            QFAIL(qPrintable(QStringLiteral("colours differ at preview %1").arg(i)));
    }
    processor.copyTemporaryNormalMapToBody(QStringLiteral("Bevel"));
    processor.waitForCompletion();
    QCOMPARE(body->paintedNormalMap()->image(), last);
    QCOMPARE(processor.normalMap(), coloursOf(last));
}

// The Q_OBJECT class is declared in a source file, not a header, so the moc output has to be
// included at the end of it.
LUMARETTO_TEST_CORE_MAIN(TestNormalMapProcessor)
#include "tst_normalmapprocessor.moc"
