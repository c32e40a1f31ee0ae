/*
 * Turns a sprite file name into the path its result is published to, checks that a suffix adds no
 * folder step, and reduces paths to one comparable form.
 */
#include "control/publishpath.h"

#include "base/error.h"

#include <QDir>
#include <QFileInfo>

QString buildPublishFilePathAndCreateDirectory(QString directory, const QString& suffix,
                                               const QString& spriteFileName)
{
    const QFileInfo sprite(spriteFileName);
    if (directory.isEmpty())
        directory = sprite.path();
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("Cannot create directory '%1'").arg(directory));
    // Only the last extension goes: "art/hero.idle.png" with "out" and "_n.png" gives
    // "out/hero.idle_n.png".
    return directory + QLatin1Char('/') + sprite.completeBaseName() + suffix;
}

bool isSafePublishSuffix(const QString& suffix)
{
    return !suffix.contains(QLatin1Char('/')) && !suffix.contains(QLatin1Char('\\'))
           && !suffix.contains(QLatin1String(".."));
}

QString canonicalTargetPath(const QString& path)
{
    const QFileInfo info(path);
    const QString existing = info.canonicalFilePath();
    if (!existing.isEmpty())
        return existing;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // With the folder missing too, links cannot be resolved, so the path is only made absolute and
    // tidied as text.
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}
