#include "testmain.h"

#include "imaging/distancefield.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The published sweeps, written out plainly: every candidate of every pixel on
// every sweep. The transform under test must give the same values bit for bit.
void refSweeps(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
               double* dist)
{
    for (int i = 0; i < w * h; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0)
            dist[i] = 1000000.0;
        else if (img[i] < 1.0)
            dist[i] = edgedf(gx[i], gy[i], img[i]);
        else
            dist[i] = 0.0;
    }
    if (w * h <= 1)
        return;
    auto line = [&](short* off, int n) {
        bool changed;
        do {
            changed = false;
            auto offer = [&](int target, int cand, int e) {
                double a = std::clamp(img[e], 0.0, 1.0);
                double d = 1000000.0;
                if (a != 0.0)
                    d = std::abs(cand) + (cand == 0 ? edgedf(gx[e], gy[e], a) : 0.5 - a);
                if (d < dist[target] - 0.001) {
                    off[target] = short(cand);
                    dist[target] = d;
                    changed = true;
                }
            };
            for (int j = 1; j < n; ++j)
                if (dist[j] > 0)
                    offer(j, off[j - 1] + 1, (j - 1) - off[j - 1]);
            for (int i = n - 1; i >= 1; --i)
                if (dist[i - 1] > 0)
                    offer(i - 1, off[i] - 1, i - off[i]);
        } while (changed);
    };
    if (w == 1)
        return line(disty, h);
    if (h == 1)
        return line(distx, w);

    bool changed;
    auto offer = [&](int i, int dx, int dy) {
        const int c = i + dx + dy * w;
        const int nx = distx[c] - dx;
        const int ny = disty[c] - dy;
        const double d = distaa3(img, gx, gy, w, c, distx[c], disty[c], nx, ny);
        if (d < dist[i] - 0.001) {
            distx[i] = short(nx);
            disty[i] = short(ny);
            dist[i] = d;
            changed = true;
        }
    };
    do {
        changed = false;
        for (int y = 1; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                if (!(dist[i] > 0))
                    continue;
                if (x > 0)
                    offer(i, -1, 0), offer(i, -1, -1);
                offer(i, 0, -1);
                if (x < w - 1)
                    offer(i, 1, -1);
            }
            for (int x = w - 2; x >= 0; --x)
                if (dist[y * w + x] > 0)
                    offer(y * w + x, 1, 0);
        }
        for (int y = h - 2; y >= 0; --y) {
            for (int x = w - 1; x >= 0; --x) {
                const int i = y * w + x;
                if (!(dist[i] > 0))
                    continue;
                if (x < w - 1)
                    offer(i, 1, 0), offer(i, 1, 1);
                offer(i, 0, 1);
                if (x > 0)
                    offer(i, -1, 1);
            }
            for (int x = 1; x < w; ++x)
                if (dist[y * w + x] > 0)
                    offer(y * w + x, -1, 0);
        }
    } while (changed);
}

struct Transform
{
    std::vector<short> distx, disty;
    std::vector<double> dist;
};

Transform runReference(const std::vector<double>& img, int w, int h)
{
    std::vector<double> gx(img.size(), 0.0), gy(img.size(), 0.0);
    computegradient(img.data(), w, h, gx.data(), gy.data());
    Transform t{std::vector<short>(img.size()), std::vector<short>(img.size()), std::vector<double>(img.size())};
    refSweeps(img.data(), gx.data(), gy.data(), w, h, t.distx.data(), t.disty.data(), t.dist.data());
    return t;
}

Transform runEdtaa3(const std::vector<double>& img, int w, int h)
{
    std::vector<double> gx(img.size(), 0.0), gy(img.size(), 0.0);
    computegradient(img.data(), w, h, gx.data(), gy.data());
    Transform t{std::vector<short>(img.size()), std::vector<short>(img.size()), std::vector<double>(img.size())};
    edtaa3(img.data(), gx.data(), gy.data(), w, h, t.distx.data(), t.disty.data(), t.dist.data());
    return t;
}

// The coverage that distanceField(image, mask) feeds to the transform.
std::vector<double> coverageOf(const QImage& image, const FloatImage& mask)
{
    std::vector<double> img(size_t(mask.width()) * mask.height());
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            img[size_t(y) * mask.width() + x]
                = std::clamp(1.0 - double(mask.pixel(x, y)) * qAlpha(image.pixel(x, y)) / 255.0, 0.0, 1.0);
    return img;
}

// Opaque shapes with anti-aliased outlines on a transparent field.
QImage blobs(int w, int h, quint32 seed, int count, bool holes)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QRandomGenerator rng(seed);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        QPainterPath path;
        const QPointF c(rng.bounded(double(w)), rng.bounded(double(h)));
        const double r = (0.1 + rng.bounded(0.3)) * std::min(w, h);
        for (int k = 0; k < 9; ++k) {
            const double a = k * 2 * M_PI / 9;
            const double rr = r * (0.6 + rng.bounded(0.5));
            const QPointF q = c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
            if (k == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        path.closeSubpath();
        p.setBrush(QColor(200, 100, 50, 255));
        p.drawPath(path);
        if (holes) {
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.drawEllipse(c, r * 0.2, r * 0.15);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    return image;
}

QImage filled(int w, int h, int alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, alpha));
    return image;
}

} // namespace

class TestDistanceField : public QObject
{
    Q_OBJECT

private slots:
    void edgedfBranches_data();
    void edgedfBranches();
    void singleOpaquePixel();
    void sharpStraightEdge();
    void antiAliasedStraightEdge_data();
    void antiAliasedStraightEdge();
    void unselectedPixelsCountAsOutside();
    void repeatedBorderLeavesEveryPixelUnreached();
    void onePixelImages();
    void transformMatchesPlainSweeps_data();
    void transformMatchesPlainSweeps();
    void distanceFieldMatchesWholeImageTransform_data();
    void distanceFieldMatchesWholeImageTransform();
    void maskLargerThanImage();
    void offsetsBeyondSixteenBits();
    void coverageEntryPoint();
    void contourAndHeights();
    void heightFieldOddInputs();
    void heightFieldIntoTarget();
    void flatStretchesReachTheRowsEnd_data();
    void flatStretchesReachTheRowsEnd();
    void heightFieldMatchesDefinition_data();
    void heightFieldMatchesDefinition();
    void reduceSemiTransparentParts();
    void reduceConvertsOtherFormats();
    void addBorder();
};

void TestDistanceField::edgedfBranches_data()
{
    QTest::addColumn<double>("gx");
    QTest::addColumn<double>("gy");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("expected");
    QTest::newRow("axis") << 1.0 << 0.0 << 0.25 << 0.25;
    QTest::newRow("no gradient") << 0.0 << 0.0 << 0.75 << -0.25;
    // Diagonal edge: a1 = 0.5, so a below it uses the corner formula.
    QTest::newRow("diagonal, low") << 3.0 << 3.0 << 0.125 << (std::sqrt(0.5) - std::sqrt(0.125));
    QTest::newRow("diagonal, full") << -2.0 << 2.0 << 1.0 << -std::sqrt(0.5);
    // gx = 2, gy = 1 normalised: a1 = 0.25; a = 0.5 is on the straight part.
    QTest::newRow("middle") << 2.0 << 1.0 << 0.5 << 0.0;
}

void TestDistanceField::edgedfBranches()
{
    QFETCH(double, gx);
    QFETCH(double, gy);
    QFETCH(double, a);
    QFETCH(double, expected);
    QVERIFY(std::abs(edgedf(gx, gy, a) - expected) < 1e-12);
    QCOMPARE(edgedf(gy, gx, a), edgedf(gx, gy, a));
}

void TestDistanceField::singleOpaquePixel()
{
    QImage image = filled(5, 5, 0);
    image.setPixel(2, 2, qRgba(1, 2, 3, 255));
    const FloatImage d = DistanceField::distanceField(image, FloatImage(5, 5, 1.0f));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(d.pixel(x, y), (x == 2 && y == 2) ? 0.5f : 0.0f);
}

void TestDistanceField::sharpStraightEdge()
{
    // Transparent frame on the left; the opaque pixels count inward from the outline.
    QImage image = filled(8, 4, 255);
    for (int y = 0; y < 4; ++y)
        image.setPixel(0, y, qRgba(0, 0, 0, 0));
    const FloatImage d = DistanceField::distanceField(image, FloatImage(8, 4, 1.0f));
    for (int y = 0; y < 4; ++y) {
        QCOMPARE(d.pixel(0, y), 0.0f);
        for (int x = 1; x < 8; ++x)
            QCOMPARE(d.pixel(x, y), float(x - 0.5));
    }
}

void TestDistanceField::antiAliasedStraightEdge_data()
{
    QTest::addColumn<int>("alpha");
    QTest::newRow("half covered") << 128;
    QTest::newRow("mostly covered") << 192;
    QTest::newRow("barely covered") << 20;
}

void TestDistanceField::antiAliasedStraightEdge()
{
    QFETCH(int, alpha);
    // Column 0 transparent, column 1 the anti-aliased outline, the rest opaque.
    QImage image = filled(7, 6, 255);
    for (int y = 0; y < 6; ++y) {
        image.setPixel(0, y, qRgba(0, 0, 0, 0));
        image.setPixel(1, y, qRgba(0, 0, 0, alpha));
    }
    const FloatImage d = DistanceField::distanceField(image, FloatImage(7, 6, 1.0f));
    const double a = 1.0 - alpha / 255.0; // coverage of the outline pixel
    // The outline pixel itself lies 0.5 - a from the edge, whichever is nearer.
    const double edge = 0.5 - a;
    // The opaque pixels measure through the outline pixel, x - 1 away from it.
    for (int y = 0; y < 6; ++y) {
        QCOMPARE(d.pixel(0, y), 0.0f);
        QVERIFY(std::abs(d.pixel(1, y) - float(std::max(0.0, edge))) < 1e-6f);
        for (int x = 2; x < 7; ++x)
            QVERIFY2(std::abs(d.pixel(x, y) - float((x - 1) + edge)) < 1e-6f, qPrintable(QString::number(d.pixel(x, y))));
    }
}

void TestDistanceField::unselectedPixelsCountAsOutside()
{
    const QImage image = filled(6, 3, 255);
    FloatImage mask(6, 3, 1.0f);
    for (int y = 0; y < 3; ++y)
        mask.setPixel(5, y, 0.0f);
    const FloatImage d = DistanceField::distanceField(image, mask);
    for (int x = 0; x < 5; ++x)
        QCOMPARE(d.pixel(x, 1), float(5 - x - 0.5));
    QCOMPARE(d.pixel(5, 1), 0.0f);
}

void TestDistanceField::repeatedBorderLeavesEveryPixelUnreached()
{
    const QImage image = DistanceField::addBorder(filled(4, 3, 255), DistanceField::BorderRepeat, 1);
    const FloatImage d = DistanceField::distanceField(image, FloatImage(6, 5, 1.0f));
    QVERIFY(d.hasUniformValue(1000000.0f));
    const FloatImage heights = DistanceField::distanceFieldToHeightField(d, 16.0f, 10.0f);
    QVERIFY(heights.hasUniformValue(10.0f));
}

void TestDistanceField::onePixelImages()
{
    // 1 x 1: the initial values stay.
    QCOMPARE(DistanceField::distanceField(filled(1, 1, 255), FloatImage(1, 1, 1.0f)).pixel(0, 0), 1000000.0f);
    QCOMPARE(DistanceField::distanceField(filled(1, 1, 0), FloatImage(1, 1, 1.0f)).pixel(0, 0), 0.0f);

    // A column and a row with one transparent end: distances along the line.
    for (const bool column : {true, false}) {
        QImage image = column ? filled(1, 6, 255) : filled(6, 1, 255);
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));
        const FloatImage d = DistanceField::distanceField(image, FloatImage(image.size(), 1.0f));
        for (int i = 1; i < 6; ++i)
            QCOMPARE(column ? d.pixel(0, i) : d.pixel(i, 0), float(i - 0.5));
    }

    // Both directions reach the middle of a line with two transparent ends.
    std::vector<double> img = {1.0, 0.0, 0.0, 0.0, 0.3, 1.0};
    const Transform expected = runReference(img, 1, 6);
    const Transform t = runEdtaa3(img, 1, 6);
    QVERIFY(t.dist == expected.dist);
    QVERIFY(t.disty == expected.disty);
    QCOMPARE(t.dist[2], 1.5);
    QCOMPARE(t.disty[3], short(-1));
    const Transform row = runEdtaa3(img, 6, 1);
    QVERIFY(row.dist == expected.dist);
    QVERIFY(row.distx == expected.disty);
}

void TestDistanceField::transformMatchesPlainSweeps_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 4; ++seed) {
        QTest::addRow("noise %u", seed) << 37 << 29 << 0 << seed;
        QTest::addRow("sparse objects %u", seed) << 64 << 48 << 1 << seed;
        QTest::addRow("blobs %u", seed) << 90 << 70 << 2 << seed;
    }
    QTest::newRow("two columns") << 2 << 40 << 0 << 7u;
    QTest::newRow("two rows") << 40 << 2 << 1 << 8u;
    QTest::newRow("nothing reachable") << 20 << 20 << 3 << 9u;
}

void TestDistanceField::transformMatchesPlainSweeps()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, kind);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    std::vector<double> img(size_t(w) * h, 0.0);
    if (kind == 2) {
        img = coverageOf(blobs(w, h, seed, 3, true), FloatImage(w, h, 1.0f));
    } else {
        for (double& v : img) {
            switch (kind) {
            case 0: // coverage of every kind, values outside [0, 1] included
                v = rng.bounded(6) == 0 ? rng.bounded(3.0) - 1.0 : rng.bounded(2) * 1.0;
                break;
            case 1:
                v = rng.bounded(40) == 0 ? (rng.bounded(2) ? 1.0 : rng.bounded(1.0)) : 0.0;
                break;
            default:
                v = 0.0;
            }
        }
    }
    const Transform expected = runReference(img, w, h);
    const Transform t = runEdtaa3(img, w, h);
    QVERIFY(t.distx == expected.distx);
    QVERIFY(t.disty == expected.disty);
    QVERIFY(std::memcmp(t.dist.data(), expected.dist.data(), t.dist.size() * sizeof(double)) == 0);
}

void TestDistanceField::distanceFieldMatchesWholeImageTransform_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<FloatImage>("mask");
    QTest::newRow("one blob") << blobs(120, 90, 3, 1, false) << FloatImage(120, 90, 1.0f);
    QTest::newRow("bodies and holes") << blobs(150, 110, 5, 6, true) << FloatImage(150, 110, 1.0f);
    QTest::newRow("bordered") << DistanceField::addBorder(blobs(80, 60, 11, 4, true), DistanceField::BorderTransparent, 1)
                              << FloatImage(82, 62, 1.0f);
    QTest::newRow("touching the edges") << blobs(60, 50, 12, 8, false) << FloatImage(60, 50, 1.0f);
    FloatImage selection(100, 80, 0.0f);
    for (int y = 10; y < 70; ++y)
        for (int x = 5; x < 90; ++x)
            selection.setPixel(x, y, (x + y) % 17 == 0 ? 0.5f : 1.0f);
    QTest::newRow("selection") << blobs(100, 80, 21, 3, false) << selection;
    QImage sheet = filled(120, 100, 0);
    {
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        for (int i = 0; i < 6; ++i)
            p.drawEllipse(QRectF(5 + (i % 3) * 38, 8 + (i / 3) * 47, 30 + i, 25 + 2 * i));
        p.drawRect(QRectF(0, 96.5, 120, 3.5)); // a strip along the bottom edge
    }
    QTest::newRow("sprite sheet") << sheet << FloatImage(120, 100, 1.0f);
    QTest::newRow("all transparent") << filled(30, 20, 0) << FloatImage(30, 20, 1.0f);
}

void TestDistanceField::distanceFieldMatchesWholeImageTransform()
{
    QFETCH(QImage, image);
    QFETCH(FloatImage, mask);
    const int w = mask.width();
    const int h = mask.height();
    const Transform expected = runReference(coverageOf(image, mask), w, h);
    const FloatImage d = DistanceField::distanceField(image, mask);
    QCOMPARE(d.size(), mask.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            QCOMPARE(d.pixel(x, y), float(std::max(0.0, expected.dist[size_t(y) * w + x])));
}

void TestDistanceField::maskLargerThanImage()
{
    // Pixels beyond the image read as transparent instead of past its end.
    const FloatImage d = DistanceField::distanceField(filled(3, 3, 255), FloatImage(5, 4, 1.0f));
    QCOMPARE(d.size(), QSize(5, 4));
    QCOMPARE(d.pixel(2, 1), 0.5f);
    QCOMPARE(d.pixel(0, 0), 2.5f);
    QCOMPARE(d.pixel(4, 3), 0.0f);
}

void TestDistanceField::offsetsBeyondSixteenBits()
{
    // One object pixel at the start of a very long strip: offsets further than
    // 16 bits hold are never stored, so nothing is read outside the buffers.
    const int w = 33000;
    const int h = 3;
    std::vector<double> img(size_t(w) * h, 0.0);
    img[size_t(w)] = 1.0;
    const Transform t = runEdtaa3(img, w, h);
    QCOMPARE(t.dist[size_t(w) + 100], 99.5);
    QCOMPARE(t.distx[size_t(w) + 32767], short(32767));
    QCOMPARE(t.dist[size_t(w) + 32900], 1000000.0);
}

void TestDistanceField::coverageEntryPoint()
{
    std::vector<double> img(size_t(12) * 9, 0.0);
    for (int x = 0; x < 12; ++x)
        img[size_t(x)] = 1.0;
    img[size_t(5 * 12 + 6)] = 0.4;
    const std::unique_ptr<double[], DistanceField::FreeDeleter> dist
        = DistanceField::distanceField(img.data(), 12, 9);
    QVERIFY(dist);
    const Transform expected = runReference(img, 12, 9);
    QVERIFY(std::memcmp(dist.get(), expected.dist.data(), expected.dist.size() * sizeof(double)) == 0);
}

void TestDistanceField::contourAndHeights()
{
    const QList<float> table = DistanceField::calculateContour(1600, 10.0f);
    QCOMPARE(table.size(), 1600);
    QCOMPARE(table[0], 0.0f);
    QCOMPARE(table[800], float(std::sin(std::acos(0.5)) * 10.0));
    QVERIFY(std::abs(table[800] - 8.660254f) < 1e-5f);
    QVERIFY(DistanceField::calculateContour(0, 1.0f).isEmpty());

    FloatImage d(6, 1, 0.0f);
    const float distances[] = {0.0f, 8.0f, 16.0f, 30.0f, 0.005f, 15.999f};
    for (int i = 0; i < 6; ++i)
        d.setPixel(i, 0, distances[i]);
    const FloatImage heights = DistanceField::distanceFieldToHeightField(d, 16.0f, 10.0f);
    QCOMPARE(heights.pixel(0, 0), 0.0f);
    QCOMPARE(heights.pixel(1, 0), table[800]);
    QCOMPARE(heights.pixel(2, 0), 10.0f);
    QCOMPARE(heights.pixel(3, 0), 10.0f);
    QCOMPARE(heights.pixel(4, 0), 0.0f);
    QCOMPARE(heights.pixel(5, 0), table[1599]);

    // A width that is not a multiple of 1/100: the index can reach the table's end.
    QCOMPARE(DistanceField::distanceFieldToHeightField(FloatImage(1, 1, 0.012f), 0.015f, 3.0f).pixel(0, 0), 3.0f);
    // Downward rims are negative.
    QCOMPARE(DistanceField::distanceFieldToHeightField(d, 16.0f, -10.0f).pixel(1, 0), -table[800]);
}

void TestDistanceField::heightFieldOddInputs()
{
    // Negative distances are read as the edge of the profile, not before the table.
    FloatImage d(2, 1, -3.0f);
    const FloatImage heights = DistanceField::distanceFieldToHeightField(d, 4.0f, 2.0f);
    QCOMPARE(heights.pixel(0, 0), 0.0f);
    // Width 0: every distance is at least the width, so everything is at full height.
    QVERIFY(DistanceField::distanceFieldToHeightField(FloatImage(3, 2, 0.0f), 0.0f, 5.0f).hasUniformValue(5.0f));
    QVERIFY(DistanceField::distanceFieldToHeightField(FloatImage(), 4.0f, 2.0f).isEmpty());
}

// A row whose length is no multiple of 8 (a bordered field's): its last
// samples join the stretch before them only where their heights are its.
void TestDistanceField::flatStretchesReachTheRowsEnd_data()
{
    QTest::addColumn<QList<float>>("row");
    QTest::addColumn<QString>("expected");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto row = [](std::initializer_list<std::pair<int, float>> runs) {
        QList<float> samples;
        for (const auto& [count, value] : runs)
            samples.append(QList<float>(count, value));
        return samples;
    };
    QTest::newRow("past the rim to the end") << row({{21, 50.0f}}) << QStringLiteral("0-21 full");
    QTest::newRow("outside to the end") << row({{18, 0.0f}, {3, -2.0f}}) << QStringLiteral("0-21 edge");
    QTest::newRow("undefined last sample") << row({{20, 0.0f}, {1, nan}}) << QStringLiteral("0-21 edge");
    QTest::newRow("on the rim at the end") << row({{20, 50.0f}, {1, 3.0f}}) << QStringLiteral("0-16 full");
    QTest::newRow("the other kind at the end") << row({{16, 50.0f}, {5, 0.0f}}) << QStringLiteral("0-16 full");
    QTest::newRow("at the width itself") << row({{16, 0.0f}, {16, 20.0f}, {3, 20.0f}})
                                         << QStringLiteral("0-16 edge, 16-35 full");
    QTest::newRow("shorter than 8") << row({{5, 50.0f}}) << QString();
    QTest::newRow("whole eights") << row({{8, 3.0f}, {16, 50.0f}}) << QStringLiteral("8-24 full");
}

void TestDistanceField::flatStretchesReachTheRowsEnd()
{
    QFETCH(QList<float>, row);
    QFETCH(QString, expected);
    const DistanceField::HeightProfile profile(20.0f, 20.0f);
    std::vector<DistanceField::HeightProfile::Stretch> stretches;
    profile.flatStretches(row.constData(), int(row.size()), 8, stretches);
    QStringList found;
    for (const DistanceField::HeightProfile::Stretch& s : stretches)
        found.append(QStringLiteral("%1-%2 %3").arg(s.from).arg(s.to).arg(s.full ? "full" : "edge"));
    QCOMPARE(found.join(QStringLiteral(", ")), expected);

    // The heights of each stretch are its own, sample by sample.
    std::vector<float> heights(size_t(row.size()));
    profile.heights(row.constData(), heights.data(), int(row.size()));
    for (const DistanceField::HeightProfile::Stretch& s : stretches)
        for (int x = s.from; x < s.to; ++x)
            QCOMPARE(heights[size_t(x)], s.full ? profile.fullHeight() : profile.edgeHeight());
}

void TestDistanceField::heightFieldIntoTarget()
{
    FloatImage d(300, 200, 0.0f);
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            d.setPixel(x, y, float((x * 37 + y * 11) % 2500) / 100.0f - 1.0f);
    const FloatImage expected = DistanceField::distanceFieldToHeightField(d, 16.0f, 9.5f);

    // Fresh, then into the same block again, which is only written over.
    FloatImage target;
    DistanceField::distanceFieldToHeightField(d, 16.0f, 9.5f, target);
    QCOMPARE(target, expected);
    target.fill(123.0f);
    const float* block = target.constData();
    DistanceField::distanceFieldToHeightField(d, 16.0f, 9.5f, target);
    QCOMPARE(target, expected);
    QCOMPARE(target.constData(), block);

    // A target that someone else holds, or of another size, gets a new block.
    FloatImage held = target;
    DistanceField::distanceFieldToHeightField(d, 4.0f, 1.0f, target);
    QCOMPARE(held, expected);
    QCOMPARE(target, DistanceField::distanceFieldToHeightField(d, 4.0f, 1.0f));
    FloatImage small(3, 3, 0.0f);
    DistanceField::distanceFieldToHeightField(d, 16.0f, 9.5f, small);
    QCOMPARE(small, expected);

    // The distances themselves as the target: they stay as they were.
    FloatImage same = d;
    DistanceField::distanceFieldToHeightField(same, 16.0f, 9.5f, same);
    QCOMPARE(same, expected);
    QCOMPARE(d.pixel(5, 5), float((5 * 37 + 5 * 11) % 2500) / 100.0f - 1.0f);

    // A list shorter than the image: its samples, the rest at zero, nothing read past it.
    const FloatImage shortList(4, 3, QList<float>{30.0f, 30.0f, 30.0f});
    FloatImage padded;
    DistanceField::distanceFieldToHeightField(shortList, 16.0f, 2.0f, padded);
    QCOMPARE(padded.size(), QSize(4, 3));
    QCOMPARE(padded.pixels().size(), 12);
    QCOMPARE(padded.pixel(2, 0), 2.0f);
    QCOMPARE(padded.pixel(3, 0), 0.0f);
    QCOMPARE(padded.pixel(3, 2), 0.0f);
}

void TestDistanceField::heightFieldMatchesDefinition_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::newRow("bevel") << 16.0f << 16.0f;
    QTest::newRow("sunken") << 9.0f << -27.5f;
    QTest::newRow("width not in hundredths") << 3.337f << 2.0f;
    QTest::newRow("width 0") << 0.0f << 5.0f;
    QTest::newRow("widest") << 255.0f << 1020.0f;
}

void TestDistanceField::heightFieldMatchesDefinition()
{
    QFETCH(float, width);
    QFETCH(float, height);
    // Rows long enough for the vector paths, with every kind of sample at
    // every column position: inside the profile, at and past its width, at the
    // table's end, negative, undefined and unreached.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const QList<float> kinds{0.0f, 0.004f, 0.5f, width * 0.5f, width - 0.001f, width, width + 1.0f,
                             std::nextafter(width, 0.0f), -0.0f, -3.0f, nan, inf, -inf, 1000000.0f, 1e30f};
    // The lower rows hold runs of nine equal samples, at every offset.
    FloatImage d(37, 20, 0.0f);
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            d.setPixel(x, y, kinds.at(((y < 11 ? x : (x + y) / 9) * 7 + y * 3) % kinds.size()));

    const int n = int(100 * width);
    const QList<float> table = DistanceField::calculateContour(n, height);
    const FloatImage heights = DistanceField::distanceFieldToHeightField(d, width, height);
    for (int y = 0; y < d.height(); ++y) {
        for (int x = 0; x < d.width(); ++x) {
            const float dist = d.pixel(x, y);
            float expected = height;
            if (!(dist >= width)) {
                const float scaled = 100 * dist;
                const double index = scaled >= 0 ? std::trunc(double(scaled)) : 0.0;
                if (index < n)
                    expected = table.at(int(index));
            }
            QCOMPARE(heights.pixel(x, y), expected);
        }
    }
}

void TestDistanceField::reduceSemiTransparentParts()
{
    // An opaque core with a two-pixel fringe of alpha 128 on a transparent field.
    QImage image = filled(10, 10, 0);
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x)
            image.setPixel(x, y, qRgba(50, 60, 70, (x >= 3 && x <= 6 && y >= 3 && y <= 6) ? 255 : 128));
    const QImage reduced = DistanceField::reduceSemiTransparentParts(image);
    QCOMPARE(reduced.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool outer = x == 1 || x == 8 || y == 1 || y == 8;
            const int expected = qAlpha(image.pixel(x, y)) == 0 ? 0 : (outer ? 128 : 255);
            QCOMPARE(qAlpha(reduced.pixel(x, y)), expected);
            QCOMPARE(reduced.pixel(x, y) & 0xffffffu, image.pixel(x, y) & 0xffffffu);
        }
    }
    // The image border does not erode: semi-transparent pixels there become opaque.
    const QImage edge = DistanceField::reduceSemiTransparentParts(filled(3, 3, 100));
    QCOMPARE(qAlpha(edge.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(image.pixel(2, 2)), 128); // the input is untouched
    QVERIFY(DistanceField::reduceSemiTransparentParts(QImage()).isNull());
}

void TestDistanceField::reduceConvertsOtherFormats()
{
    // A 24-bit image has no alpha byte to write into; it comes back as 32-bit.
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(QColor(1, 2, 3));
    const QImage reduced = DistanceField::reduceSemiTransparentParts(image);
    QCOMPARE(reduced.size(), image.size());
    QCOMPARE(reduced.depth(), 32);
    QCOMPARE(reduced.pixel(1, 1), qRgba(1, 2, 3, 255));
}

void TestDistanceField::addBorder()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xff000001);
    image.setPixel(1, 0, 0xff000002);
    image.setPixel(0, 1, 0xff000003);
    image.setPixel(1, 1, 0x80000004);
    const QImage repeated = DistanceField::addBorder(image, DistanceField::BorderRepeat, 1);
    QCOMPARE(repeated.size(), QSize(4, 4));
    const quint32 expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(repeated.pixel(x, y) & 0xff, expected[y][x]);
    QCOMPARE(repeated.pixel(3, 3), 0x80000004u);

    const QImage clear = DistanceField::addBorder(image, DistanceField::BorderTransparent, 2);
    QCOMPARE(clear.size(), QSize(6, 6));
    QCOMPARE(clear.pixel(0, 0), 0u);
    QCOMPARE(clear.pixel(5, 2), 0u);
    QCOMPARE(clear.pixel(2, 2), 0xff000001u);

    // Other formats keep theirs and repeat whole pixels.
    const QImage rgb = DistanceField::addBorder(image.convertToFormat(QImage::Format_RGB888), DistanceField::BorderRepeat, 2);
    QCOMPARE(rgb.format(), QImage::Format_RGB888);
    QCOMPARE(rgb.pixel(0, 5), image.convertToFormat(QImage::Format_RGB888).pixel(0, 1));
}

LUMARETTO_TEST_CORE_MAIN(TestDistanceField)
#include "tst_distancefield.moc"
