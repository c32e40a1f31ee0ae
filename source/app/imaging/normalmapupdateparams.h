#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <QList>
#include <QRect>

// One request to a normal-map processor's worker: either a full update that
// starts from a stored map (base set), or temporary maps laid over the
// composed map, each with the rectangle it changes.
class NormalMapUpdateParams
{
public:
    NormalMapUpdateParams();
    // An overlay update with one overlay.
    NormalMapUpdateParams(const AngleImage& overlay, const QRect& rect, const FloatImage& selection, bool invertYAxis,
                          bool zAxis8Bit);
    // A full update from the base map.
    static NormalMapUpdateParams fullUpdate(const AngleImage& base, bool invertYAxis, bool zAxis8Bit);

    bool isFullUpdate() const { return !base.isEmpty(); }

    AngleImage base;
    QList<AngleImage> overlays;
    QList<QRect> rectangles;
    FloatImage selection;
    bool invertYAxis = false;
    bool zAxis8Bit = false;
};
