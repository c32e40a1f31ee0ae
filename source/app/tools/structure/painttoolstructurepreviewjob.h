#pragma once

#include "base/synchronousupdatealgorithm.h"
#include "tools/structure/painttoolstructureparams.h"

#include <QImage>

// A small picture of the structure brush's relief lit from the top left, for
// the settings panel, on a worker.
class PaintToolStructurePreviewJob : public SynchronousUpdateAlgorithm<PaintToolStructureParams, QImage>
{
public:
    QImage run(PaintToolStructureParams params) override;
};
