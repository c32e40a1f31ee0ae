/*
 * Smooths the map under the brush by blending in a blurred copy of it, which a worker prepares in
 * advance. A new map or radius goes into mParams and requestBlur() marks the present copy as out
 * of date; newBlurredImageAvailable() accepts a result as current when it matches mParams. Strokes
 * collect coverage in mCanvas as in the base class, and emitChange() uses that coverage to mix the
 * copy into the stroke's base map. Starting a stroke and blurAll() wait for the worker, while
 * later moves do not.
 */
#include "tools/painttoolblurbrush.h"

#include "imaging/angleimagepainter.h"
#include "imaging/blur.h"
#include "imaging/capsulebrushprojector.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gsliderrange.h"
#include "widgets/gsvgicon.h"
#include "widgets/widgethelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLabel>
#include <QPushButton>

// An empty map or a radius of 0 or less returns the map unchanged.
AngleImage PaintToolBlurJob::run(PaintToolBlurParams params)
{
    AngleImage map = params.normalMap;
    if (map.width() >= 1 && map.height() >= 1 && params.radius > 0)
        Blur::gaussianBlur(map, params.radius);
    return map;
}

// A request holds the complete map and radius, so nothing from the older one needs to be kept.
PaintToolBlurParams PaintToolBlurJob::mergeParameters(const PaintToolBlurParams& older,
                                                      const PaintToolBlurParams& newer)
{
    Q_UNUSED(older);
    return newer;
}

PaintToolBlurJob::~PaintToolBlurJob() = default;

PaintToolBlurBrush::PaintToolBlurBrush()
    : PaintToolBrushBased(GSvgIcon(QStringLiteral(":/painttoolicons/smooth.svg")), QStringLiteral("Smoothen"),
                          QStringLiteral("Smoothness brush"), QString()),
      mWorker(&mAlgorithm, true)
{
    QWidget* widget = settingsWidget();
    QGridLayout* grid = setupEditWidget(widget, 0);
    // There is no hardness row in this tool, so this value stays: a rim of half the brush, by
    // rimWidthRel().
    mHardness = 50;

    mSmoothnessEdit = new GDoubleEdit(widget, false);
    mSmoothnessEdit->setObjectName(QStringLiteral("Smoothness"));
    mSmoothnessEdit->setRange(GSliderRange<double>(0.5, 10, 50));
    mSmoothnessEdit->setValue(mParams.radius);
    connect(mSmoothnessEdit, &GDoubleEdit::valueChanged, this, &PaintToolBlurBrush::blurRadiusChanged);
    grid->addWidget(new QLabel(tr("Smoothness"), widget), 1, 0);
    grid->addWidget(mSmoothnessEdit, 1, 1);

    mSmoothenButton = new QPushButton(tr("Smoothen all"), widget);
    mSmoothenButton->setObjectName(QStringLiteral("SmoothenAll"));
    connect(mSmoothenButton, &QPushButton::clicked, this, &PaintToolBlurBrush::blurAll);
    grid->addWidget(mSmoothenButton, 2, 0, 1, 2, Qt::AlignLeft);
    grid->setRowMinimumHeight(3, 16);
    grid->setRowStretch(3, 1);
    grid->addWidget(WidgetHelper::createHelpLabel(mHelpText, widget), 4, 0, 1, 2);

    // Not part of the rows: shown only when the blurred copy could not be made.
    mFailureLabel = new QLabel(widget);
    mFailureLabel->setObjectName(QStringLiteral("SmoothenFailed"));
    mFailureLabel->setWordWrap(true);
    mFailureLabel->hide();
    grid->addWidget(mFailureLabel, 5, 0, 1, 2);

    connect(&mWorker, &AsyncUpdateThreadBase::resultAvailable, this, &PaintToolBlurBrush::newBlurredImageAvailable);
    connect(&mWorker, &AsyncUpdateThreadBase::updateFailed, this, &PaintToolBlurBrush::blurFailed);
    updateCursor();
}

// Members are destroyed in reverse order of declaration, so mWorker goes before the mAlgorithm it
// was given a pointer to. Keep that order in the class.
PaintToolBlurBrush::~PaintToolBlurBrush() = default;

void PaintToolBlurBrush::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintToolBrushBased::activate(texture, normalMap, selection);
    // Must be set before requestBlur(), which sends mParams as it stands.
    mParams.normalMap = normalMap;
    updateSelection(selection);
    requestBlur();
}

void PaintToolBlurBrush::updateNormalMap(AngleImage normalmap)
{
    PaintToolBrushBased::updateNormalMap(normalmap);
    mParams.normalMap = normalmap;
    requestBlur();
}

void PaintToolBlurBrush::updateSelection(FloatImage selection)
{
    mSmoothenButton->setText(selection.isEmpty() ? tr("Smoothen all") : tr("Smoothen selection"));
}

// The outer cursor circle depends on the radius, so the cursor is rebuilt along with the blur.
void PaintToolBlurBrush::blurRadiusChanged(double radius)
{
    mParams.radius = radius;
    requestBlur();
    updateCursor();
}

void PaintToolBlurBrush::requestBlur()
{
    // Lowered before the worker starts, so a copy made for the previous map or radius is not
    // painted in the meantime.
    mBlurredMapCurrent = false;
    mWorker.startUpdate(mParams);
}

void PaintToolBlurBrush::newBlurredImageAvailable()
{
    mBlurredMap = mWorker.lastResult();
    const PaintToolBlurParams& done = mWorker.lastResultParameters();
    // The result may belong to an earlier request. If the radius went from 3 to 5 while the blur
    // for 3 was running, that result arrives with radius 3, does not match, and is not painted.
    mBlurredMapCurrent = done.normalMap == mParams.normalMap && done.radius == mParams.radius;
    if (mBlurredMapCurrent)
        mFailureLabel->hide();
}

// The copy needs no marking here, since requestBlur() has already lowered mBlurredMapCurrent.
void PaintToolBlurBrush::blurFailed(const QString& message)
{
    mFailureLabel->setText(tr("Smoothing failed: %1").arg(message));
    mFailureLabel->show();
}

bool PaintToolBlurBrush::waitForBlurredMap()
{
    // The flag is raised only in newBlurredImageAvailable(), so this returns true only if that
    // slot has run by the time the wait ends.
    mWorker.waitForCompletion();
    return mBlurredMapCurrent && mBlurredMap.size() == mStrokeBaseMap.size();
}

void PaintToolBlurBrush::updateCursor()
{
    // A blurred pixel draws on neighbours across the whole kernel, so the outer circle shows the
    // area that influences the result. With a kernel of 7 and a brush of 20, d is 26: the outer
    // radius is 13 and the inner one 10.
    const int k = Blur::kernelSizeForRadius(mParams.radius);
    const int d = k + mBrushSize - 1;
    ScalableToolCursor cursor(QSizeF(d, d));
    cursor.addCircle(float(d) / 2.0f, true);
    cursor.addCircle(float(mBrushSize) / 2.0f, false);
    emit cursorChanged(cursor);
}

void PaintToolBlurBrush::startPainting(const QVector2D& pos, float pressure)
{
    // The base class has already set mStrokeBaseMap, so the sizes compared are those of this
    // stroke. The answer can be ignored because emitChange() makes the same test before it shows
    // anything.
    waitForBlurredMap();
    mBrush->setSize(QSizeF(mBrushSize, mBrushSize));
    mBrush->setRimWidthRel(rimWidthRel());
    mBrush->setMagnitude(pressure * (float(mOpacity) / 100.0f));
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, pos, pos, mCanvas);
}

void PaintToolBlurBrush::continuePainting(const QVector2D& pos, float pressure)
{
    mBrush->setMagnitude(pressure * (float(mOpacity) / 100.0f));
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, mLastPoint, pos, mCanvas);
}

void PaintToolBlurBrush::emitChange()
{
    if (!clipChangedArea())
        return;
    // Without the blurred copy of this map the stroke would paint an older map's
    // slopes back in; it shows nothing instead and the failure says why.
    if (!mBlurredMapCurrent || mBlurredMap.size() != mStrokeBaseMap.size())
        return;
    // Both pieces are cut from the same rectangle, so their pixels line up in the overlay. Taking
    // the unpainted base each time keeps repeated passes from adding up.
    const AngleImage blurred = mBlurredMap.subImage(mChangedArea);
    AngleImage piece = mStrokeBaseMap.subImage(mChangedArea);
    AngleImagePainter painter(&piece);
    painter.setMask(mCanvas.subImage(mChangedArea));
    painter.overlay<AngleBlendMode::Overlay>(blurred, piece.rect());
    emit temporaryNormalMapChanged(piece, mChangedArea);
}

void PaintToolBlurBrush::blurAll()
{
    // Two empty maps also agree in size, hence the separate test for an empty copy.
    if (!waitForBlurredMap() || mBlurredMap.isEmpty())
        return;
    // Both maps are replaced before the signals go out, so a slot that calls back, or a following
    // Shift line, works from the smoothed map.
    mNormalMap = mBlurredMap;
    mStrokeBaseMap = mBlurredMap;
    emit temporaryNormalMapChanged(mBlurredMap);
    emit commitNormalMap(QStringLiteral("Blur all"));
}
