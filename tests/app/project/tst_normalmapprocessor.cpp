#include "testmain.h"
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

#include <atomic>

using Pixel = AngleImage::Pixel;

namespace {

const quint32 flat = 0xff8080ffu;

// The real job, failing on request.
class FailingAlgorithm : public NormalMapUpdateAlgorithm
{
public:
    enum Failure { None, OutOfMemory, Other };

    std::pair<AngleImage, QImage> run(NormalMapUpdateParams parameters) override
    {
        const Failure f = failNext.exchange(None);
        if (f == OutOfMemory)
            throw std::bad_alloc();
        if (f == Other)
            throw Error(QStringLiteral("broken"), QString(), -1);
        return NormalMapUpdateAlgorithm::run(parameters);
    }

    std::atomic<Failure> failNext{None};
};

QImage coloursOf(const AngleImage& slopes)
{
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image);
    return image;
}

bool allPixels(const QImage& image, quint32 colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (quint32(image.pixel(x, y)) != colour)
                return false;
    return !image.isNull();
}

} // namespace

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

private:
    Body* addBody(const QSize& size, const AngleImage& stored);
    std::unique_ptr<Project> mProject;
};

void TestNormalMapProcessor::init()
{
    mProject = std::make_unique<Project>();
}

void TestNormalMapProcessor::cleanup()
{
    mProject.reset();
}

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
    if (changed.isEmpty())
        QVERIFY(allPixels(before, 0xff7f7fffu));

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
    processor.copyTemporaryNormalMapToBody(QStringLiteral("paint"));
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(3, 3, Pixel()));
}

void TestNormalMapProcessor::conversionOptions()
{
    const AngleImage stored(2, 2, Pixel(0, 256));
    Body* body = addBody(QSize(2, 2), stored);
    NormalMapProcessor processor(body, true, true);
    processor.waitForCompletion();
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
    AngleImage expected(6, 4, Pixel());
    AngleImagePainter(&expected).fillRect<AngleBlendMode::Set>(0, 0, 2, 2, Pixel(256, 0));
    QCOMPARE(processor.slopeMap(), expected);
    QCOMPARE(processor.normalMap(), coloursOf(expected));

    // A smaller overlay lands at its rectangle's corner.
    processor.setTemporaryNormalMap(AngleImage(1, 1, Pixel(0, 512)), QRect(4, 3, 1, 1));
    processor.waitForCompletion();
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
    processor.copyTemporaryNormalMapToBody(QStringLiteral("Height brush"));

    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(4, 4, Pixel(256, 0)));
    QCOMPARE(mProject->undoStack()->count(), 1);
    QCOMPARE(mProject->undoStack()->undoText(), QStringLiteral("Height brush"));

    // The announcement of the change brings a full update from the stored map.
    processor.waitForCompletion();
    const int afterCommit = int(changed.count());
    QVERIFY(afterCommit >= 2);
    QCOMPARE(processor.slopeMap(), AngleImage(4, 4, Pixel(256, 0)));

    mProject->undoStack()->undo();
    processor.waitForCompletion();
    QCOMPARE(changed.count(), afterCommit + 1);
    QCOMPARE(processor.slopeMap(), stored);
    QVERIFY(allPixels(processor.normalMap(), flat));

    mProject->undoStack()->redo();
    processor.waitForCompletion();
    QCOMPARE(processor.slopeMap(), AngleImage(4, 4, Pixel(256, 0)));
    QVERIFY(allPixels(processor.normalMap(), 0xffda80dau));
}

void TestNormalMapProcessor::commitWaitsForQueuedOverlays()
{
    Body* body = addBody(QSize(8, 8), AngleImage(8, 8, Pixel()));
    NormalMapProcessor processor(body, false, false);
    // A stroke: ever larger temporary maps, committed at once.
    for (int i = 1; i <= 8; ++i) {
        AngleImage stroke(8, 8, Pixel());
        AngleImagePainter(&stroke).fillRect<AngleBlendMode::Set>(0, 0, i, i, Pixel(100, 0));
        processor.setTemporaryNormalMap(stroke, QRect(0, 0, i, i));
    }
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
    const QList<QRect> dabs{QRect(2, 2, 3, 3), QRect(-1, 4, 3, 3), QRect(10, 8, 4, 4), QRect(20, 2, 2, 2)};
    for (int stroke = 0; stroke < 3; ++stroke) {
        for (const QRect& dab : dabs) {
            const QRect r = dab.translated(stroke, 0);
            const AngleImage overlay(r.size(), Pixel(qint16(100 + stroke), qint16(-stroke)));
            AngleImagePainter(&model).blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
            processor.setTemporaryNormalMap(overlay, r);
            processor.waitForCompletion();
            QCOMPARE(processor.slopeMap(), model);
            QCOMPARE(processor.normalMap(), coloursOf(model));
        }
        processor.copyTemporaryNormalMapToBody(QStringLiteral("Height"));
        processor.waitForCompletion();
        QCOMPARE(body->paintedNormalMap()->image().constData(), processor.slopeMap().constData());
        QCOMPARE(processor.normalMap(), coloursOf(model));
        history.append(model);
    }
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
            const QRect r(stroke * 14 + dab * 3 - 4, dab * 9 + stroke, 6, 5);
            AngleImagePainter(&temporary).fillRect<AngleBlendMode::Set>(r.x(), r.y(), r.width(), r.height(),
                                                                        Pixel(qint16(50 * stroke + dab), 1));
            processor.setTemporaryNormalMap(temporary, r);
        }
        model = temporary;
        if (stroke % 2 == 1) {
            // A paste: a 5x3 map at a rectangle one pixel wide, on the right edge.
            const AngleImage pasted(5, 3, Pixel(-30, qint16(stroke)));
            const QRect at(61, 10 * stroke, 1, 1);
            AngleImagePainter(&model).blit<AngleBlendMode::Set>(at.topLeft(), pasted, QRect());
            processor.setTemporaryNormalMap(pasted, at);
        }
        processor.copyTemporaryNormalMapToBody(QStringLiteral("stroke"));
        processor.waitForCompletion();
        QCOMPARE(body->paintedNormalMap()->image(), model);
        history.append(model);
    }
    QCOMPARE(mProject->undoStack()->count(), history.size() - 1);
    for (qsizetype i = history.size() - 2; i >= 0; --i) {
        mProject->undoStack()->undo();
        processor.waitForCompletion();
        QCOMPARE(body->paintedNormalMap()->image(), history.at(i));
        QCOMPARE(processor.normalMap(), coloursOf(history.at(i)));
    }
    for (qsizetype i = 1; i < history.size(); ++i) {
        mProject->undoStack()->redo();
        processor.waitForCompletion();
        QCOMPARE(processor.slopeMap(), history.at(i));
    }
}

void TestNormalMapProcessor::commitRefusedAfterFailure_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("out of memory") << int(FailingAlgorithm::OutOfMemory);
    QTest::newRow("other error") << int(FailingAlgorithm::Other);
}

void TestNormalMapProcessor::commitRefusedAfterFailure()
{
    QFETCH(int, failure);
    const AngleImage stored(4, 2, Pixel());
    Body* body = addBody(QSize(4, 2), stored);
    auto* algorithm = new FailingAlgorithm;
    NormalMapProcessor processor(body, false, false, algorithm);
    processor.waitForCompletion();
    const QImage shown = processor.normalMap();
    QSignalSpy changed(&processor, &NormalMapProcessor::normalMapChanged);
    QSignalSpy reports(OutOfMemoryNotifier::instance(), &OutOfMemoryNotifier::outOfMemory);

    algorithm->failNext = FailingAlgorithm::Failure(failure);
    processor.setTemporaryNormalMap(AngleImage(4, 2, Pixel(256, 0)), QRect());
    QVERIFY_THROWS_EXCEPTION(Error, processor.copyTemporaryNormalMapToBody(QStringLiteral("paint")));
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    QCOMPARE(mProject->undoStack()->count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(processor.normalMap(), shown);
    QCOMPARE(reports.count(), failure == FailingAlgorithm::OutOfMemory ? 1 : 0);

    // A later overlay alone does not make the slopes trustworthy again...
    processor.setTemporaryNormalMap(AngleImage(1, 1, Pixel(0, 256)), QRect(0, 0, 1, 1));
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
    QVERIFY_THROWS_EXCEPTION(Error, processor.copyTemporaryNormalMapToBody(QStringLiteral("paint")));
    QVERIFY(body->paintedNormalMap()->value().isEmpty());
    QCOMPARE(mProject->undoStack()->count(), 0);
}

LUMARETTO_TEST_CORE_MAIN(TestNormalMapProcessor)
#include "tst_normalmapprocessor.moc"
