#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Facts about the operating system and the machine, for the update-check
// address, the usage start event and feedback reports. Values are read fresh
// on every call. One process-wide instance, reached through theSystemInquiry().
class SystemInquiry
{
public:
    SystemInquiry() = default;
    virtual ~SystemInquiry();

    SystemInquiry(const SystemInquiry&) = delete;
    SystemInquiry& operator=(const SystemInquiry&) = delete;

    virtual QString osName() const = 0;
    virtual QString osType() const = 0;
    virtual QString osVersion() const = 0;
    virtual QString osMainVersion() const = 0;
    virtual int systemMemoryMB() const = 0;
    virtual QString processorName() const { return QString(); }
    virtual QString formFactor() const { return QStringLiteral("unknown"); }
    virtual QString container() const { return QString(); }
    virtual QString environment() const { return QString(); }
    virtual QString displayServer() const { return QString(); }
    // translated (when given) tells whether the process runs emulated on
    // hardware of another architecture.
    virtual QString cpuArchitecture(bool* translated = nullptr) const;

    // "<name> <version>".
    QString osString() const;

    // Major version as the update feed compares it: "14.2.1" gives "14",
    // "10.15.7" gives "10.15"; a version without "." is returned whole.
    static QString mainVersionOf(const QString& version);
    // Bytes of memory in MiB rounded to whole GiB (halves away from zero).
    static int memoryMBRoundedToGiB(qint64 bytes);

    // Replaces the process-wide instance (ownership passes); null removes it,
    // so the next theSystemInquiry() builds the platform's own again.
    static void overrideInstance(SystemInquiry* inquiry);

private:
    friend SystemInquiry* theSystemInquiry();
    static SystemInquiry* mInstance;
};

SystemInquiry* theSystemInquiry();

// The Linux answers, from /etc/os-release, /proc/cpuinfo, sysconf, uname,
// /sys/class/power_supply and the environment. Runs no child process. Every
// source can be replaced, so tests describe a machine of their own.
class SystemInquiryLinux : public SystemInquiry
{
public:
    struct Sources
    {
        // Prefix of every file read ("/" for the real machine).
        QString root = QStringLiteral("/");
        // Null: the process environment.
        std::function<QString(const QString&)> environment;
        // Null: sysconf's physical pages times page size.
        std::function<qint64()> memoryBytes;
        // Null: uname's machine field.
        std::function<QString()> machine;
    };

    SystemInquiryLinux();
    explicit SystemInquiryLinux(Sources sources);

    QString osName() const override;
    QString osType() const override;
    QString osVersion() const override;
    QString osMainVersion() const override;
    int systemMemoryMB() const override;
    QString processorName() const override;
    QString formFactor() const override;
    QString container() const override;
    QString environment() const override;
    QString displayServer() const override;
    QString cpuArchitecture(bool* translated = nullptr) const override;

    // The key/value lines of an os-release file; quotes and escapes removed.
    static QHash<QString, QString> parseOsRelease(const QByteArray& text);

private:
    QString path(const QString& absolute) const;
    QString env(const QString& name) const;
    QHash<QString, QString> osRelease() const;

    Sources mSources;
};

// Filled by nothing yet; kept so GPU facts have a type when they are gathered.
struct GpuInfo
{
    bool valid = false;
    QString vendor;
    QString renderer;
    int memoryMB = 0;
    int maxTextureSize = 0;
    bool metal = false;
};
Q_DECLARE_METATYPE(GpuInfo)

class GpuMetrics : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void gpuInfoAvailable(const GpuInfo& info);
};
