#pragma once

#include "imaging/angleimage.h"
#include "imaging/tilechanges.h"

#include <QList>
#include <QMutex>
#include <QRect>
#include <QSize>

#include <memory>

// The last results of a filter's jobs, kept so that a later job writes into a
// block that nobody holds any longer instead of a new one: while a slider
// moves, every job needs a full-size block, and the preview and the worker let
// go of each one a job or two later. Each may carry where it differs from the
// map it was made from, so that the next job into its block rewrites only
// that, and the preview converts only that. Taken and kept by the jobs, one at
// a time; changesOf may be asked from another thread.
class KeptResults
{
public:
    using Changes = std::shared_ptr<const RowChanges>;

    // A kept result of that size that nobody else holds, else an empty image.
    // changes receives where it differs from its base if it was made for the
    // same key (the part of the map a job covers), else nothing.
    AngleImage take(const QSize& size, Changes* changes = nullptr, const QRect& key = QRect())
    {
        const QMutexLocker lock(&mMutex);
        if (changes)
            changes->reset();
        for (qsizetype i = 0; i < mResults.size(); ++i) {
            if (mResults.at(i).image.isDetached() && mResults.at(i).image.size() == size) {
                Kept kept = mResults.takeAt(i);
                if (changes && kept.key == key)
                    *changes = kept.rows;
                return kept.image;
            }
        }
        return AngleImage();
    }

    void keep(const AngleImage& result, const Changes& changes = Changes(), const QRect& key = QRect())
    {
        // The tiles are what the preview asks for, from another thread.
        TileChanges tiles = changes ? changes->tiles() : TileChanges();
        const QMutexLocker lock(&mMutex);
        mResults.append({result, std::move(tiles), changes, key});
        while (mResults.size() > kKept)
            mResults.removeFirst();
    }

    // Where a kept result differs from its base; unknown for any other image.
    TileChanges changesOf(const AngleImage& result) const
    {
        const QMutexLocker lock(&mMutex);
        for (const Kept& kept : mResults) {
            if (!result.isEmpty() && kept.image.constData() == result.constData() && kept.image.size() == result.size())
                return kept.changes;
        }
        return TileChanges();
    }

    void clear()
    {
        const QMutexLocker lock(&mMutex);
        mResults.clear();
    }

private:
    struct Kept
    {
        AngleImage image;
        TileChanges changes;
        Changes rows;
        QRect key;
    };

    // The newest is shown and held by the worker; the one before it may still
    // be on its way out of the preview.
    static constexpr qsizetype kKept = 3;

    mutable QMutex mMutex;
    QList<Kept> mResults;
};
