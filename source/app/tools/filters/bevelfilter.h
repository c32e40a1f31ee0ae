#pragma once

#include "base/asyncupdatethread.h"
#include "base/synchronousupdatealgorithm.h"
#include "imaging/angleimage.h"
#include "imaging/bevelchain.h"
#include "imaging/floatimage.h"
#include "properties/notification/observer.h"
#include "tools/filters/bodyjobfilter.h"
#include "tools/filters/keptresults.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>

#include <map>

class Body;
class FilterCreateRimAlgorithm;
class GIntEdit;
class QCheckBox;
class QRadioButton;

// One job's input, cut to the part of the body that the job covers.
struct RimParams
{
    QImage image;
    AngleImage normalMap;
    // The pixel selection; all 1.0 without one.
    FloatImage mask;
    QRect boundingBox;
    int rimWidth = 0;
    // Percent of the width.
    int rimHeight = 100;
    int smoothness = 0;
    // The image border is no edge.
    bool tileMode = false;
    bool directionUp = true;
    int bodyIndex = -1;
};

// "Bevel...": a rim with a quarter-circle profile along each sprite's outline
// (where it turns transparent, or where its pixel selection ends), added to
// the body's painted normal map. One background job per body; Apply stores all
// bodies as one undo step "create rim".
class FilterCreateRim : public BodyJobFilter<RimParams>
{
    Q_OBJECT
public:
    using RimParams = ::RimParams;

    FilterCreateRim();
    ~FilterCreateRim() override;

    bool supportsMultiSelection() const override;
    void writeSettings(GSettings& settings) override;
    void readSettings(GSettings& settings) override;

    FilterCreateRimAlgorithm* algorithm() const { return mAlgorithm; }

public slots:
    void rimWidthChanged(int value);
    void rimHeightChanged(int value);
    void smoothnessChanged(int value);
    void tileModeChanged(bool value);
    void directionChanged(bool up);
    void updatePreview();
    void applyClicked() override;
    void discardClicked() override;

private:
    RimParams cutParams(int index) const override;
    void closeRun();

    FilterCreateRimAlgorithm* mAlgorithm;
    GIntEdit* mRimWidth = nullptr;
    GIntEdit* mSmoothness = nullptr;
    GIntEdit* mRimHeight = nullptr;
    QCheckBox* mTileMode = nullptr;
    QRadioButton* mDirectionUp = nullptr;
    QRadioButton* mDirectionDown = nullptr;
};

// The bevel of one body on a worker thread. Keeps the last distance field of
// every body index, since it only changes with the image, the selection and
// the tile mode.
class FilterCreateRimAlgorithm : public SynchronousUpdateAlgorithm<FilterCreateRim::RimParams, AngleImage>
{
public:
    AngleImage run(FilterCreateRim::RimParams params) override;

    // How many distance fields the jobs computed (the others were reused).
    int distanceFieldsComputed() const { return mDistanceFieldsComputed; }

    // The distance field of the job's image and mask, 1 pixel larger on every side.
    static FloatImage computeDistanceField(const FilterCreateRim::RimParams& params);

    // Where a result of the last jobs may differ from the stored map it was
    // made from; unknown for any other image. From any thread.
    TileChanges changesOf(const AngleImage& result) const;

    // Lets go of the blocks kept for the next job; the distance fields stay.
    // Only while no job runs.
    void releaseBuffers();

private:
    QHash<int, FloatImage> mDistanceFields;
    // Where each field's heights are flat for the last width (not copyable).
    std::map<int, BevelChain::FieldStretches> mFieldStretches;
    QHash<int, FilterCreateRim::RimParams> mLastParams;
    int mDistanceFieldsComputed = 0;
    // While a slider moves, every job needs the same full-size block again.
    // Writing into a block the process already has costs no fresh pages and no
    // filling before the job's own pass.
    KeptResults mResults;
};
