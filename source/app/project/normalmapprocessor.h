#pragma once

#include "imaging/angleimage.h"
#include "base/asyncupdatethread.h"
#include "imaging/floatimage.h"
#include "imaging/normalmapupdateparams.h"
#include "imaging/tilechanges.h"
#include "properties/notification/observer.h"

#include <QImage>
#include <QObject>

#include <memory>

#include <utility>

class Body;
class NormalMapUpdateAlgorithm;

// Keeps the normal-map image of one body current while the user works: lays
// the active tool's temporary maps over the stored painted map on a
// background worker, and on commit writes the composed slopes back into the
// body as one undoable change.
class NormalMapProcessor : public QObject, public Observer
{
    Q_OBJECT
public:
    using Worker = AsyncUpdateThread<NormalMapUpdateParams, std::pair<AngleImage, QImage>>;

    // The body outlives the processor.
    NormalMapProcessor(Body* body, bool invertYAxis, bool zAxis8Bit);
    // With an algorithm of the caller's (a test's), which the processor takes.
    NormalMapProcessor(Body* body, bool invertYAxis, bool zAxis8Bit, NormalMapUpdateAlgorithm* algorithm);
    ~NormalMapProcessor() override;

    void initNormalMaps();
    QImage normalMap() const { return mNormalMap; }
    // The composed slopes of the last result: what a commit writes.
    AngleImage slopeMap() const { return mSlopeMap; }

    // A null rectangle stands for the map's own rectangle. Changes known
    // against the stored map let a whole map convert only where it differs.
    void setTemporaryNormalMap(const AngleImage& map, const QRect& rect, const TileChanges& changes = TileChanges());
    void resetTemporaryNormalMap();
    // Waits for every request, then stores the composed slopes in the body
    // under the undo text. Throws Error, changing nothing, when the last
    // update failed or none has produced a map.
    void copyTemporaryNormalMapToBody(const QString& undoText);
    void setPixelSelection(const FloatImage& selection);
    void waitForCompletion();

    void observedObjectChanged(const Observable* observable) override;

    Worker* worker() const { return mWorker.get(); }

signals:
    void normalMapChanged(const QImage& normalMap);

private slots:
    void normalMapUpdateFinished();
    void normalMapUpdateFailed();

private:
    void requestFullUpdate();
    // Whether the map replaces the composed map whole and its changes are
    // known against the body's stored map.
    bool replacesStoredMap(const AngleImage& map, const QRect& area, const TileChanges& changes);

    Body* mBody;
    bool mInvertYAxis;
    bool mZAxis8Bit;
    FloatImage mPixelSelection;
    QImage mNormalMap;
    AngleImage mSlopeMap;
    std::unique_ptr<NormalMapUpdateAlgorithm> mAlgorithm;
    std::unique_ptr<Worker> mWorker;
    // The size of the stored map the overlays are laid over, and where they
    // may have changed it since: a commit compares only that part.
    QSize mBaseSize;
    QRect mChangedSinceBase;
    // A job failed since the last full update that succeeded: the slopes may
    // lack overlays, so a commit must not write them.
    bool mUpdateFailed = false;
};
