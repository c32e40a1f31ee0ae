#pragma once

#include "imaging/angleimage.h"
#include "imaging/tilechanges.h"

#include <QPointF>
#include <QRandomGenerator>
#include <QSize>

#include <cmath>
#include <utility>

// Maps that differ from a base in known places, for the tests of what is
// converted or kept where a map's changes are known.
namespace testsupport {

// A copy of base whose pixels inside the ring around centre (distance in
// [inner, outer)) take value, and the tiles of the pixels it changed.
inline std::pair<AngleImage, TileChanges> ringOver(const AngleImage& base, QPointF centre, double inner, double outer,
                                                   AngleImage::Pixel value)
{
    AngleImage map = base;
    TileChanges changes(base);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) {
            const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            if (d >= inner && d < outer) {
                map.setPixel(x, y, value);
                changes.markRow(y, x, x + 1);
            }
        }
    return {map, changes};
}

inline AngleImage randomMap(QSize size, quint32 seed)
{
    QRandomGenerator rng(seed);
    AngleImage map(size, AngleImage::Pixel());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            map.setPixel(x, y, AngleImage::Pixel(qint16(rng.bounded(4000) - 2000), qint16(rng.bounded(4000) - 2000)));
    return map;
}

} // namespace testsupport
