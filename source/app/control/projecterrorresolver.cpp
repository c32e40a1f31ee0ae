#include "control/projecterrorresolver.h"

#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"
#include "widgets/gfiledialog.h"
#include "widgets/glistdialog.h"
#include "widgets/gmodaldialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQueue>

ProjectErrorResolver::ProjectErrorResolver(QWidget* parent) : mParent(parent) {}

void ProjectErrorResolver::fixSizeConflicts(const QList<Body*>& bodies)
{
    GListDialog dialog(mParent, QStringLiteral("Size conflict"), QStringLiteral("Size of texture changed:"));
    dialog.addButton(QStringLiteral("Clear normal map"), ClearNormalMap);
    for (Body* body : bodies) {
        const QString fileName = body->sprite()->filename()->value();
        dialog.addEntry(fileName);
        body->paintedNormalMap()->setImage(AngleImage(body->sprite()->size(), AngleImage::Pixel(0, 0)),
                                           QStringLiteral("reset normalmap"));
        mChanges.append(QStringLiteral("Reset normalmap: ") + fileName);
    }
    // The maps are reset already; the dialog only tells.
    GModalDialogs::exec(dialog);
}

bool ProjectErrorResolver::reconnectMissingTextures(Project* project, const QList<Body*>& bodies)
{
    if (bodies.isEmpty())
        return false;
    GListDialog dialog(mParent, QStringLiteral("Textures not found"),
                       QStringLiteral("Failed to load following texture images:"));
    dialog.addButton(QStringLiteral("Search..."), Search);
    dialog.addButton(QStringLiteral("Remove from project"), RemoveFromProject);
    dialog.addButton(QStringLiteral("Continue without texture"), ContinueWithoutTexture);
    for (Body* body : bodies)
        dialog.addEntry(body->sprite()->filename()->value());

    switch (GModalDialogs::exec(dialog)) {
    case RemoveFromProject:
        for (Body* body : bodies) {
            const QString fileName = body->sprite()->filename()->value();
            project->bodies()->remove(body, QString());
            mChanges.append(QStringLiteral("Removed sprite: ") + fileName);
        }
        return false;
    case Search: {
        GModalDialogs::FileNameRequest request;
        request.kind = GModalDialogs::FileNameKind::Directory;
        request.parent = &dialog;
        request.caption = QStringLiteral("Select search path");
        request.directory = QFileInfo(bodies.first()->sprite()->filename()->value()).path();
        const QString folder = GModalDialogs::fileName(request, [&] {
            return GFileDialog::getExistingDirectory(request.parent, request.caption, request.directory,
                                                     QFileDialog::ShowDirsOnly);
        });
        if (folder.isEmpty()) {
            mFileIndex.clear();
            return false;
        }
        scanFiles(folder);
        return reconnectFiles(bodies) > 0;
    }
    default:
        return false;
    }
}

void ProjectErrorResolver::scanFiles(const QString& folder)
{
    mFileIndex.clear();
    QStringList files;
    QQueue<QString> queue;
    queue.enqueue(folder);
    while (!queue.isEmpty()) {
        const QString path = queue.dequeue();
        const QFileInfo info(path);
        if (info.isDir()) {
            // Links are never followed, so a link cycle cannot keep the walk going.
            const QStringList entries =
                QDir(path).entryList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoSymLinks | QDir::NoDot
                                         | QDir::NoDotDot,
                                     QDir::Unsorted);
            for (const QString& entry : entries)
                queue.enqueue(path + QLatin1Char('/') + entry);
        } else {
            const QString suffix = info.suffix().toLower();
            if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
                files.append(path);
        }
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        hash.reset();
        if (!hash.addData(&file))
            continue;
        mFileIndex.insert(QString::fromLatin1(hash.result().toHex()), path);
    }
}

int ProjectErrorResolver::reconnectFiles(const QList<Body*>& bodies)
{
    int changed = 0;
    for (Body* body : bodies) {
        const QString oldPath = body->sprite()->filename()->value();
        const QStringList candidates = mFileIndex.values(body->sprite()->checksum()->value());
        if (candidates.isEmpty())
            continue;
        const QString oldName = QFileInfo(oldPath).fileName();
        QString chosen = candidates.last();
        for (const QString& candidate : candidates) {
            if (QFileInfo(candidate).fileName() == oldName) {
                chosen = candidate;
                break;
            }
        }
        mChanges.append(QStringLiteral("Updated file path: ") + oldPath + QStringLiteral(" --> ") + chosen);
        body->sprite()->filename()->setValue(GFileName(chosen), QString());
        body->name()->setValue(QFileInfo(chosen).baseName(), QString());
        ++changed;
    }
    return changed;
}

void ProjectErrorResolver::showSummary() const
{
    if (mChanges.isEmpty())
        return;
    GListDialog dialog(mParent, QStringLiteral("Summary"), QStringLiteral("Following changes have been made:"));
    dialog.addButton(QStringLiteral("Continue"), kContinue);
    for (const QString& change : mChanges)
        dialog.addEntry(change);
    GModalDialogs::exec(dialog);
}
