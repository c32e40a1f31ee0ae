#pragma once

#include "base/asyncupdatethread.h"
#include "imaging/angleimage.h"
#include "tools/painttoolbrushbased.h"
#include "tools/structure/imagecollection.h"
#include "tools/structure/painttoolstructurejob.h"
#include "tools/structure/painttoolstructureparams.h"
#include "tools/structure/painttoolstructurepreviewjob.h"

#include <QImage>

class GDoubleEdit;
class GIntEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The Structure brush: paints a repeating relief made from a pattern picture
// (scaled, tiled, rotated, read as heights) onto the normal map, or adds it
// everywhere with "Fill all". Relief and a small lit preview are computed on
// two workers, so changing a setting never blocks.
class PaintToolStructure : public PaintToolBrushBased
{
    Q_OBJECT
public:
    PaintToolStructure();
    ~PaintToolStructure() override;

    void activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection) override;

    const PaintToolStructureParams& params() const { return mParams; }
    const AngleImage& relief() const { return mRelief; }
    const ImageCollection& patterns() const { return mPatterns; }
    // What the panel shows about a failed relief or preview job; empty when none failed.
    QString failureText() const;
    // Blocks until the relief of the latest settings is there.
    void waitForRelief();

public slots:
    void updateSelection(FloatImage selection) override;
    void patternImageChanged(const QString& name);
    void intensityChanged(double value);
    void directionChanged(bool up);
    void scaleChanged(int percent);
    void rotationChanged(int degrees);
    void fillAll();
    void newStructurePreviewAvailable();
    void newStructureNormalmapAvailable();

protected:
    void startPainting(const QVector2D& pos, float pressure) override;
    void continuePainting(const QVector2D& pos, float pressure) override;
    void emitChange() override;

private:
    void updateStructure();
    void showFailure(const QString& message);

    ImageCollection mPatterns;
    AngleImage mRelief;
    PaintToolStructureParams mParams;
    PaintToolStructurePreviewJob* mPreviewAlgorithm;
    PaintToolStructureJob* mReliefAlgorithm;
    AsyncUpdateThread<PaintToolStructureParams, QImage>* mPreviewWorker;
    AsyncUpdateThread<PaintToolStructureParams, AngleImage>* mReliefWorker;
    QComboBox* mPatternCombo = nullptr;
    GDoubleEdit* mIntensityEdit = nullptr;
    GIntEdit* mRotationEdit = nullptr;
    GIntEdit* mScaleEdit = nullptr;
    QLabel* mPreviewLabel = nullptr;
    QPushButton* mFillButton = nullptr;
    QRadioButton* mDirectionUp = nullptr;
    QRadioButton* mDirectionDown = nullptr;
    QLabel* mFailureLabel = nullptr;
};
