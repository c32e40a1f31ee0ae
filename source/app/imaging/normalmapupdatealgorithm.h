#pragma once

#include "imaging/angleimage.h"
#include "imaging/normalmapupdateparams.h"
#include "imaging/tilechanges.h"
#include "base/synchronousupdatealgorithm.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

#include <utility>

// The job of a normal-map processor: composes the stored map and the tool's
// temporary maps, and converts the changed area into colours. Keeps the
// composed map and the image between jobs, so overlays convert only what they
// change; a filter's whole previews made from one stored map convert only the
// tiles where they, or the preview shown before, differ from that map, from
// the first preview after that map was shown on.
class NormalMapUpdateAlgorithm : public SynchronousUpdateAlgorithm<NormalMapUpdateParams, std::pair<AngleImage, QImage>>
{
public:
    NormalMapUpdateAlgorithm();
    ~NormalMapUpdateAlgorithm() override;

    std::pair<AngleImage, QImage> run(NormalMapUpdateParams parameters) override;
    // A full update replaces everything queued; an overlay joins the queued
    // request, dropping the queued overlays that its rectangle covers.
    NormalMapUpdateParams mergeParameters(const NormalMapUpdateParams& older,
                                          const NormalMapUpdateParams& newer) override;

private:
    // The current buffer and earlier results kept to write the next job into.
    template <class Image>
    struct Buffers
    {
        struct Spare
        {
            Image image;
            // Where the spare may differ from current.
            QRegion stale;
        };
        Image current;
        QList<Spare> spares;
    };

    // Results are shared with the processor, the worker and (after a commit)
    // the body, so writing into the last one would copy a whole map. Earlier
    // results that nobody holds any longer are written into instead: each
    // differs from the current content only inside its stale area, and
    // bringing that part up to date is all a job has to copy.
    Buffers<AngleImage> mComposed;
    Buffers<QImage> mImage;
    // The options the image was converted with; a full update from the map
    // it already shows then converts nothing.
    bool mConverted = false;
    bool mInvertYAxis = false;
    bool mZAxis8Bit = false;
    // Where the whole overlay the image shows differs from its base, known
    // only while the image shows that overlay converted whole with the
    // options above; after a full update alone, nothing differs from the
    // stored map it showed.
    TileChanges mShownChanges;
};
