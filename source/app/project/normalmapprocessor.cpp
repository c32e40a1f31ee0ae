#include "project/normalmapprocessor.h"

#include "base/error.h"
#include "imaging/normalmapupdatealgorithm.h"
#include "project/body.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"

#include <QCoreApplication>

NormalMapProcessor::NormalMapProcessor(Body* body, bool invertYAxis, bool zAxis8Bit)
    : NormalMapProcessor(body, invertYAxis, zAxis8Bit, new NormalMapUpdateAlgorithm)
{
}

NormalMapProcessor::NormalMapProcessor(Body* body, bool invertYAxis, bool zAxis8Bit,
                                       NormalMapUpdateAlgorithm* algorithm)
    : mBody(body), mInvertYAxis(invertYAxis), mZAxis8Bit(zAxis8Bit), mAlgorithm(algorithm)
{
    mWorker = std::make_unique<Worker>(mAlgorithm.get(), true);
    connect(mWorker.get(), &AsyncUpdateThreadBase::resultAvailable, this, &NormalMapProcessor::normalMapUpdateFinished);
    connect(mWorker.get(), &AsyncUpdateThreadBase::updateFailed, this, &NormalMapProcessor::normalMapUpdateFailed);
    mBody->paintedNormalMap()->registerObserver(this);
    initNormalMaps();
}

NormalMapProcessor::~NormalMapProcessor()
{
    // The worker may still hold a job that uses the algorithm.
    mWorker.reset();
    mAlgorithm.reset();
    mBody->paintedNormalMap()->unregister(this);
}

void NormalMapProcessor::initNormalMaps()
{
    mNormalMap = QImage(mBody->sprite()->size(), QImage::Format_RGB32);
    mNormalMap.fill(0xff7f7fffu);
    requestFullUpdate();
}

void NormalMapProcessor::requestFullUpdate()
{
    AngleImage stored = mBody->paintedNormalMap()->image();
    // Nothing painted yet (or unreadable): the flat map of the sprite's size,
    // so the result is a real map and not an empty one.
    if (stored.isEmpty())
        stored = AngleImage(mBody->sprite()->size(), AngleImage::Pixel());
    mBaseSize = stored.size();
    mChangedSinceBase = QRect();
    mWorker->startUpdate(NormalMapUpdateParams::fullUpdate(stored, mInvertYAxis, mZAxis8Bit));
}

void NormalMapProcessor::setTemporaryNormalMap(const AngleImage& map, const QRect& rect, const TileChanges& changes)
{
    const QRect area = rect.isNull() ? map.rect() : rect;
    if (replacesStoredMap(map, area, changes)) {
        // The map becomes the composed one, and differs from the stored map
        // only in the changed tiles, whatever was laid over before.
        mChangedSinceBase = changes.region().boundingRect();
    } else {
        // A map smaller than the stored one is written from the rectangle's corner on.
        mChangedSinceBase |= map.size() == mBaseSize ? area : area.united(QRect(area.topLeft(), map.size()));
    }
    mWorker->startUpdate(NormalMapUpdateParams(map, area, mPixelSelection, mInvertYAxis, mZAxis8Bit, changes));
}

bool NormalMapProcessor::replacesStoredMap(const AngleImage& map, const QRect& area, const TileChanges& changes)
{
    if (!changes.isKnown() || !mPixelSelection.isEmpty() || map.size() != mBaseSize || area.size() != mBaseSize)
        return false;
    // The body announces every change of its map, which brings a full update
    // from it, so its map now is the one the overlays are laid over.
    const AngleImage stored = mBody->paintedNormalMap()->image();
    return stored.size() == mBaseSize && changes.base().size() == mBaseSize
           && changes.base().constData() == stored.constData();
}

void NormalMapProcessor::resetTemporaryNormalMap()
{
    requestFullUpdate();
}

void NormalMapProcessor::observedObjectChanged(const Observable* observable)
{
    Q_UNUSED(observable);
    requestFullUpdate();
}

void NormalMapProcessor::copyTemporaryNormalMapToBody(const QString& undoText)
{
    waitForCompletion();
    if (mUpdateFailed || mSlopeMap.isEmpty()) {
        throw Error(QCoreApplication::translate("NormalMapProcessor",
                                                "The normal map could not be computed, so it was not changed."));
    }
    // Nothing laid over since the stored map was shown: compared whole.
    mBody->paintedNormalMap()->setImage(mSlopeMap, undoText, mChangedSinceBase);
}

void NormalMapProcessor::setPixelSelection(const FloatImage& selection)
{
    waitForCompletion();
    mPixelSelection = selection;
}

void NormalMapProcessor::waitForCompletion()
{
    mWorker->waitForCompletion();
}

void NormalMapProcessor::normalMapUpdateFinished()
{
    if (mWorker->lastResultParameters().isFullUpdate())
        mUpdateFailed = false;
    mSlopeMap = mWorker->lastResult().first;
    mNormalMap = mWorker->lastResult().second;
    emit normalMapChanged(mNormalMap);
}

void NormalMapProcessor::normalMapUpdateFailed()
{
    mUpdateFailed = true;
}
