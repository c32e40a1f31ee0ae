#pragma once

#include <QList>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <utility>

// Splits a range of image rows into bands and runs them on Qt's global pool.
// Every row is computed on its own, so the result does not depend on the split;
// small areas run inline, where starting threads would cost more than it saves.
namespace ParallelRows {

constexpr qint64 minPixelsPerBand = 1 << 15;

// Calls fn(firstRow, endRow) for consecutive bands covering [top, bottom).
template <class F>
void forEachBand(int top, int bottom, qint64 pixelsPerRow, F&& fn)
{
    const int rows = bottom - top;
    if (rows <= 0)
        return;
    const qint64 work = qint64(rows) * std::max<qint64>(1, pixelsPerRow);
    const int threads = std::max(1, QThread::idealThreadCount());
    const qint64 byWork = work / minPixelsPerBand;
    const int bands = int(std::min<qint64>({qint64(rows), byWork, qint64(threads) * 4}));
    if (bands <= 1 || threads == 1) {
        fn(top, bottom);
        return;
    }
    QList<std::pair<int, int>> ranges;
    ranges.reserve(bands);
    for (int i = 0; i < bands; ++i) {
        const int first = top + int(qint64(rows) * i / bands);
        const int end = top + int(qint64(rows) * (i + 1) / bands);
        ranges.append({first, end});
    }
    QtConcurrent::blockingMap(ranges, [&fn](const std::pair<int, int>& r) { fn(r.first, r.second); });
}

} // namespace ParallelRows
