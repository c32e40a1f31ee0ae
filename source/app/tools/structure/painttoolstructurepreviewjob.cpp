/*
 * Renders the relief as a lit picture: the slopes become a normal map, which shades a uniformly
 * grey surface, so differences in brightness come from the relief alone.
 */
#include "tools/structure/painttoolstructurepreviewjob.h"

#include "base/error.h"
#include "imaging/normalmapper.h"
#include "imaging/pointlighting.h"
#include "tools/structure/painttoolstructurefunctions.h"

#include <QVector3D>

QImage PaintToolStructurePreviewJob::run(PaintToolStructureParams params)
{
    const AngleImage slopes = PaintToolStructureFunctions::createStructureNormalmap(
        params, PaintToolStructureFunctions::scaleTileRotateImage(params));
    // This has to come before the allocations: a QImage of empty size is null too and would be
    // mistaken for running out of memory.
    if (slopes.isEmpty())
        return QImage();
    QImage normalMap(slopes.size(), QImage::Format_RGB32);
    if (normalMap.isNull())
        throw OutOfMemoryError();
    NormalMapper::angleImageToNormalMap(slopes, normalMap);

    PointLighting lighting;
    lighting.setAmbientLightColor(QColor(Qt::darkGray));
    lighting.setLightColor(QColor(Qt::white), 1.0f);
    lighting.setLightPosition(QVector3D(0, 0, 32));

    QImage surface(slopes.size(), QImage::Format_ARGB32);
    if (surface.isNull())
        throw OutOfMemoryError();
    surface.fill(QColor(Qt::darkGray));
    return lighting.render(surface, normalMap);
}
