#pragma once

#include <QImage>
#include <QMetaType>
#include <QSize>

// One request for the structure brush's relief or preview, copied into the
// worker's queue: the output size and the pattern with its intensity,
// rotation and scale.
struct PaintToolStructureParams
{
    // Invalid until the tool has seen a sprite.
    QSize size = QSize(-1, -1);
    // 32-bit ARGB; a null pattern gives a flat relief.
    QImage pattern;
    // Signed: positive raises the bright parts, negative sinks them.
    double intensity = 1.0;
    // Degrees about the z axis, as QTransform::rotate.
    double rotation = 0.0;
    // 1.0 keeps the pattern's own pixel size.
    double scale = 1.0;
};

Q_DECLARE_METATYPE(PaintToolStructureParams)
