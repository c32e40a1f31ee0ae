#include "testmain.h"

#include "imaging/pointlighting.h"

namespace {

QImage solid(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

const QRgb kFlat = 0xff8080ff;

} // namespace

class TestPointLighting : public QObject
{
    Q_OBJECT

private slots:
    void litPixel();
    void defaults();
    void strengths_data();
    void strengths();
    void tiltedNormalFacesTheLight();
    void transparency();
    void lightOnThePixel();
    void formatsAndSizes();
    void colourVectors();
    void channelsOutOfRange();
};

void TestPointLighting::litPixel()
{
    // Flat normal, light straight above: D = 1, so each channel is
    // int(t * (light * brightness + ambient) * 255).
    PointLighting lighting;
    lighting.setLightColor(QColor(255, 128, 0), 0.37f);
    lighting.setAmbientLightColor(QColor(51, 51, 51));
    lighting.setLightPosition(QVector3D(1, 1, 5));
    const QImage lit = lighting.render(solid(3, 3, qRgba(201, 100, 53, 255)), solid(3, 3, kFlat, QImage::Format_RGB32));
    QCOMPARE(lit.format(), QImage::Format_ARGB32);
    QCOMPARE(lit.size(), QSize(3, 3));
    // red: 201 * (0.37 + 0.2) = 114.57; green: 100 * (128/255 * 0.37 + 0.2) = 38.57; blue: 53 * 0.2 = 10.6
    QCOMPARE(lit.pixel(1, 1), qRgba(114, 38, 10, 255));
}

void TestPointLighting::defaults()
{
    // White light of brightness 1 at (0, 0, 32), ambient grey 127.
    PointLighting lighting;
    const QImage lit = lighting.render(solid(1, 1, qRgba(100, 50, 10, 255)), solid(1, 1, kFlat));
    // D = 0.0039 * 0 - 0.0039 * 0 + 1 * 1 = 1 at the pixel under the light.
    const float ambient = 127 / 255.0f;
    auto channel = [&](int v) { return std::min(255, int(v / 255.0f * 1.0f * (1.0f * 1.0f * 1.0f + ambient) * 255.0f)); };
    QCOMPARE(lit.pixel(0, 0), qRgba(channel(100), channel(50), channel(10), 255));
}

void TestPointLighting::strengths_data()
{
    QTest::addColumn<QColor>("light");
    QTest::addColumn<float>("brightness");
    QTest::addColumn<QColor>("ambient");
    QTest::addColumn<QRgb>("expected");
    // Sprite (201, 100, 53), flat map, light straight above.
    QTest::newRow("brightness 0: ambient only") << QColor(255, 255, 255) << 0.0f << QColor(51, 51, 51)
                                                << qRgba(40, 20, 10, 255);
    QTest::newRow("ambient of alpha 0: light only") << QColor(255, 255, 255) << 0.5f << QColor(51, 51, 51, 0)
                                                    << qRgba(100, 50, 26, 255);
    QTest::newRow("light alpha halves it") << QColor(255, 255, 255, 51) << 1.0f << QColor(0, 0, 0)
                                           << qRgba(40, 20, 10, 255);
    QTest::newRow("saturates") << QColor(255, 255, 255) << 3.0f << QColor(255, 255, 255) << qRgba(255, 255, 212, 255);
}

void TestPointLighting::strengths()
{
    QFETCH(QColor, light);
    QFETCH(float, brightness);
    QFETCH(QColor, ambient);
    QFETCH(QRgb, expected);
    PointLighting lighting;
    lighting.setLightColor(light, brightness);
    lighting.setAmbientLightColor(ambient);
    lighting.setLightPosition(QVector3D(0, 0, 10));
    QCOMPARE(lighting.render(solid(1, 1, qRgba(201, 100, 53, 255)), solid(1, 1, kFlat)).pixel(0, 0), expected);
}

void TestPointLighting::tiltedNormalFacesTheLight()
{
    // A light in the sprite's plane, to the right: a flat map gets almost nothing,
    // a normal tilted to the right (red 255) gets light, one tilted left none.
    PointLighting lighting;
    lighting.setLightColor(QColor(255, 255, 255), 1.0f);
    lighting.setAmbientLightColor(QColor(0, 0, 0));
    lighting.setLightPosition(QVector3D(100, 0, 0));
    const QImage sprite = solid(1, 1, qRgba(255, 255, 255, 255));
    // The flat colour leans 0.0039 toward +x: a glimmer of 1.
    QCOMPARE(lighting.render(sprite, solid(1, 1, kFlat)).pixel(0, 0), qRgba(1, 1, 1, 255));
    // N = (1, -(2 * 128/255 - 1), 2 * 128/255 - 1): D = 1.
    QCOMPARE(lighting.render(sprite, solid(1, 1, 0xffff8080)).pixel(0, 0), qRgba(255, 255, 255, 255));
    QCOMPARE(lighting.render(sprite, solid(1, 1, 0xff008080)).pixel(0, 0), qRgba(0, 0, 0, 255));
    // Green is read upward: green 255 points to negative y, toward a light above the pixel.
    lighting.setLightPosition(QVector3D(0, -100, 0));
    QCOMPARE(lighting.render(sprite, solid(1, 1, 0xff80ff80)).pixel(0, 0), qRgba(255, 255, 255, 255));
}

void TestPointLighting::transparency()
{
    PointLighting lighting;
    lighting.setLightPosition(QVector3D(0, 0, 10));
    lighting.setAmbientLightColor(QColor(0, 0, 0));
    QCOMPARE(lighting.render(solid(1, 1, qRgba(255, 255, 255, 0)), solid(1, 1, kFlat)).pixel(0, 0), 0u);
    // Half transparent: the colour is scaled by the alpha, and the alpha is kept.
    const QImage half = solid(1, 1, qRgba(200, 100, 50, 128));
    const QRgb lit = lighting.render(half, solid(1, 1, kFlat)).pixel(0, 0);
    QCOMPARE(qAlpha(lit), 128);
    QCOMPARE(qRed(lit), int(200 / 255.0f * (128 / 255.0f) * 1.0f * 255.0f));
}

void TestPointLighting::lightOnThePixel()
{
    // No direction to the light: only the ambient term.
    PointLighting lighting;
    lighting.setAmbientLightColor(QColor(51, 51, 51));
    lighting.setLightPosition(QVector3D(2, 1, 0));
    const QImage lit = lighting.render(solid(3, 2, qRgba(201, 201, 201, 255)), solid(3, 2, kFlat));
    QCOMPARE(lit.pixel(2, 1), qRgba(40, 40, 40, 255));
}

void TestPointLighting::formatsAndSizes()
{
    PointLighting lighting;
    lighting.setLightPosition(QVector3D(0, 0, 10));
    const QImage sprite = solid(2, 2, qRgba(10, 20, 30, 255));
    const QImage normals = solid(2, 2, kFlat);
    const QImage expected = lighting.render(sprite, normals);
    QCOMPARE(lighting.render(sprite.convertToFormat(QImage::Format_RGBA8888), normals), expected);
    QCOMPARE(lighting.render(sprite, normals.convertToFormat(QImage::Format_RGB888)), expected);
    // A 32-bit map in another byte order is read by its colours, not as words.
    const QImage tilted = solid(2, 2, 0xffff8040);
    const QImage tiltedLit = lighting.render(sprite, tilted);
    QVERIFY(tiltedLit != expected);
    QCOMPARE(lighting.render(sprite, tilted.convertToFormat(QImage::Format_RGBA8888)), tiltedLit);
    QCOMPARE(lighting.render(sprite, tilted.convertToFormat(QImage::Format_RGBX8888)), tiltedLit);
    // A larger normal map is read where it overlaps; a smaller one lights the rest flat.
    QCOMPARE(lighting.render(sprite, solid(5, 5, kFlat)), expected);
    QCOMPARE(lighting.render(sprite, solid(1, 1, kFlat)), expected);
    QVERIFY(lighting.render(QImage(), normals).isNull());
}

void TestPointLighting::colourVectors()
{
    QCOMPARE(PointLighting::rgbaVector(0x80ff0033), QVector4D(1.0f, 0.0f, 0.2f, 128 / 255.0f));
    QCOMPARE(PointLighting::rgbVector(0x80ff0033), QVector3D(1.0f, 0.0f, 0.2f));
    QVector4D v(1.0f, 0.5f, 2.0f, 0.999f);
    QCOMPARE(PointLighting::rgbaColor(v), 0xfeff7fffu);
    QVector4D back = PointLighting::rgbaVector(0x12345678);
    QCOMPARE(PointLighting::rgbaColor(back), 0x12345678u);
}

void TestPointLighting::channelsOutOfRange()
{
    // Far above 255 a channel still saturates, and below 0 it stays 0 instead of
    // spilling into the alpha and the other channels.
    PointLighting lighting;
    lighting.setLightPosition(QVector3D(0, 0, 10));
    lighting.setAmbientLightColor(QColor(0, 0, 0));
    const QImage sprite = solid(1, 1, qRgba(201, 100, 53, 200));
    const QImage normals = solid(1, 1, kFlat);
    lighting.setLightColor(QColor(255, 255, 255), 1e9f);
    QCOMPARE(lighting.render(sprite, normals).pixel(0, 0), qRgba(255, 255, 255, 200));
    lighting.setLightColor(QColor(255, 255, 255), -1.0f);
    QCOMPARE(lighting.render(sprite, normals).pixel(0, 0), qRgba(0, 0, 0, 200));

    QVector4D big(1e10f, 300.0f, -0.5f, 1e30f);
    QCOMPARE(PointLighting::rgbaColor(big), 0xffffff00u);
}

LUMARETTO_TEST_CORE_MAIN(TestPointLighting)
#include "tst_pointlighting.moc"
