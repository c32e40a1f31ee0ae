#include "imaging/tilechanges.h"

#include <algorithm>
#include <atomic>

TileChanges::TileChanges(const AngleImage& base)
    : mKnown(true), mBase(base), mColumns((base.width() + kTile - 1) / kTile),
      mRows((base.height() + kTile - 1) / kTile), mMarks(size_t(mColumns) * size_t(mRows), 0)
{
}

bool TileChanges::sameBase(const TileChanges& other) const
{
    // Both hold their base, so one block means one and the same map.
    return mKnown && other.mKnown && mBase.size() == other.mBase.size()
           && mBase.constData() == other.mBase.constData();
}

void TileChanges::markRow(int y, int x0, int x1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mBase.width());
    if (!mKnown || y < 0 || y >= mBase.height() || x0 >= x1)
        return;
    quint8* line = mMarks.data() + size_t(y / kTile) * size_t(mColumns);
    for (int c = x0 / kTile; c <= (x1 - 1) / kTile; ++c) {
        std::atomic_ref<quint8> mark(line[c]);
        if (mark.load(std::memory_order_relaxed) == 0)
            mark.store(1, std::memory_order_relaxed);
    }
}

void TileChanges::markRect(const QRect& rect)
{
    const QRect r = rect & mBase.rect();
    if (!mKnown || r.isEmpty())
        return;
    for (int row = r.top() / kTile; row <= r.bottom() / kTile; ++row)
        std::fill(mMarks.begin() + row * mColumns + r.left() / kTile,
                  mMarks.begin() + row * mColumns + r.right() / kTile + 1, quint8(1));
}

void TileChanges::unite(const TileChanges& other)
{
    if (!mKnown)
        return;
    if (!sameBase(other)) {
        *this = TileChanges();
        return;
    }
    for (size_t i = 0; i < mMarks.size(); ++i)
        mMarks[i] |= other.mMarks[i];
}

bool TileChanges::isMarked(int column, int row) const
{
    if (!mKnown)
        return true;
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return false;
    return mMarks[size_t(row) * size_t(mColumns) + size_t(column)] != 0;
}

bool TileChanges::anyMarked(int y, int x0, int x1) const
{
    if (!mKnown)
        return true;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mBase.width());
    if (y < 0 || y >= mBase.height() || x0 >= x1)
        return false;
    const quint8* line = mMarks.data() + size_t(y / kTile) * size_t(mColumns);
    return std::any_of(line + x0 / kTile, line + (x1 - 1) / kTile + 1, [](quint8 m) { return m != 0; });
}

bool TileChanges::isEmpty() const
{
    return mKnown && std::all_of(mMarks.begin(), mMarks.end(), [](quint8 m) { return m == 0; });
}

QRegion TileChanges::region() const
{
    if (!mKnown)
        return QRegion();
    QList<QRect> rects;
    for (int row = 0; row < mRows; ++row) {
        const quint8* line = mMarks.data() + size_t(row) * size_t(mColumns);
        for (int c = 0; c < mColumns;) {
            if (!line[c]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < mColumns && line[c])
                ++c;
            rects.append(QRect(start * kTile, row * kTile, (c - start) * kTile, kTile) & mBase.rect());
        }
    }
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

TileChanges RowChanges::tiles() const
{
    if (!isKnown())
        return TileChanges();
    TileChanges tiles(base);
    for (size_t y = 0; y < rows.size(); ++y)
        for (int i = 0; i < rows[y].count; ++i)
            tiles.markRow(int(y), rows[y].spans[i].first, rows[y].spans[i].second);
    return tiles;
}
