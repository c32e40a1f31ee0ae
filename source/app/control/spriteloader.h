#pragma once

#include <QDateTime>

class Project;
class ProjectErrorResolver;

// (Re)loads the sprite images of a project: after opening, with the user's
// help for missing and resized files, and later whenever a file changed on disk.
class SpriteLoader
{
public:
    // Loads every sprite not loaded yet; size conflicts and missing files go
    // to the resolver when there is one.
    void loadSprites(Project* project, ProjectErrorResolver* resolver);
    // Reloads the sprites whose files changed since the last check (all of
    // them with force), comparing their size with the painted normal map.
    void reloadSprites(Project* project, bool force);

    QDateTime lastCheck() const { return mLastCheck; }

private:
    QDateTime mLastCheck;
};
