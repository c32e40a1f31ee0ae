#pragma once

#include "imaging/angleimage.h"
#include "tools/structure/painttoolstructureparams.h"

#include <QImage>
#include <QSize>

// The steps from a pattern picture to the structure brush's relief. Free of
// state; they run on the workers' threads.
namespace PaintToolStructureFunctions {

// The tile scaled by factor (at least 1 x 1). A result smaller than
// minimumSize is filtered together with its neighbouring copies, so it still
// repeats without seams.
QImage scaleTileableImage(const QImage& image, float factor, const QSize& minimumSize);

// The tile repeated over an image of the given size, one copy centred; what
// the tile leaves uncovered or transparent is dark grey.
QImage createTiledTexture(const QImage& tile, const QSize& size);

// The pattern scaled, tiled over a square that covers the output at any
// rotation, rotated about its centre and cut to the output size.
QImage scaleTileRotateImage(const PaintToolStructureParams& params);

// The slopes of the texture's brightness times the intensity.
AngleImage createStructureNormalmap(const PaintToolStructureParams& params, const QImage& texture);

} // namespace PaintToolStructureFunctions
