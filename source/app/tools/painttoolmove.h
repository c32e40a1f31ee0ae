#pragma once

#include "tools/painttool.h"

// Lets the user drag sprites instead of painting; the only tool that works on
// several selected bodies at once.
class PaintToolMove : public PaintTool
{
public:
    PaintToolMove();

    bool supportsMultiSelection() const override;
    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;
    // Reports no usage here: a move is counted once, when the window ends.
    void deactivate() override;
};
