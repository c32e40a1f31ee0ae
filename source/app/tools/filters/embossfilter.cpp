/*
 * Embosses sprites into their painted normal maps and previews the result while the dialog is
 * open. For each body, cutParams reads the controls and cuts image and map to one box; a changed
 * control then rewrites one setting in those inputs and queues the jobs again. The worker hands an
 * input to FilterEmbossAlgorithm::run, and updatePreview sends the finished map out with its box.
 * Apply and Discard both go through closeRun before they emit anything.
 */
#include "tools/filters/embossfilter.h"

#include "base/gsettings.h"
#include "imageio/gqimageenhancements.h"
#include "imaging/blur.h"
#include "imaging/emboss.h"
#include "imaging/normalmapper.h"
#include "project/body.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "tools/filters/filtericons.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gintedit.h"
#include "widgets/gsvgicon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <new>

// The comma operator registers the resource bundle before the icon's path in it is used. The base
// class needs the icon, so this cannot wait for the constructor body.
FilterEmboss::FilterEmboss()
    : BodyJobFilter<EmbossParams>((FilterIcons::registerResources(), GSvgIcon(QStringLiteral(":/painttoolicons/emboss.svg"))),
             tr("Emboss..."), false),
      mAlgorithm(new FilterEmbossAlgorithm)
{
    mWorker = new AsyncUpdateThread<EmbossParams, AngleImage>(mAlgorithm, false);
    QGridLayout* grid = initDialog(tr("Emboss"));
    QWidget* dialog = mDialog;

    mEmbossHeight = new GDoubleEdit(dialog, false);
    mEmbossHeight->setObjectName(QStringLiteral("EmbossHeight"));
    mEmbossHeight->setRange(GSliderRange<double>(0.1, 10, 100));
    grid->addWidget(new QLabel(QStringLiteral("Emboss height"), dialog), 0, 0);
    grid->addWidget(mEmbossHeight, 0, 1);

    mSmoothness = new GIntEdit(dialog, false);
    mSmoothness->setObjectName(QStringLiteral("Smoothness"));
    mSmoothness->setRange(GSliderRange<int>(1, 9));
    grid->addWidget(new QLabel(QStringLiteral("Smoothness"), dialog), 1, 0);
    grid->addWidget(mSmoothness, 1, 1);

    mDirectionUp = new QRadioButton(tr("Up"), dialog);
    mDirectionUp->setObjectName(QStringLiteral("DirectionUp"));
    mDirectionDown = new QRadioButton(tr("Down"), dialog);
    mDirectionDown->setObjectName(QStringLiteral("DirectionDown"));
    auto* directions = new QHBoxLayout;
    directions->addWidget(mDirectionUp);
    directions->addWidget(mDirectionDown);
    directions->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Direction"), dialog), 2, 0);
    grid->addLayout(directions, 2, 1);

    addApplyDiscardButtons();

    // The defaults go in before the connections below, so setting them calls no slot.
    mEmbossHeight->setValue(4.0);
    mSmoothness->setValue(1);
    mDirectionUp->setChecked(true);

    connect(mEmbossHeight, &GDoubleEdit::valueChanged, this, &FilterEmboss::heightChanged);
    connect(mSmoothness, &GIntEdit::valueChanged, this, &FilterEmboss::smoothnessChanged);
    // One connection covers both buttons: radio buttons with the same parent exclude each other,
    // so choosing Down toggles Up off and arrives here as false.
    connect(mDirectionUp, &QRadioButton::toggled, this, &FilterEmboss::directionChanged);
    connect(mWorker, &AsyncUpdateThreadBase::resultAvailable, this, &FilterEmboss::updatePreview);
    connect(mWorker, &AsyncUpdateThreadBase::updateFailed, this, &FilterEmboss::showJobFailure);
}

FilterEmboss::~FilterEmboss()
{
    unregisterObserver();
    // The worker runs the algorithm, so it has to go first.
    delete mWorker;
    delete mAlgorithm;
}

bool FilterEmboss::supportsMultiSelection() const
{
    return true;
}

void FilterEmboss::writeSettings(GSettings& settings)
{
    settings.beginGroup(QStringLiteral("emboss"));
    settings.setValue(QStringLiteral("height"), mEmbossHeight->value());
    settings.setValue(QStringLiteral("smoothness"), mSmoothness->value());
    settings.setValue(QStringLiteral("directionUp"), mDirectionUp->isChecked());
    settings.endGroup();
}

void FilterEmboss::readSettings(GSettings& settings)
{
    settings.beginGroup(QStringLiteral("emboss"));
    // The present value is the fallback, so a missing key leaves its control as it is.
    mEmbossHeight->setValue(settings.value(QStringLiteral("height"), mEmbossHeight->value()).toDouble());
    mSmoothness->setValue(settings.value(QStringLiteral("smoothness"), mSmoothness->value()).toInt());
    // The button to select is checked rather than the other one unchecked: Qt ignores unchecking
    // the checked button of an exclusive group.
    if (settings.value(QStringLiteral("directionUp"), mDirectionUp->isChecked()).toBool())
        mDirectionUp->setChecked(true);
    else
        mDirectionDown->setChecked(true);
    settings.endGroup();
}

void FilterEmboss::setSubImagesForSelection(EmbossParams* params, Body* body, const FloatImage& selection) const
{
    const QImage image = body->sprite()->image();
    const AngleImage stored = body->paintedNormalMap()->image();
    const QRect selected = selection.nonEmptyArea();
    QRect box = image.rect();
    // The growth stops at the sprite's border: a 20x20 selection at (5, 30) in a 100x100 sprite
    // grows to 40x40 at (-5, 20) and is cut to 35x40 at (0, 20).
    if (selected.isValid())
        box = selected.adjusted(-10, -10, 10, 10) & image.rect();
    params->boundingBox = box;
    params->image = box == image.rect() ? image : image.copy(box);
    // A body without a stored map, or with one of another size, gets the flat
    // map of its sprite's size, so the result always covers the box.
    params->normalMap = stored.size() == image.size() && box == image.rect() ? stored : stored.subImage(box);
    // QImage::copy returns a null image when it gets no memory, while a sprite without an image is
    // no failure. The map must match the box, since run sizes its result by the map and its relief
    // by the image.
    if ((!image.isNull() && params->image.isNull()) || params->normalMap.size() != box.size())
        throw OutOfMemoryError();
    if (!params->image.isNull()) {
        // Filling follows the cut, so only colours inside the box spread. Without it, the hidden
        // colours of transparent pixels would enter the relief beside the outline.
        params->image = GQImageEnhancements::transparencyFill(params->image, kTransparencyFillDistance,
                                                             GQImageEnhancements::ExtrudeMode::ColorOnly);
    }
}

FilterEmboss::EmbossParams FilterEmboss::cutParams(int index) const
{
    EmbossParams p;
    setSubImagesForSelection(&p, mBodies.at(index), mSelections.value(index));
    p.embossHeight = float(mEmbossHeight->value());
    p.directionUp = mDirectionUp->isChecked();
    p.smoothness = mSmoothness->value();
    // Leads a result back to its body. Destroyed sprites leave a null entry in mBodies instead of
    // being removed, so the index stays right for the whole run.
    p.bodyIndex = index;
    return p;
}

void FilterEmboss::heightChanged(double value)
{
    // Only the setting is replaced, in every body's input; the cut images are kept, so moving the
    // slider cuts nothing again.
    setAll([value](EmbossParams& p) { p.embossHeight = float(value); });
}

void FilterEmboss::smoothnessChanged(int value)
{
    setAll([value](EmbossParams& p) { p.smoothness = value; });
}

void FilterEmboss::directionChanged(bool up)
{
    setAll([up](EmbossParams& p) { p.directionUp = up; });
}

void FilterEmboss::updatePreview()
{
    const EmbossParams& p = mWorker->lastResultParameters();
    Body* body = mBodies.value(p.bodyIndex);
    // The sprite may have been destroyed after its job was queued.
    if (!body)
        return;
    // The box comes from the job's own input, as the entry in mParams may have been cut anew
    // since.
    emit temporaryNormalMapChanged(body, mWorker->lastResult(), p.boundingBox);
}

void FilterEmboss::closeRun()
{
    // Waiting comes first: the buffers may be released only while no job runs, and the last
    // previews have to be out before the caller commits or resets them. Unregistering then keeps
    // later sprite changes from starting jobs.
    mWorker->waitForCompletion();
    mAlgorithm->releaseBuffers();
    unregisterObserver();
}

void FilterEmboss::applyClicked()
{
    closeRun();
    // The signal carries only the undo text; the maps themselves went out earlier through
    // temporaryNormalMapChanged.
    emit commitNormalMaps(QStringLiteral("create embossing"));
    emit filterClosed();
}

void FilterEmboss::discardClicked()
{
    closeRun();
    // closeRun has let the pending jobs finish, so none of their previews can follow this reset.
    emit resetTemporaryNormalMaps();
    emit filterClosed();
}

// Pulls the relief row by row through the blur into the adder, which adds its slopes to the stored
// map in result. Only the map's block is full-size here.
AngleImage FilterEmbossAlgorithm::run(FilterEmboss::EmbossParams params)
{
    const QSize size = params.image.size();
    const int w = size.width();
    // The relief reads 0xAARRGGBB words: any other layout is converted once
    // here, and where that fails the field stays flat.
    QImage words = params.image;
    const QImage::Format format = words.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        words = words.convertToFormat(QImage::Format_ARGB32);
    // Down negates the height, so bright areas sink: 4.0 becomes -4.0.
    const double height = params.directionUp ? double(params.embossHeight) : -double(params.embossHeight);
    // Each row's relief is made as the blur needs it, from a view of that row
    // alone: the field is never held whole.
    const Blur::RowSource relief = [&](int y, float* out) {
        if (words.isNull()) {
            std::fill_n(out, w, 0.0f);
            return;
        }
        // Each thread keeps its own row and reuses it between calls and jobs; only another width
        // makes a new one.
        static thread_local FloatImage row;
        if (row.width() != w || row.height() != 1)
            row = FloatImage(w, 1, 0.0f);
        const QImage line(words.constScanLine(y), w, 1, words.bytesPerLine(), words.format());
        Emboss::emboss(line, height, row, QRect());
        std::memcpy(out, row.constData(), size_t(w) * sizeof(float));
    };

    // The image is empty when no kept block of this size is free. A reused block still holds an
    // earlier job's map.
    AngleImage result = mResults.take(params.normalMap.size());
    const NormalMapper::SlopeAdder adder(size, QPoint(0, 0), params.normalMap, result);
    Blur::gaussianBlur(w, size.height(), relief, params.smoothness > 0 ? double(params.smoothness) : 0.0,
                       adder.firstRow(), adder.endRow(),
                       [&](int y, const float* above, const float* at, const float* below,
                           std::span<const Blur::Flat> flat) {
                           adder.addRow(y, above, at, below, flat);
                       });
    // The list now shares the block with the caller. Later jobs skip it in take until the other
    // holders have let go.
    mResults.keep(result);
    return result;
}

void FilterEmbossAlgorithm::releaseBuffers()
{
    // Only the list's own shares are dropped; a result still held elsewhere stays valid.
    mResults.clear();
}
