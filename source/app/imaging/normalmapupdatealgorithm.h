#pragma once

#include "imaging/angleimage.h"
#include "imaging/normalmapupdateparams.h"
#include "imaging/synchronousupdatealgorithm.h"

#include <QImage>

#include <utility>

// The job of a normal-map processor: composes the stored map and the tool's
// temporary maps, and converts the changed rectangle into colours. Keeps the
// composed map and the image between jobs, so overlays convert only what they
// change.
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
    AngleImage mComposed;
    QImage mImage;
    // The image of an earlier result, reused by full updates once nobody else holds it.
    QImage mSpareImage;
};
