#pragma once

#include "tools/painttoolbrushbased.h"

#include <QPoint>

// The brush base for tools whose canvas is a height field: the preview adds the
// canvas's slopes onto the map the stroke is drawn over.
class PaintToolBrushBasedOnNormalMap : public PaintToolBrushBased
{
    Q_OBJECT
public:
    using PaintToolBrushBased::PaintToolBrushBased;

protected:
    void emitChange() override;
    // The slopes of mChangedArea with a margin of two pixels where the canvas has
    // them; offset is the margin's top left relative to mChangedArea.
    AngleImage createNormalMapSnippetFromBrushCanvas(QPoint& offset) const;
};
