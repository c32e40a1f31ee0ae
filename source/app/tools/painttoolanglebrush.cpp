/*
 * Blends the map towards one target value, by strokes or over the whole map at once. The base
 * class handles the stroke: it calls startPainting() and continuePainting() to write coverage into
 * mCanvas, then emitChange() to blend the target over the stroke's base map through that coverage.
 * Presses and moves with the left button and Alt alone are diverted to sampling, which replaces
 * the target and leaves the canvas untouched. The picker, its signal and the sampling all meet in
 * mTargetAngle, which the next preview or fill reads.
 */
#include "tools/painttoolanglebrush.h"

#include "imaging/angleimagepainter.h"
#include "imaging/capsulebrushprojector.h"
#include "tools/anglepicker.h"
#include "widgets/gsvgicon.h"
#include "widgets/gsvgpixmap.h"
#include "widgets/widgethelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLabel>
#include <QPushButton>

#include <climits>
#include <cmath>

PaintToolAngleBrush::PaintToolAngleBrush()
    : PaintToolBrushBased(GSvgIcon(QStringLiteral(":/painttoolicons/set.svg")), QStringLiteral("Angle"),
                          QStringLiteral("Angle brush"), QStringLiteral("Y"))
{
    QWidget* widget = settingsWidget();
    // Brush size, opacity and hardness take rows 0 to 2, so the rows added here start at 3.
    // Changing the options means renumbering them.
    QGridLayout* grid = setupEditWidget(widget, OpacityRow | HardnessRow);
    mAnglePicker = new AnglePicker(widget);
    connect(mAnglePicker, &AnglePicker::pixelValueChanged, this, &PaintToolAngleBrush::setTargetAngle);
    grid->addWidget(new QLabel(tr("Angle"), widget), 3, 0);
    grid->addWidget(mAnglePicker, 3, 1);
    mFillButton = new QPushButton(tr("Fill all"), widget);
    mFillButton->setObjectName(QStringLiteral("Fill"));
    connect(mFillButton, &QPushButton::clicked, this, &PaintToolAngleBrush::fill);
    grid->addWidget(mFillButton, 4, 0, 1, 2, Qt::AlignLeft);
    grid->setRowMinimumHeight(5, 16);
    grid->setRowStretch(5, 1);
    grid->addWidget(
        WidgetHelper::createHelpLabel(mHelpText + QStringLiteral("\nhold Alt | pick angle from image"), widget), 6, 0,
        1, 2);
}

int PaintToolAngleBrush::preferredDisplayMode() const
{
    return 2;
}

void PaintToolAngleBrush::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintToolBrushBased::activate(texture, normalMap, selection);
    // The base activate() does not pass the selection on, so the button text is brought up to date
    // here.
    updateSelection(selection);
    mTexture = texture;
    // A stroke left unfinished in an earlier activation must not let an Alt release commit
    // something now.
    mStroking = false;
}

void PaintToolAngleBrush::updateTexture(QImage image)
{
    mTexture = image;
}

void PaintToolAngleBrush::updateSelection(FloatImage selection)
{
    mFillButton->setText(selection.isEmpty() ? tr("Fill all") : tr("Fill selection"));
}

void PaintToolAngleBrush::setTargetAngle(AngleImage::Pixel targetAngle)
{
    mTargetAngle = targetAngle;
}

void PaintToolAngleBrush::mousePress(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                     Qt::KeyboardModifiers modifiers)
{
    // Exact comparison: with a further button or modifier held, the press paints. Returning before
    // the base call also keeps a pick out of the usage count and preserves the last point for a
    // Shift line.
    if (buttons == Qt::LeftButton && modifiers == Qt::AltModifier) {
        sampleAngleAtPosition(pos);
        return;
    }
    PaintToolBrushBased::mousePress(pos, pressure, buttons, modifiers);
    mStroking = true;
}

void PaintToolAngleBrush::mouseMove(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers modifiers)
{
    if (buttons == Qt::LeftButton && modifiers == Qt::AltModifier) {
        sampleAngleAtPosition(pos);
        return;
    }
    PaintToolBrushBased::mouseMove(pos, pressure, buttons, modifiers);
}

void PaintToolAngleBrush::mouseRelease(const QPointF& pos, float pressure, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers)
{
    // Alt alone only sampled. A stroke begun without Alt is committed even when Alt is
    // held at its release, so the screen never shows an edit the document lacks.
    if ((modifiers & Qt::AltModifier) && !mStroking)
        return;
    // From here on, the release that ends an Alt pick is ignored again until another stroke is
    // pressed.
    mStroking = false;
    PaintToolBrushBased::mouseRelease(pos, pressure, buttons, modifiers);
}

void PaintToolAngleBrush::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    PaintToolBrushBased::keyPress(key, modifiers);
    if (modifiers & Qt::AltModifier) {
        GSvgPixmap pixmap(QStringLiteral(":/painttoolicons/angle_picker_1_bw.svg"), QSize(24, 24));
        emit cursorChanged(ScalableToolCursor(pixmap, 9, 18));
    }
}

void PaintToolAngleBrush::keyRelease(int key, Qt::KeyboardModifiers modifiers)
{
    PaintToolBrushBased::keyRelease(key, modifiers);
    // Releasing some other key while Alt is still down must not bring the brush circles back.
    if (modifiers & Qt::AltModifier)
        return;
    updateCursor();
}

void PaintToolAngleBrush::sampleAngleAtPosition(const QPointF& pos)
{
    // Converting a double outside the range of int is undefined, so the value is clamped first.
    // NaN fails the >= test and becomes INT_MIN, which the rectangle tests below then reject.
    const auto toInt = [](double v) {
        const double r = std::round(v);
        if (!(r >= double(INT_MIN)))
            return INT_MIN;
        if (r > double(INT_MAX))
            return INT_MAX;
        return int(r);
    };
    const QPoint p(toInt(pos.x()), toInt(pos.y()));
    if (!mStrokeBaseMap.rect().contains(p) || !mNormalMap.rect().contains(p))
        return;
    // Stays default-constructed where the texture is fully transparent. Where the texture has no
    // pixel, for instance when it is null, the map's value is taken.
    AngleImage::Pixel value;
    const bool transparent = mTexture.valid(p) && qAlpha(mTexture.pixel(p)) == 0;
    if (!transparent)
        value = mNormalMap.pixel(p.x(), p.y());
    mTargetAngle = value;
    mAnglePicker->setPixelValue(value);
}

// A line from pos to pos makes a single dab. Opacity 50 at pressure 0.5 gives a magnitude of 0.25.
// Size and rim are set here and continuePainting() leaves them alone, changing just the magnitude
// as the pressure varies.
void PaintToolAngleBrush::startPainting(const QVector2D& pos, float pressure)
{
    mBrush->setSize(QSizeF(mBrushSize, mBrushSize));
    mBrush->setRimWidthRel(rimWidthRel());
    mBrush->setMagnitude(float(mOpacity) / 100.0f * pressure);
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, pos, pos, mCanvas);
}

void PaintToolAngleBrush::continuePainting(const QVector2D& pos, float pressure)
{
    mBrush->setMagnitude(pressure * float(mOpacity) / 100.0f);
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, mLastPoint, pos, mCanvas);
}

// Starts from the stroke's base map, not from the last preview, because mCanvas holds the coverage
// of the whole stroke so far. If a pixel's coverage grows from 0.4 to 0.7, it is blended once at
// 0.7 and not a second time on top of the 0.4.
void PaintToolAngleBrush::emitChange()
{
    if (!clipChangedArea())
        return;
    AngleImage preview = mStrokeBaseMap.subImage(mChangedArea);
    AngleImagePainter painter(&preview);
    painter.setMask(mCanvas.subImage(mChangedArea));
    painter.fillRect<AngleBlendMode::Overlay>(0, 0, preview.width(), preview.height(), mTargetAngle);
    emit temporaryNormalMapChanged(preview, mChangedArea);
}

void PaintToolAngleBrush::fill()
{
    if (mNormalMap.isEmpty())
        return;
    AngleImage map = mNormalMap;
    AngleImagePainter painter(&map);
    // A uniform mask stands in for the canvas: opacity 80 blends at 0.8 everywhere.
    painter.setMask(FloatImage(map.size(), float(mOpacity) / 100.0f));
    painter.fillRect<AngleBlendMode::Overlay>(0, 0, map.width(), map.height(), mTargetAngle);
    emit temporaryNormalMapChanged(map);
    emit commitNormalMap(QStringLiteral("Fill"));
}
