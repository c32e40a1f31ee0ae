#pragma once

#include "tools/painttoolbrushbasedonnormalmap.h"

class QRadioButton;

// Raises or lowers the surface along the stroke: each stroke keeps per pixel the
// highest (or lowest) height any of its stamps gave.
class PaintToolHeightBrush : public PaintToolBrushBasedOnNormalMap
{
public:
    PaintToolHeightBrush();

    bool directionUp() const { return mDirectionUp; }
    void directionChanged(bool up);
    void toggleDirection();

protected:
    void startPainting(const QVector2D& pos, float pressure) override;
    void continuePainting(const QVector2D& pos, float pressure) override;

private:
    QRect stamp(const QVector2D& from, const QVector2D& to);

    double mScale = 0.0;
    bool mDirectionUp = true;
    QRadioButton* mUpButton = nullptr;
    QRadioButton* mDownButton = nullptr;
};
