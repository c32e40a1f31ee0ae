#pragma once

#include <QDateTime>
#include <QStringList>

#include <memory>

// Where crash logs of this application are found on one platform.
class GCrashLogCollectorImpl
{
public:
    virtual ~GCrashLogCollectorImpl() = default;
    // Texts of the crash logs modified at or after since.
    virtual QStringList logsSince(const QDateTime& since) const = 0;
};

// Finds the crash logs that earlier runs left behind, and remembers when it
// last looked ("crashlogger-last-check").
class GCrashLogCollector
{
public:
    GCrashLogCollector();
    // For other places to search; the collector owns impl.
    explicit GCrashLogCollector(std::unique_ptr<GCrashLogCollectorImpl> impl);
    ~GCrashLogCollector();

    QStringList logsSince(const QDateTime& since) const;
    // The logs written since the last check; the check time then moves on to
    // the moment this call began, so a log written meanwhile comes next time.
    QStringList logsSinceLastCheck() const;

private:
    std::unique_ptr<GCrashLogCollectorImpl> mImpl;
};
