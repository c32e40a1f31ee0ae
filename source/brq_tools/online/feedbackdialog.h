#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The feedback and crash-report dialog. Crash reports come from crash logs
// that the previous run left in a folder; none is known on this system until
// one is set, and the dialog itself is not built yet, so a crash found is
// recorded and logged.
class FeedbackDialog
{
public:
    // Offers the crash report when crash logs appeared since the last check.
    static void presentDialogIfCrashed();

    // The folder searched for crash logs; empty (the default) searches none.
    static void setCrashLogDirectory(const QString& path);
    static QString crashLogDirectory();

    // Files of the crash-log folder modified after the given time, newest first.
    static QStringList crashLogsSince(const QDateTime& since);

private:
    static QString sCrashLogDirectory;
};
