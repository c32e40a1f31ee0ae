/*
 * Gathers the texts of crash logs from two folders. logsSince walks the folders in order,
 * collectLogs picks files by name pattern and modification time, and readLog checks a picked file
 * again before reading it. The listing already leaves out links, but a file can be swapped between
 * listing and opening, so readLog refuses links itself.
 */
#include "online/gcrashlogcollectorimpllinux.h"

#include "online/breakpadcrashhandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList GCrashLogCollectorImplLinux::fileNamePatterns()
{
    const QString name = QCoreApplication::applicationName();
    return {name + QStringLiteral("*.crash"), name + QStringLiteral("*.ips")};
}

QStringList GCrashLogCollectorImplLinux::searchPaths() const
{
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crashes"),
            BreakpadCrashHandler::crashLogPath()};
}

QStringList GCrashLogCollectorImplLinux::logsSince(const QDateTime& since) const
{
    QStringList logs;
    for (const QString& path : searchPaths()) {
        const QDir folder(path);
        if (folder.exists())
            logs += collectLogs(folder, since);
    }
    return logs;
}

QStringList GCrashLogCollectorImplLinux::collectLogs(const QDir& folder, const QDateTime& since) const
{
    QStringList logs;
    const QFileInfoList entries =
        folder.entryInfoList(fileNamePatterns(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified() < since)
            continue;
        const QString text = readLog(entry.filePath());
        // An empty but readable log still counts and adds an empty string.
        if (!text.isNull())
            logs.append(text);
    }
    return logs;
}

QString GCrashLogCollectorImplLinux::readLog(const QString& path)
{
    // The temporary folder is shared with other users: a link or a file
    // planted there must not make the report carry someone's private file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString();
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read. O_NONBLOCK lets the open of a named pipe return at once, and S_ISREG then turns the
    // pipe away.
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        return QString();
    }
    QFile file;
    // Once this succeeds, the QFile closes the descriptor; until then an early return must close
    // it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    const QByteArray data = file.read(maxLogBytes);
    QString text = QString::fromUtf8(data);
    // A log of 1500000 bytes yields its first 1048576 bytes and a note with both numbers.
    if (qint64(status.st_size) > maxLogBytes) {
        text += QCoreApplication::translate("GCrashLogCollector", "\n[... cut after %1 of %2 bytes]")
                    .arg(maxLogBytes)
                    .arg(qint64(status.st_size));
    }
    // Null only for a log that could not be read.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}
