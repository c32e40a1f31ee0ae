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
      mFileDialog(new QFileDialog(parent, tr("Select normal map image to import"),
                                  GlobalSettings().lastSpriteImportPath(), QStringLiteral("Images (*.png *.jpg)")))
{
    mFileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    mFileDialog->setFileMode(QFileDialog::ExistingFile);
    QObject::connect(mFileDialog, &QDialog::accepted, this, [this] { applyClicked(); });
    QObject::connect(mFileDialog, &QDialog::rejected, this, [this] { discardClicked(); });
}

QWidget* ImportNormalMap::settingsWidget() const
{
    return mFileDialog;
}

void ImportNormalMap::activate(QList<Body*> bodies, QList<FloatImage> selections)
{
    Q_UNUSED(selections);
    mBody = bodies.value(0);
}

void ImportNormalMap::waitForCompletion() {}

void ImportNormalMap::applyClicked()
{
    const QStringList files = mFileDialog->selectedFiles();
    if (!files.isEmpty() && mBody && QFileInfo(files.first()).isFile())
        importFile(files.first());
    emit filterClosed();
}

void ImportNormalMap::discardClicked()
{
    emit filterClosed();
}

void ImportNormalMap::importFile(const QString& path)
{
    const QImage image = QImageReader(path).read();
    if (image.isNull()) {
        GModalDialogs::critical(QApplication::activeWindow(), QStringLiteral("Error"),
                                QStringLiteral("Failed to load ") + path);
        return;
    }
    if (image.size() != mBody->sprite()->image().size()) {
        GModalDialogs::critical(QApplication::activeWindow(), QStringLiteral("Error"),
                                QStringLiteral("Normal map has wrong size!"));
        return;
    }
    AngleImage slopes;
    NormalMapper::normalMapToAngleImage(image, slopes);
    mBody->paintedNormalMap()->setImage(slopes, QStringLiteral("Import normal map"));
}
