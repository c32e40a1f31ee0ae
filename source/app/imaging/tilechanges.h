#pragma once

#include "imaging/angleimage.h"

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <utility>
#include <vector>

// Where a map made from a stored map (its base) may differ from it, in square
// tiles: a filter's preview usually changes a thin band along the sprite's
// edges, and whoever shows or rewrites the preview then touches only those
// tiles. A default object knows nothing: the map may differ anywhere.
class TileChanges
{
public:
    static constexpr int kTile = 64;

    TileChanges() = default;
    // Nothing differs yet from base. Holds base, so its block cannot be
    // reused for another map while this object lives.
    explicit TileChanges(const AngleImage& base);

    bool isKnown() const { return mKnown; }
    const AngleImage& base() const { return mBase; }
    // Both know their changes against one and the same stored map.
    bool sameBase(const TileChanges& other) const;

    // Marks the tiles holding columns [x0, x1) of row y. Several threads may
    // mark at once; reading waits until they are done.
    void markRow(int y, int x0, int x1);
    void markRect(const QRect& rect);
    void unite(const TileChanges& other);

    bool isMarked(int column, int row) const;
    // Whether any of columns [x0, x1) of row y lies in a marked tile.
    bool anyMarked(int y, int x0, int x1) const;
    bool isEmpty() const;
    // The marked tiles, clipped to the map: runs of tiles along a row of
    // tiles become one rectangle.
    QRegion region() const;

private:
    bool mKnown = false;
    AngleImage mBase;
    int mColumns = 0;
    int mRows = 0;
    std::vector<quint8> mMarks;
};

// Where a map made from base differs from it, by rows: per row of base, up
// to kSpans column ranges [from, to) written with values of the map's own, in
// order (more are merged into the last). Made row by row as the map is
// written, with no allocation per row; unknown while base is empty.
struct RowChanges
{
    static constexpr int kSpans = 8;
    struct Row
    {
        int count = 0;
        std::pair<int, int> spans[kSpans];

        // Ranges may come in any order; touching ones merge.
        void add(int from, int to)
        {
            int i = 0;
            while (i < count && spans[i].second < from)
                ++i;
            if (i == count || spans[i].first > to) {
                if (count == kSpans) {
                    // Full: the range joins its neighbour.
                    i = std::min(i, count - 1);
                } else {
                    for (int j = count; j > i; --j)
                        spans[j] = spans[j - 1];
                    spans[i] = {from, to};
                    ++count;
                    return;
                }
            }
            spans[i] = {std::min(spans[i].first, from), std::max(spans[i].second, to)};
            // The grown range may now reach the ones after it.
            int last = i;
            while (last + 1 < count && spans[last + 1].first <= spans[i].second)
                ++last;
            if (last > i) {
                spans[i].second = std::max(spans[i].second, spans[last].second);
                for (int j = last + 1; j < count; ++j)
                    spans[i + 1 + (j - last - 1)] = spans[j];
                count -= last - i;
            }
        }
    };

    // Held: its block stays this map's while these are kept.
    AngleImage base;
    // The block they describe, not held: whoever keeps them keeps it with them.
    const AnglePixel* map = nullptr;
    std::vector<Row> rows;

    bool isKnown() const { return !base.isEmpty(); }
    TileChanges tiles() const;
};
