#pragma once

#include "tools/painttoolbrushbased.h"

class QPushButton;

// Returns the map to the flat surface where the brush passes; "Erase all"
// flattens the whole map, or its selected part, in one step.
class PaintToolEraser : public PaintToolBrushBased
{
    Q_OBJECT
public:
    PaintToolEraser();

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;
    QPushButton* eraseAllButton() const { return mEraseAllButton; }

public slots:
    void updateSelection(FloatImage selection) override;
    void eraseAll();

protected:
    void startPainting(const QVector2D& pos, float pressure) override;
    void continuePainting(const QVector2D& pos, float pressure) override;
    void emitChange() override;

private:
    QPushButton* mEraseAllButton = nullptr;
};
