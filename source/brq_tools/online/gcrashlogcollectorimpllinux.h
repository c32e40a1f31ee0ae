#pragma once

#include "online/gcrashlogcollector.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

// Crash logs on Linux: the application's data folder's "crashes" subfolder,
// then the crash handler's folder in the temporary folder. Only regular
// files of the current user are read, each up to maxLogBytes.
class GCrashLogCollectorImplLinux : public GCrashLogCollectorImpl
{
public:
    static constexpr qint64 maxLogBytes = 1024 * 1024;

    QStringList logsSince(const QDateTime& since) const override;

    // One folder: the matching files by name, case ignored.
    QStringList collectLogs(const QDir& folder, const QDateTime& since) const;
    QStringList searchPaths() const;

    // "<name>*.crash" and "<name>*.ips" of the running application.
    static QStringList fileNamePatterns();
    // The text of one log, cut after maxLogBytes; null when it may not or
    // cannot be read.
    static QString readLog(const QString& path);
};
