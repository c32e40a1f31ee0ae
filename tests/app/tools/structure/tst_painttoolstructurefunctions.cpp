/*
 * Checks the steps that turn a pattern picture into a relief. The pattern is scaled to a tile, the
 * tile is repeated over an area, the result is turned and cut to the output's size, and the
 * brightness of that texture becomes slopes. Scaling and tiling are tested alone first; later
 * tests pass the same parameters to scaleTileRotateImage and then to createStructureNormalmap.
 * Most expected pixels are worked out here by index arithmetic or by a plain QImage scaling of
 * noise with a fixed seed.
 */
#include "testmain.h"

#include "tools/structure/painttoolstructurefunctions.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

using namespace PaintToolStructureFunctions;

namespace {

// The backdrop wherever a pattern is transparent or missing: opaque, with 128 in each colour
// channel.
const QRgb kDarkGray = QColor(Qt::darkGray).rgba();

// Every pixel different from its neighbours, and the borders unlike each other,
// so that a seam or an offset shows.
QImage noisePattern(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    return image;
}

// The worst channel counts, not the sum: (10, 20, 30) against (12, 20, 25) gives 5. Alpha is
// included, so an edge blended with transparency shows too.
int maxChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

bool allSlopesZero(const AngleImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != AngleImage::Pixel())
                return false;
    return true;
}

// Intensity, rotation and scale are neighbouring doubles, so a swapped pair still compiles.
// Rotation is in degrees and comes before scale. The defaults leave the pattern at its own size
// and unturned.
PaintToolStructureParams params(const QImage& pattern, QSize size, double intensity = 1.0, double rotation = 0.0,
                                double scale = 1.0)
{
    PaintToolStructureParams p;
    p.size = size;
    p.pattern = pattern;
    p.intensity = intensity;
    p.rotation = rotation;
    p.scale = scale;
    return p;
}

} // namespace

class TestPaintToolStructureFunctions : public QObject
{
    Q_OBJECT

private slots:
    void scaleTileable_data();
    void scaleTileable();
    void scaleOneIsTheSameImage();
    void smallTileRepeatsWithoutSeams();
    void largeTileIsScaledOnce();
    void tiledTexture_data();
    void tiledTexture();
    void tiledTextureShowsDarkGrayThroughTransparency();
    void tiledTextureOfEmptyTile();
    void unrotatedOutputIsTheCentredTiling_data();
    void unrotatedOutputIsTheCentredTiling();
    void anyRotationCoversTheOutput_data();
    void anyRotationCoversTheOutput();
    void quarterTurnTurnsTheRelief();
    void nullPatternGivesAFlatRelief_data();
    void nullPatternGivesAFlatRelief();
    void negativeIntensityNegatesTheSlopes();
    void transparentPatternCountsAsDarkGray();
    void reliefFollowsTheBrightness();
};

void TestPaintToolStructureFunctions::scaleTileable_data()
{
    QTest::addColumn<QSize>("pattern");
    QTest::addColumn<float>("factor");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("half, wrapped") << QSize(64, 32) << 0.5f << QSize(96, 96) << QSize(32, 16);
    // 10 * 0.25 is 2.5 and goes up to 3. In the next two rows 20 * 0.001 and 4 * 0.1 would round
    // to 0, and the side is kept at one pixel instead.
    QTest::newRow("rounds to nearest") << QSize(10, 10) << 0.25f << QSize(96, 96) << QSize(3, 3);
    QTest::newRow("tiny factor keeps one pixel") << QSize(40, 20) << 0.001f << QSize(96, 96) << QSize(1, 1);
    QTest::newRow("one side below one pixel") << QSize(400, 4) << 0.1f << QSize(96, 96) << QSize(40, 1);
    QTest::newRow("enlarged past the minimum") << QSize(16, 16) << 8.0f << QSize(96, 96) << QSize(128, 128);
    QTest::newRow("exactly the minimum") << QSize(200, 200) << 0.48f << QSize(96, 96) << QSize(96, 96);
}

void TestPaintToolStructureFunctions::scaleTileable()
{
    QFETCH(QSize, pattern);
    QFETCH(float, factor);
    QFETCH(QSize, minimum);
    QFETCH(QSize, expected);
    // The minimum does not set the tile's size: a 64 by 32 pattern at 0.5 becomes 32 by 16
    // although the minimum is 96 by 96.
    const QImage tile = scaleTileableImage(noisePattern(pattern.width(), pattern.height(), 7), factor, minimum);
    QCOMPARE(tile.size(), expected);
}

void TestPaintToolStructureFunctions::scaleOneIsTheSameImage()
{
    const QImage pattern = noisePattern(13, 7, 1);
    const QImage tile = scaleTileableImage(pattern, 1.0f, QSize(1000, 1000));
    // Equal cache keys mean shared pixel data: at factor 1 the pattern comes back without a copy
    // or a filter, even though it is far below the minimum.
    QCOMPARE(tile.cacheKey(), pattern.cacheKey());
}

// The tile of a small scale must match a stretch of the pattern tiled first and
// scaled afterwards, borders included: that is what repeating without seams means.
void TestPaintToolStructureFunctions::smallTileRepeatsWithoutSeams()
{
    // Enlarged, so the smooth filter reaches across the borders.
    const QImage pattern = noisePattern(20, 15, 3);
    const QImage tile = scaleTileableImage(pattern, 1.7f, QSize(500, 500));
    // 20 * 1.7 is 34, and 15 * 1.7 is 25.5, which rounds to 26.
    const QSize n(34, 26);
    QCOMPARE(tile.size(), n);

    // Five copies each way are scaled as one picture. The comparison uses the middle copy, which
    // starts at (68, 52), so two copies on each side keep the clamped edges of the block out of
    // the reference.
    QImage block(5 * 20, 5 * 15, QImage::Format_ARGB32);
    {
        // The painter must end before block is read, hence the inner scope. The 25 opaque copies
        // cover the whole block, whose pixels start uninitialized.
        QPainter painter(&block);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i)
                painter.drawImage(i * 20, j * 15, pattern);
    }
    const QImage reference = block.scaled(5 * n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto worstAgainstReference = [&](const QImage& candidate) {
        int worst = 0;
        for (int y = 0; y < n.height(); ++y)
            for (int x = 0; x < n.width(); ++x)
                worst = std::max(worst, maxChannelDifference(candidate.pixel(x, y),
                                                             reference.pixel(2 * n.width() + x, 2 * n.height() + y)));
        return worst;
    };
    const int worst = worstAgainstReference(tile);
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));

    // A plain scale clamps at the borders: the seam the wrap avoids.
    const int plainWorst = worstAgainstReference(pattern.scaled(n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Shows that the limit of 2 above means something: with this noise a real seam lies far beyond
    // it.
    QVERIFY2(plainWorst > 16, qPrintable(QString::number(plainWorst)));
}

void TestPaintToolStructureFunctions::largeTileIsScaledOnce()
{
    const QImage pattern = noisePattern(50, 40, 4);
    // 50 * 2 and 40 * 2 give exactly the minimum, which already counts as large enough: the result
    // equals one direct scaling, with no wrapping.
    const QImage tile = scaleTileableImage(pattern, 2.0f, QSize(100, 80));
    QCOMPARE(tile, pattern.scaled(100, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TestPaintToolStructureFunctions::tiledTexture_data()
{
    QTest::addColumn<QSize>("tileSize");
    QTest::addColumn<QSize>("size");

    QTest::newRow("3x2 over 10x7") << QSize(3, 2) << QSize(10, 7);
    QTest::newRow("tile larger than the output") << QSize(9, 11) << QSize(4, 5);
    QTest::newRow("odd tile, even output") << QSize(5, 5) << QSize(16, 16);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(3, 3);
}

void TestPaintToolStructureFunctions::tiledTexture()
{
    QFETCH(QSize, tileSize);
    QFETCH(QSize, size);
    const QImage tile = noisePattern(tileSize.width(), tileSize.height(), 5);
    const QImage texture = createTiledTexture(tile, size);
    QCOMPARE(texture.size(), size);
    QCOMPARE(texture.format(), QImage::Format_ARGB32);

    // A copy of the tile starts half a tile after the output's centre, so one
    // copy ends up about centred.
    const int tw = tileSize.width();
    const int th = tileSize.height();
    const int left = size.width() / 2 + tw / 2;
    const int top = size.height() / 2 + th / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // In C++ a remainder takes the sign of the dividend, so tw is added to bring it into
            // the range 0 to tw - 1. For the 9 by 11 tile over 4 by 5, left is 2 + 4 = 6: x = 0
            // gives -6 and then 3, so tile columns 3 to 6 show.
            const int tx = ((x - left) % tw + tw) % tw;
            const int ty = ((y - top) % th + th) % th;
            QCOMPARE(texture.pixel(x, y), tile.pixel(tx, ty));
        }
    }
}

void TestPaintToolStructureFunctions::tiledTextureShowsDarkGrayThroughTransparency()
{
    QImage tile(2, 1, QImage::Format_ARGB32);
    tile.setPixel(0, 0, qRgba(0, 0, 0, 0));
    tile.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage texture = createTiledTexture(tile, QSize(4, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Copies start at 1 and 3, so even columns show the white pixel.
            const QRgb expected = x % 2 == 1 ? kDarkGray : qRgb(255, 255, 255);
            QCOMPARE(texture.pixel(x, y), expected);
        }
    }
}

void TestPaintToolStructureFunctions::tiledTextureOfEmptyTile()
{
    const QImage texture = createTiledTexture(QImage(), QSize(5, 3));
    QCOMPARE(texture.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(texture.pixel(x, y), kDarkGray);
}

void TestPaintToolStructureFunctions::unrotatedOutputIsTheCentredTiling_data()
{
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QSize>("patternSize");

    QTest::newRow("wide sprite") << QSize(30, 12) << QSize(7, 5);
    QTest::newRow("tall sprite") << QSize(9, 21) << QSize(8, 8);
    QTest::newRow("pattern larger than the square") << QSize(10, 10) << QSize(40, 33);
}

void TestPaintToolStructureFunctions::unrotatedOutputIsTheCentredTiling()
{
    QFETCH(QSize, output);
    QFETCH(QSize, patternSize);
    const QImage pattern = noisePattern(patternSize.width(), patternSize.height(), 9);
    const QImage image = scaleTileRotateImage(params(pattern, output));
    QCOMPARE(image.size(), output);

    // The square's centre is the output's centre; a copy of the tile starts
    // half a tile after it.
    const int side = int(std::max(output.width(), output.height()) * 1.5);
    const int left = side / 2 + patternSize.width() / 2 - (side - output.width()) / 2;
    const int top = side / 2 + patternSize.height() / 2 - (side - output.height()) / 2;
    const int tw = patternSize.width();
    const int th = patternSize.height();
    for (int y = 0; y < output.height(); ++y) {
        for (int x = 0; x < output.width(); ++x) {
            const int tx = ((x - left) % tw + tw) % tw;
            const int ty = ((y - top) % th + th) % th;
            // qUnpremultiply leaves an opaque pixel as it is, so the check suits a premultiplied
            // texture too. A pixel that is not fully opaque fails, as the pattern is opaque.
            QCOMPARE(qUnpremultiply(image.pixel(x, y)), pattern.pixel(tx, ty));
        }
    }
}

void TestPaintToolStructureFunctions::anyRotationCoversTheOutput_data()
{
    QTest::addColumn<double>("rotation");
    for (double degrees : {0.0, 17.0, 45.0, 90.0, 133.0, 180.0, 271.0, 360.0})
        QTest::addRow("%g degrees", degrees) << degrees;
}

// The rotated square must still cover every output pixel: nothing transparent
// from outside the square may reach the relief.
void TestPaintToolStructureFunctions::anyRotationCoversTheOutput()
{
    QFETCH(double, rotation);
    // Plain white hides where the tiles lie, which leaves coverage as the one thing tested. The
    // output's diagonal is about 47 pixels, while a square of side int(41 * 1.5) = 61 holds a
    // circle 61 wide however it is turned.
    QImage white(8, 8, QImage::Format_ARGB32);
    white.fill(Qt::white);
    const QImage image = scaleTileRotateImage(params(white, QSize(41, 23), 1.0, rotation));
    QCOMPARE(image.size(), QSize(41, 23));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestPaintToolStructureFunctions::quarterTurnTurnsTheRelief()
{
    const QImage pattern = noisePattern(8, 8, 11);
    const QSize size(32, 32);
    // flat means not turned here, not without slopes. A square output keeps its size under a
    // quarter turn, so both reliefs can be compared pixel by pixel.
    const AngleImage flat = createStructureNormalmap(params(pattern, size), scaleTileRotateImage(params(pattern, size)));
    const PaintToolStructureParams turned = params(pattern, size, 1.0, 90.0);
    const AngleImage relief = createStructureNormalmap(turned, scaleTileRotateImage(turned));
    QCOMPARE(relief, flat.rotated(90));
}

void TestPaintToolStructureFunctions::nullPatternGivesAFlatRelief_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("rotation");
    QTest::newRow("own size") << 1.0 << 0.0;
    QTest::newRow("scaled and turned") << 0.3 << 30.0;
}

void TestPaintToolStructureFunctions::nullPatternGivesAFlatRelief()
{
    QFETCH(double, scale);
    QFETCH(double, rotation);
    // Intensity 5 would enlarge a slope if there were one, but a texture of one grey has none. The
    // second data row takes the null pattern through scaling and turning as well.
    const PaintToolStructureParams p = params(QImage(), QSize(20, 10), 5.0, rotation, scale);
    const QImage texture = scaleTileRotateImage(p);
    QCOMPARE(texture.size(), QSize(20, 10));
    for (int y = 0; y < texture.height(); ++y)
        for (int x = 0; x < texture.width(); ++x)
            QCOMPARE(qUnpremultiply(texture.pixel(x, y)), kDarkGray);
    const AngleImage relief = createStructureNormalmap(p, texture);
    QCOMPARE(relief.size(), QSize(20, 10));
    QVERIFY(allSlopesZero(relief));
}

void TestPaintToolStructureFunctions::negativeIntensityNegatesTheSlopes()
{
    const QImage pattern = noisePattern(6, 6, 13);
    const PaintToolStructureParams up = params(pattern, QSize(24, 16), 3.0);
    const PaintToolStructureParams down = params(pattern, QSize(24, 16), -3.0);
    const AngleImage a = createStructureNormalmap(up, scaleTileRotateImage(up));
    const AngleImage b = createStructureNormalmap(down, scaleTileRotateImage(down));
    // Two flat reliefs would satisfy the loop below, so there must be slopes first.
    QVERIFY(!allSlopesZero(a));
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QCOMPARE(b.pixel(x, y).x, qint16(-a.pixel(x, y).x));
            QCOMPARE(b.pixel(x, y).y, qint16(-a.pixel(x, y).y));
        }
    }
}

void TestPaintToolStructureFunctions::transparentPatternCountsAsDarkGray()
{
    QImage holes = noisePattern(6, 5, 17);
    // Both pictures start with the same noise; QImage shares the data until setPixel separates
    // them. The holes keep a strong colour under alpha 0, which must not reach the relief.
    QImage filled = holes;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            if ((x + y) % 3 == 0) {
                holes.setPixel(x, y, qRgba(200, 10, 30, 0));
                filled.setPixel(x, y, kDarkGray);
            }
        }
    }
    // Scale 1 and no rotation keep smooth filtering away, so a hole is not blended with its
    // neighbours before the backdrop shows through it.
    const PaintToolStructureParams a = params(holes, QSize(20, 20), 2.0, 0.0, 1.0);
    const PaintToolStructureParams b = params(filled, QSize(20, 20), 2.0, 0.0, 1.0);
    QCOMPARE(createStructureNormalmap(a, scaleTileRotateImage(a)), createStructureNormalmap(b, scaleTileRotateImage(b)));
}

// A white column in a black texture is a ridge: the surface faces away from it
// on both sides, with equal and opposite slopes along x.
void TestPaintToolStructureFunctions::reliefFollowsTheBrightness()
{
    QImage texture(9, 3, QImage::Format_ARGB32);
    texture.fill(Qt::black);
    for (int y = 0; y < 3; ++y)
        texture.setPixel(4, y, qRgb(255, 255, 255));
    const AngleImage relief = createStructureNormalmap(params(QImage(), QSize(9, 3), 8.0), texture);
    QCOMPARE(relief.size(), QSize(9, 3));
    QVERIFY(relief.pixel(3, 1).x < 0);
    QVERIFY(relief.pixel(5, 1).x > 0);
    QCOMPARE(relief.pixel(3, 1).x, qint16(-relief.pixel(5, 1).x));
    // On the ridge itself both neighbours along x are black, so the slope cancels out. Column 0
    // lies away from the ridge and stays flat, and no column changes along y.
    QCOMPARE(relief.pixel(4, 1).x, qint16(0));
    QCOMPARE(relief.pixel(0, 1), AngleImage::Pixel());
    QCOMPARE(relief.pixel(4, 1).y, qint16(0));
}

LUMARETTO_TEST_MAIN(TestPaintToolStructureFunctions)
#include "tst_painttoolstructurefunctions.moc"
