/*
 * Creates bevels in the background: the dialog's values go into a parameter set per body, a worker
 * runs the algorithm on a set, and the result goes out as a preview. cutParams() cuts sprite, mask
 * and map to the selected area; run() gets a distance field for it and lets BevelChain add the
 * slopes. Fields are kept per body index, so a new height, smoothness or direction only redoes the
 * slopes. Before a commit or discard, closeRun() waits for the worker and drops the kept results.
 */
#include "tools/filters/bevelfilter.h"

#include "base/gsettings.h"
#include "imaging/bevelchain.h"
#include "project/body.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "tools/filters/filtericons.h"
#include "widgets/gintedit.h"
#include "widgets/gsvgicon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <new>

namespace {

// The widest rim the width control offers.
constexpr int kWidestRim = 255;

// A field kept for every width the control offers: distances past the widest
// rim all give the full height, so they need not be exact.
float fieldLimit(int rimWidth)
{
    return float(std::max(kWidestRim, rimWidth));
}

} // namespace

// The comma expression registers the icon resources before GSvgIcon is given a path into them. The
// algorithm is made in the initialiser list, since the worker below needs a pointer to it.
FilterCreateRim::FilterCreateRim()
    : BodyJobFilter<RimParams>((FilterIcons::registerResources(), GSvgIcon(QStringLiteral(":/painttoolicons/create_rim.svg"))),
             tr("Bevel..."), false),
      mAlgorithm(new FilterCreateRimAlgorithm)
{
    mWorker = new AsyncUpdateThread<RimParams, AngleImage>(mAlgorithm, false);
    QGridLayout* grid = initDialog(tr("Create bevel"));
    QWidget* dialog = mDialog;

    mRimWidth = new GIntEdit(dialog, false);
    mRimWidth->setObjectName(QStringLiteral("RimWidth"));
    mRimWidth->setRange(GSliderRange<int>(0, kWidestRim));
    grid->addWidget(new QLabel(QStringLiteral("Bevel width"), dialog), 0, 0);
    grid->addWidget(mRimWidth, 0, 1);

    mRimHeight = new GIntEdit(dialog, true);
    mRimHeight->setObjectName(QStringLiteral("RimHeight"));
    mRimHeight->setRange(GSliderRange<int>(25, 100, 400));
    grid->addWidget(new QLabel(QStringLiteral("Bevel height"), dialog), 1, 0);
    grid->addWidget(mRimHeight, 1, 1);

    mSmoothness = new GIntEdit(dialog, false);
    mSmoothness->setObjectName(QStringLiteral("Smoothness"));
    mSmoothness->setRange(GSliderRange<int>(0, 255));
    grid->addWidget(new QLabel(QStringLiteral("Smoothness"), dialog), 2, 0);
    grid->addWidget(mSmoothness, 2, 1);

    mDirectionUp = new QRadioButton(tr("Up"), dialog);
    mDirectionUp->setObjectName(QStringLiteral("DirectionUp"));
    mDirectionDown = new QRadioButton(tr("Down"), dialog);
    mDirectionDown->setObjectName(QStringLiteral("DirectionDown"));
    auto* directions = new QHBoxLayout;
    directions->addWidget(mDirectionUp);
    directions->addWidget(mDirectionDown);
    directions->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Direction"), dialog), 3, 0);
    grid->addLayout(directions, 3, 1);
    grid->setRowMinimumHeight(3, 27);

    mTileMode = new QCheckBox(dialog);
    mTileMode->setObjectName(QStringLiteral("TileMode"));
    mTileMode->setToolTip(tr("Effect is only applied on border pixels\nadjacent to transparency.\n\nAreas which are in "
                             "contact with\nthe sprite bounding rectangle\nremain unchanged."));
    grid->addWidget(new QLabel(QStringLiteral("Tile mode"), dialog), 4, 0);
    grid->addWidget(mTileMode, 4, 1);
    grid->setRowMinimumHeight(4, 27);

    addApplyDiscardButtons();

    // Start values go in before the handlers are connected: they start nothing.
    mRimWidth->setValue(16);
    mRimHeight->setValue(100);
    mSmoothness->setValue(8);
    mTileMode->setChecked(false);
    mDirectionUp->setChecked(true);

    connect(mRimWidth, &GIntEdit::valueChanged, this, &FilterCreateRim::rimWidthChanged);
    connect(mRimHeight, &GIntEdit::valueChanged, this, &FilterCreateRim::rimHeightChanged);
    connect(mSmoothness, &GIntEdit::valueChanged, this, &FilterCreateRim::smoothnessChanged);
    connect(mTileMode, &QCheckBox::toggled, this, &FilterCreateRim::tileModeChanged);
    // Up and Down share a parent and so exclude each other; the signal of Up alone tells of both
    // choices.
    connect(mDirectionUp, &QRadioButton::toggled, this, &FilterCreateRim::directionChanged);
    connect(mWorker, &AsyncUpdateThreadBase::resultAvailable, this, &FilterCreateRim::updatePreview);
    connect(mWorker, &AsyncUpdateThreadBase::updateFailed, this, &FilterCreateRim::showJobFailure);
}

FilterCreateRim::~FilterCreateRim()
{
    unregisterObserver();
    // The worker holds a pointer to the algorithm, so it must go first.
    delete mWorker;
    delete mAlgorithm;
}

bool FilterCreateRim::supportsMultiSelection() const
{
    return true;
}

void FilterCreateRim::writeSettings(GSettings& settings)
{
    settings.beginGroup(QStringLiteral("bevel"));
    settings.setValue(QStringLiteral("width"), mRimWidth->value());
    settings.setValue(QStringLiteral("smoothness"), mSmoothness->value());
    settings.setValue(QStringLiteral("height"), mRimHeight->value());
    settings.setValue(QStringLiteral("tileMode"), mTileMode->isChecked());
    settings.setValue(QStringLiteral("directionUp"), mDirectionUp->isChecked());
    settings.endGroup();
}

// A missing key leaves its control as it is, except that tile mode falls back to off. The handlers
// are connected by now, so changes also reach the parameters through setAll().
void FilterCreateRim::readSettings(GSettings& settings)
{
    settings.beginGroup(QStringLiteral("bevel"));
    mRimWidth->setValue(settings.value(QStringLiteral("width"), mRimWidth->value()).toInt());
    mSmoothness->setValue(settings.value(QStringLiteral("smoothness"), mSmoothness->value()).toInt());
    mRimHeight->setValue(settings.value(QStringLiteral("height"), mRimHeight->value()).toInt());
    mTileMode->setChecked(settings.value(QStringLiteral("tileMode"), false).toBool());
    // The checked button of an exclusive pair cannot be unchecked with setChecked(false), so Down
    // is chosen by checking it.
    if (settings.value(QStringLiteral("directionUp"), mDirectionUp->isChecked()).toBool())
        mDirectionUp->setChecked(true);
    else
        mDirectionDown->setChecked(true);
    settings.endGroup();
}

FilterCreateRim::RimParams FilterCreateRim::cutParams(int index) const
{
    Body* body = mBodies.at(index);
    const QImage image = body->sprite()->image();
    const FloatImage selection = mSelections.value(index);
    RimParams p;
    p.rimWidth = mRimWidth->value();
    p.rimHeight = mRimHeight->value();
    p.smoothness = mSmoothness->value();
    p.tileMode = mTileMode->isChecked();
    p.directionUp = mDirectionUp->isChecked();
    p.bodyIndex = index;

    // A body without a stored map, or with one of another size, gets the flat
    // map of its sprite's size, so the result always covers the box.
    const AngleImage stored = body->paintedNormalMap()->image();
    QRect box = image.rect();
    if (selection.isEmpty()) {
        p.mask = FloatImage(image.size(), 1.0f);
    } else {
        // The cut keeps a ring of one pixel around the selected area, within the image: in a 64x64
        // sprite, 20x20 at (10, 10) becomes 22x22 at (9, 9), and 20x20 at (0, 0) becomes 21x21 at
        // (0, 0). A mask of zeros has no valid area: the box stays the whole image with nothing
        // selected, whereas an empty mask selects everything.
        const QRect selected = selection.nonEmptyArea();
        if (selected.isValid())
            box = selected.adjusted(-1, -1, 1, 1) & image.rect();
        p.mask = selection.subImage(box);
    }
    p.boundingBox = box;
    p.image = box == image.rect() ? image : image.copy(box);
    p.normalMap = stored.size() == image.size() && box == image.rect() ? stored : stored.subImage(box);
    // QImage::copy() answers a failed allocation with a null image, not an exception, so it is
    // checked here along with the sizes of mask and map. A sprite without an image passes.
    if ((!image.isNull() && p.image.isNull()) || p.mask.size() != box.size() || p.normalMap.size() != box.size())
        throw OutOfMemoryError();
    return p;
}

// Like the handlers below, changes one value in the parameter sets. Image and mask stay equal, so
// run() can go on with the kept distance field.
void FilterCreateRim::rimWidthChanged(int value)
{
    setAll([value](RimParams& p) { p.rimWidth = value; });
}

void FilterCreateRim::rimHeightChanged(int value)
{
    setAll([value](RimParams& p) { p.rimHeight = value; });
}

void FilterCreateRim::smoothnessChanged(int value)
{
    setAll([value](RimParams& p) { p.smoothness = value; });
}

// The field itself depends on the tile mode, so this change makes run() measure anew.
void FilterCreateRim::tileModeChanged(bool value)
{
    setAll([value](RimParams& p) { p.tileMode = value; });
}

void FilterCreateRim::directionChanged(bool up)
{
    setAll([up](RimParams& p) { p.directionUp = up; });
}

void FilterCreateRim::updatePreview()
{
    // The index that travelled with the parameters names the result's body; if there is none by
    // that index, the result is dropped.
    const RimParams& p = mWorker->lastResultParameters();
    Body* body = mBodies.value(p.bodyIndex);
    if (!body)
        return;
    const AngleImage result = mWorker->lastResult();
    emit temporaryNormalMapChanged(body, result, p.boundingBox, mAlgorithm->changesOf(result));
}

void FilterCreateRim::closeRun()
{
    // Waiting comes first, since a running job uses the results that releaseBuffers() clears.
    mWorker->waitForCompletion();
    mAlgorithm->releaseBuffers();
    unregisterObserver();
}

void FilterCreateRim::applyClicked()
{
    closeRun();
    emit commitNormalMaps(QStringLiteral("create rim"));
    emit filterClosed();
}

void FilterCreateRim::discardClicked()
{
    closeRun();
    emit resetTemporaryNormalMaps();
    emit filterClosed();
}

FloatImage FilterCreateRimAlgorithm::computeDistanceField(const FilterCreateRim::RimParams& params)
{
    // The fringe reduced, image and mask bordered and transformed in one go.
    return BevelChain::distanceField(params.image, params.mask, params.tileMode, fieldLimit(params.rimWidth));
}

AngleImage FilterCreateRimAlgorithm::run(FilterCreateRim::RimParams params)
{
    const int index = params.bodyIndex;
    const auto last = mLastParams.constFind(index);
    // A field fits if tile mode, image and mask are equal and it reaches the new width: one made
    // for width 16 reaches 255 and also serves 200, but 300 needs a new one. The iterator last
    // must not be used below, where remove() invalidates it.
    const bool reuse = last != mLastParams.constEnd() && last->tileMode == params.tileMode
                       && last->image == params.image && last->mask == params.mask
                       && fieldLimit(last->rimWidth) >= float(params.rimWidth) && mDistanceFields.contains(index);
    FloatImage distances;
    if (reuse) {
        distances = mDistanceFields.value(index);
    } else {
        // Forget the old key first: a job that fails half way must not leave
        // a field paired with the parameters of another image.
        mLastParams.remove(index);
        mDistanceFields.remove(index);
        mFieldStretches.erase(index);
        distances = computeDistanceField(params);
        ++mDistanceFieldsComputed;
        mDistanceFields.insert(index, distances);
    }
    BevelChain::Settings settings;
    settings.rimWidth = params.rimWidth;
    settings.rimHeight = params.rimHeight;
    settings.smoothness = params.smoothness;
    settings.directionUp = params.directionUp;
    // The field's one-pixel border is left out.
    const QPoint origin(1, 1);
    // Box pixel (0, 0) lies at (1, 1) in the field. take() and keep() must get the same key, as it
    // ties a kept result to the field's size and origin.
    const QRect key(origin, distances.size());
    KeptResults::Changes held;
    AngleImage result = mResults.take(params.normalMap.size(), &held, key);
    auto made = std::make_shared<RowChanges>();
    // The changes held for the old result go in, and made is then kept with the new one for
    // changesOf(). The stretches entry is created on first use and erased together with its field.
    BevelChain::addSlopes(distances, settings, origin, params.normalMap, result, held.get(), made.get(),
                          &mFieldStretches[index]);
    mResults.keep(result, made, key);
    // Stored only once the slopes are done: if they fail after a new field was measured, that
    // field has no key and the next run measures again.
    mLastParams.insert(index, params);
    return result;
}

TileChanges FilterCreateRimAlgorithm::changesOf(const AngleImage& result) const
{
    return mResults.changesOf(result);
}

void FilterCreateRimAlgorithm::releaseBuffers()
{
    // Only the results go; distance fields and their parameters stay for a later run().
    mResults.clear();
}
