#pragma once

#include "base/asyncupdatethread.h"
#include "base/synchronousupdatealgorithm.h"
#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "properties/notification/observer.h"
#include "tools/filters/bodyjobfilter.h"
#include "tools/filters/keptresults.h"

#include <QImage>
#include <QList>
#include <QRect>

class Body;
class FilterEmbossAlgorithm;
class GDoubleEdit;
class GIntEdit;
class QRadioButton;

// One job's input, cut to the part of the body that the job covers.
struct EmbossParams
{
    // Transparent pixels carry the colour of the nearest visible one.
    QImage image;
    AngleImage normalMap;
    QRect boundingBox;
    float embossHeight = 0.0f;
    bool directionUp = true;
    int smoothness = 1;
    int bodyIndex = -1;
};

// "Emboss...": each sprite's brightness read as relief (bright high, dark low)
// and its slopes added to the body's painted normal map. One background job
// per body; Apply stores all bodies as one undo step "create embossing".
class FilterEmboss : public BodyJobFilter<EmbossParams>
{
    Q_OBJECT
public:
    using EmbossParams = ::EmbossParams;

    // How far the visible colours reach into the transparent pixels.
    static constexpr int kTransparencyFillDistance = 40;

    FilterEmboss();
    ~FilterEmboss() override;

    bool supportsMultiSelection() const override;
    void writeSettings(GSettings& settings) override;
    void readSettings(GSettings& settings) override;

    // Cuts the body's image and map to the selection's box grown by 10 pixels
    // (the whole sprite without a selection) and fills the transparency.
    void setSubImagesForSelection(EmbossParams* params, Body* body, const FloatImage& selection) const;

public slots:
    void heightChanged(double value);
    void smoothnessChanged(int value);
    void directionChanged(bool up);
    void applyClicked() override;
    void discardClicked() override;
    void updatePreview();

private:
    EmbossParams cutParams(int index) const override;
    void closeRun();

    FilterEmbossAlgorithm* mAlgorithm;
    GDoubleEdit* mEmbossHeight = nullptr;
    GIntEdit* mSmoothness = nullptr;
    QRadioButton* mDirectionUp = nullptr;
    QRadioButton* mDirectionDown = nullptr;
};

// The emboss of one body on a worker thread. Keeps only blocks to write the
// next job into.
class FilterEmbossAlgorithm : public SynchronousUpdateAlgorithm<FilterEmboss::EmbossParams, AngleImage>
{
public:
    AngleImage run(FilterEmboss::EmbossParams params) override;

    // Lets go of the kept blocks. Only while no job runs.
    void releaseBuffers();

private:
    KeptResults mResults;
};
