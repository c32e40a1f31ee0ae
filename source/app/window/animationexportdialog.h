#pragma once

#include "base/asyncupdatethread.h"
#include "base/synchronousupdatealgorithm.h"
#include "control/imageexporter.h"
#include "properties/notification/observer.h"
#include "properties/undo/gundostack.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QMovie>
#include <QPointF>
#include <QSharedPointer>
#include <QSize>

class Body;
class Project;
class PropertyStructEdit;
class QLabel;
class QVBoxLayout;

// The preview's job: the very GIF file the export would write, in memory.
class RenderPreviewImage : public SynchronousUpdateAlgorithm<ImageExporter::AnimationParams, QByteArray>
{
public:
    QByteArray run(ImageExporter::AnimationParams params) override;
};

// Sets the project's animation-export settings for one sprite and plays the
// lit GIF those settings give, rendered on a worker after every change.
class AnimationExportDialog : public QDialog, public Observer
{
    Q_OBJECT
public:
    using PreviewWorker = AsyncUpdateThread<ImageExporter::AnimationParams, QByteArray>;

    AnimationExportDialog(QWidget* parent, QSharedPointer<Project> project, Body* body, QPointF lightOffset);
    ~AnimationExportDialog() override;

    // Runs the dialog through the modal seam. The settings changed in it stay
    // as one undo step, whether it is accepted or cancelled.
    int execute();

    void observedObjectChanged(const Observable* observable) override;

    QLabel* sizeLabel() const { return mSizeLabel; }
    QLabel* previewLabel() const { return mPreview; }
    QMovie* movie() { return &mMovie; }
    PropertyStructEdit* settingsEditor() const { return mSettingsEditor; }
    PreviewWorker* worker() const { return mWorker; }
    bool previewRunning() const { return mPreviewRunning; }
    QPointF lightOffset() const { return mLightOffset; }
    // The settings as the next preview and the export render them.
    ImageExporter::AnimationParams parameters() const;

    // "Image size: N kB" with N the whole KiB of a GIF of this many bytes.
    static QString imageSizeText(qint64 bytes);
    // The size the preview plays at: the sprite's own, or fitted into 400 x 400.
    static QSize previewSize(const QSize& spriteSize);

public slots:
    void restartAnimation();
    void newPreviewAvailable();
    void previewFailed(const QString& message);

private:
    void setupWidgets();
    void initThread();
    void observeSettings(bool on);

    QMovie mMovie;
    QBuffer mBuffer;
    PropertyStructEdit* mSettingsEditor = nullptr;
    bool mPreviewRunning = false;
    bool mObserving = false;
    QSharedPointer<Project> mProject;
    Body* mBody;
    QPointF mLightOffset;
    RenderPreviewImage* mJob = nullptr;
    PreviewWorker* mWorker = nullptr;

    QVBoxLayout* mEditorLayout = nullptr;
    QLabel* mSizeLabel = nullptr;
    QLabel* mPreview = nullptr;
};
