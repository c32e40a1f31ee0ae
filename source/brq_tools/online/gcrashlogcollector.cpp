/*
 * Hands the search for crash logs to a platform-specific object and keeps the time of the last
 * check in the settings, so that repeated checks ask only for newer logs.
 */
#include "online/gcrashlogcollector.h"

#include "base/gsettings.h"
#include "online/gcrashlogcollectorimpllinux.h"

GCrashLogCollector::GCrashLogCollector()
    : mImpl(std::make_unique<GCrashLogCollectorImplLinux>())
{
}

GCrashLogCollector::GCrashLogCollector(std::unique_ptr<GCrashLogCollectorImpl> impl)
    : mImpl(std::move(impl))
{
}

GCrashLogCollector::~GCrashLogCollector() = default;

QStringList GCrashLogCollector::logsSince(const QDateTime& since) const
{
    // A collector built with a null impl finds nothing.
    return mImpl ? mImpl->logsSince(since) : QStringList();
}

QStringList GCrashLogCollector::logsSinceLastCheck() const
{
    const QDateTime now = QDateTime::currentDateTime();
    GSettings settings;
    const QDateTime since = settings.crashLoggerLastCheck();
    const QStringList logs = logsSince(since);
    settings.setCrashLoggerLastCheck(now);
    return logs;
}
