#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "imaging/tilechanges.h"

#include <QList>
#include <QRect>

// One request to a normal-map processor's worker: either a full update that
// starts from a stored map (base set), or temporary maps laid over the
// composed map, each with the rectangle it changes and, where its maker
// knows them, the tiles in which it differs from the stored map it was made
// from.
class NormalMapUpdateParams
{
public:
    NormalMapUpdateParams();
    // An overlay update with one overlay.
    NormalMapUpdateParams(const AngleImage& overlay, const QRect& rect, const FloatImage& selection, bool invertYAxis,
                          bool zAxis8Bit, const TileChanges& changes = TileChanges());
    // A full update from the base map.
    static NormalMapUpdateParams fullUpdate(const AngleImage& base, bool invertYAxis, bool zAxis8Bit);

    bool isFullUpdate() const { return !base.isEmpty(); }

    AngleImage base;
    QList<AngleImage> overlays;
    QList<QRect> rectangles;
    // One per overlay; unknown ones where the maker does not say.
    QList<TileChanges> changes;
    FloatImage selection;
    bool invertYAxis = false;
    bool zAxis8Bit = false;
};
