#include "testmain.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"

#include <QRandomGenerator>
#include "imaging/normalmapupdatealgorithm.h"

using Pixel = AngleImage::Pixel;

namespace {

const quint32 flat = 0xff8080ffu;
const quint32 slopeOne = 0xffda80dau; // x slope 1

QImage colours(const AngleImage& slopes)
{
    QImage image(slopes.size(), QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(slopes, image);
    return image;
}

} // namespace

class TestNormalMapUpdateAlgorithm : public QObject
{
    Q_OBJECT
private slots:
    void fullUpdate();
    void overlayPlacement_data();
    void overlayPlacement();
    void overlayConvertsOnlyItsRectangle();
    void selectionMasksOverlays();
    void conversionOptions();
    void resultsStayIntact();
    void reusedBuffersMatchDefinition();
    void dabsMatchFullRecompute_data();
    void dabsMatchFullRecompute();
    void updateFromTheShownMap();
    void merging();
};

void TestNormalMapUpdateAlgorithm::fullUpdate()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(5, 3, Pixel());
    const auto [slopes, image] = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    QCOMPARE(slopes, base);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(5, 3));
    QCOMPARE(image, colours(base));
    QCOMPARE(quint32(image.pixel(4, 2)), flat);

    // Another size replaces the image.
    const auto second = algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(2, 2, Pixel(256, 0)), false, false));
    QCOMPARE(second.second.size(), QSize(2, 2));
    QCOMPARE(quint32(second.second.pixel(1, 1)), slopeOne);
}

void TestNormalMapUpdateAlgorithm::overlayPlacement_data()
{
    QTest::addColumn<QSize>("overlaySize");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("changed");
    QTest::newRow("smaller overlay at the rectangle's corner") << QSize(2, 2) << QRect(3, 1, 2, 2) << QRect(3, 1, 2, 2);
    QTest::newRow("smaller overlay, larger rectangle") << QSize(2, 2) << QRect(1, 1, 3, 3) << QRect(1, 1, 2, 2);
    QTest::newRow("map-sized overlay inside its rectangle") << QSize(6, 4) << QRect(1, 2, 2, 1) << QRect(1, 2, 2, 1);
    QTest::newRow("map-sized rectangle anywhere replaces all") << QSize(6, 4) << QRect(2, 2, 6, 4) << QRect(0, 0, 6, 4);
    QTest::newRow("rectangle past the edge") << QSize(2, 2) << QRect(5, 3, 2, 2) << QRect(5, 3, 1, 1);
}

void TestNormalMapUpdateAlgorithm::overlayPlacement()
{
    QFETCH(QSize, overlaySize);
    QFETCH(QRect, rect);
    QFETCH(QRect, changed);
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(6, 4, Pixel()), false, false));
    const auto [slopes, image] =
        algorithm.run(NormalMapUpdateParams(AngleImage(overlaySize, Pixel(256, 0)), rect, FloatImage(), false, false));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = changed.contains(x, y);
            QCOMPARE(slopes.pixel(x, y), inside ? Pixel(256, 0) : Pixel());
            QCOMPARE(quint32(image.pixel(x, y)), inside ? slopeOne : flat);
        }
}

void TestNormalMapUpdateAlgorithm::overlayConvertsOnlyItsRectangle()
{
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(4, 4, Pixel()), false, false));
    // A map-sized overlay that differs everywhere, but only its rectangle is taken and converted.
    NormalMapUpdateParams params(AngleImage(4, 4, Pixel(256, 0)), QRect(0, 0, 1, 1), FloatImage(), false, false);
    params.overlays.append(AngleImage(4, 4, Pixel(256, 0)));
    params.rectangles.append(QRect(3, 3, 1, 1));
    const auto [slopes, image] = algorithm.run(params);
    QCOMPARE(quint32(image.pixel(0, 0)), slopeOne);
    QCOMPARE(quint32(image.pixel(3, 3)), slopeOne);
    QCOMPARE(quint32(image.pixel(1, 1)), flat);
    QCOMPARE(slopes.pixel(2, 2), Pixel());

    // A base and overlays in one job convert the whole map.
    NormalMapUpdateParams both = NormalMapUpdateParams::fullUpdate(AngleImage(4, 4, Pixel(0, 256)), false, false);
    both.overlays.append(AngleImage(1, 1, Pixel(256, 0)));
    both.rectangles.append(QRect(2, 2, 1, 1));
    const auto result = algorithm.run(both);
    QCOMPARE(result.first.pixel(2, 2), Pixel(256, 0));
    QCOMPARE(result.first.pixel(0, 0), Pixel(0, 256));
    QCOMPARE(result.second, colours(result.first));
}

void TestNormalMapUpdateAlgorithm::selectionMasksOverlays()
{
    NormalMapUpdateAlgorithm algorithm;
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(2, 1, Pixel()), false, false));
    FloatImage selection(2, 1, 0.0f);
    selection.setPixel(1, 0, 1.0f);
    const auto [slopes, image] =
        algorithm.run(NormalMapUpdateParams(AngleImage(2, 1, Pixel(256, 0)), QRect(0, 0, 2, 1), selection, false, false));
    QCOMPARE(slopes.pixels(), QList<Pixel>({Pixel(), Pixel(256, 0)}));
    QCOMPARE(quint32(image.pixel(0, 0)), flat);
    QCOMPARE(quint32(image.pixel(1, 0)), slopeOne);
}

void TestNormalMapUpdateAlgorithm::conversionOptions()
{
    NormalMapUpdateAlgorithm algorithm;
    const auto [slopes, image] = algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(1, 1, Pixel(0, 256)), true, true));
    QCOMPARE(quint32(image.pixel(0, 0)), NormalMapper::slopeToColor(Pixel(0, 256), true, true));
}

void TestNormalMapUpdateAlgorithm::resultsStayIntact()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(3, 3, Pixel());
    const auto first = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    const QImage firstImage = first.second.copy();
    algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(3, 3, Pixel(256, 0)), false, false));
    const auto third = algorithm.run(NormalMapUpdateParams::fullUpdate(AngleImage(3, 3, Pixel(512, 0)), false, false));
    algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(-256, 0)), QRect(1, 1, 1, 1), FloatImage(), false, false));
    QCOMPARE(first.second, firstImage);
    QCOMPARE(first.first, base);
    QCOMPARE(third.first, AngleImage(3, 3, Pixel(512, 0)));
    QCOMPARE(third.second, colours(AngleImage(3, 3, Pixel(512, 0))));
}

void TestNormalMapUpdateAlgorithm::reusedBuffersMatchDefinition()
{
    // A stroke of overlays and full updates in any order, with the results held
    // (as the processor does) or dropped: each result is its slopes' colours,
    // and earlier results never change.
    QRandomGenerator rng(11);
    NormalMapUpdateAlgorithm algorithm;
    const QSize size(37, 23);
    AngleImage model(size, Pixel(7, -7));
    algorithm.run(NormalMapUpdateParams::fullUpdate(model, false, false));
    QList<std::pair<AngleImage, QImage>> held;
    QList<std::pair<AngleImage, QImage>> heldCopies;
    std::pair<AngleImage, QImage> last;
    for (int step = 0; step < 200; ++step) {
        NormalMapUpdateParams params;
        const int kind = int(rng.bounded(10));
        if (kind == 0) {
            model = AngleImage(size, Pixel(qint16(rng.bounded(512)), 0));
            params = NormalMapUpdateParams::fullUpdate(model, false, false);
        } else {
            const QRect r(int(rng.bounded(40)) - 3, int(rng.bounded(26)) - 3, int(rng.bounded(12)) + 1,
                          int(rng.bounded(12)) + 1);
            const Pixel value(qint16(rng.bounded(2000) - 1000), qint16(rng.bounded(2000) - 1000));
            const AngleImage overlay(kind < 5 ? r.size() : size, value);
            params = NormalMapUpdateParams(overlay, r, FloatImage(), false, false);
            AngleImagePainter painter(&model);
            if (kind < 5)
                painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
            else
                painter.overlay<AngleBlendMode::Set>(overlay, r);
        }
        last = algorithm.run(params);
        if (last.first != model)
            QFAIL(qPrintable(QStringLiteral("slopes differ at step %1").arg(step)));
        if (last.second != colours(model))
            QFAIL(qPrintable(QStringLiteral("colours differ at step %1").arg(step)));
        if (rng.bounded(4) == 0) {
            held.append(last);
            heldCopies.append({last.first.subImage(last.first.rect()), last.second.copy()});
        }
    }
    for (qsizetype i = 0; i < held.size(); ++i) {
        QCOMPARE(held[i].first, heldCopies[i].first);
        QCOMPARE(held[i].second, heldCopies[i].second);
    }
}

void TestNormalMapUpdateAlgorithm::dabsMatchFullRecompute_data()
{
    // Dab rectangles on a 16 x 12 map; each stroke moves them by a pixel.
    QTest::addColumn<QList<QRect>>("dabs");
    QTest::newRow("inside") << QList<QRect>{QRect(3, 3, 5, 5), QRect(5, 4, 5, 5), QRect(8, 5, 4, 4)};
    QTest::newRow("at the edges") << QList<QRect>{QRect(0, 0, 4, 4), QRect(12, 8, 4, 4), QRect(0, 7, 5, 5),
                                                  QRect(11, 0, 5, 3)};
    QTest::newRow("across the edges") << QList<QRect>{QRect(-2, -2, 5, 5), QRect(13, 9, 6, 6), QRect(-3, 5, 6, 3),
                                                      QRect(6, 10, 4, 5)};
    QTest::newRow("off the map") << QList<QRect>{QRect(-8, -8, 5, 5), QRect(17, 2, 4, 4), QRect(3, 13, 4, 4),
                                                 QRect(4, 4, 3, 3)};
}

void TestNormalMapUpdateAlgorithm::dabsMatchFullRecompute()
{
    // Strokes of dabs, each ending in a commit (a full update from the result
    // itself, as the body then stores it), with the results held the way the
    // processor and the body hold them: every result equals composing and
    // converting the whole map anew.
    QFETCH(QList<QRect>, dabs);
    const QSize size(16, 12);
    QRandomGenerator rng(5);
    AngleImage model(size, Pixel());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            model.setPixel(x, y, Pixel(qint16(rng.bounded(4000) - 2000), qint16(rng.bounded(4000) - 2000)));
    NormalMapUpdateAlgorithm algorithm;
    std::pair<AngleImage, QImage> shown = algorithm.run(NormalMapUpdateParams::fullUpdate(model, false, false));
    AngleImage stored = model;
    for (int stroke = 0; stroke < 4; ++stroke) {
        for (qsizetype i = 0; i < dabs.size(); ++i) {
            const QRect r = dabs.at(i).translated(stroke, stroke % 2);
            const Pixel value(qint16(100 * (stroke + 1)), qint16(-50 * qint16(i + 1)));
            // Alternately a snippet at the rectangle and a map-sized overlay inside it.
            const bool snippet = (i + stroke) % 2 == 0;
            const AngleImage overlay(snippet ? r.size() : size, value);
            AngleImagePainter painter(&model);
            if (snippet)
                painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
            else
                painter.overlay<AngleBlendMode::Set>(overlay, r);
            shown = algorithm.run(NormalMapUpdateParams(overlay, r, FloatImage(), false, false));
            const auto expected = NormalMapUpdateAlgorithm().run(NormalMapUpdateParams::fullUpdate(model, false, false));
            QCOMPARE(shown.first, expected.first);
            QCOMPARE(shown.second, expected.second);
        }
        stored = shown.first;
        shown = algorithm.run(NormalMapUpdateParams::fullUpdate(stored, false, false));
        QCOMPARE(shown.first, model);
        QCOMPARE(shown.second, colours(model));
    }
    QCOMPARE(stored, model);
}

void TestNormalMapUpdateAlgorithm::updateFromTheShownMap()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage base(4, 3, Pixel(0, 300));
    const auto first = algorithm.run(NormalMapUpdateParams::fullUpdate(base, false, false));
    const auto dabbed = algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(300, 0)), QRect(1, 1, 1, 1),
                                                            FloatImage(), false, false));

    // Other options convert again, also from the map already shown.
    const auto inverted = algorithm.run(NormalMapUpdateParams::fullUpdate(dabbed.first, true, true));
    QCOMPARE(inverted.first, dabbed.first);
    QImage expected(4, 3, QImage::Format_RGB32);
    NormalMapper::angleImageToNormalMap(dabbed.first, expected, QRect(), true, true);
    QCOMPARE(inverted.second, expected);

    // An overlay converted with other options than the rest of the image
    // leaves mixed colours, so the next full update converts everything.
    algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(-300, 0)), QRect(2, 2, 1, 1), FloatImage(), false,
                                        false));
    const auto mixed = algorithm.run(NormalMapUpdateParams(AngleImage(1, 1, Pixel(0, 0)), QRect(0, 0, 1, 1),
                                                           FloatImage(), true, true));
    const auto again = algorithm.run(NormalMapUpdateParams::fullUpdate(mixed.first, true, true));
    NormalMapper::angleImageToNormalMap(mixed.first, expected, QRect(), true, true);
    QCOMPARE(again.second, expected);

    // The first results are untouched by all of this.
    QCOMPARE(first.first, base);
    QCOMPARE(first.second, colours(base));
}

void TestNormalMapUpdateAlgorithm::merging()
{
    NormalMapUpdateAlgorithm algorithm;
    const AngleImage a(1, 1, Pixel(1, 0));
    const AngleImage b(1, 1, Pixel(2, 0));
    const AngleImage c(1, 1, Pixel(3, 0));
    const FloatImage selection(8, 8, 1.0f);

    // Growing rectangles: only the last overlay stays queued.
    NormalMapUpdateParams queued(a, QRect(2, 2, 1, 1), selection, true, false);
    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(b, QRect(1, 1, 3, 3), FloatImage(), false, true));
    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(c, QRect(1, 1, 3, 3), FloatImage(), false, true));
    QCOMPARE(queued.overlays, QList<AngleImage>{c});
    QCOMPARE(queued.rectangles, QList<QRect>{QRect(1, 1, 3, 3)});
    QCOMPARE(queued.selection, selection); // the older request's selection and options stay
    QVERIFY(queued.invertYAxis);
    QVERIFY(!queued.zAxis8Bit);

    // An overlay that does not cover a queued one is added after it.
    queued = algorithm.mergeParameters(queued, NormalMapUpdateParams(a, QRect(0, 0, 2, 2), FloatImage(), false, false));
    QCOMPARE(queued.overlays, QList<AngleImage>({c, a}));

    // An overlay behind a queued full update keeps the base.
    const NormalMapUpdateParams full = NormalMapUpdateParams::fullUpdate(AngleImage(8, 8, Pixel()), false, false);
    const NormalMapUpdateParams withOverlay =
        algorithm.mergeParameters(full, NormalMapUpdateParams(b, QRect(4, 4, 1, 1), FloatImage(), false, false));
    QCOMPARE(withOverlay.base, full.base);
    QCOMPARE(withOverlay.overlays, QList<AngleImage>{b});

    // A full update discards the queued overlays.
    const NormalMapUpdateParams replaced = algorithm.mergeParameters(queued, full);
    QCOMPARE(replaced.base, full.base);
    QVERIFY(replaced.overlays.isEmpty());
}

LUMARETTO_TEST_CORE_MAIN(TestNormalMapUpdateAlgorithm)
#include "tst_normalmapupdatealgorithm.moc"
