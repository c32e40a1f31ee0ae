/*
 * Checks how a preview sprite turns its images into textures: how many bytes it uploads, which
 * sizes the textures get, when it counts as opaque and what the selection looks like. Each test
 * places a sprite in a new scene, gives it images and draws a frame; new images reach the textures
 * with that frame, so byte counts are read after it. The scene's own frame loop is stopped in
 * init(), which keeps frames from being drawn between those a test asks for. Some checks need no
 * frame at all, as opacity and the selection image are known on the CPU side.
 */
#include "testmain.h"

#include "editor/glgraphicsscene.h"
#include "editor/glgraphicssprite.h"
#include "glpreviewview.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <memory>

using testsupport::GLPreviewView;

namespace {

QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// Textures of the preview sprite: uploaded once per change, only the changed
// part when the caller names it, at the image's own size.
class TestGlGLGraphicsSprite : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;
    // cleanup() resets the scene before the view. Left to the destructor, the reverse order of
    // declaration would take the view and its context first.
    std::unique_ptr<GLGraphicsScene> mScene;
    std::unique_ptr<GLPreviewView> mView;

    // The images are left unset, so a test can also look at a sprite that has not received them
    // yet.
    GLGraphicsSprite* addSprite(const QSize& size)
    {
        auto* sprite = new GLGraphicsSprite(size, mView->glWidget());
        mScene->addItem(sprite);
        return sprite;
    }

    GLenum glError()
    {
        // glGetError() reports on the current context, so the widget's own has to be made current
        // first. Reading the error also clears it, so a second call would not show it again.
        mView->glWidget()->makeCurrent();
        const GLenum error = QOpenGLContext::currentContext()->functions()->glGetError();
        mView->glWidget()->doneCurrent();
        return error;
    }

private slots:
    void initTestCase()
    {
        testsupport::isolateSettings(mSettingsDir, "tst_gl_glgraphicssprite");
    }

    void init()
    {
        mScene = std::make_unique<GLGraphicsScene>();
        // Nothing moves on its own between the frames a test draws.
        mScene->applicationStateChanged(Qt::ApplicationInactive);
        mView = std::make_unique<GLPreviewView>(mScene.get(), QSize(320, 240));
        QVERIFY(mView->showAndWait());
        mView->alignSceneTopLeft();
        if (!mView->glWidget()->context() || !mView->glWidget()->context()->isValid())
            QSKIP("No OpenGL context on this display");
    }

    void cleanup()
    {
        // The scene first: its textures and programs need the view's context.
        mScene.reset();
        mView.reset();
    }

    void sameImageTwiceUploadsOnce()
    {
        GLGraphicsSprite* sprite = addSprite(QSize(16, 8));
        const QImage colour = filled(QSize(16, 8), Qt::red);
        sprite->setTexture(colour);
        sprite->setNormals(filled(QSize(16, 8), QColor(128, 128, 255)), false);
        sprite->setSelection(FloatImage());
        mView->frame();
        QVERIFY(sprite->texturesCreated());
        const qint64 afterFirst = sprite->uploadedBytes();
        // Three textures (colour, normals and selection) of 16 x 8 pixels at 4 bytes each make
        // 1536 bytes. The empty selection is uploaded at full size too.
        QCOMPARE(afterFirst, qint64(3 * 16 * 8 * 4));

        mView->frame();
        QCOMPARE(sprite->uploadedBytes(), afterFirst);
        sprite->setTexture(colour);
        sprite->setTexture(colour);
        mView->frame();
        // Another setTexture() counts as a change even with the same image, but two calls before
        // one frame cost a single upload of 512 bytes.
        QCOMPARE(sprite->uploadedBytes(), afterFirst + 16 * 8 * 4);
    }

    void changedBoxesAreUploadedAlone_data()
    {
        QTest::addColumn<QList<QRect>>("boxes");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("one box") << QList<QRect>{QRect(10, 20, 8, 4)} << qint64(8 * 4 * 4);
        // The union of the two boxes spans (0, 0) to (7, 7), so 64 pixels are sent although only 8
        // were changed.
        QTest::newRow("two boxes: their union") << QList<QRect>{QRect(0, 0, 2, 2), QRect(6, 6, 2, 2)} << qint64(8 * 8 * 4);
        // Of the box from 60 to 69 only 60 to 63 lies within the 64-pixel image, in both
        // directions.
        QTest::newRow("a box past the edge: its part inside") << QList<QRect>{QRect(60, 60, 10, 10)} << qint64(4 * 4 * 4);
        // A box that misses the image names nothing usable, so the upload falls back to the whole
        // of it.
        QTest::newRow("a box outside: the whole image") << QList<QRect>{QRect(100, 0, 10, 10)} << qint64(64 * 64 * 4);
        // A null rectangle stands for a change of the whole image. It outweighs a box named before
        // or after it, as this row and the next one show.
        QTest::newRow("a box and a whole change: the whole image") << QList<QRect>{QRect(1, 1, 2, 2), QRect()}
                                                                   << qint64(64 * 64 * 4);
        QTest::newRow("the whole, then a box: still the whole") << QList<QRect>{QRect(), QRect(1, 1, 2, 2)}
                                                                << qint64(64 * 64 * 4);
    }

    void changedBoxesAreUploadedAlone()
    {
        QFETCH(QList<QRect>, boxes);
        QFETCH(qint64, bytes);
        GLGraphicsSprite* sprite = addSprite(QSize(64, 64));
        sprite->setTexture(filled(QSize(64, 64), Qt::white));
        QImage normals = filled(QSize(64, 64), QColor(128, 128, 255));
        sprite->setNormals(normals, false);
        sprite->setSelection(FloatImage());
        mScene->setDisplayMode(GLSpriteShader::NormalMap);
        mView->frame();
        // The first frame has sent the three full textures, so the difference taken later holds
        // the changed parts alone.
        const qint64 before = sprite->uploadedBytes();

        for (const QRect& box : boxes) {
            QImage next = normals.copy();
            // Paints exactly what the box announces. For a box outside the image the intersection
            // is empty and the loops below do not run.
            const QRect inside = box.isNull() ? next.rect() : box.intersected(next.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    next.setPixel(x, y, qRgb(250, 10, 10));
            // Carries the painted pixels over to the next round, so that the last image given
            // contains the earlier boxes as well.
            normals = next;
            sprite->setNormals(normals, false, box);
        }
        const QImage frame = mView->frame();
        QCOMPARE(sprite->uploadedBytes() - before, bytes);
        // What was changed is what is shown, also in the middle of a partial upload.
        const QRect last = boxes.last().isNull() ? QRect(0, 0, 64, 64) : boxes.last().intersected(QRect(0, 0, 64, 64));
        // The box outside the image changed no pixel, so there is nothing to look at. Otherwise
        // image and frame coordinates agree, as the sprite stands at the scene's origin.
        if (!last.isEmpty())
            QCOMPARE(QColor(frame.pixel(last.center())).rgb(), QColor(250, 10, 10).rgb());
        QCOMPARE(glError(), GLenum(GL_NO_ERROR));
    }

    void imageOfAnotherSizeGetsItsOwnTexture()
    {
        GLGraphicsSprite* sprite = addSprite(QSize(32, 32));
        sprite->setTexture(filled(QSize(32, 32), Qt::blue));
        sprite->setNormals(filled(QSize(32, 32), QColor(128, 128, 255)), false);
        sprite->setSelection(FloatImage());
        mView->frame();
        QCOMPARE(sprite->textureSize(GLGraphicsSprite::ColorUnit), QSize(32, 32));

        // The sprite file changed size while shown, and a box of the old size is named.
        sprite->setTexture(filled(QSize(100, 20), Qt::green), QRect(0, 0, 4, 4));
        mScene->setDisplayMode(GLSpriteShader::Texture);
        const QImage frame = mView->frame();
        QCOMPARE(sprite->textureSize(GLGraphicsSprite::ColorUnit), QSize(100, 20));
        // The colour texture takes its new size alone: the normal map's texture and the sprite
        // itself stay at 32 x 32, and the colour image is stretched over that area.
        QCOMPARE(sprite->textureSize(GLGraphicsSprite::NormalsUnit), QSize(32, 32));
        QCOMPARE(sprite->size(), QSize(32, 32));
        // This pixel lies outside the 4 x 4 box named above, so it turns green only if the whole
        // new image was uploaded.
        QCOMPARE(QColor(frame.pixel(16, 16)).rgb(), QColor(Qt::green).rgb());
        QCOMPARE(glError(), GLenum(GL_NO_ERROR));
    }

    void opacityOfAnImage_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("opaque");
        QImage argb = filled(QSize(8, 6), QColor(10, 20, 30));
        QTest::newRow("opaque ARGB32") << argb << argb.rect() << true;
        QImage hole = argb.copy();
        // Alpha 254 is the closest value to opaque that still has to count as transparent.
        hole.setPixel(5, 4, qRgba(10, 20, 30, 254));
        QTest::newRow("one pixel of alpha 254") << hole << hole.rect() << false;
        // The box covers columns 0 to 4 and so ends just before the pixel in column 5.
        QTest::newRow("that pixel outside the box") << hole << QRect(0, 0, 5, 6) << true;
        QTest::newRow("that pixel inside the box") << hole << QRect(5, 4, 1, 1) << false;
        QTest::newRow("premultiplied")
            << hole.convertToFormat(QImage::Format_ARGB32_Premultiplied) << hole.rect() << false;
        QTest::newRow("RGBA8888 with the hole") << hole.convertToFormat(QImage::Format_RGBA8888) << hole.rect() << false;
        QTest::newRow("RGBA8888 opaque") << argb.convertToFormat(QImage::Format_RGBA8888) << argb.rect() << true;
        QTest::newRow("no alpha channel") << argb.convertToFormat(QImage::Format_RGB32) << argb.rect() << true;
        QImage indexed(4, 4, QImage::Format_Indexed8);
        indexed.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 255, 255)});
        indexed.fill(1);
        // Each pixel shows the opaque white entry, yet the answer is false: a format that cannot
        // be scanned counts as not opaque, which costs blending but cannot give wrong pixels.
        QTest::newRow("a format the scan does not know") << indexed << indexed.rect() << false;
        QTest::newRow("null") << QImage() << QRect() << false;
    }

    void opacityOfAnImage()
    {
        QFETCH(QImage, image);
        QFETCH(QRect, rect);
        QFETCH(bool, opaque);
        QCOMPARE(GLGraphicsSprite::isOpaque(image, rect), opaque);
    }

    void opacityFollowsTheImagesAndTheirChangedParts()
    {
        GLGraphicsSprite* sprite = addSprite(QSize(32, 32));
        // Without images a sprite is not opaque; both the colour image and the normal map have to
        // be given and be opaque.
        QVERIFY(!sprite->isOpaque());
        QImage colour = filled(QSize(32, 32), QColor(200, 100, 50));
        sprite->setTexture(colour);
        QVERIFY(!sprite->isOpaque()); // no normal map yet
        sprite->setNormals(filled(QSize(32, 32), QColor(128, 128, 255)).convertToFormat(QImage::Format_RGB32), false);
        QVERIFY(sprite->isOpaque());

        // A transparent pixel painted into a box makes it blended again ...
        colour.setPixel(10, 10, qRgba(0, 0, 0, 0));
        sprite->setTexture(colour, QRect(8, 8, 4, 4));
        QVERIFY(!sprite->isOpaque());
        // ... and an opaque box painted later cannot tell about the rest.
        colour.setPixel(10, 10, qRgb(1, 2, 3));
        sprite->setTexture(colour, QRect(8, 8, 4, 4));
        // The answer errs towards blending: once transparency has been seen, a partial update
        // looks at its box alone and cannot clear it.
        QVERIFY(!sprite->isOpaque());
        // The whole image is looked at again when it comes whole.
        sprite->setTexture(colour);
        QVERIFY(sprite->isOpaque());
        // A normal map with transparency keeps the sprite blended.
        QImage normals = filled(QSize(32, 32), QColor(128, 128, 255));
        normals.setPixel(0, 0, qRgba(128, 128, 255, 100));
        sprite->setNormals(normals, false);
        QVERIFY(!sprite->isOpaque());
    }

    // An opaque sprite is drawn without blending; its pixels are those the
    // blended drawing gives, over the checkerboard and over another sprite.
    void opaqueSpriteDrawsWhatBlendingDraws_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("texture") << int(GLSpriteShader::Texture);
        QTest::newRow("lit surface") << int(GLSpriteShader::LitSurface);
        QTest::newRow("lit texture") << int(GLSpriteShader::LitTexture);
        QTest::newRow("normal map") << int(GLSpriteShader::NormalMap);
    }

    void opaqueSpriteDrawsWhatBlendingDraws()
    {
        QFETCH(int, mode);
        GLGraphicsSprite* below = addSprite(QSize(40, 40));
        // Half-transparent and partly covered by the upper sprite: it spans 20 to 59 both ways,
        // the upper one starts at (40, 30). The overlap is where wrong blending or stacking would
        // show.
        below->setTexture(filled(QSize(40, 40), QColor(20, 200, 20, 128)));
        below->setNormals(filled(QSize(40, 40), QColor(128, 128, 255)), false);
        below->setSelection(FloatImage());
        below->setPos(20, 20);
        GLGraphicsSprite* top = addSprite(QSize(64, 48));
        QImage colour(64, 48, QImage::Format_ARGB32);
        QImage normals(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Every pixel is opaque and red and green stay in range, from 0 to 189 and from
                // 255 down to 67; the mask wraps the product for blue.
                colour.setPixel(x, y, qRgb(3 * x, 255 - 4 * y, (x * y) & 255));
                normals.setPixel(x, y, qRgb(100 + x, 90 + y, 230));
            }
        }
        top->setTexture(colour);
        top->setNormals(normals, false);
        top->setSelection(FloatImage());
        top->setPos(40, 30);
        top->setZValue(1);
        mScene->setAmbientLight(QColor(90, 90, 120, 220));
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(mode));
        QVERIFY(top->isOpaque());
        // Has to be grabbed while the upper sprite is still opaque, since the transparent pixel
        // set next switches the same sprite to blending.
        const QImage unblended = mView->frame();

        // One transparent pixel in the far corner makes the sprite blended.
        colour.setPixel(63, 47, qRgba(0, 0, 0, 0));
        top->setTexture(colour);
        QVERIFY(!top->isOpaque());
        const QImage blended = mView->frame();
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The changed pixel and, in the normal-map mode, its outline.
                if (x >= 40 + 62 && x <= 40 + 64 && y >= 30 + 46 && y <= 30 + 48)
                    continue;
                // Outside the 3 x 3 pixels around (103, 77), where the transparent corner pixel
                // lies, the two frames have to be identical.
                if (unblended.pixel(x, y) != blended.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 vs %4")
                                         .arg(x).arg(y)
                                         .arg(QColor::fromRgba(unblended.pixel(x, y)).name(QColor::HexArgb),
                                              QColor::fromRgba(blended.pixel(x, y)).name(QColor::HexArgb))));
            }
        }
    }

    void imagesNotYetGivenAreTransparentAndFlat()
    {
        // None of the three images is set before drawing. The sprite covers 10 to 29, so the pixel
        // read at (20, 20) lies inside it.
        addSprite(QSize(20, 20))->setPos(10, 10);
        mScene->setDisplayMode(GLSpriteShader::NormalMap);
        mScene->setNormalMapTextureOverlay(0);
        const QImage frame = mView->frame();
        // A transparent colour image shows the flat normal of the normal-map mode.
        QCOMPARE(QColor(frame.pixel(20, 20)).rgb(), qRgb(128, 128, 255));
        QCOMPARE(glError(), GLenum(GL_NO_ERROR));
    }

    void selectionCountsWholeSamplesOnly()
    {
        GLGraphicsSprite* sprite = addSprite(QSize(3, 1));
        FloatImage mask(3, 1, 0.0f);
        // The three samples stand below, at and above 1. Half a selection gives alpha 0, while 1.0
        // and 3.0 both give 255; the colour stays white in each case.
        mask.setPixel(0, 0, 0.5f);
        mask.setPixel(1, 0, 1.0f);
        mask.setPixel(2, 0, 3.0f);
        sprite->setSelection(mask);
        const QImage image = sprite->selectionImage();
        QCOMPARE(image.pixel(0, 0), qRgba(255, 255, 255, 0));
        QCOMPARE(image.pixel(1, 0), qRgba(255, 255, 255, 255));
        QCOMPARE(image.pixel(2, 0), qRgba(255, 255, 255, 255));

        sprite->setSelection(FloatImage());
        // An empty mask clears the selection, and the image still has the sprite's size, fully
        // transparent.
        QCOMPARE(sprite->selectionImage().size(), QSize(3, 1));
        QCOMPARE(qAlpha(sprite->selectionImage().pixel(1, 0)), 0);
    }

    void wholeSelectionIsOutlinedAlongTheBorder()
    {
        GLGraphicsSprite* sprite = addSprite(QSize(40, 40));
        sprite->setPos(20, 20);
        sprite->setTexture(filled(QSize(40, 40), QColor(0, 0, 0)));
        sprite->setNormals(filled(QSize(40, 40), QColor(128, 128, 255)), false);
        // The mask fills the sprite up to its border, so no unselected pixel of the sprite marks
        // the edge and the outline has to follow the image border itself.
        const FloatImage mask(40, 40, 1.0f);
        sprite->setSelection(mask);
        mScene->setDisplayMode(GLSpriteShader::Texture);
        const QImage frame = mView->frame();
        // Black sprite: the border's dashes show white somewhere along each edge, the inside stays black.
        int white = 0;
        // Samples the four edges, at 20 and 59 in both directions, 40 pixels each, with the
        // corners counted twice.
        for (int i = 20; i < 60; ++i) {
            white += qGray(frame.pixel(i, 20)) > 200;
            white += qGray(frame.pixel(20, i)) > 200;
            white += qGray(frame.pixel(i, 59)) > 200;
            white += qGray(frame.pixel(59, i)) > 200;
            // Tests the middle row two pixels in from either edge, so the outline itself is not
            // mistaken for the inside.
            if (i > 21 && i < 58)
                QCOMPARE(qGray(frame.pixel(i, 40)), 0);
        }
        // An unbroken white line would give 4 x 40 = 160 and no outline 0. The bounds of 40 and
        // 150 ask for dashes without fixing their phase.
        QVERIFY(white > 40);
        QVERIFY(white < 150);
    }
};

LUMARETTO_TEST_MAIN(TestGlGLGraphicsSprite)
#include "tst_gl_glgraphicssprite.moc"
