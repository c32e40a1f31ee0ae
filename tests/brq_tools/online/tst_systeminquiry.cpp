#include "online/systeminquiry.h"

#include "testmain.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

// A machine described by files under a temporary root.
class FakeMachine
{
public:
    FakeMachine() { QVERIFY(mRoot.isValid()); }

    void write(const QString& path, const QByteArray& content)
    {
        const QString full = mRoot.filePath(path.mid(1));
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void mkdir(const QString& path) { QDir().mkpath(mRoot.filePath(path.mid(1))); }

    SystemInquiryLinux inquiry(QHash<QString, QString> env = {}, qint64 memory = 0, QString machine = {}) const
    {
        SystemInquiryLinux::Sources sources;
        sources.root = mRoot.path();
        sources.environment = [env](const QString& name) { return env.value(name); };
        sources.memoryBytes = [memory] { return memory; };
        sources.machine = [machine] { return machine; };
        return SystemInquiryLinux(sources);
    }

private:
    QTemporaryDir mRoot;
};

// Stands in for the platform's instance; counts its own destruction.
class FixedInquiry : public SystemInquiry
{
public:
    explicit FixedInquiry(int* destroyed) : mDestroyed(destroyed) {}
    ~FixedInquiry() override { ++*mDestroyed; }
    QString osName() const override { return QStringLiteral("TestOS"); }
    QString osType() const override { return QStringLiteral("test"); }
    QString osVersion() const override { return QStringLiteral("3.1"); }
    QString osMainVersion() const override { return mainVersionOf(osVersion()); }
    int systemMemoryMB() const override { return 4096; }

private:
    int* mDestroyed;
};

} // namespace

class TestSystemInquiry : public QObject
{
    Q_OBJECT
private slots:
    void mainVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three parts, new scheme") << "14.2.1" << "14";
        QTest::newRow("three parts, old scheme") << "10.15.7" << "10.15";
        QTest::newRow("single part") << "12" << "12";
        QTest::newRow("unknown") << "unknown" << "unknown";
        QTest::newRow("ubuntu") << "22.04" << "22";
        QTest::newRow("not a number") << "x.y.z" << "x.y";
        QTest::newRow("empty first part") << ".5" << ".5";
    }
    void mainVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, expected);
        QCOMPARE(SystemInquiry::mainVersionOf(version), expected);
    }

    void memoryRounding_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("expected");
        const qint64 gib = qint64(1) << 30;
        QTest::newRow("8 GiB") << 8 * gib << 8192;
        QTest::newRow("12.6 GiB") << qint64(12.6 * double(gib)) << 13312;
        QTest::newRow("half rounds up") << qint64(2.5 * double(gib)) << 3072;
        QTest::newRow("just under half") << qint64(2.49 * double(gib)) << 2048;
        QTest::newRow("nothing") << qint64(0) << 0;
        QTest::newRow("64 GiB") << 64 * gib << 65536;
    }
    void memoryRounding()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, expected);
        QCOMPARE(SystemInquiry::memoryMBRoundedToGiB(bytes), expected);
        FakeMachine machine;
        QCOMPARE(machine.inquiry({}, bytes).systemMemoryMB(), expected);
    }

    void osRelease()
    {
        FakeMachine machine;
        machine.write("/etc/os-release",
                      "# comment\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                      "VERSION_ID=\"12\"\nID=debian\nHOME_URL='https://x'\nQUOTED=\"a \\\"b\\\" c\"\n");
        const SystemInquiryLinux inquiry = machine.inquiry();
        QCOMPARE(inquiry.osName(), QStringLiteral("Debian GNU/Linux"));
        QCOMPARE(inquiry.osVersion(), QStringLiteral("12"));
        QCOMPARE(inquiry.osMainVersion(), QStringLiteral("12"));
        QCOMPARE(inquiry.osString(), QStringLiteral("Debian GNU/Linux 12"));
        QCOMPARE(inquiry.osType(), QStringLiteral("linux"));
        const auto parsed = SystemInquiryLinux::parseOsRelease(
            "ID=debian\nHOME_URL='https://x'\nQUOTED=\"a \\\"b\\\" c\"\nbroken line\n=novalue\n");
        QCOMPARE(parsed.value("ID"), QStringLiteral("debian"));
        QCOMPARE(parsed.value("HOME_URL"), QStringLiteral("https://x"));
        QCOMPARE(parsed.value("QUOTED"), QStringLiteral("a \"b\" c"));
        QCOMPARE(parsed.size(), 3);
    }

    void osReleaseFallbackAndMissing()
    {
        FakeMachine fallback;
        fallback.write("/usr/lib/os-release", "NAME=Fedora Linux\nVERSION_ID=39\n");
        QCOMPARE(fallback.inquiry().osName(), QStringLiteral("Fedora Linux"));
        QCOMPARE(fallback.inquiry().osVersion(), QStringLiteral("39"));

        FakeMachine none;
        QCOMPARE(none.inquiry().osName(), QStringLiteral("Linux"));
        QCOMPARE(none.inquiry().osVersion(), QStringLiteral("unknown"));
        QCOMPARE(none.inquiry().osMainVersion(), QStringLiteral("unknown"));
        QCOMPARE(none.inquiry().processorName(), QString());
    }

    void processor_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:  Intel(R) Core(TM) i7  \n"
                                           "processor\t: 1\nmodel name\t: other\n")
                             << "Intel(R) Core(TM) i7";
        QTest::newRow("raspberry") << QByteArray("processor\t: 0\nBogoMIPS\t: 108\n\nHardware\t: BCM2835\nModel\t: Raspberry Pi 4\n")
                                   << "Raspberry Pi 4";
        QTest::newRow("nothing known") << QByteArray("processor : 0\nflags : fpu\n") << "";
    }
    void processor()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QString, expected);
        FakeMachine machine;
        machine.write("/proc/cpuinfo", cpuinfo);
        QCOMPARE(machine.inquiry().processorName(), expected);
    }

    void formFactor()
    {
        FakeMachine noSysfs;
        QCOMPARE(noSysfs.inquiry().formFactor(), QStringLiteral("unknown"));

        FakeMachine empty;
        empty.mkdir("/sys/class/power_supply");
        QCOMPARE(empty.inquiry().formFactor(), QStringLiteral("desktop"));

        FakeMachine ups;
        ups.write("/sys/class/power_supply/ups0/type", "UPS\n");
        ups.write("/sys/class/power_supply/AC/type", "Mains\n");
        QCOMPARE(ups.inquiry().formFactor(), QStringLiteral("desktop"));

        FakeMachine mouse;
        mouse.write("/sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
        mouse.write("/sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
        QCOMPARE(mouse.inquiry().formFactor(), QStringLiteral("desktop"));

        FakeMachine laptop;
        laptop.write("/sys/class/power_supply/AC/type", "Mains\n");
        laptop.write("/sys/class/power_supply/BAT0/type", "Battery\n");
        QCOMPARE(laptop.inquiry().formFactor(), QStringLiteral("laptop"));
    }

    void environmentFacts()
    {
        FakeMachine machine;
        QCOMPARE(machine.inquiry({{"DISPLAY", ":0"}}).displayServer(), QStringLiteral("x11"));
        QCOMPARE(machine.inquiry({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}).displayServer(),
                 QStringLiteral("wayland"));
        QCOMPARE(machine.inquiry({{"XDG_SESSION_TYPE", "tty"}}).displayServer(), QString());
        QCOMPARE(machine.inquiry({}).displayServer(), QString());
        QCOMPARE(machine.inquiry({{"XDG_CURRENT_DESKTOP", "GNOME"}}).environment(), QStringLiteral("GNOME"));
        QCOMPARE(machine.inquiry({}).container(), QString());
        QCOMPARE(machine.inquiry({{"container", "lxc"}}).container(), QStringLiteral("lxc"));
        machine.write("/.dockerenv", "");
        QCOMPARE(machine.inquiry({}).container(), QStringLiteral("docker"));
    }

    void architecture_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("expected");
        QTest::newRow("x86_64") << "x86_64" << "intel";
        QTest::newRow("i686") << "i686" << "intel";
        QTest::newRow("aarch64") << "aarch64" << "arm";
        QTest::newRow("armv7l") << "armv7l" << "arm";
        QTest::newRow("riscv64") << "riscv64" << "riscv64";
        QTest::newRow("unreadable") << "" << "intel";
    }
    void architecture()
    {
        QFETCH(QString, machine);
        QFETCH(QString, expected);
        FakeMachine fake;
        bool translated = true;
        QCOMPARE(fake.inquiry({}, 0, machine).cpuArchitecture(&translated), expected);
        QVERIFY(!translated);
    }

    void realMachineAnswers()
    {
        SystemInquiryLinux inquiry;
        QVERIFY(!inquiry.osName().isEmpty());
        QVERIFY(inquiry.systemMemoryMB() >= 0);
        QVERIFY(inquiry.systemMemoryMB() % 1024 == 0);
        const QString arch = inquiry.cpuArchitecture();
        QVERIFY(!arch.isEmpty());
    }

    void overrideInstance()
    {
        int destroyed = 0;
        SystemInquiry::overrideInstance(new FixedInquiry(&destroyed));
        QCOMPARE(theSystemInquiry()->osString(), QStringLiteral("TestOS 3.1"));
        QCOMPARE(theSystemInquiry()->formFactor(), QStringLiteral("unknown"));
        QCOMPARE(theSystemInquiry()->processorName(), QString());
        SystemInquiry::overrideInstance(new FixedInquiry(&destroyed));
        QCOMPARE(destroyed, 1);
        SystemInquiry::overrideInstance(nullptr);
        QCOMPARE(destroyed, 2);
        QVERIFY(dynamic_cast<SystemInquiryLinux*>(theSystemInquiry()));
    }
};

LUMARETTO_TEST_CORE_MAIN(TestSystemInquiry)
#include "tst_systeminquiry.moc"
