#include "control/projectcontroller.h"

#include "control/projecterrorresolver.h"
#include "control/publishpath.h"

#include "project/body.h"
#include "project/datamodelreader.h"
#include "project/datamodelwriter.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"

#include "base/error.h"
#include "base/filetools.h"
#include "imageio/imageloader.h"
#include "imaging/normalmapper.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

// The given files in their order, then the files in the given folders (and
// their subfolders), as the tool-kit's folder walk lists them. A file given by
// name needs no walk: the walk would only clean its path.
QStringList expandFolders(const QStringList& paths)
{
    QStringList files;
    QStringList folders;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            folders.append(path);
        else
            files.append(QDir::cleanPath(path));
    }
    if (!folders.isEmpty())
        files += FileTools::replaceDirectoriesByContent(folders, {QStringLiteral("*")});
    return files;
}

} // namespace

ProjectController::ProjectController(QObject* parent)
    : QObject(parent), mSelectionModel(QSharedPointer<ItemSelectionModel>::create())
{
}

ProjectController::~ProjectController()
{
    // The selection model's commands live on the project's stack.
    mSelectionModel->setProject(nullptr);
}

void ProjectController::setCurrentProject(const QSharedPointer<Project>& project)
{
    mSelectionModel->setProject(project.data());
    mImageExporter.setProject(project);
    mProject = project;
}

QSharedPointer<Project> ProjectController::newProject()
{
    setCurrentProject(QSharedPointer<Project>::create());
    mResolverChangedProject = false;
    return mProject;
}

QSharedPointer<Project> ProjectController::loadProject(const QString& path, ProjectErrorResolver* resolver)
{
    QSharedPointer<Project> project(DataModelReader().readFromFile(path));
    setCurrentProject(project);
    mResolverChangedProject = false;
    mSpriteLoader.loadSprites(project.data(), resolver);
    project->undoStack()->clear();
    if (resolver && resolver->projectChanged()) {
        resolver->showSummary();
        mResolverChangedProject = true;
    }
    return project;
}

void ProjectController::saveProject(const QString& path)
{
    mProject->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    DataModelWriter(mProject.data()).writeToFile();
    mProject->undoStack()->setClean();
    mResolverChangedProject = false;
}

void ProjectController::addBodies(const QList<QString>& fileNames)
{
    // The files are matched against the readable formats' "*.ext" patterns
    // here rather than by the folder walk, which builds a pattern matcher per
    // pattern for every file: with dozens of formats that cost more than
    // loading small sprites.
    QStringList suffixes;
    const auto formats = QtUniversalImageLoader::ImageLoader::instance()->supportedFormats(true);
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        suffixes.append(QLatin1Char('.') + it.key());
    QStringList files;
    for (const QString& file : expandFolders(fileNames)) {
        const QString name = QFileInfo(file).fileName();
        if (std::any_of(suffixes.cbegin(), suffixes.cend(),
                        [&name](const QString& suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }))
            files.append(file);
    }

    Project* project = mProject.data();
    PropertyListT<Body>* bodies = project->bodies();
    QStringList failed;
    // The new bodies enter the list in one change: one command, and one
    // announcement for the views, however many files there are.
    PropertyList::Items items = bodies->value();
    QSharedPointer<Body> firstAdded;
    {
        auto macro = project->undoStack()->createMacroBlock(QStringLiteral("add bodies"), true);
        macro.setRollbackIfEmpty();
        try {
            for (const QString& file : files) {
                auto body = QSharedPointer<Body>::create(project);
                body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(file));
                body->name()->setValueWithoutUndoAndAnnounceChange(QFileInfo(file).baseName());
                if (!body->sprite()->load(QSize(128, 128), false)) {
                    failed.append(file);
                    continue;
                }
                // A body outside the list has no observers, and undo takes the
                // body out as a whole: its first map needs no step of its own.
                body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(
                    AngleImage(body->sprite()->size(), AngleImage::Pixel(0, 0)));
                bodies->insertElement(items, body);
                if (!firstAdded)
                    firstAdded = body;
            }
        } catch (...) {
            // What was read before the failure stays added, as one step.
            if (firstAdded)
                bodies->setValue(items, tr("add bodies"));
            throw;
        }
        if (firstAdded)
            bodies->setValue(items, tr("add bodies"));
    }
    if (firstAdded)
        mSelectionModel->setSelectedProperties({firstAdded.data()});
    if (!failed.isEmpty())
        throw Error(QStringLiteral("Failed to add following files:\n\n") + failed.join(QLatin1Char('\n')));
}

void ProjectController::deleteBodies(const QList<Body*>& bodies)
{
    Project* project = mProject.data();
    auto macro = project->undoStack()->createMacroBlock(QStringLiteral("remove bodies"), true);
    QList<Property*> properties;
    for (Body* body : bodies) {
        if (body)
            properties.append(body);
    }
    mSelectionModel->deselectProperties(properties);
    for (Body* body : bodies) {
        if (body)
            project->bodies()->remove(body, QStringLiteral("remove body"));
    }
}

void ProjectController::reloadSprites()
{
    if (mProject)
        mSpriteLoader.reloadSprites(mProject.data(), false);
}

bool ProjectController::isModified() const
{
    if (!mProject)
        return false;
    // A repaired project differs from its file even though nothing can be undone.
    if (mResolverChangedProject)
        return true;
    // Selection commands carry the flag that they leave the data alone, so
    // the tool-kit's clean test passes over them whatever their text.
    return !mProject->undoStack()->isClean();
}

QStringList ProjectController::publishTargets() const
{
    const QString directory = mProject->publishDirectory()->value();
    const QString suffix = mProject->publishNormalmapPostfix()->value();
    if (!isSafePublishSuffix(suffix))
        throw Error(QStringLiteral("The normal map suffix '%1' must not contain a path").arg(suffix));

    const auto* bodies = mProject->bodies();
    QSet<QString> sprites;
    for (int i = 0; i < bodies->count(); ++i)
        sprites.insert(canonicalTargetPath(bodies->at(i)->sprite()->filename()->value()));

    QStringList targets;
    QHash<QString, QString> writers;
    for (int i = 0; i < bodies->count(); ++i) {
        const QString spriteFile = bodies->at(i)->sprite()->filename()->value();
        const QString target =
            buildPublishFilePathAndCreateDirectory(directory, suffix + QStringLiteral(".png"), spriteFile);
        const QString canonical = canonicalTargetPath(target);
        if (sprites.contains(canonical))
            throw Error(QStringLiteral("Publishing would overwrite the sprite '%1' with a normal map").arg(target));
        const auto other = writers.constFind(canonical);
        if (other != writers.cend())
            throw Error(QStringLiteral("The normal maps of '%1' and '%2' would both be written to '%3'")
                            .arg(other.value(), spriteFile, target));
        writers.insert(canonical, spriteFile);
        targets.append(target);
    }
    return targets;
}

namespace {

// Beside the target, renamed over it when complete.
bool writePng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    return writer.write(image) && file.commit();
}

} // namespace

void ProjectController::publish()
{
    const bool transparent = mProject->publishTransparentBackground()->value();
    const bool invertY = mProject->invertYAxis()->value();
    const bool zAxis8Bit = mProject->zAxis8Bit()->value();
    // Every target is checked before the first file is written.
    const QStringList targets = publishTargets();
    const auto* bodies = mProject->bodies();
    // The clean-up and the PNG encoding of one body run on the pool while the
    // next body's map is converted (itself on all cores).
    QList<QFuture<bool>> writes;
    for (int i = 0; i < bodies->count(); ++i) {
        Body* body = bodies->at(i);
        const QImage sprite = body->sprite()->image();
        // What the editor's processor shows with nothing being painted: the
        // stored slopes, or a flat map where nothing was painted yet. Converted
        // directly, without the processor's worker and its spare images.
        AngleImage slopes = body->paintedNormalMap()->image();
        if (slopes.isEmpty())
            slopes = AngleImage(sprite.size(), AngleImage::Pixel(0, 0));
        QImage normalMap(slopes.size(), QImage::Format_RGB32);
        if (normalMap.isNull() && !slopes.isEmpty())
            throw OutOfMemoryError();
        NormalMapper::angleImageToNormalMap(slopes, normalMap, QRect(), invertY, zAxis8Bit);
        const QString path = targets.at(i);
        writes.append(QtConcurrent::run([sprite, normalMap, transparent, path]() mutable {
            try {
                NormalMapper::clearTransparency(sprite, normalMap, transparent);
                return writePng(normalMap, path);
            } catch (...) {
                return false;
            }
        }));
    }
    for (QFuture<bool>& write : writes)
        write.waitForFinished();
    for (int i = 0; i < writes.size(); ++i) {
        if (!writes[i].result())
            throw Error(QStringLiteral("Failed to save normal map '%1'").arg(targets.at(i)));
    }
}

Body* ProjectController::firstSelectedBody() const
{
    const QList<Body*> selected = mSelectionModel->selectedProperties<Body>();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool ProjectController::exportLitSprite(const QString& path, const QPointF& lightOffset)
{
    Body* body = firstSelectedBody();
    return body && mImageExporter.exportLitSprite(body, path, lightOffset);
}

bool ProjectController::exportAnimation(const QString& path, const QPointF& lightOffset)
{
    Body* body = firstSelectedBody();
    if (!body)
        return false;
    // Written beside the target and renamed when complete.
    QSaveFile file(path);
    if (!mImageExporter.exportLitAnimation(body, file, lightOffset))
        return false;
    return file.commit();
}
