/*
 * Lets the user edit the project's export settings while the GIF they produce plays beside them. A
 * change to an observed setting reaches observedObjectChanged, which hands the worker a fresh set
 * of parameters; the finished file comes back as bytes that newPreviewAvailable plays through
 * mBuffer. The movie reads from that buffer, so it has to be detached before the buffer is closed
 * or refilled. Setup also has an order: the widgets and the worker must exist before the first
 * preview is requested.
 */
#include "window/animationexportdialog.h"

#include "project/animationexport.h"
#include "project/body.h"
#include "project/project.h"
#include "project/sprite.h"

#include "base/error.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyint.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/propertystructedit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewSide = 400;

// Registering and unregistering both walk this list, so they stay matched. A setting missing here
// can still be edited but would not refresh the preview.
QList<const Observable*> observedSettings(const Project* project)
{
    const AnimationExport* settings = project->animationExport();
    return {settings->speed(), settings->numFrames(), settings->numColors(), settings->backgroundColor()};
}

} // namespace

QByteArray RenderPreviewImage::run(ImageExporter::AnimationParams params)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Throwing keeps a partly written file from being returned as a finished preview.
    if (!ImageExporter::exportLitAnimation(params, buffer))
        throw Error(QStringLiteral("The preview could not be written"));
    return buffer.data();
}

AnimationExportDialog::AnimationExportDialog(QWidget* parent, QSharedPointer<Project> project, Body* body,
                                             QPointF lightOffset)
    : QDialog(parent), mProject(std::move(project)), mBody(body), mLightOffset(lightOffset)
{
    setupWidgets();
    observeSettings(true);
    initThread();
    // Requests the first preview without waiting for an edit. The null argument is fine because
    // the handler ignores which setting changed.
    observedObjectChanged(nullptr);
}

AnimationExportDialog::~AnimationExportDialog()
{
    // The worker waits for a render still running; waiting requests are dropped.
    delete mWorker;
    // Deleted after the worker, which may still be inside the job's run until its own deletion
    // returns.
    delete mJob;
    observeSettings(false);
    // mBuffer is declared after mMovie and is therefore destroyed first; the movie has to let go
    // of it here.
    mMovie.stop();
    mMovie.setDevice(nullptr);
    // The form's editors still point at the settings: gone before the project may go.
    delete mSettingsEditor;
    mSettingsEditor = nullptr;
    mProject.reset();
}

void AnimationExportDialog::setupWidgets()
{
    setObjectName(QStringLiteral("AnimationExportDialog"));
    setWindowTitle(tr("Dialog"));
    setWindowModality(Qt::WindowModal);
    setModal(true);
    resize(503, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* heading = new QLabel(tr("<b>Export lit sprite as animated GIF image</b>"), this);
    heading->setObjectName(QStringLiteral("label_4"));
    heading->setTextFormat(Qt::RichText);
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(heading);

    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    mEditorLayout = new QVBoxLayout();
    mEditorLayout->setObjectName(QStringLiteral("mEditorLayout"));
    mEditorLayout->setSpacing(0);
    mSizeLabel = new QLabel(tr("rendering preview..."), this);
    mSizeLabel->setObjectName(QStringLiteral("mSizeLabel"));
    mSizeLabel->setMargin(12);
    mSizeLabel->setWordWrap(true);
    mEditorLayout->addWidget(mSizeLabel);
    mEditorLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(mEditorLayout);

    mPreview = new QLabel(tr("Preview:"), this);
    mPreview->setObjectName(QStringLiteral("mPreview"));
    QSizePolicy previewPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    previewPolicy.setHorizontalStretch(100);
    mPreview->setSizePolicy(previewPolicy);
    mPreview->setMaximumSize(kPreviewSide, kPreviewSide);
    mPreview->setAlignment(Qt::AlignCenter);
    row->addWidget(mPreview);
    layout->addLayout(row);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    // A GIF with a limited loop count ends with this signal, and starting it again keeps the
    // preview playing.
    connect(&mMovie, &QMovie::finished, this, &AnimationExportDialog::restartAnimation);
    // Decoded once: later loops and jumps cost no decoding.
    mMovie.setCacheMode(QMovie::CacheAll);
    if (mBody) {
        const QSize sprite = mBody->sprite()->size();
        // Only larger sprites get a scaled size; smaller ones play at their own size instead of
        // being enlarged.
        if (sprite.width() > kPreviewSide || sprite.height() > kPreviewSide)
            mMovie.setScaledSize(previewSize(sprite));
    }

    if (mProject) {
        delete mSettingsEditor;
        mSettingsEditor =
            new PropertyStructEdit(this, AnimationExport::propertyDescriptionsForEditor(), mProject.get());
        // Index 0 puts the form above the size label and the stretching spacer that were added
        // earlier.
        mEditorLayout->insertWidget(0, mSettingsEditor->widget());
        mSettingsEditor->setProperties({mProject->animationExport()});
    }
}

void AnimationExportDialog::initThread()
{
    mJob = new RenderPreviewImage;
    mWorker = new PreviewWorker(mJob, true);
    connect(mWorker, &AsyncUpdateThreadBase::resultAvailable, this, &AnimationExportDialog::newPreviewAvailable);
    connect(mWorker, &AsyncUpdateThreadBase::updateFailed, this, &AnimationExportDialog::previewFailed);
}

// Runs the dialog inside an undo macro that stays open until this function returns. Without a
// project there is nothing to record, and the dialog simply runs.
int AnimationExportDialog::execute()
{
    if (!mProject)
        return GModalDialogs::exec(*this);
    // Not bulk: every edit must reach the preview as it happens.
    GUndoStack::MacroBlock block =
        mProject->undoStack()->createMacroBlock(QStringLiteral("change animation settings"), false);
    block.setRollbackIfEmpty();
    const int result = GModalDialogs::exec(*this);
    // Taking the edits back must not start a render that nobody will see.
    observeSettings(false);
    mWorker->clearQueue();
    // Cancel only declines the export: the edits stay, one undo step away.
    return result;
}

void AnimationExportDialog::observeSettings(bool on)
{
    // Asking for the current state again does nothing, so the destructor can switch observation
    // off even though execute has already done so.
    if (!mProject || mObserving == on)
        return;
    mObserving = on;
    for (const Observable* setting : observedSettings(mProject.get())) {
        if (on)
            setting->registerObserver(this);
        else
            setting->unregister(this);
    }
}

// A temporary exporter collects the parameters on the calling thread, and the worker then receives
// them by value.
ImageExporter::AnimationParams AnimationExportDialog::parameters() const
{
    ImageExporter exporter;
    exporter.setProject(mProject);
    return exporter.animationParams(mBody, mLightOffset);
}

void AnimationExportDialog::observedObjectChanged(const Observable*)
{
    // Without a project or a body there is nothing to render, so the label keeps its initial text
    // and the worker stays idle.
    if (!mProject || !mBody)
        return;
    mSizeLabel->setText(QStringLiteral("Updating preview image..."));
    mWorker->startUpdate(parameters());
}

void AnimationExportDialog::newPreviewAvailable()
{
    // While the flag is down restartAnimation does nothing, so the movie cannot be restarted
    // halfway through the exchange.
    mPreviewRunning = false;
    mMovie.stop();
    mMovie.setDevice(nullptr);
    // QBuffer refuses new data while it is open, so it is closed before setData and reopened for
    // reading afterwards.
    mBuffer.close();

    const QByteArray gif = mWorker->lastResult();
    mBuffer.setData(gif);
    mBuffer.open(QIODevice::ReadOnly);
    mMovie.setDevice(&mBuffer);
    if (mPreview->movie() != &mMovie)
        mPreview->setMovie(&mMovie);
    mMovie.start();
    mPreviewRunning = true;

    // With further requests waiting, this size is already out of date, and the label keeps saying
    // that an update is under way.
    if (mWorker->queue().isEmpty())
        mSizeLabel->setText(imageSizeText(gif.size()));
}

void AnimationExportDialog::previewFailed(const QString& message)
{
    // The last good preview keeps playing; a newer request may still succeed.
    if (mWorker->queue().isEmpty())
        mSizeLabel->setText(tr("The preview could not be rendered: %1").arg(message));
}

void AnimationExportDialog::restartAnimation()
{
    if (mPreviewRunning)
        mMovie.start();
}

// Integer division drops the remainder: 2047 bytes read as 1 kB, and anything below 1024 bytes as
// 0 kB.
QString AnimationExportDialog::imageSizeText(qint64 bytes)
{
    return QStringLiteral("Image size: %1 kB").arg(bytes / 1024);
}

QSize AnimationExportDialog::previewSize(const QSize& spriteSize)
{
    if (spriteSize.width() <= kPreviewSide && spriteSize.height() <= kPreviewSide)
        return spriteSize;
    // The longer side becomes 400 and the other follows: 800 x 200 plays at 400 x 100.
    return spriteSize.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio);
}
