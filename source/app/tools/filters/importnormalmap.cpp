/*
 * Replaces one body's painted normal map by a picture chosen in a file dialog. Accepting the
 * dialog leads through applyClicked to importFile, which checks the picture, converts it to slopes
 * and stores them. There are no background jobs, and the filter closes whether or not the import
 * worked.
 */
#include "tools/filters/importnormalmap.h"

#include "imaging/normalmapper.h"
#include "project/body.h"
#include "project/globalsettings.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "widgets/gmodaldialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

ImportNormalMap::ImportNormalMap(QWidget* parent)
    : Filter(QIcon(), tr("Import normal map..."), false),
      mDialogParent(parent),
      mStartFolder(GlobalSettings().lastSpriteImportPath())
{
}

ImportNormalMap::~ImportNormalMap()
{
    // A dialog with a window is the window's to delete.
    if (mFileDialog && !mFileDialog->parent())
        delete mFileDialog;
}

QFileDialog* ImportNormalMap::fileDialog() const
{
    // Also true after the window has deleted the dialog, as the QPointer is null then; the next
    // call makes a new one.
    if (!mFileDialog) {
        auto* self = const_cast<ImportNormalMap*>(this);
        mFileDialog = new QFileDialog(mDialogParent, tr("Select normal map image to import"), mStartFolder,
                                      QStringLiteral("Images (*.png *.jpg)"));
        mFileDialog->setAcceptMode(QFileDialog::AcceptOpen);
        mFileDialog->setFileMode(QFileDialog::ExistingFile);
        // With self as context the connection ends with the filter, which a dialog owned by the
        // window can outlive.
        QObject::connect(mFileDialog, &QDialog::accepted, self, [self] { self->applyClicked(); });
        QObject::connect(mFileDialog, &QDialog::rejected, self, [self] { self->discardClicked(); });
    }
    return mFileDialog;
}

QWidget* ImportNormalMap::settingsWidget() const
{
    return fileDialog();
}

void ImportNormalMap::activate(QList<Body*> bodies, QList<FloatImage> selections)
{
    Q_UNUSED(selections);
    // Only the first body is used, null for an empty list; selections are ignored because the
    // whole map is replaced.
    mBody = bodies.value(0);
}

void ImportNormalMap::waitForCompletion() {}

void ImportNormalMap::applyClicked()
{
    // Without a dialog no file was chosen.
    const QStringList files = mFileDialog ? mFileDialog->selectedFiles() : QStringList();
    if (!files.isEmpty() && mBody && QFileInfo(files.first()).isFile())
        importFile(files.first());
    emit filterClosed();
}

void ImportNormalMap::discardClicked()
{
    // Nothing was previewed, so there are no temporary maps to reset.
    emit filterClosed();
}

// Needs mBody, which applyClicked has checked. Each failure shows a message and leaves the stored
// map untouched.
void ImportNormalMap::importFile(const QString& path)
{
    const QImage image = QImageReader(path).read();
    if (image.isNull()) {
        GModalDialogs::critical(QApplication::activeWindow(), QStringLiteral("Error"),
                                QStringLiteral("Failed to load ") + path);
        return;
    }
    // The picture is never scaled: 64x32 for a 64x64 sprite is refused.
    if (image.size() != mBody->sprite()->image().size()) {
        GModalDialogs::critical(QApplication::activeWindow(), QStringLiteral("Error"),
                                QStringLiteral("Normal map has wrong size!"));
        return;
    }
    AngleImage slopes;
    NormalMapper::normalMapToAngleImage(image, slopes);
    mBody->paintedNormalMap()->setImage(slopes, QStringLiteral("Import normal map"));
}
