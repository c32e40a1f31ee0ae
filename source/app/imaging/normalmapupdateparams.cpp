#include "imaging/normalmapupdateparams.h"

NormalMapUpdateParams::NormalMapUpdateParams() = default;

NormalMapUpdateParams::NormalMapUpdateParams(const AngleImage& overlay, const QRect& rect, const FloatImage& selection,
                                             bool invertYAxis, bool zAxis8Bit, const TileChanges& changes)
    : overlays{overlay}, rectangles{rect}, changes{changes}, selection(selection), invertYAxis(invertYAxis),
      zAxis8Bit(zAxis8Bit)
{
}

NormalMapUpdateParams NormalMapUpdateParams::fullUpdate(const AngleImage& base, bool invertYAxis, bool zAxis8Bit)
{
    NormalMapUpdateParams params;
    params.base = base;
    params.invertYAxis = invertYAxis;
    params.zAxis8Bit = zAxis8Bit;
    return params;
}
