/*
 * Runs both stages in one call, so the picture and its slopes are computed on the worker.
 */
#include "tools/structure/painttoolstructurejob.h"

#include "tools/structure/painttoolstructurefunctions.h"

AngleImage PaintToolStructureJob::run(PaintToolStructureParams params)
{
    return PaintToolStructureFunctions::createStructureNormalmap(
        params, PaintToolStructureFunctions::scaleTileRotateImage(params));
}
