#pragma once

#include "base/asyncupdatethread.h"
#include "base/synchronousupdatealgorithm.h"
#include "tools/painttoolbrushbased.h"

class GDoubleEdit;
class QLabel;
class QPushButton;

// One request for the blurred copy of a map.
struct PaintToolBlurParams
{
    AngleImage normalMap;
    // 0 or less: no blur.
    double radius = 3.0;
};

// Blurs the whole map on a worker thread.
class PaintToolBlurJob : public SynchronousUpdateAlgorithm<PaintToolBlurParams, AngleImage>
{
public:
    AngleImage run(PaintToolBlurParams params) override;
    PaintToolBlurParams mergeParameters(const PaintToolBlurParams& older, const PaintToolBlurParams& newer) override;
    ~PaintToolBlurJob() override;
};

// Softens the map where it is painted, blending it towards a blurred copy of
// itself that a worker keeps current.
class PaintToolBlurBrush : public PaintToolBrushBased
{
    Q_OBJECT
public:
    PaintToolBlurBrush();
    ~PaintToolBlurBrush() override;

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;

    double blurRadius() const { return mParams.radius; }
    const AngleImage& blurredMap() const { return mBlurredMap; }
    AsyncUpdateThread<PaintToolBlurParams, AngleImage>& worker() { return mWorker; }
    QPushButton* smoothenButton() const { return mSmoothenButton; }
    GDoubleEdit* smoothnessEdit() const { return mSmoothnessEdit; }
    // Says why the last blur failed; hidden while the blurred copy is current.
    QLabel* failureLabel() const { return mFailureLabel; }

public slots:
    void updateNormalMap(AngleImage normalmap) override;
    void updateSelection(FloatImage selection) override;
    void blurAll();
    void blurRadiusChanged(double radius);
    void newBlurredImageAvailable();

protected:
    void startPainting(const QVector2D& pos, float pressure) override;
    void continuePainting(const QVector2D& pos, float pressure) override;
    void updateCursor() override;
    void emitChange() override;

private:
    void requestBlur();
    // Waits for the worker; true when the blurred copy belongs to the current map and radius.
    bool waitForBlurredMap();
    void blurFailed(const QString& message);

    PaintToolBlurParams mParams;
    AngleImage mBlurredMap;
    PaintToolBlurJob mAlgorithm;
    AsyncUpdateThread<PaintToolBlurParams, AngleImage> mWorker;
    QPushButton* mSmoothenButton = nullptr;
    GDoubleEdit* mSmoothnessEdit = nullptr;
    QLabel* mFailureLabel = nullptr;
    // The blurred copy belongs to the map and radius of mParams.
    bool mBlurredMapCurrent = false;
};
