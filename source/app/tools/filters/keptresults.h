#pragma once

#include "imaging/angleimage.h"

#include <QList>
#include <QSize>

// The last results of a filter's jobs, kept so that a later job writes into a
// block that nobody holds any longer instead of a new one: while a slider
// moves, every job needs a full-size block, and the preview and the worker let
// go of each one a job or two later. Used by the jobs only, one at a time.
class KeptResults
{
public:
    // A kept result of that size that nobody else holds, else an empty image.
    AngleImage take(const QSize& size)
    {
        for (qsizetype i = 0; i < mResults.size(); ++i) {
            if (mResults.at(i).isDetached() && mResults.at(i).size() == size)
                return mResults.takeAt(i);
        }
        return AngleImage();
    }

    void keep(const AngleImage& result)
    {
        mResults.append(result);
        while (mResults.size() > kKept)
            mResults.removeFirst();
    }

    void clear() { mResults.clear(); }

private:
    // The newest is shown and held by the worker; the one before it may still
    // be on its way out of the preview.
    static constexpr qsizetype kKept = 3;

    QList<AngleImage> mResults;
};
