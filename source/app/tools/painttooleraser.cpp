/*
 * Fades the normal map towards flat under the brush. Starting and continuing a stroke draw erase
 * strength into the shared canvas, and emitChange then uses that canvas as a mask over the
 * stroke's base map to send a preview of the changed area. eraseAll bypasses the canvas and works
 * on the current map itself, with the opacity setting as its strength.
 */
#include "tools/painttooleraser.h"

#include "imaging/angleimagepainter.h"
#include "imaging/capsulebrushprojector.h"
#include "widgets/gsvgicon.h"
#include "widgets/widgethelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

PaintToolEraser::PaintToolEraser()
    : PaintToolBrushBased(GSvgIcon(QStringLiteral(":/painttoolicons/eraser.svg")), QStringLiteral("Erase"),
                          QStringLiteral("Eraser Tool"), QStringLiteral("E"))
{
    QWidget* widget = settingsWidget();
    QGridLayout* grid = setupEditWidget(widget, OpacityRow | HardnessRow);
    mEraseAllButton = new QPushButton(tr("Erase all"), widget);
    mEraseAllButton->setObjectName(QStringLiteral("EraseAll"));
    connect(mEraseAllButton, &QPushButton::clicked, this, &PaintToolEraser::eraseAll);
    grid->addWidget(mEraseAllButton, 3, 0, 1, 2, Qt::AlignLeft);
    grid->setRowMinimumHeight(4, 16);
    grid->setRowStretch(4, 1);
    grid->addWidget(WidgetHelper::createHelpLabel(mHelpText, widget), 5, 0, 1, 2);
    // The base starts with a hardness of 0, so the eraser sets its own default here.
    setHardness(50);
}

void PaintToolEraser::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintToolBrushBased::activate(texture, normalMap, selection);
    updateSelection(selection);
}

void PaintToolEraser::updateSelection(FloatImage selection)
{
    mEraseAllButton->setText(selection.isEmpty() ? tr("Erase all") : tr("Erase selection"));
}

void PaintToolEraser::startPainting(const QVector2D& pos, float pressure)
{
    mBrush->setSize(QSizeF(mBrushSize, mBrushSize));
    mBrush->setRimWidthRel(rimWidthRel());
    // Opacity 50 at pressure 0.5 gives a strength of 0.25. Size and rim are set only here and hold
    // for the stroke, while opacity and pressure are read again at each step.
    mBrush->setMagnitude(float(mOpacity) / 100.0f * pressure);
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, pos, pos, mCanvas);
}

void PaintToolEraser::continuePainting(const QVector2D& pos, float pressure)
{
    mBrush->setMagnitude(pressure * float(mOpacity) / 100.0f);
    // Max keeps the strongest value per pixel, so crossing a spot twice in one stroke at equal
    // strength erases it no further.
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, mLastPoint, pos, mCanvas);
}

void PaintToolEraser::emitChange()
{
    if (!clipChangedArea())
        return;
    AngleImage preview = mStrokeBaseMap.subImage(mChangedArea);
    AngleImagePainter painter(&preview);
    painter.setMask(mCanvas.subImage(mChangedArea));
    painter.fillRect<AngleBlendMode::Overlay>(0, 0, preview.width(), preview.height(), AngleImage::Pixel(0, 0));
    emit temporaryNormalMapChanged(preview, mChangedArea);
}

void PaintToolEraser::eraseAll()
{
    if (mNormalMap.isEmpty())
        return;
    AngleImagePainter painter(&mNormalMap);
    painter.setMask(FloatImage(mNormalMap.size(), float(mOpacity) / 100.0f));
    painter.fillRect<AngleBlendMode::Set>(0, 0, mNormalMap.width(), mNormalMap.height(), AngleImage::Pixel(0, 0));
    // The commit signal carries only a label, so the changed map has to go out first.
    emit temporaryNormalMapChanged(mNormalMap);
    emit commitNormalMap(QStringLiteral("Erase all"));
}
