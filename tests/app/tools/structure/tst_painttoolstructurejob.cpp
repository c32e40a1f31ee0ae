/*
 * Runs the structure job directly to check the size and slopes of the relief it computes, with a
 * pattern, without one and without a size. The last test hands the same job to an
 * AsyncUpdateThread and counts the results that come back.
 */
#include "testmain.h"

#include "base/asyncupdatethread.h"
#include "tools/structure/painttoolstructurejob.h"

#include <QSignalSpy>

class TestPaintToolStructureJob : public QObject
{
    Q_OBJECT

private slots:
    void reliefHasTheOutputSize();
    void nullPatternIsFlat();
    void newestQueuedRequestWins();
};

namespace {

QImage stripes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, x < 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

} // namespace

void TestPaintToolStructureJob::reliefHasTheOutputSize()
{
    PaintToolStructureJob job;
    PaintToolStructureParams p;
    // The pattern is 4 by 4 pixels and 37 x 19 is no multiple of that, so the relief has to end
    // inside a tile.
    p.size = QSize(37, 19);
    p.pattern = stripes();
    const AngleImage relief = job.run(p);
    QCOMPARE(relief.size(), QSize(37, 19));
    // Vertical stripes: slopes along x only.
    bool anyX = false;
    for (int y = 0; y < relief.height(); ++y) {
        for (int x = 0; x < relief.width(); ++x) {
            QCOMPARE(relief.pixel(x, y).y, qint16(0));
            anyX = anyX || relief.pixel(x, y).x != 0;
        }
    }
    QVERIFY(anyX);
}

void TestPaintToolStructureJob::nullPatternIsFlat()
{
    PaintToolStructureJob job;
    PaintToolStructureParams p;
    p.size = QSize(8, 8);
    QCOMPARE(job.run(p), AngleImage(8, 8, AngleImage::Pixel()));
    // No sprite seen yet: nothing to compute.
    QVERIFY(job.run(PaintToolStructureParams()).isEmpty());
}

// The brush's worker merges: of the requests waiting behind a running job, the
// newest is the only one that runs.
void TestPaintToolStructureJob::newestQueuedRequestWins()
{
    PaintToolStructureJob job;
    AsyncUpdateThread<PaintToolStructureParams, AngleImage> worker(&job, true);
    QSignalSpy results(&worker, &AsyncUpdateThreadBase::resultAvailable);
    PaintToolStructureParams p;
    p.pattern = stripes();
    // The widest request goes first, to keep the worker busy while the others arrive. Then 20
    // replaces 10 and 30 replaces 20, which leaves two results: 300 and 30.
    for (int width : {300, 10, 20, 30}) {
        p.size = QSize(width, 5);
        worker.startUpdate(p);
    }
    worker.waitForCompletion();
    QCOMPARE(results.count(), 2);
    QCOMPARE(worker.lastResult().size(), QSize(30, 5));
}

LUMARETTO_TEST_MAIN(TestPaintToolStructureJob)
#include "tst_painttoolstructurejob.moc"
