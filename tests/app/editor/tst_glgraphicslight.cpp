/*
 * Checks the scene's light item by itself: its defaults, its coloured icon, its size under zoom,
 * its delayed moves and its direction arrow. No view is involved; tests that look at pixels call
 * paint() directly on a transparent image through paintOnce(). The icon depends on the colour
 * alone and is kept between paints. A new position is first stored as the next one and takes
 * effect in the scene's advance step.
 */
#include "testmain.h"

#include "editor/glgraphicslight.h"

#include <QGraphicsScene>
#include <QPainter>

namespace {

// The item's origin lands on pixel (35, 35), so item point (15, 0) is read at pixel (50, 35).
// Option and widget are null, so paint() must work without them.
QImage paintOnce(GLGraphicsLight& light)
{
    QImage canvas(70, 70, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.translate(35, 35);
    light.paint(&painter, nullptr, nullptr);
    return canvas;
}

} // namespace

class TestGLGraphicsLight : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        GLGraphicsLight light;
        QCOMPARE(light.lightMode(), GLGraphicsLight::PointLight);
        QCOMPARE(light.boundingRect(), QRectF(-17.5, -17.5, 35, 35));
        QCOMPARE(light.color(), QColor(255, 255, 255, 196));
        QCOMPARE(light.glPos(), QVector3D(0, 0, 5));
        QVERIFY(light.flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(!(light.flags() & QGraphicsItem::ItemIsSelectable));
        QVERIFY(light.acceptHoverEvents());
    }

    void iconTakesTheLightColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("sun");
        QTest::newRow("yellow: black sun") << QColor(255, 255, 0) << QColor(Qt::black);
        QTest::newRow("blue: white sun") << QColor(0, 0, 255) << QColor(Qt::white);
        // Pins the threshold from below: 120 in each channel still counts as dark and gets the
        // white sun.
        QTest::newRow("mid grey below the threshold") << QColor(120, 120, 120) << QColor(Qt::white);
    }

    void iconTakesTheLightColour()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, sun);
        GLGraphicsLight light;
        const QString svg = QString::fromUtf8(light.updateSvgData(colour));
        QVERIFY(!svg.contains(QStringLiteral("#5E75B9")));
        QVERIFY(svg.contains(colour.name()));
        // Works both ways: with a white sun, black may not appear anywhere in the icon.
        QCOMPARE(svg.contains(QStringLiteral("#000000")), sun == QColor(Qt::black));

        light.setColor(colour);
        paintOnce(light);
        const QImage icon = light.iconImage();
        QCOMPARE(icon.size(), QSize(70, 70));
        // The sun in the middle, the disc between sun and rim.
        QCOMPARE(QColor(icon.pixel(35, 35)).rgb(), sun.rgb());
        // 27 pixels above the centre. Each channel may be off by 2, which leaves room for rounding
        // when the icon is drawn.
        const QColor disc(icon.pixel(35, 8));
        QVERIFY2(std::abs(disc.red() - colour.red()) <= 2 && std::abs(disc.green() - colour.green()) <= 2
                     && std::abs(disc.blue() - colour.blue()) <= 2,
                 qPrintable(disc.name()));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    }

    void iconIsRenderedOncePerColour()
    {
        GLGraphicsLight light;
        light.setColor(Qt::red);
        paintOnce(light);
        paintOnce(light);
        // The second paint reuses the first icon; only a new colour costs another rendering.
        QCOMPARE(light.iconRenderCount(), 1);
        light.setColor(Qt::green);
        paintOnce(light);
        QCOMPARE(light.iconRenderCount(), 2);
    }

    void zoomKeepsTheScreenSize()
    {
        GLGraphicsLight light;
        light.scaleFactorChanged(4.0);
        // At zoom 4 the item is 35 / 4 = 8.75 units wide, which covers 35 pixels on screen again.
        QCOMPARE(light.boundingRect(), QRectF(-35 / 8.0, -35 / 8.0, 35 / 4.0, 35 / 4.0));
        light.setLightMode(GLGraphicsLight::DirectionalLight);
        QCOMPARE(light.boundingRect(), QRectF(-5, -5, 10, 10));
    }

    void nextPositionWaitsForTheAdvanceStep()
    {
        QGraphicsScene scene;
        auto* light = new GLGraphicsLight;
        // The scene owns the light from here on and deletes it.
        scene.addItem(light);
        light->setPos(20, 40);
        QCOMPARE(light->nextPos(), QPointF(20, 40));
        light->setNextPos(QPointF(1, 2));
        // Replaces the first target; targets do not queue up.
        light->setNextPos(QPointF(3, 4));
        QCOMPARE(light->pos(), QPointF(20, 40));
        QCOMPARE(light->nextPos(), QPointF(3, 4));
        // Qt advances in two phases: 0 only announces the step, 1 carries it out.
        light->advance(0);
        QCOMPARE(light->pos(), QPointF(20, 40));
        light->advance(1);
        QCOMPARE(light->pos(), QPointF(3, 4));
        QVERIFY(!light->hasNextPos());
        light->advance(1);
        QCOMPARE(light->pos(), QPointF(3, 4));
    }

    void directionalArrowPointsAtTheSceneCentre()
    {
        // The scene's centre is (100, 100); both light positions below are 80 units away from it.
        QGraphicsScene scene(0, 0, 200, 200);
        auto* light = new GLGraphicsLight;
        scene.addItem(light);
        light->setLightMode(GLGraphicsLight::DirectionalLight);
        light->setColor(QColor(0, 200, 0));
        // Left of the centre: the arrow points right, its tip right of the origin.
        light->setPos(20, 100);
        QImage image = paintOnce(*light);
        QVERIFY(qGreen(image.pixel(35 + 15, 35)) > 100);
        // A point on the diagonal stays empty, which tells an arrow from a filled disc.
        QCOMPARE(qAlpha(image.pixel(35 - 15, 35 - 15)), 0);
        // Below the centre: it points up.
        light->setPos(100, 180);
        image = paintOnce(*light);
        QVERIFY(qGreen(image.pixel(35, 35 - 15)) > 100);
        QCOMPARE(qAlpha(image.pixel(35 - 15, 35 - 15)), 0);
    }
};

LUMARETTO_TEST_MAIN(TestGLGraphicsLight)
#include "tst_glgraphicslight.moc"
