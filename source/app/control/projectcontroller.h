#pragma once

#include "control/imageexporter.h"
#include "control/spriteloader.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

class Body;
class ItemSelectionModel;
class Project;
class ProjectErrorResolver;

// What a main window calls to change its project: create, open and save it,
// add and remove sprites, reload changed sprite files, publish the normal
// maps and export the lit sprite and animation of the selected body.
// Failures are thrown as Error for the window to show.
class ProjectController : public QObject
{
    Q_OBJECT
public:
    explicit ProjectController(QObject* parent = nullptr);
    ~ProjectController() override;

    QSharedPointer<ItemSelectionModel> itemSelectionModel() const { return mSelectionModel; }
    QSharedPointer<Project> project() const { return mProject; }
    ImageExporter& imageExporter() { return mImageExporter; }
    SpriteLoader& spriteLoader() { return mSpriteLoader; }

    QSharedPointer<Project> newProject();
    // The current project stays when reading fails. The resolver may be null.
    QSharedPointer<Project> loadProject(const QString& path, ProjectErrorResolver* resolver);
    void saveProject(const QString& path);

    // Files and folders (recursively), filtered by the formats the image
    // loader reads, as one undo step; the first new body becomes the
    // selection. Throws listing the files that could not be read, after
    // adding the others.
    void addBodies(const QList<QString>& fileNames);
    void deleteBodies(const QList<Body*>& bodies);
    void reloadSprites();

    bool isModified() const;

    // Writes every body's normal map as PNG. Refuses, before writing anything,
    // a suffix that leaves the file name, a target that is a sprite of the
    // project and two bodies that would write one file.
    void publish();
    // The first selected body in the list's order; false when none is
    // selected or writing fails.
    bool exportLitSprite(const QString& path, const QPointF& lightOffset);
    bool exportAnimation(const QString& path, const QPointF& lightOffset);

    // The files publish() writes, one per body in list order (creates their folders).
    QStringList publishTargets() const;

private:
    void setCurrentProject(const QSharedPointer<Project>& project);
    Body* firstSelectedBody() const;

    QSharedPointer<Project> mProject;
    QSharedPointer<ItemSelectionModel> mSelectionModel;
    SpriteLoader mSpriteLoader;
    ImageExporter mImageExporter;
    bool mResolverChangedProject = false;
};
