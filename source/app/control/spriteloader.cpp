/*
 * Fills the sprites of a project's bodies from disk, each checked against the size of its body's
 * painted normal map. The first load may take several passes, because the resolver can point
 * bodies to other files, while a reload makes one pass and picks files by modification time. Both
 * record in mLastCheck when they began.
 */
#include "control/spriteloader.h"

#include "control/projecterrorresolver.h"

#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"

#include <QFileInfo>

void SpriteLoader::loadSprites(Project* project, ProjectErrorResolver* resolver)
{
    // Taken before any file is read, so a file saved while loading runs still counts as changed at
    // the next reload.
    const QDateTime now = QDateTime::currentDateTime();
    auto* bodies = project->bodies();
    for (;;) {
        QList<Body*> conflicts;
        QList<Body*> missing;
        for (int i = 0; i < bodies->count(); ++i) {
            Body* body = bodies->at(i);
            Sprite* sprite = body->sprite();
            if (sprite->isLoaded())
                continue;
            const QSize expected = body->paintedNormalMap()->image().size();
            if (sprite->load(expected, false)) {
                if (sprite->size() != expected)
                    conflicts.append(body);
            } else {
                missing.append(body);
            }
        }
        if (!resolver)
            break;
        if (!conflicts.isEmpty()) {
            resolver->fixSizeConflicts(conflicts);
            project->undoStack()->clear();
        }
        // Another pass follows only after a reconnection; sprites already loaded are then skipped.
        if (missing.isEmpty() || !resolver->reconnectMissingTextures(project, missing))
            break;
    }
    mLastCheck = now;
}

void SpriteLoader::reloadSprites(Project* project, bool force)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto* bodies = project->bodies();
    for (int i = 0; i < bodies->count(); ++i) {
        Body* body = bodies->at(i);
        Sprite* sprite = body->sprite();
        const QFileInfo file(sprite->filename()->value());
        // A sprite is skipped only if it is loaded and its file exists unchanged; a vanished file
        // is therefore tried again each time.
        if (!force && sprite->isLoaded() && file.exists()
            && !(file.fileTime(QFileDevice::FileModificationTime) > mLastCheck))
            continue;
        sprite->load(body->paintedNormalMap()->image().size(), true);
    }
    mLastCheck = now;
}
