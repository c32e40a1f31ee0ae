/*
 * Draws a ridge or a groove into the height canvas, which the base class turns into slopes for the
 * preview. The settings fix a signed scale when a stroke starts, and pressure multiplies it at
 * each step. The sign of that scale also picks the blend mode in stamp, so raising and lowering
 * share one path.
 */
#include "tools/painttoolheightbrush.h"

#include "imaging/capsulebrushprojector.h"
#include "widgets/gsvgicon.h"
#include "widgets/widgethelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>

PaintToolHeightBrush::PaintToolHeightBrush()
    : PaintToolBrushBasedOnNormalMap(GSvgIcon(QStringLiteral(":/painttoolicons/chisel.svg")), QStringLiteral("Height"),
                                     QStringLiteral("Height brush"), QStringLiteral("B"))
{
    QWidget* widget = settingsWidget();
    QGridLayout* grid = setupEditWidget(widget, HeightRow | HardnessRow | ContourRow);

    mUpButton = new QRadioButton(tr("Up"), widget);
    mUpButton->setObjectName(QStringLiteral("DirectionUp"));
    mDownButton = new QRadioButton(tr("Down"), widget);
    mDownButton->setObjectName(QStringLiteral("DirectionDown"));
    auto* directions = new QHBoxLayout();
    directions->addWidget(mUpButton);
    directions->addWidget(mDownButton);
    directions->addStretch();
    grid->addWidget(new QLabel(tr("Direction"), widget), 4, 0);
    grid->addLayout(directions, 4, 1);
    // Radio buttons with the same parent exclude each other, so checking Down unchecks Up and
    // arrives here as false; one connection covers both directions.
    connect(mUpButton, &QRadioButton::toggled, this, &PaintToolHeightBrush::directionChanged);
    mUpButton->setChecked(true);

    grid->setRowMinimumHeight(5, 16);
    grid->setRowStretch(5, 1);
    grid->addWidget(WidgetHelper::createHelpLabel(mHelpText + QStringLiteral("\nX | toggle up/down"), widget), 6, 0, 1,
                    2);

    auto* toggle = new QShortcut(QKeySequence(QStringLiteral("X")), widget);
    toggle->setContext(Qt::WindowShortcut);
    // The shortcut has no effect until it is enabled; it joins the base's list so that it can be
    // handled together with the other brush shortcuts.
    toggle->setEnabled(false);
    connect(toggle, &QShortcut::activated, this, &PaintToolHeightBrush::toggleDirection);
    mShortcuts.append(toggle);
}

void PaintToolHeightBrush::directionChanged(bool up)
{
    mDirectionUp = up;
}

void PaintToolHeightBrush::toggleDirection()
{
    // Goes through the buttons instead of setting the flag, so the panel and mDirectionUp stay in
    // step.
    if (mDirectionUp)
        mDownButton->setChecked(true);
    else
        mUpButton->setChecked(true);
}

void PaintToolHeightBrush::startPainting(const QVector2D& pos, float pressure)
{
    // Height is a percentage of the brush radius: size 30 and height 10 give 0.5 * 30 * 10 / 100 =
    // 1.5, or -1.5 when lowering. Changing direction or height during a stroke takes effect with
    // the next one.
    mScale = 0.5 * mBrushSize * mHeight / 100.0;
    if (!mDirectionUp)
        mScale = -mScale;
    mBrush->setSize(QSizeF(mBrushSize, mBrushSize));
    mBrush->setMagnitude(float(pressure * mScale));
    mBrush->setRimWidthRel(rimWidthRel());
    mChangedArea = stamp(pos, pos);
}

void PaintToolHeightBrush::continuePainting(const QVector2D& pos, float pressure)
{
    mBrush->setMagnitude(float(pressure * mScale));
    mChangedArea = stamp(mLastPoint, pos);
}

QRect PaintToolHeightBrush::stamp(const QVector2D& from, const QVector2D& to)
{
    // Negative heights would lose to a zeroed canvas under Max, so lowering needs Min. A scale of
    // zero also takes the Min branch.
    if (mScale > 0)
        return CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, from, to, mCanvas);
    return CapsuleBrushProjector::drawLine<FloatBlendMode::Min>(*mBrush, from, to, mCanvas);
}
