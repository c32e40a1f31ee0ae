/*
 * Draws the lit preview scene in a real view and compares the grabbed pixels with expected
 * colours, with a CPU rendering and with a second way of drawing the same frame. init() gives each
 * test a new scene and view, the helpers add sprites and lights, and mView->frame() returns the
 * picture to examine. Scene coordinates equal frame pixels because the scene is aligned to the
 * top-left corner, which the pixel positions in the tests rely on. The last tests leave pixels
 * aside and check the light direction, the frame loop, the light's pending position and its icon
 * size.
 */
#include "testmain.h"

#include "editor/glgraphicslight.h"
#include "editor/glgraphicsscene.h"
#include "editor/glgraphicssprite.h"
#include "glpreviewview.h"
#include "imaging/pointlighting.h"
#include "project/globalsettings.h"

#include <QTemporaryDir>

#include <cmath>
#include <memory>

using testsupport::GLPreviewView;

namespace {

// The size asked of the view. checkerAt() needs the height to count from the bottom, and the first
// test checks that the frame really has this size.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The checkerboard's colour at a pixel of the grabbed frame: squares of ten
// device pixels counted from the bottom-left corner, as OpenGL counts.
QColor checkerAt(int x, int y, const QColor& c1, const QColor& c2)
{
    // At (390, 0) this gives 39 + 479 / 10 = 39 + 47 = 86, which is even, so c1; ten pixels
    // further right it is 87 and c2.
    const int cell = x / 10 + (kHeight - 1 - y) / 10;
    return cell % 2 == 0 ? c1 : c2;
}

// Each colour channel may differ by up to the tolerance, inclusive. Alpha is ignored, so a test
// that cares about it has to check it separately.
bool near(QRgb actual, const QColor& expected, int tolerance)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance && std::abs(qGreen(actual) - expected.green()) <= tolerance
           && std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

QString describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

} // namespace

// Frames of the lit preview drawn by Mesa under Xvfb and read back from the
// viewport's framebuffer.
class TestGlGLGraphicsScene : public QObject
{
    Q_OBJECT

    QTemporaryDir mSettingsDir;
    // Members are destroyed in reverse order, which would take the view before the scene;
    // cleanup() therefore resets both explicitly in the order the GL resources need.
    std::unique_ptr<GLGraphicsScene> mScene;
    std::unique_ptr<GLPreviewView> mView;

    // The sprite takes its size from the colour image, and addItem() hands it over to the scene.
    // The empty FloatImage means that nothing is selected.
    GLGraphicsSprite* addSprite(const QImage& colour, const QImage& normals, const QPointF& pos)
    {
        auto* sprite = new GLGraphicsSprite(colour.size(), mView->glWidget());
        sprite->setTexture(colour);
        sprite->setNormals(normals, false);
        sprite->setSelection(FloatImage());
        sprite->setPos(pos);
        mScene->addItem(sprite);
        return sprite;
    }

    GLGraphicsLight* addLight(const QPointF& pos, float height, const QColor& colour)
    {
        auto* light = new GLGraphicsLight;
        light->setPos(pos);
        light->setHeight(height);
        light->setColor(colour);
        light->setBrightness(100);
        // Keeps the light above the sprites, which stay at the default of 0; a test that needs a
        // lower light changes this afterwards.
        light->setZValue(1000);
        mScene->addItem(light);
        return light;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the tests, as several of them write grid colours through
        // GlobalSettings.
        testsupport::isolateSettings(mSettingsDir, "tst_gl_glgraphicsscene");
    }

    void init()
    {
        mScene = std::make_unique<GLGraphicsScene>();
        mView = std::make_unique<GLPreviewView>(mScene.get(), QSize(kWidth, kHeight));
        // The view is shown before its context is examined, because the GL widget has no context
        // until it has been initialised.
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

    void checkerboardTakesTheGridColoursOpaque_data()
    {
        QTest::addColumn<QColor>("colour1");
        QTest::addColumn<QColor>("colour2");
        QTest::newRow("opaque greys") << QColor(0x60, 0x60, 0x60) << QColor(0x40, 0x40, 0x40);
        // The alphas 100 and 0 must not show: the frame is expected to hold the plain red, green
        // and blue values.
        QTest::newRow("translucent colours are drawn opaque") << QColor(200, 40, 90, 100) << QColor(10, 220, 30, 0);
    }

    void checkerboardTakesTheGridColoursOpaque()
    {
        QFETCH(QColor, colour1);
        QFETCH(QColor, colour2);
        GlobalSettings settings;
        settings.setGridColor1(colour1.rgba());
        settings.setGridColor2(colour2.rgba());
        // Storing the colours is not enough; the scene takes them over in this call. White ambient
        // light at full alpha then leaves them unscaled.
        mScene->updateBackgroundColors();
        mScene->setAmbientLight(QColor(255, 255, 255, 255));

        const QImage frame = mView->frame();
        QCOMPARE(frame.size(), QSize(kWidth, kHeight));
        QVERIFY(mScene->hasShaders());
        // Right of the 380-pixel-wide start screen.
        for (int y = 0; y < kHeight; y += 7) {
            // Steps of 3 and 7 are smaller than the ten-pixel squares, so each square right of
            // column 390 is sampled at least three times across and once down.
            for (int x = 390; x < kWidth; x += 3) {
                const QRgb pixel = frame.pixel(x, y);
                QVERIFY2(qAlpha(pixel) == 255, qPrintable(describe(pixel)));
                QVERIFY2(near(pixel, checkerAt(x, y, colour1, colour2), 1),
                         qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(describe(pixel))));
            }
        }
    }

    void ambientLightTintsTheBackground()
    {
        GlobalSettings settings;
        // Both grid colours are the same, so it does not matter which square the sampled pixel
        // falls in.
        settings.setGridColor1(0xff808080u);
        settings.setGridColor2(0xff808080u);
        mScene->updateBackgroundColors();
        mScene->setAmbientLight(QColor(255, 0, 255, 128));
        const QRgb pixel = mView->frame().pixel(500, 100);
        // 128 x 1.0 x (128 / 255) on red and blue, nothing on green.
        QVERIFY2(near(pixel, QColor(64, 0, 64), 1), qPrintable(describe(pixel)));
    }

    void startScreenUntilTheFirstSprite()
    {
        GlobalSettings settings;
        settings.setGridColor1(0xff000000u);
        settings.setGridColor2(0xff000000u);
        mScene->updateBackgroundColors();
        mScene->setAmbientLight(QColor(255, 255, 255, 255));

        QImage frame = mView->frame();
        QVERIFY(mScene->showsStartScreen());
        // The start screen is 380 x 400, so its middle is column 190 and row 200; the rows from
        // 150 to 249 are sampled around it.
        QCOMPARE(mScene->sceneRect(), QRectF(0, 0, 380, 400));
        // The start screen's middle is opaque artwork on a black background.
        int lit = 0;
        for (int y = 150; y < 250; ++y)
            lit += qGray(frame.pixel(190, y)) > 8 ? 1 : 0;
        // More than half of the 100 sampled pixels have to be brighter than near-black, which
        // leaves room for dark parts of the artwork.
        QVERIFY(lit > 50);

        // The sprite stands far from column 190, so anything still lit there would have to come
        // from the start screen.
        auto* sprite = addSprite(filled(QSize(8, 8), Qt::white), filled(QSize(8, 8), QColor(128, 128, 255)),
                                 QPointF(600, 400));
        frame = mView->frame();
        QVERIFY(!mScene->showsStartScreen());
        for (int y = 150; y < 250; ++y)
            QCOMPARE(qGray(frame.pixel(190, y)), 0);

        // Once seen, never again: with every sprite gone the background stays alone.
        delete sprite;
        frame = mView->frame();
        QVERIFY(!mScene->showsStartScreen());
        for (int y = 150; y < 250; ++y)
            QCOMPARE(qGray(frame.pixel(190, y)), 0);
    }

    void normalMapModeShowsTheNormals()
    {
        QImage colour = filled(QSize(64, 64), QColor(30, 200, 90));
        // Cuts a transparent hole into pixels 40 to 49 in both directions; the comparisons below
        // probe it, its edge and the area beyond.
        for (int y = 40; y < 50; ++y)
            for (int x = 40; x < 50; ++x)
                colour.setPixel(x, y, qRgba(0, 0, 0, 0));
        addSprite(colour, filled(QSize(64, 64), QColor(128, 128, 255)), QPointF(0, 0));
        auto* other = addSprite(filled(QSize(32, 32), Qt::white), filled(QSize(32, 32), QColor(200, 90, 230)),
                                QPointF(100, 0));
        Q_UNUSED(other);
        mScene->setDisplayMode(GLSpriteShader::NormalMap);
        // With the overlay at 0 no sprite colour is mixed in, so the pixels can be compared with
        // the normal map itself.
        mScene->setNormalMapTextureOverlay(0);

        const QImage frame = mView->frame();
        QVERIFY2(near(frame.pixel(20, 20), QColor(128, 128, 255), 0), qPrintable(describe(frame.pixel(20, 20))));
        QVERIFY2(near(frame.pixel(116, 16), QColor(200, 90, 230), 0), qPrintable(describe(frame.pixel(116, 16))));
        // A transparent pixel shows the flat normal, its opaque neighbours are outlined in white.
        QVERIFY2(near(frame.pixel(45, 45), QColor(128, 128, 255), 1), qPrintable(describe(frame.pixel(45, 45))));
        // Column 39 touches the hole from the left and row 50 from below, so both are outline.
        // Column 37 lies three pixels away and has to keep its normal colour.
        QVERIFY2(near(frame.pixel(39, 45), QColor(255, 255, 255), 0), qPrintable(describe(frame.pixel(39, 45))));
        QVERIFY2(near(frame.pixel(45, 50), QColor(255, 255, 255), 0), qPrintable(describe(frame.pixel(45, 50))));
        QVERIFY2(near(frame.pixel(37, 45), QColor(128, 128, 255), 0), qPrintable(describe(frame.pixel(37, 45))));
    }

    void litFlatSpriteFollowsThePointLightingFormula_data()
    {
        // The light's position relative to the sprite's top-left corner, with z as its height. The
        // test adds the sprite's scene position for the preview and uses the vector as it is for
        // the reference.
        QTest::addColumn<QVector3D>("lightInSprite");
        QTest::addColumn<QColor>("lightColour");
        QTest::newRow("straight above the centre") << QVector3D(32, 32, 200) << QColor(255, 255, 255, 255);
        QTest::newRow("low, off the corner, tinted") << QVector3D(-10, 5, 20) << QColor(255, 200, 100, 220);
    }

    void litFlatSpriteFollowsThePointLightingFormula()
    {
        QFETCH(QVector3D, lightInSprite);
        QFETCH(QColor, lightColour);
        const QPointF origin(100, 100);
        const QColor ambient(64, 64, 64, 255);
        const QImage colour = filled(QSize(64, 64), QColor(100, 80, 60));
        const QImage normals = filled(QSize(64, 64), QColor(128, 128, 255));
        addSprite(colour, normals, origin);
        // The icon is painted over the sprites; only the light's effect is compared.
        addLight(origin + lightInSprite.toPointF(), lightInSprite.z(), lightColour)->setVisible(false);
        mScene->setAmbientLight(ambient);
        mScene->setDisplayMode(GLSpriteShader::LitTexture);

        // The reference works in the sprite's own coordinates, so its pixel (x, y) corresponds to
        // (100 + x, 100 + y) in the frame. Its intensity of 1.0 pairs with the brightness of 100
        // set by addLight().
        PointLighting reference;
        reference.setLightColor(lightColour, 1.0f);
        reference.setAmbientLightColor(ambient);
        reference.setLightPosition(lightInSprite);
        const QImage expected = reference.render(colour, normals);

        const QImage frame = mView->frame();
        int worst = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb a = frame.pixel(100 + x, 100 + y);
                const QRgb e = expected.pixel(x, y);
                // Holds the largest channel difference so far. Two steps are tolerated between the
                // CPU and GPU results, and the first pixel beyond that ends the test with its
                // position.
                worst = std::max({worst, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                  std::abs(qBlue(a) - qBlue(e))});
                if (worst > 2)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, expected %4").arg(x).arg(y).arg(describe(a), describe(e))));
            }
        }
    }

    void specialisedProgramsDrawTheSamePixels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("directional");
        // Walks the enum by value, which relies on the modes lying between Texture and NormalMap
        // without gaps. Each mode gets four rows, for the pairs of selection and light kind.
        for (int mode = GLSpriteShader::Texture; mode <= GLSpriteShader::NormalMap; ++mode) {
            for (bool selected : {false, true}) {
                for (bool directional : {false, true}) {
                    QTest::addRow("mode %d%s%s", mode, selected ? ", selection" : "",
                                  directional ? ", directional" : "")
                        << mode << selected << directional;
                }
            }
        }
    }

    // The programs made for one display mode, with or without the selection
    // outline, draw exactly what the general program draws.
    void specialisedProgramsDrawTheSamePixels()
    {
        QFETCH(int, mode);
        QFETCH(bool, selected);
        QFETCH(bool, directional);
        QImage colour(96, 80, QImage::Format_ARGB32);
        QImage normals(96, 80, QImage::Format_ARGB32);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 96; ++x) {
                // A round hole of radius 10 about (60, 30), which overlaps the right part of the
                // selected area.
                const bool hole = (x - 60) * (x - 60) + (y - 30) * (y - 30) < 100;
                // The factors keep the channels in range: red runs from 40 to 230, green from 250
                // down to 13 and alpha from 255 down to 160. The semi-transparent pixels bring
                // blending into the comparison.
                colour.setPixel(x, y, hole ? qRgba(0, 0, 0, 0) : qRgba(40 + 2 * x, 250 - 3 * y, 90, 255 - x));
                normals.setPixel(x, y, qRgb(128 + (x % 16) * 6 - 48, 128 + (y % 20) * 5 - 50, 230));
            }
        }
        GLGraphicsSprite* sprite = addSprite(colour, normals, QPointF(40, 30));
        if (selected) {
            FloatImage mask(QSize(96, 80), 0.0f);
            for (int y = 10; y < 50; ++y)
                for (int x = 20; x < 70; ++x)
                    mask.setPixel(x, y, 1.0f);
            sprite->setSelection(mask);
        }
        GLGraphicsLight* light = addLight(QPointF(70, 50), 40, QColor(255, 220, 180, 230));
        light->setVisible(false);
        if (directional)
            light->setLightMode(GLGraphicsLight::DirectionalLight);
        mScene->setAmbientLight(QColor(70, 80, 90, 200));
        mScene->setNormalMapTextureOverlay(30);
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(mode));

        const QImage fast = mView->frame();
        // Both shaders are switched, because the light's mode decides which one draws. Nothing has
        // to be switched back, since the next test gets a new scene.
        mScene->spotLightShader()->setSpecialised(false);
        mScene->directionalLightShader()->setSpecialised(false);
        const QImage general = mView->frame();
        QVERIFY(!fast.isNull());
        // The selection's marching ants move with the clock; compare away from
        // its border (sprite pixels 20 to 69 and 10 to 49, in the scene 60 to
        // 109 and 40 to 79).
        const auto nearBorder = [](int x, int y) {
            // Leaves out one pixel on either side of the border lines and runs two pixels past the
            // corners: 40 - 2 = 38 to 79 + 2 = 81 down, 58 to 111 across.
            const bool columns = (std::abs(x - 60) <= 1 || std::abs(x - 109) <= 1) && y >= 38 && y <= 81;
            const bool rows = (std::abs(y - 40) <= 1 || std::abs(y - 79) <= 1) && x >= 58 && x <= 111;
            return columns || rows;
        };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool ants = selected && nearBorder(x, y);
                // No tolerance here: outside the moving border the two frames have to agree in
                // every bit, alpha included.
                if (!ants && fast.pixel(x, y) != general.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, general %4")
                                         .arg(x).arg(y).arg(describe(fast.pixel(x, y)), describe(general.pixel(x, y)))));
            }
        }
    }

    void lightAboveTheSceneCentreGivesAStraightDirection()
    {
        mView->frame();
        const QRectF rect = mScene->sceneRect();
        addLight(rect.center(), 50, Qt::white);
        mView->frame();
        // The light hangs 50 above the centre, so (0, 0, 50) becomes the unit vector (0, 0, 1).
        QCOMPARE(mScene->directionalLightShader()->lightVector(), QVector3D(0, 0, 1));

        // Several lights: the lowest in the stacking order is the one that counts.
        auto* light = addLight(rect.center(), 0, Qt::white);
        // Below the first light's 1000, so this one takes over. With height 0 at the centre it has
        // no direction, and the vector is expected to stay zero.
        light->setZValue(-1);
        mView->frame();
        QCOMPARE(mScene->directionalLightShader()->lightVector(), QVector3D(0, 0, 0));
    }

    void advanceLoopPausesWhileInactive()
    {
        QTRY_VERIFY(mScene->frameCount() > 2);
        mScene->applicationStateChanged(Qt::ApplicationInactive);
        QTRY_VERIFY(mScene->advanceStopped());
        const int frames = mScene->frameCount();
        QTest::qWait(50);
        // One more frame is allowed, as it may already have been under way when the loop was
        // stopped.
        QVERIFY(mScene->frameCount() <= frames + 1);
        mScene->applicationStateChanged(Qt::ApplicationActive);
        // The state is reported twice on purpose: a repeated notification has to leave the loop
        // running.
        mScene->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!mScene->advanceStopped());
        QTRY_VERIFY(mScene->frameCount() > frames + 1);
    }

    void advanceMovesTheLightToItsPendingPosition()
    {
        auto* light = addLight(QPointF(10, 10), 5, Qt::white);
        light->setNextPos(QPointF(30, 30));
        light->setNextPos(QPointF(50, 60));
        // The pending position counts at once for drawing, with the height as z, and the later of
        // two calls wins. pos() follows when the scene next advances, which is why it is polled
        // below.
        QCOMPARE(light->glPos(), QVector3D(50, 60, 5));
        QTRY_COMPARE(light->pos(), QPointF(50, 60));
        QVERIFY(!light->hasNextPos());
    }

    void zoomKeepsTheLightIconSizeOnScreen()
    {
        auto* light = addLight(QPointF(10, 10), 5, Qt::white);
        mScene->scaleFactorChanged(4.0f);
        // The icon measures 35 pixels on screen. At a zoom of 4 that is 35 / 4 = 8.75 scene units,
        // centred on the light from -4.375 to 4.375.
        QCOMPARE(light->boundingRect(), QRectF(-35 / 8.0, -35 / 8.0, 35 / 4.0, 35 / 4.0));
        QCOMPARE(mScene->scaleFactor(), 4.0f);
    }
};

LUMARETTO_TEST_MAIN(TestGlGLGraphicsScene)
#include "tst_gl_glgraphicsscene.moc"
