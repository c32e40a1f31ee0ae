#pragma once

#include <QString>

// The file a body's normal map is published to: directory (the sprite's own
// folder when empty) + "/" + the sprite's name before its last dot + suffix.
// Creates the directory; throws Error when it cannot.
QString buildPublishFilePathAndCreateDirectory(QString directory, const QString& suffix,
                                               const QString& spriteFileName);

// True when the suffix only extends a file name: no path separator and no "..".
bool isSafePublishSuffix(const QString& suffix);

// The path with links and "." / ".." resolved, also for a file that does not
// exist yet (its folder is resolved), so two names of one file compare equal.
QString canonicalTargetPath(const QString& path);
