#pragma once

#include "tools/selection/painttoolselect.h"

#include <QPoint>

#include <optional>

class GIntEdit;

// The magic wand: the connected area of similar colour around the clicked
// pixel of the sprite. A plain click remembers its pixel, so the tolerance can
// be tuned afterwards within the same undo step.
class PaintToolSelectByColor : public PaintToolSelect
{
    Q_OBJECT
public:
    PaintToolSelectByColor();

    void mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers) override;
    void mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers) override;
    void keyPress(int key, Qt::KeyboardModifiers modifiers) override;
    void keyRelease(int key, Qt::KeyboardModifiers modifiers) override;
    void resetToolState() override;
    void deactivate() override;

    int tolerance() const { return mTolerance; }
    std::optional<QPoint> seedPoint() const { return mSeedPoint; }
    GIntEdit* toleranceEdit() const { return mToleranceEdit; }

public slots:
    void toleranceChanged(int value);

private:
    void dispatch(const QPoint& pixel, Qt::KeyboardModifiers modifiers);
    void selectWithSeedPoint(const QPoint& point);
    void extendSelection(const QPoint& point);
    void reduceSelection(const QPoint& point);
    FloatImage region(const QPoint& point, bool invert, qsizetype& selectedCount);
    // The old selection stays as the spare mask for the next region.
    void replaceSelection(const FloatImage& selection);
    // mSelection = blend(mSelection, region) per pixel, as a blit at the origin
    // would give; the empty mask when nothing is left selected.
    template <typename Blend>
    void combineWithRegion(const QPoint& point, bool invert, Blend blend);
    bool insideTexture(const QPoint& pixel) const;

    int mTolerance = 32;
    std::optional<QPoint> mSeedPoint;
    FloatImage mSpare;
    GIntEdit* mToleranceEdit = nullptr;
};
