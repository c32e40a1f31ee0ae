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
    std::unique_ptr<GLGraphicsScene> mScene;
    std::unique_ptr<GLPreviewView> mView;

    GLGraphicsSprite* addSprite(const QSize& size)
    {
        auto* sprite = new GLGraphicsSprite(size, mView->glWidget());
        mScene->addItem(sprite);
        return sprite;
    }

    GLenum glError()
    {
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
        QCOMPARE(afterFirst, qint64(3 * 16 * 8 * 4));

        mView->frame();
        QCOMPARE(sprite->uploadedBytes(), afterFirst);
        sprite->setTexture(colour);
        sprite->setTexture(colour);
        mView->frame();
        QCOMPARE(sprite->uploadedBytes(), afterFirst + 16 * 8 * 4);
    }

    void changedBoxesAreUploadedAlone_data()
    {
        QTest::addColumn<QList<QRect>>("boxes");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("one box") << QList<QRect>{QRect(10, 20, 8, 4)} << qint64(8 * 4 * 4);
        QTest::newRow("two boxes: their union") << QList<QRect>{QRect(0, 0, 2, 2), QRect(6, 6, 2, 2)} << qint64(8 * 8 * 4);
        QTest::newRow("a box past the edge: its part inside") << QList<QRect>{QRect(60, 60, 10, 10)} << qint64(4 * 4 * 4);
        QTest::newRow("a box outside: the whole image") << QList<QRect>{QRect(100, 0, 10, 10)} << qint64(64 * 64 * 4);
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
        const qint64 before = sprite->uploadedBytes();

        for (const QRect& box : boxes) {
            QImage next = normals.copy();
            const QRect inside = box.isNull() ? next.rect() : box.intersected(next.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    next.setPixel(x, y, qRgb(250, 10, 10));
            normals = next;
            sprite->setNormals(normals, false, box);
        }
        const QImage frame = mView->frame();
        QCOMPARE(sprite->uploadedBytes() - before, bytes);
        // What was changed is what is shown, also in the middle of a partial upload.
        const QRect last = boxes.last().isNull() ? QRect(0, 0, 64, 64) : boxes.last().intersected(QRect(0, 0, 64, 64));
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
        QCOMPARE(sprite->textureSize(GLGraphicsSprite::NormalsUnit), QSize(32, 32));
        QCOMPARE(sprite->size(), QSize(32, 32));
        QCOMPARE(QColor(frame.pixel(16, 16)).rgb(), QColor(Qt::green).rgb());
        QCOMPARE(glError(), GLenum(GL_NO_ERROR));
    }

    void imagesNotYetGivenAreTransparentAndFlat()
    {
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
        mask.setPixel(0, 0, 0.5f);
        mask.setPixel(1, 0, 1.0f);
        mask.setPixel(2, 0, 3.0f);
        sprite->setSelection(mask);
        const QImage image = sprite->selectionImage();
        QCOMPARE(image.pixel(0, 0), qRgba(255, 255, 255, 0));
        QCOMPARE(image.pixel(1, 0), qRgba(255, 255, 255, 255));
        QCOMPARE(image.pixel(2, 0), qRgba(255, 255, 255, 255));

        sprite->setSelection(FloatImage());
        QCOMPARE(sprite->selectionImage().size(), QSize(3, 1));
        QCOMPARE(qAlpha(sprite->selectionImage().pixel(1, 0)), 0);
    }

    void wholeSelectionIsOutlinedAlongTheBorder()
    {
        GLGraphicsSprite* sprite = addSprite(QSize(40, 40));
        sprite->setPos(20, 20);
        sprite->setTexture(filled(QSize(40, 40), QColor(0, 0, 0)));
        sprite->setNormals(filled(QSize(40, 40), QColor(128, 128, 255)), false);
        const FloatImage mask(40, 40, 1.0f);
        sprite->setSelection(mask);
        mScene->setDisplayMode(GLSpriteShader::Texture);
        const QImage frame = mView->frame();
        // Black sprite: the border's dashes show white somewhere along each edge, the inside stays black.
        int white = 0;
        for (int i = 20; i < 60; ++i) {
            white += qGray(frame.pixel(i, 20)) > 200;
            white += qGray(frame.pixel(20, i)) > 200;
            white += qGray(frame.pixel(i, 59)) > 200;
            white += qGray(frame.pixel(59, i)) > 200;
            if (i > 21 && i < 58)
                QCOMPARE(qGray(frame.pixel(i, 40)), 0);
        }
        QVERIFY(white > 40);
        QVERIFY(white < 150);
    }
};

LUMARETTO_TEST_MAIN(TestGlGLGraphicsSprite)
#include "tst_gl_glgraphicssprite.moc"
