#include "online/systeminquiry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include <sys/utsname.h>
#include <unistd.h>

SystemInquiry* SystemInquiry::mInstance = nullptr;

SystemInquiry::~SystemInquiry() = default;

QString SystemInquiry::cpuArchitecture(bool* translated) const
{
    if (translated)
        *translated = false;
    return QStringLiteral("intel");
}

QString SystemInquiry::osString() const
{
    return QStringLiteral("%1 %2").arg(osName(), osVersion());
}

QString SystemInquiry::mainVersionOf(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return version;
    bool ok = false;
    int major = parts.first().toInt(&ok, 10);
    if (!ok)
        major = 0;
    if (major >= 11)
        return parts.first();
    return QStringLiteral("%1.%2").arg(parts.at(0), parts.at(1));
}

int SystemInquiry::memoryMBRoundedToGiB(qint64 bytes)
{
    const qint64 mb = bytes / 1048576;
    return int(std::lround(double(mb) / 1024.0) * 1024);
}

void SystemInquiry::overrideInstance(SystemInquiry* inquiry)
{
    if (inquiry == mInstance)
        return;
    delete mInstance;
    mInstance = inquiry;
}

SystemInquiry* theSystemInquiry()
{
    if (!SystemInquiry::mInstance)
        SystemInquiry::mInstance = new SystemInquiryLinux();
    return SystemInquiry::mInstance;
}

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files under /proc and /sys report size 0; read to the end, but never
    // more than a generous limit.
    return file.read(1 << 20);
}

} // namespace

SystemInquiryLinux::SystemInquiryLinux()
    : SystemInquiryLinux(Sources())
{
}

SystemInquiryLinux::SystemInquiryLinux(Sources sources)
    : mSources(std::move(sources))
{
}

QString SystemInquiryLinux::path(const QString& absolute) const
{
    if (mSources.root.isEmpty() || mSources.root == QLatin1String("/"))
        return absolute;
    return QDir(mSources.root).filePath(absolute.mid(1));
}

QString SystemInquiryLinux::env(const QString& name) const
{
    if (mSources.environment)
        return mSources.environment(name);
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QHash<QString, QString> SystemInquiryLinux::parseOsRelease(const QByteArray& text)
{
    QHash<QString, QString> result;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        QString out;
        QChar quote;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                quote = c;
            } else if (!quote.isNull() && c == quote) {
                quote = QChar();
            } else if (c == QLatin1Char('\\') && quote != QLatin1Char('\'') && i + 1 < value.size()) {
                out.append(value.at(++i));
            } else {
                out.append(c);
            }
        }
        result.insert(key, out);
    }
    return result;
}

QHash<QString, QString> SystemInquiryLinux::osRelease() const
{
    // os-release(5): /etc wins, /usr/lib is the fallback.
    QByteArray text = readSmallFile(path(QStringLiteral("/etc/os-release")));
    if (text.isEmpty())
        text = readSmallFile(path(QStringLiteral("/usr/lib/os-release")));
    return parseOsRelease(text);
}

QString SystemInquiryLinux::osName() const
{
    const QString name = osRelease().value(QStringLiteral("NAME"));
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString SystemInquiryLinux::osType() const
{
    return QStringLiteral("linux");
}

QString SystemInquiryLinux::osVersion() const
{
    const QString version = osRelease().value(QStringLiteral("VERSION_ID"));
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QString SystemInquiryLinux::osMainVersion() const
{
    return mainVersionOf(osVersion());
}

int SystemInquiryLinux::systemMemoryMB() const
{
    qint64 bytes = 0;
    if (mSources.memoryBytes) {
        bytes = mSources.memoryBytes();
    } else {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            bytes = qint64(pages) * qint64(pageSize);
    }
    return memoryMBRoundedToGiB(qMax<qint64>(bytes, 0));
}

QString SystemInquiryLinux::processorName() const
{
    const QByteArray text = readSmallFile(path(QStringLiteral("/proc/cpuinfo")));
    QHash<QString, QString> first;
    for (const QByteArray& rawLine : text.split('\n')) {
        const qsizetype colon = rawLine.indexOf(':');
        if (colon <= 0)
            continue;
        const QString key = QString::fromUtf8(rawLine.left(colon)).trimmed();
        if (!first.contains(key))
            first.insert(key, QString::fromUtf8(rawLine.mid(colon + 1)).trimmed());
    }
    // x86 names it "model name"; ARM boards put it under "Model" or "Hardware".
    for (const char* key : {"model name", "Model", "Hardware", "cpu model"}) {
        const QString value = first.value(QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString SystemInquiryLinux::formFactor() const
{
    QDir supplies(path(QStringLiteral("/sys/class/power_supply")));
    if (!supplies.exists())
        return QStringLiteral("unknown");
    const QStringList entries = supplies.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString type = QString::fromUtf8(readSmallFile(supplies.filePath(entry + QStringLiteral("/type")))).trimmed();
        if (type != QLatin1String("Battery"))
            continue;
        // A mouse's or a headset's battery has the scope "Device"; only the
        // machine's own battery makes it a laptop.
        const QString scope = QString::fromUtf8(readSmallFile(supplies.filePath(entry + QStringLiteral("/scope")))).trimmed();
        if (scope != QLatin1String("Device"))
            return QStringLiteral("laptop");
    }
    return QStringLiteral("desktop");
}

QString SystemInquiryLinux::container() const
{
    const QString declared = env(QStringLiteral("container"));
    if (!declared.isEmpty())
        return declared;
    if (QFileInfo::exists(path(QStringLiteral("/.dockerenv"))))
        return QStringLiteral("docker");
    if (QFileInfo::exists(path(QStringLiteral("/run/.containerenv"))))
        return QStringLiteral("podman");
    return QString();
}

QString SystemInquiryLinux::environment() const
{
    return env(QStringLiteral("XDG_CURRENT_DESKTOP"));
}

QString SystemInquiryLinux::displayServer() const
{
    if (!env(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return QStringLiteral("wayland");
    if (!env(QStringLiteral("DISPLAY")).isEmpty())
        return QStringLiteral("x11");
    const QString session = env(QStringLiteral("XDG_SESSION_TYPE"));
    return session == QLatin1String("tty") ? QString() : session;
}

QString SystemInquiryLinux::cpuArchitecture(bool* translated) const
{
    if (translated)
        *translated = false;
    QString machine;
    if (mSources.machine) {
        machine = mSources.machine();
    } else {
        struct utsname name {};
        if (uname(&name) == 0)
            machine = QString::fromLatin1(name.machine);
    }
    machine = machine.trimmed().toLower();
    if (machine.isEmpty() || machine == QLatin1String("x86_64") || machine == QLatin1String("amd64")
        || (machine.size() == 4 && machine.startsWith(QLatin1Char('i')) && machine.endsWith(QLatin1String("86"))))
        return QStringLiteral("intel");
    if (machine.startsWith(QLatin1String("aarch64")) || machine.startsWith(QLatin1String("arm")))
        return QStringLiteral("arm");
    return machine;
}
