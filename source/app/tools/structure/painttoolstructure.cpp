/*
 * Paints the relief of a pattern image into a normal map. The setting slots write to mParams and
 * call updateStructure, which gives one worker a small preview and another the relief at map size;
 * the results come back through slots into mPreviewLabel and mRelief. A stroke draws its strength
 * into mCanvas, and emitChange adds mRelief to the stroke's base map through that mask, while
 * fillAll adds it without a stroke. Both ways wait for the relief worker before they start.
 */
#include "tools/structure/painttoolstructure.h"

#include "imaging/angleimagepainter.h"
#include "imaging/capsulebrushprojector.h"
#include "tools/filters/filtericons.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gintedit.h"
#include "widgets/gsvgicon.h"
#include "widgets/widgethelper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

// The comma expression registers the icon resources before GSvgIcon gets its path, as base
// arguments are evaluated before the body runs. Members are initialised in the order of their
// declaration, so both algorithms have to be declared ahead of the workers that take them.
PaintToolStructure::PaintToolStructure()
    : PaintToolBrushBased((FilterIcons::registerResources(), GSvgIcon(QStringLiteral(":/painttoolicons/structure.svg"))),
                          QStringLiteral("Structure"), QStringLiteral("Structure brush"), QStringLiteral("S")),
      mPatterns(QStringLiteral("patterns")),
      mPreviewAlgorithm(new PaintToolStructurePreviewJob),
      mReliefAlgorithm(new PaintToolStructureJob),
      mPreviewWorker(new AsyncUpdateThread<PaintToolStructureParams, QImage>(mPreviewAlgorithm, true)),
      mReliefWorker(new AsyncUpdateThread<PaintToolStructureParams, AngleImage>(mReliefAlgorithm, true))
{
    // The combo box below selects its first entry before its signal is connected, so that pattern
    // is set here by hand. names() and the box list in the same order, which keeps the two in
    // agreement.
    const QStringList names = mPatterns.names();
    if (!names.isEmpty())
        mParams.pattern = mPatterns.image(names.first());
    // Must match the values given to the edits below, which are set before their signals are
    // connected and so do not reach mParams.
    mParams.intensity = 1.0;
    mParams.rotation = 0.0;
    mParams.scale = 1.0;
    setHardness(50);

    connect(mPreviewWorker, &AsyncUpdateThreadBase::resultAvailable, this,
            &PaintToolStructure::newStructurePreviewAvailable);
    connect(mReliefWorker, &AsyncUpdateThreadBase::resultAvailable, this,
            &PaintToolStructure::newStructureNormalmapAvailable);
    connect(mPreviewWorker, &AsyncUpdateThreadBase::updateFailed, this, &PaintToolStructure::showFailure);
    connect(mReliefWorker, &AsyncUpdateThreadBase::updateFailed, this, &PaintToolStructure::showFailure);

    QWidget* widget = settingsWidget();
    QGridLayout* grid = setupEditWidget(widget, HardnessRow);
    int row = grid->rowCount();

    mPatternCombo = mPatterns.combobox(widget);
    mPatternCombo->setObjectName(QStringLiteral("Pattern"));
    mPatternCombo->setMinimumWidth(120);
    auto* patternBox = new QHBoxLayout;
    patternBox->addWidget(mPatternCombo);
    patternBox->addSpacing(16);
    grid->addWidget(new QLabel(QStringLiteral("Pattern"), widget), row, 0);
    grid->addLayout(patternBox, row++, 1);
    connect(mPatternCombo, &QComboBox::currentTextChanged, this, &PaintToolStructure::patternImageChanged);

    mPreviewLabel = new QLabel(widget);
    mPreviewLabel->setObjectName(QStringLiteral("Preview"));
    grid->addWidget(mPreviewLabel, row++, 1);

    mIntensityEdit = new GDoubleEdit(widget, false);
    mIntensityEdit->setObjectName(QStringLiteral("Intensity"));
    mIntensityEdit->setRange(GSliderRange<double>(0.1, 4, 20));
    mIntensityEdit->setValue(1.0);
    grid->addWidget(new QLabel(QStringLiteral("Intensity"), widget), row, 0);
    grid->addWidget(mIntensityEdit, row++, 1);
    connect(mIntensityEdit, &GDoubleEdit::valueChanged, this, &PaintToolStructure::intensityChanged);

    // Radio buttons under one parent exclude each other, so toggled of Up reports a switch to Down
    // as well.
    mDirectionUp = new QRadioButton(tr("Up"), widget);
    mDirectionUp->setObjectName(QStringLiteral("DirectionUp"));
    mDirectionDown = new QRadioButton(tr("Down"), widget);
    mDirectionDown->setObjectName(QStringLiteral("DirectionDown"));
    auto* directions = new QHBoxLayout;
    directions->addWidget(mDirectionUp);
    directions->addWidget(mDirectionDown);
    directions->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Direction"), widget), row, 0);
    grid->addLayout(directions, row++, 1);

    mScaleEdit = new GIntEdit(widget, true);
    mScaleEdit->setObjectName(QStringLiteral("Scale"));
    mScaleEdit->setRange(GSliderRange<int>(10, 100));
    mScaleEdit->setValue(100);
    grid->addWidget(new QLabel(QStringLiteral("Scale"), widget), row, 0);
    grid->addWidget(mScaleEdit, row++, 1);
    connect(mScaleEdit, &GIntEdit::valueChanged, this, &PaintToolStructure::scaleChanged);

    mRotationEdit = new GIntEdit(widget, false);
    mRotationEdit->setObjectName(QStringLiteral("Rotation"));
    mRotationEdit->setRange(GSliderRange<int>(0, 360));
    mRotationEdit->setValue(0);
    grid->addWidget(new QLabel(QStringLiteral("Rotation"), widget), row, 0);
    grid->addWidget(mRotationEdit, row++, 1);
    connect(mRotationEdit, &GIntEdit::valueChanged, this, &PaintToolStructure::rotationChanged);

    mFillButton = new QPushButton(tr("Fill all"), widget);
    mFillButton->setObjectName(QStringLiteral("FillAll"));
    grid->addWidget(mFillButton, row++, 0, 1, 2, Qt::AlignLeft);
    connect(mFillButton, &QPushButton::clicked, this, &PaintToolStructure::fillAll);

    // Failed relief or preview jobs show here; hidden while all is well.
    mFailureLabel = new QLabel(widget);
    mFailureLabel->setObjectName(QStringLiteral("failure"));
    mFailureLabel->setWordWrap(true);
    mFailureLabel->setStyleSheet(QStringLiteral("color: #d04040"));
    mFailureLabel->hide();
    grid->addWidget(mFailureLabel, row++, 0, 1, 2);

    grid->setRowMinimumHeight(row, 16);
    grid->setRowStretch(row++, 1);

    QLabel* help = WidgetHelper::createHelpLabel(mHelpText, widget);
    help->setText(help->text()
                  + QStringLiteral("<p>Open <a href='lm://preferences' style='color: #8080ff'> Preferences</a> to "
                                   "add your own patterns"));
    // QLabel opens links through QDesktopServices, so the lm scheme needs a handler registered
    // there.
    help->setOpenExternalLinks(true);
    grid->addWidget(help, row++, 0, 1, 2);

    // Checked after its handler is connected: this first change computes the
    // first preview.
    connect(mDirectionUp, &QRadioButton::toggled, this, &PaintToolStructure::directionChanged);
    mDirectionUp->setChecked(true);
}

PaintToolStructure::~PaintToolStructure()
{
    // The workers were given the algorithms and may still be using them, so they go first.
    delete mPreviewWorker;
    delete mReliefWorker;
    delete mPreviewAlgorithm;
    delete mReliefAlgorithm;
}

QString PaintToolStructure::failureText() const
{
    // isHidden asks for the label's own flag; isVisible would also be false while the settings
    // widget is not on screen.
    return mFailureLabel->isHidden() ? QString() : mFailureLabel->text();
}

void PaintToolStructure::showFailure(const QString& message)
{
    mFailureLabel->setText(tr("The structure could not be computed: %1").arg(message));
    mFailureLabel->show();
}

void PaintToolStructure::updateStructure()
{
    mFailureLabel->hide();
    // A copy, so that the preview's fixed size does not overwrite the map size in mParams.
    PaintToolStructureParams preview = mParams;
    preview.size = QSize(200, 100);
    mPreviewWorker->startUpdate(preview);
    // A default QSize is -1 by -1 and asks for no relief; activate supplies the real size.
    if (mParams.size.width() >= 0 && mParams.size.height() >= 0)
        mReliefWorker->startUpdate(mParams);
}

void PaintToolStructure::patternImageChanged(const QString& name)
{
    mParams.pattern = mPatterns.image(name);
    updateStructure();
}

void PaintToolStructure::intensityChanged(double value)
{
    // The edit holds the strength only and the direction gives the sign: 2.5 with Down is stored
    // as -2.5.
    mParams.intensity = mDirectionUp->isChecked() ? value : -value;
    updateStructure();
}

void PaintToolStructure::directionChanged(bool up)
{
    mParams.intensity = up ? mIntensityEdit->value() : -mIntensityEdit->value();
    updateStructure();
}

void PaintToolStructure::scaleChanged(int percent)
{
    mParams.scale = percent / 100.0;
    updateStructure();
}

void PaintToolStructure::rotationChanged(int degrees)
{
    mParams.rotation = degrees;
    updateStructure();
}

void PaintToolStructure::newStructurePreviewAvailable()
{
    mPreviewLabel->setPixmap(QPixmap::fromImage(mPreviewWorker->lastResult()));
}

void PaintToolStructure::newStructureNormalmapAvailable()
{
    // Painting and filling read this copy, not the worker.
    mRelief = mReliefWorker->lastResult();
}

void PaintToolStructure::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintToolBrushBased::activate(texture, normalMap, selection);
    // Has to precede updateStructure, which requests the relief at this size.
    mParams.size = normalMap.size();
    updateSelection(selection);
    updateStructure();
}

void PaintToolStructure::updateSelection(FloatImage selection)
{
    mFillButton->setText(selection.isEmpty() ? tr("Fill all") : tr("Fill selection"));
}

void PaintToolStructure::waitForRelief()
{
    mReliefWorker->waitForCompletion();
}

void PaintToolStructure::startPainting(const QVector2D& pos, float pressure)
{
    waitForRelief();
    mBrush->setSize(QSizeF(mBrushSize, mBrushSize));
    mBrush->setRimWidthRel(rimWidthRel());
    // Pressure 0.5 with opacity 80 gives 0.4.
    mBrush->setMagnitude(pressure * float(mOpacity) / 100.0f);
    // A line from the point to itself sets a single dab. Max keeps the larger value where dabs
    // overlap, so going over a place twice within a stroke does not add up.
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, pos, pos, mCanvas);
}

void PaintToolStructure::continuePainting(const QVector2D& pos, float pressure)
{
    // Only the strength follows the pen here; size and rim are set when the stroke starts.
    mBrush->setMagnitude(pressure * float(mOpacity) / 100.0f);
    mChangedArea = CapsuleBrushProjector::drawLine<FloatBlendMode::Max>(*mBrush, mLastPoint, pos, mCanvas);
}

void PaintToolStructure::emitChange()
{
    // A QRect one pixel wide has right equal to left, so only an empty area stops here.
    if (mChangedArea.right() < mChangedArea.left() || mChangedArea.bottom() < mChangedArea.top())
        return;
    // A relief of another size (a failed job, a map that changed size) reads
    // as flat outside itself.
    const AngleImage relief = mRelief.subImage(mChangedArea);
    // Starts from the base map, not from the last piece sent out: mCanvas keeps the earlier dabs,
    // so adding onto painted pixels would count the relief twice.
    AngleImage piece = mStrokeBaseMap.subImage(mChangedArea);
    AngleImagePainter painter(&piece);
    painter.setMask(mCanvas.subImage(mChangedArea));
    painter.overlay<AngleBlendMode::Add>(relief, QRect());
    emit temporaryNormalMapChanged(piece, mChangedArea);
}

void PaintToolStructure::fillAll()
{
    waitForRelief();
    AngleImage result = mNormalMap;
    AngleImagePainter painter(&result);
    painter.overlay<AngleBlendMode::Add>(mRelief.subImage(result.rect()), QRect());
    // emitChange builds on this map, so it has to hold the fill too.
    mStrokeBaseMap = result;
    emit temporaryNormalMapChanged(result, QRect());
    // The commit carries only a name, so the filled map goes out first in the signal above.
    emit commitNormalMap(QStringLiteral("Add structure"));
}
