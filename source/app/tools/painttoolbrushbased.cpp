/*
 * Turns pointer events into strokes for the brush tools. A press takes mNormalMap as the stroke's
 * base and clears mCanvas, which holds the stroke's coverage per pixel. The subclass then draws
 * into the canvas in startPainting() and continuePainting(), leaves the touched area in
 * mChangedArea, and shows the result in emitChange(). A release commits, after which a Shift press
 * can extend the same stroke. The settings rows built here write the brush fields, and
 * setupEditWidget() has to run before the first stroke because it chooses mBrush.
 */
#include "tools/painttoolbrushbased.h"

#include "tools/brushshapes.h"
#include "widgets/gaction.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gintedit.h"
#include "widgets/gsliderrange.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstring>

const QString PaintToolBrushBased::mHelpText
    = QStringLiteral("Shift+Click | draw line from last click point\n[ | decrease brush size\n] | increase brush size");

// The changed area starts with a negative size and so counts as empty: clipChangedArea() returns
// false until something has been drawn.
PaintToolBrushBased::PaintToolBrushBased(const QIcon& icon, const QString& name, const QString& text,
                                         const QString& shortcut)
    : PaintTool(icon, name, text, shortcut), mChangedArea(0, 0, -1, -1)
{
    // During construction this runs the version in this class, not a subclass override.
    updateCursor();
    setupShortcuts();
}

PaintToolBrushBased::~PaintToolBrushBased()
{
    // The list owns the brush shapes; mBrush merely points at one of them.
    qDeleteAll(mBrushFunctions);
}

int PaintToolBrushBased::preferredDisplayMode() const
{
    return 1;
}

// Rows are numbered as the options are taken, and the caller adds its own below them. With opacity
// and hardness the next free row is 3; with no options it is 1.
QGridLayout* PaintToolBrushBased::setupEditWidget(QWidget* widget, int options)
{
    auto* grid = new QGridLayout(widget);
    int row = 0;

    mBrushSizeLabel = new QLabel(tr("Brush size"), widget);
    mBrushSizeEdit = new GIntEdit(widget, false);
    mBrushSizeEdit->setObjectName(QStringLiteral("BrushSize"));
    mBrushSizeEdit->setRange(GSliderRange<int>(1, 500, 1, 2, 20, 40, 100));
    // Set before the signal is connected, so filling in the starting value does not run
    // brushSizeChanged(). The rows below keep the same order.
    mBrushSizeEdit->setValue(mBrushSize);
    connect(mBrushSizeEdit, &GIntEdit::valueChanged, this, &PaintToolBrushBased::brushSizeChanged);
    grid->addWidget(mBrushSizeLabel, row, 0);
    grid->addWidget(mBrushSizeEdit, row, 1);
    ++row;

    if (options & HeightRow) {
        mHeightLabel = new QLabel(tr("Height"), widget);
        mHeightEdit = new GDoubleEdit(widget, true);
        mHeightEdit->setObjectName(QStringLiteral("Height"));
        mHeightEdit->setRange(GSliderRange<double>(0.1, 10, 200));
        mHeightEdit->setValue(mHeight);
        connect(mHeightEdit, &GDoubleEdit::valueChanged, this, &PaintToolBrushBased::heightChanged);
        grid->addWidget(mHeightLabel, row, 0);
        grid->addWidget(mHeightEdit, row, 1);
        ++row;
    }
    if (options & OpacityRow) {
        mOpacityLabel = new QLabel(tr("Opacity"), widget);
        mOpacityEdit = new GIntEdit(widget, true);
        mOpacityEdit->setObjectName(QStringLiteral("Opacity"));
        mOpacityEdit->setRange(GSliderRange<int>(1, 100));
        mOpacityEdit->setValue(mOpacity);
        connect(mOpacityEdit, &GIntEdit::valueChanged, this, &PaintToolBrushBased::opacityChanged);
        grid->addWidget(mOpacityLabel, row, 0);
        grid->addWidget(mOpacityEdit, row, 1);
        ++row;
    }
    if (options & HardnessRow) {
        mHardnessLabel = new QLabel(tr("Hardness"), widget);
        mHardnessEdit = new GIntEdit(widget, true);
        mHardnessEdit->setObjectName(QStringLiteral("Hardness"));
        mHardnessEdit->setRange(GSliderRange<int>(0, 100));
        mHardnessEdit->setValue(mHardness);
        connect(mHardnessEdit, &GIntEdit::valueChanged, this, &PaintToolBrushBased::hardnessChanged);
        grid->addWidget(mHardnessLabel, row, 0);
        grid->addWidget(mHardnessEdit, row, 1);
        ++row;
    }
    if (options & ContourRow) {
        mContourLabel = new QLabel(tr("Contour"), widget);
        mContourLayout = new QHBoxLayout();
        mContourGroup = new QButtonGroup(this);
        mContourGroup->setExclusive(true);
        setupBrushes();
        // The position in mBrushFunctions becomes the button's id, which contourChanged() uses as
        // an index into the same list.
        for (int i = 0; i < mBrushFunctions.size(); ++i)
            addToolButton(mBrushFunctions.at(i), i);
        mContourLayout->addStretch(100);
        connect(mContourGroup, &QButtonGroup::idClicked, this, &PaintToolBrushBased::contourChanged);
        grid->addWidget(mContourLabel, row, 0);
        grid->addLayout(mContourLayout, row, 1);
        ++row;
    } else {
        // Without a contour row there is one fixed shape, so mBrush is still set when a stroke
        // starts.
        mBrushFunctions.append(new CircularBrushRamp());
        mBrush = mBrushFunctions.last();
    }
    updateCursor();
    return grid;
}

void PaintToolBrushBased::setupBrushes()
{
    mBrushFunctions.append(new CircularBrushCos());
    mBrushFunctions.append(new CircularBrushRamp());
    mBrushFunctions.append(new CircularBrushCircle());
}

void PaintToolBrushBased::addToolButton(FloatBrushFunc* brush, int index)
{
    auto* action = new QAction(brush->icon(), tr("Brush contour %1").arg(index + 1), settingsWidget());
    action->setCheckable(true);
    action->setData(QVariant::fromValue(static_cast<void*>(brush)));
    auto* button = new QToolButton(settingsWidget());
    button->setDefaultAction(action);
    button->setIconSize(QSize(32, 32));
    button->setMinimumSize(40, 32);
    mContourLayout->addWidget(button);
    // Has to be asked before addButton(), after which the group is no longer empty.
    const bool first = mContourGroup->buttons().isEmpty();
    mContourGroup->addButton(button, index);
    // idClicked reports clicks, not setChecked(), so the starting brush is assigned here as well
    // as shown.
    if (first) {
        button->setChecked(true);
        mBrush = brush;
    }
}

void PaintToolBrushBased::setupShortcuts()
{
    auto* decrease = new QShortcut(QKeySequence(QStringLiteral("[")), settingsWidget());
    decrease->setContext(Qt::WindowShortcut);
    // Stays disabled until activate(). The keys apply to the whole window, and Qt treats two
    // enabled shortcuts with the same key as ambiguous, so brush tools sharing a window must not
    // have theirs enabled together.
    decrease->setEnabled(false);
    connect(decrease, &QShortcut::activated, this, &PaintToolBrushBased::decreaseBrushSize);
    auto* increase = new QShortcut(QKeySequence(QStringLiteral("]")), settingsWidget());
    increase->setContext(Qt::WindowShortcut);
    increase->setEnabled(false);
    connect(increase, &QShortcut::activated, this, &PaintToolBrushBased::increaseBrushSize);
    mShortcuts.append(decrease);
    mShortcuts.append(increase);
}

void PaintToolBrushBased::setHardness(int hardness)
{
    mHardness = hardness;
    // A tool without a hardness row has no edit, so the field above is written directly and does
    // not rely on the edit's signal.
    if (mHardnessEdit)
        mHardnessEdit->setValue(hardness);
}

float PaintToolBrushBased::rimWidthRel() const
{
    // The soft rim as a share of the brush: hardness 100 gives 0, 75 gives 0.25 and 0 gives 1.
    return float(100 - mHardness) / 100.0f;
}

void PaintToolBrushBased::brushSizeChanged(int width)
{
    // Stored before parameterChanged(), so an override of that hook reads the new value.
    mBrushSize = width;
    parameterChanged();
    updateCursor();
}

void PaintToolBrushBased::heightChanged(double height)
{
    mHeight = height;
    parameterChanged();
}

void PaintToolBrushBased::opacityChanged(int opacity)
{
    mOpacity = opacity;
    parameterChanged();
}

void PaintToolBrushBased::hardnessChanged(int hardness)
{
    mHardness = hardness;
    parameterChanged();
    updateCursor();
}

void PaintToolBrushBased::contourChanged(int index)
{
    if (index < 0 || index >= mBrushFunctions.size())
        return;
    mBrush = mBrushFunctions.at(index);
    parameterChanged();
}

void PaintToolBrushBased::increaseBrushSize()
{
    if (!mBrushSizeEdit)
        return;
    mBrushSizeEdit->moveSlider(1);
    // Read back from the edit, which keeps the size within the range set for the slider.
    mBrushSize = mBrushSizeEdit->value();
    parameterChanged();
    updateCursor();
}

void PaintToolBrushBased::decreaseBrushSize()
{
    if (!mBrushSizeEdit)
        return;
    mBrushSizeEdit->moveSlider(-1);
    mBrushSize = mBrushSizeEdit->value();
    parameterChanged();
    updateCursor();
}

void PaintToolBrushBased::updateCursor()
{
    ScalableToolCursor cursor(QSizeF(mBrushSize, mBrushSize));
    cursor.addCircle(float(mBrushSize) * 0.5f, false);
    // The inner circle marks where the soft rim begins. Size 40 at hardness 75 gives an outer
    // radius of 20 and an inner one of 15.
    cursor.addCircle(float(mBrushSize) * (1.0f - float(100 - mHardness) / 100.0f) * 0.5f, false);
    emit cursorChanged(cursor);
}

void PaintToolBrushBased::parameterChanged() {}

void PaintToolBrushBased::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintTool::activate(texture, normalMap, selection);
    resetCanvas(normalMap.size());
    mStrokeBaseMap = normalMap;
    mNormalMap = normalMap;
    // mLastPoint comes from an earlier activation, so the first Shift press must start a new
    // stroke and not draw a line from there.
    mCanContinueStroke = false;
    emit interactionModeChanged(Paint);
    updateCursor();
    for (QShortcut* shortcut : std::as_const(mShortcuts))
        shortcut->setEnabled(true);
}

void PaintToolBrushBased::deactivate()
{
    for (QShortcut* shortcut : std::as_const(mShortcuts))
        shortcut->setEnabled(false);
    PaintTool::deactivate();
}

// A changed map ends the chance to extend the last stroke. With an unchanged size, the base map
// and canvas are kept until the next press, so a stroke in progress goes on over the map it began
// with. With a new size they no longer fit and are replaced at once.
void PaintToolBrushBased::updateNormalMap(AngleImage normalmap)
{
    mNormalMap = normalmap;
    mCanContinueStroke = false;
    if (mCanvas.size() != normalmap.size()) {
        resetCanvas(normalmap.size());
        mStrokeBaseMap = normalmap;
    }
}

void PaintToolBrushBased::resetCanvas(const QSize& size)
{
    if (mCanvas.size() == size) {
        clearCanvas();
    } else {
        mCanvas = FloatImage(size, 0.0f);
        // A new canvas is zero throughout, so nothing is left to clear.
        mDirtyCanvasArea = QRect();
    }
    mStrokeArea = QRect();
}

void PaintToolBrushBased::clearCanvas()
{
    // Areas are recorded before they are clipped, so they can reach past the canvas; without this
    // intersection the loop would write outside the buffer.
    const QRect area = mDirtyCanvasArea & mCanvas.rect();
    if (!area.isEmpty()) {
        float* samples = mCanvas.data();
        // Zeroes just the touched part of each row, which keeps a small stroke cheap on a large
        // map. On a canvas 100 wide, an area starting at (10, 5) begins at sample 5 * 100 + 10 =
        // 510. The cast to qsizetype keeps the product from overflowing int.
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memset(samples + qsizetype(y) * mCanvas.width() + area.left(), 0, sizeof(float) * size_t(area.width()));
    }
    mDirtyCanvasArea = QRect();
    mStrokeArea = QRect();
}

// Returns false when nothing visible changed, and the caller then skips its preview. On a 64 x 64
// canvas, an area at x = -5 that is 20 wide becomes x = 0 and 15 wide, so the pieces cut from the
// maps stay inside them.
bool PaintToolBrushBased::clipChangedArea()
{
    if (mChangedArea.isEmpty())
        return false;
    mChangedArea &= mCanvas.rect();
    return !mChangedArea.isEmpty();
}

void PaintToolBrushBased::mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                     Qt::KeyboardModifiers modifiers)
{
    PaintTool::mousePress(pos, pressure, buttons, modifiers);
    // Moves the origin to the centre of the first pixel: the centre of pixel 3 is at 3.5 and
    // becomes 3.0.
    const QVector2D p(float(pos.x() - 0.5), float(pos.y() - 0.5));
    if ((modifiers & Qt::ShiftModifier) && mCanContinueStroke) {
        // The canvas and base map still belong to the previous stroke. The whole map is previewed
        // from them first, then the line from mLastPoint is added to the same coverage, so both
        // parts form one stroke.
        mChangedArea = mStrokeBaseMap.rect();
        emitChange();
        continuePainting(p, pressure);
    } else {
        // The snapshot that the previews of this stroke start from; the canvas must be cleared
        // with it, or old coverage would be painted again.
        mStrokeBaseMap = mNormalMap;
        if (mCanvas.size() != mNormalMap.size())
            resetCanvas(mNormalMap.size());
        else
            clearCanvas();
        startPainting(p, pressure);
    }
    // Tells clearCanvas() what to erase later. An area missed here would leave its coverage behind
    // in the next stroke.
    mDirtyCanvasArea |= mChangedArea;
    mStrokeArea |= mChangedArea;
    mLastPoint = p;
    emitChange();
}

void PaintToolBrushBased::mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers modifiers)
{
    PaintTool::mouseMove(pos, pressure, buttons, modifiers);
    // The pointer also moves without a button held, and that must not paint.
    if (!(buttons & Qt::LeftButton))
        return;
    const QVector2D p(float(pos.x() - 0.5), float(pos.y() - 0.5));
    continuePainting(p, pressure);
    mDirtyCanvasArea |= mChangedArea;
    mStrokeArea |= mChangedArea;
    // Updated after continuePainting(), which uses the old value as the start of its segment.
    mLastPoint = p;
    emitChange();
}

void PaintToolBrushBased::mouseRelease(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers)
{
    PaintTool::mouseRelease(pos, pressure, buttons, modifiers);
    // Nothing is drawn at the release position; the commit follows the last preview sent.
    emit commitNormalMap(action()->iconText());
    // Set after the commit: if that signal leads straight back to updateNormalMap(), the call
    // clears the flag, and setting it earlier would lose the Shift line.
    mCanContinueStroke = true;
}
