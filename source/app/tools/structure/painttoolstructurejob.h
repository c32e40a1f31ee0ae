#pragma once

#include "base/synchronousupdatealgorithm.h"
#include "imaging/angleimage.h"
#include "tools/structure/painttoolstructureparams.h"

// The structure brush's relief for the sprite's size, on a worker.
class PaintToolStructureJob : public SynchronousUpdateAlgorithm<PaintToolStructureParams, AngleImage>
{
public:
    AngleImage run(PaintToolStructureParams params) override;
};
