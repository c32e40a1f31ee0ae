/*
 * Checks how a sprite item follows one body: its colours come from the body's sprite, its normal
 * map from the stored slopes, and edits reach the body only on commit. Each test gets a new
 * project from init, adds a body through addBody and builds the item on the stack, so the item
 * goes before cleanup releases the project. Results that arrive through the event loop are polled
 * with the QTRY macros; sizes, colours, the selection and the body's own map are compared at once.
 */
#include "testmain.h"

#include "editor/spriteitem.h"
#include "imaging/normalmapper.h"
#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"

#include <memory>

namespace {

// The expected picture comes from the same mapper the rest of the program uses, so tests compare
// slopes and need no colour numbers of their own. The image starts uninitialised and relies on the
// mapper to write all of it.
QImage coloursOf(const AngleImage& slopes)
{
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image);
    return image;
}

QImage filled(const QSize& size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The sprite item between a body and the preview: its textures follow the
// body's sprite, its normal map follows the processor. No OpenGL is needed
// until the item is drawn.
class TestSpriteItem : public QObject
{
    Q_OBJECT

    std::unique_ptr<Project> mProject;

    // An empty stored map leaves the body with the painted map it was built with. Everything is
    // set before the body joins the project and without undo entries, so a test's own commit is
    // what its undo takes back.
    Body* addBody(const QSize& size, const AngleImage& stored)
    {
        auto* body = new Body(mProject.get());
        body->sprite()->setLoadedImage(filled(size, qRgb(10, 20, 30)));
        if (!stored.isEmpty())
            body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(stored);
        mProject->bodies()->addWithoutUndo(body);
        return body;
    }

private slots:
    void init() { mProject = std::make_unique<Project>(); }
    void cleanup() { mProject.reset(); }

    void startsFlatThenShowsTheBodysMap()
    {
        const AngleImage stored(6, 4, AnglePixel(40, -20));
        Body* body = addBody(QSize(6, 4), stored);
        SpriteItem item(body, nullptr);
        QCOMPARE(item.size(), QSize(6, 4));
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 6, 4));
        QCOMPARE(item.textureImage().pixel(0, 0), qRgb(10, 20, 30));
        QCOMPARE(item.normalsImage().size(), QSize(6, 4));
        // The map is computed after the constructor returns, so the comparison is retried while
        // events are processed. Just after construction only the size is checked.
        QTRY_COMPARE(item.normalsImage(), coloursOf(stored));
    }

    void temporaryMapThenResetBringsBackTheStoredMap()
    {
        const AngleImage stored(8, 8, AnglePixel());
        Body* body = addBody(QSize(8, 8), stored);
        SpriteItem item(body, nullptr);
        QTRY_COMPARE(item.normalsImage(), coloursOf(stored));

        const AngleImage painted(8, 8, AnglePixel(100, 0));
        item.setTempNormalMap(painted, QRect());
        // Waiting for the temporary map to show matters: without it the last comparison could pass
        // on the stored map that was still on display.
        QTRY_VERIFY(item.normalsImage() != coloursOf(stored));
        item.resetTempNormalMap();
        QTRY_COMPARE(item.normalsImage(), coloursOf(stored));
    }

    void commitWritesTheBodyAsOneUndoStep()
    {
        Body* body = addBody(QSize(4, 4), AngleImage(4, 4, AnglePixel()));
        SpriteItem item(body, nullptr);
        const AngleImage painted(4, 4, AnglePixel(-60, 30));
        item.setTempNormalMap(painted, QRect());
        // There is no wait between the temporary map and the commit. The body must hold the
        // painted slopes as soon as commitNormalMap returns, whether or not the preview has caught
        // up.
        item.commitNormalMap(QStringLiteral("paint"));
        QCOMPARE(body->paintedNormalMap()->image(), painted);
        QCOMPARE(mProject->undoStack()->undoText(), QStringLiteral("paint"));
        mProject->undoStack()->undo();
        QCOMPARE(body->paintedNormalMap()->image(), AngleImage(4, 4, AnglePixel()));
    }

    void selectionMasksLaterTemporaryMaps()
    {
        Body* body = addBody(QSize(2, 1), AngleImage(2, 1, AnglePixel()));
        SpriteItem item(body, nullptr);
        // A weight of 0 leaves a pixel unselected and 1 selects it fully, which the selection
        // image shows as alpha 0 and 255. The selection has to be set before the temporary map
        // that it is meant to mask.
        FloatImage mask(2, 1, 0.0f);
        mask.setPixel(1, 0, 1.0f);
        item.setPixelSelection(mask);
        QCOMPARE(qAlpha(item.selectionImage().pixel(0, 0)), 0);
        QCOMPARE(qAlpha(item.selectionImage().pixel(1, 0)), 255);
        item.setTempNormalMap(AngleImage(2, 1, AnglePixel(90, 0)), QRect());
        item.commitNormalMap(QStringLiteral("paint"));
        // With weight 0 the left pixel keeps its flat slope; with weight 1 the right one takes 90,
        // 0 whole.
        QCOMPARE(body->paintedNormalMap()->image().pixel(0, 0), AnglePixel());
        QCOMPARE(body->paintedNormalMap()->image().pixel(1, 0), AnglePixel(90, 0));
    }

    void spriteChangeReplacesTheColourImage()
    {
        Body* body = addBody(QSize(5, 5), AngleImage());
        SpriteItem item(body, nullptr);
        body->sprite()->setLoadedImage(filled(QSize(7, 3), qRgb(200, 0, 0)));
        QCOMPARE(item.textureImage().size(), QSize(7, 3));
        QCOMPARE(item.textureImage().pixel(1, 1), qRgb(200, 0, 0));
        // The item keeps the size it was built with; the texture takes the image's.
        QCOMPARE(item.size(), QSize(5, 5));
    }
};

LUMARETTO_TEST_MAIN(TestSpriteItem)
#include "tst_spriteitem.moc"
