#pragma once

#include "tools/painttool.h"

#include <QElapsedTimer>

// A one-shot tool: activating it puts the selected part of the normal map (the
// whole map without selection) on the clipboard, clears the selection and asks
// to be turned off again. The map under transparent sprite pixels stays behind.
class PaintToolCopy : public PaintTool
{
public:
    PaintToolCopy();

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;

    // The selection (everything when empty) without the sprite's transparent pixels.
    static FloatImage createMask(const QImage& texture, const FloatImage& selection);
    // The slopes weighted by the mask over a flat map.
    static AngleImage applyMask(const AngleImage& normalMap, const FloatImage& mask);

private:
    QElapsedTimer mUsageTimer;
};
