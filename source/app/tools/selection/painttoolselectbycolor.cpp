/*
 * Selects the region that a flood fill finds around the clicked pixel. Mouse events pass through
 * dispatch, which replaces, extends or reduces the selection according to the modifiers. A plain
 * selection remembers its seed point so that a new tolerance can fill again from there, while
 * combining regions forgets it. The mask last replaced is kept as a spare, and region reuses its
 * memory when no one else holds it.
 */
#include "tools/selection/painttoolselectbycolor.h"

#include "imaging/floatpainter.h"
#include "imaging/floodfill.h"
#include "tools/selection/selectiontoolresources.h"
#include "widgets/gintedit.h"
#include "widgets/widgethelper.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace {

// Uses the base tool's translation context, so both files share one translated text.
QString changedText()
{
    return QCoreApplication::translate("PaintToolSelect", "pixel selection changed");
}

} // namespace

PaintToolSelectByColor::PaintToolSelectByColor()
    : PaintToolSelect(SelectionToolResources::icon(QStringLiteral(":/painttoolicons/magic_wand.svg")), tr("Color"),
                      tr("Select by color"), QStringLiteral("A"))
{
    QWidget* panel = settingsWidget();
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(tr("Tolerance"), panel), 0, 0);
    mToleranceEdit = new GIntEdit(panel, false);
    mToleranceEdit->setRange(GSliderRange<int>(0, 64, 255));
    mToleranceEdit->setValue(mTolerance);
    grid->addWidget(mToleranceEdit, 0, 1);
    grid->setRowMinimumHeight(1, 16);
    grid->setRowStretch(1, 1);
    grid->addWidget(WidgetHelper::createHelpLabel(mHelpText, panel), 2, 0, 1, 2);
    // Connected after the initial value is set, so building the panel does not trigger
    // toleranceChanged.
    connect(mToleranceEdit, &GIntEdit::valueChanged, this, &PaintToolSelectByColor::toleranceChanged);
}

bool PaintToolSelectByColor::insideTexture(const QPoint& pixel) const
{
    return QRect(QPoint(0, 0), mTexture.size()).contains(pixel);
}

FloatImage PaintToolSelectByColor::region(const QPoint& point, bool invert, qsizetype& selectedCount)
{
    // The previous mask, once nobody else holds it, takes the new region: a
    // fresh sprite-sized mask costs more in page faults than the fill itself.
    FloatImage mask;
    // A spare still shared, for instance with an undo step, must not be overwritten; it is let go
    // and the fill starts from an empty mask. Either way the spare is empty afterwards. Callers
    // check beforehand that the point lies inside the sprite.
    if (mSpare.isDetached())
        std::swap(mask, mSpare);
    mSpare = FloatImage();
    selectedCount = FloodFill::floodFillMaskInto(mTexture, point, mTolerance, invert, mask);
    return mask;
}

void PaintToolSelectByColor::replaceSelection(const FloatImage& selection)
{
    // The old mask has to move to the spare before mSelection is overwritten.
    mSpare = mSelection;
    mSelection = selection;
}

void PaintToolSelectByColor::deactivate()
{
    // Frees a mask as large as the sprite while the tool is not in use.
    mSpare = FloatImage();
    PaintToolSelect::deactivate();
}

void PaintToolSelectByColor::dispatch(const QPoint& pixel, Qt::KeyboardModifiers modifiers)
{
    // Modifiers must match exactly; a click with Ctrl, or with Shift and Alt together, does
    // nothing.
    if (modifiers == Qt::AltModifier)
        reduceSelection(pixel);
    else if (modifiers == Qt::ShiftModifier)
        extendSelection(pixel);
    else if (modifiers == Qt::NoModifier)
        selectWithSeedPoint(pixel);
}

void PaintToolSelectByColor::mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                        Qt::KeyboardModifiers modifiers)
{
    PaintTool::mousePress(pos, pressure, buttons, modifiers);
    if (!(buttons & Qt::LeftButton))
        return;
    // Floor instead of a plain cast: -0.4 becomes -1 and counts as outside, where a cast would
    // give 0 and hit the first column.
    const QPoint pixel(int(std::floor(pos.x())), int(std::floor(pos.y())));
    if (insideTexture(pixel))
        dispatch(pixel, modifiers);
    else if (modifiers == Qt::NoModifier)
        clearSelection();
}

void PaintToolSelectByColor::mouseMove(const QPointF& pos, float, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers)
{
    if (!(buttons & Qt::LeftButton))
        return;
    const QPoint pixel(int(std::floor(pos.x())), int(std::floor(pos.y())));
    // Dragging fills again at each move, so Shift gathers regions along the way and no modifier
    // reselects from the latest pixel. Unlike a press, leaving the sprite clears nothing.
    if (insideTexture(pixel))
        dispatch(pixel, modifiers);
}

void PaintToolSelectByColor::selectWithSeedPoint(const QPoint& point)
{
    // Kept even when the region turns out empty, so a later tolerance change can still try from
    // this point.
    mSeedPoint = point;
    qsizetype selected = 0;
    const FloatImage mask = region(point, false, selected);
    // A region without one opaque pixel is no selection at all.
    replaceSelection(selected > 0 ? mask : FloatImage());
    emit selectionChanged(mSelection, changedText(), true);
}

template <typename Blend>
void PaintToolSelectByColor::combineWithRegion(const QPoint& point, bool invert, Blend blend)
{
    // The region's mask, which nobody else holds, becomes the new selection in
    // place: the old mask stays untouched for undo, and one pass over both
    // does the whole blit.
    qsizetype selected = 0;
    // Needs a selection of exactly the sprite's size, since one index runs through both masks.
    // Both callers check this.
    FloatImage combined = region(point, invert, selected);
    const float* old = mSelection.constData();
    float* out = combined.data();
    const qsizetype count = qsizetype(combined.width()) * combined.height();
    bool any = false;
    for (qsizetype i = 0; i < count; ++i) {
        out[i] = blend(old[i], out[i]);
        // Noting any remaining pixel here saves a second scan for an all-zero mask.
        any |= out[i] != 0.0f;
    }
    replaceSelection(any ? combined : FloatImage());
}

void PaintToolSelectByColor::extendSelection(const QPoint& point)
{
    if (mSelection.isEmpty() || mSelection.size() != mTexture.size()) {
        selectWithSeedPoint(point);
        return;
    }
    // The result now stems from more than one fill, so refilling from a single seed after a
    // tolerance change would throw the rest away.
    mSeedPoint.reset();
    combineWithRegion(point, false, [](float d, float s) { return d > s ? d : s; });
    emit selectionChanged(mSelection, changedText(), false);
}

void PaintToolSelectByColor::reduceSelection(const QPoint& point)
{
    if (mSelection.isEmpty())
        return;
    mSeedPoint.reset();
    if (mSelection.size() == mTexture.size()) {
        // The inverted region is 0 inside and 1 outside, so the minimum clears the region and
        // keeps the rest: old 1 with 0 gives 0, old 1 with 1 stays 1.
        combineWithRegion(point, true, [](float d, float s) { return s < d ? s : d; });
    } else {
        // A mask left from a sprite of another size overlaps only in part.
        qsizetype selected = 0;
        FloatPainter(&mSelection).blit<FloatBlendMode::Min>(QPoint(0, 0), region(point, true, selected), QRect());
        // This branch keeps no count of remaining pixels, so the mask is scanned for being all
        // zero.
        mSelection = normalized(mSelection);
    }
    emit selectionChanged(mSelection, changedText(), false);
}

void PaintToolSelectByColor::toleranceChanged(int value)
{
    mTolerance = value;
    // The sprite may have been replaced by a smaller one since the click, so the seed is checked
    // again. Without a seed the value just waits for the next click.
    if (mSeedPoint && insideTexture(*mSeedPoint))
        selectWithSeedPoint(*mSeedPoint);
}

void PaintToolSelectByColor::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    updateMouseCursor(modifiers);
    PaintToolSelect::keyPress(key, modifiers);
}

void PaintToolSelectByColor::keyRelease(int key, Qt::KeyboardModifiers modifiers)
{
    // The release must update the cursor too, or the add or subtract picture would stay after the
    // key is let go.
    updateMouseCursor(modifiers);
    PaintTool::keyRelease(key, modifiers);
}

void PaintToolSelectByColor::resetToolState()
{
    // Called on activation and when a different mask arrives; a seed left over would let the next
    // tolerance change overwrite that mask.
    mSeedPoint.reset();
}
