/*
 * Checks how crash logs are found, filtered by modification time and read on Linux. The tests
 * plant files in two folders, a data folder and a temporary one, stamp them with chosen times and
 * compare the texts that the collector returns. Both folders are rebuilt for each test, because
 * the collector looks at whatever lies there. The last check time is kept in the settings, so
 * lastCheck() depends on the order of its calls.
 */
#include "testmain.h"

#include "base/gsettings.h"
#include "online/breakpadcrashhandler.h"
#include "online/gcrashlogcollector.h"
#include "online/gcrashlogcollectorimpllinux.h"
#include "onlinetestsupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests place their files relative to this fixed moment, so their results don't depend on the
// clock. Only lastCheck() uses the current time.
const QDateTime kSince = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0));

} // namespace

class TestGCrashLogCollector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests-crashlogs"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
    }
    // The sandbox comes first, because it supplies the temporary path that folders() expects among
    // the search paths. The data folder is emptied in case an aborted run left logs behind.
    void init()
    {
        mSandbox = std::make_unique<testsupport::OnlineTestSandbox>();
        QDir(dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(dataFolder()));
        QVERIFY(QDir().mkpath(BreakpadCrashHandler::crashLogPath()));
    }
    // The data folder is removed while the sandbox still exists, as in init().
    void cleanup()
    {
        QDir(dataFolder()).removeRecursively();
        mSandbox.reset();
    }

    void folders()
    {
        const QStringList paths = GCrashLogCollectorImplLinux().searchPaths();
        QCOMPARE(paths.size(), 2);
        QVERIFY(paths.at(0).endsWith(QStringLiteral("/crashes")));
        QCOMPARE(paths.at(1), mSandbox->tempPath() + QStringLiteral("/lumaretto-crashlogs"));
        QCOMPARE(GCrashLogCollectorImplLinux::fileNamePatterns(),
                 (QStringList{QStringLiteral("Lumaretto*.crash"), QStringLiteral("Lumaretto*.ips")}));
    }

    // Six files separate the conditions: "old" is one second too early, "Other.crash" has the
    // wrong name and "Lumaretto.log" the wrong ending, though the times of the last two would fit.
    void namesOrderAndTimes()
    {
        const QString temp = BreakpadCrashHandler::crashLogPath();
        write(temp + QStringLiteral("/Lumaretto-1.crash"), "temp", kSince.addSecs(60));
        write(dataFolder() + QStringLiteral("/Lumaretto b.crash"), "data b", kSince);
        write(dataFolder() + QStringLiteral("/Lumaretto A.ips"), "data A", kSince.addDays(2));
        write(dataFolder() + QStringLiteral("/Lumaretto old.crash"), "too old", kSince.addMSecs(-1000));
        write(dataFolder() + QStringLiteral("/Other.crash"), "other app", kSince.addDays(1));
        write(dataFolder() + QStringLiteral("/Lumaretto.log"), "other kind", kSince.addDays(1));

        // Exactly at the check time counts; the data folder comes first, names without regard to case.
        QCOMPARE(GCrashLogCollector().logsSince(kSince),
                 (QStringList{QStringLiteral("data A"), QStringLiteral("data b"), QStringLiteral("temp")}));
        // Only "data A", stamped two days after kSince, is late enough. The two files stamped at
        // exactly this limit are still kept out by their names.
        QCOMPARE(GCrashLogCollector().logsSince(kSince.addDays(1)), QStringList{QStringLiteral("data A")});
    }

    void missingFolders()
    {
        QDir(dataFolder()).removeRecursively();
        QDir(BreakpadCrashHandler::crashLogPath()).removeRecursively();
        QVERIFY(GCrashLogCollector().logsSince(kSince).isEmpty());
    }

    void lastCheck()
    {
        GSettings().remove(QStringLiteral("crashlogger-last-check"));
        write(dataFolder() + QStringLiteral("/Lumaretto.crash"), "earlier", kSince);
        const QDateTime before = QDateTime::currentDateTime();
        // Without a stored check time nothing is found, and the time is stored.
        QVERIFY(GCrashLogCollector().logsSinceLastCheck().isEmpty());
        QVERIFY(GSettings().contains(QStringLiteral("crashlogger-last-check")));
        const QDateTime stored = GSettings().crashLoggerLastCheck();
        QVERIFY(stored >= before.addMSecs(-1));
        QVERIFY(stored <= QDateTime::currentDateTime());

        // Stamped with exactly the stored check time, so the log is found only if that limit is
        // inclusive.
        write(dataFolder() + QStringLiteral("/Lumaretto-new.crash"), "new", stored);
        // The next check time must be later than the file's stamp. If both fell in the same
        // millisecond, the inclusive limit would report "new" a second time below.
        QTest::qWait(2);
        QCOMPARE(GCrashLogCollector().logsSinceLastCheck(), QStringList{QStringLiteral("new")});
        // The check time moved on.
        QVERIFY(GCrashLogCollector().logsSinceLastCheck().isEmpty());
    }

    void oversizedLogIsCut()
    {
        // 4096 bytes over the limit: 1048576 + 4096 = 1052672, the two numbers expected in the
        // closing note.
        const QByteArray big(GCrashLogCollectorImplLinux::maxLogBytes + 4096, 'x');
        write(dataFolder() + QStringLiteral("/Lumaretto.crash"), big, kSince);
        const QStringList logs = GCrashLogCollector().logsSince(kSince);
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs.first().startsWith(QString(GCrashLogCollectorImplLinux::maxLogBytes, QLatin1Char('x'))));
        QVERIFY(logs.first().endsWith(QStringLiteral("[... cut after 1048576 of 1052672 bytes]")));
    }

    void onlyOwnRegularFiles()
    {
        const QString temp = BreakpadCrashHandler::crashLogPath();
        write(mSandbox->tempPath() + QStringLiteral("/secret.txt"), "secret", kSince);
        QVERIFY(QFile::link(mSandbox->tempPath() + QStringLiteral("/secret.txt"),
                            temp + QStringLiteral("/Lumaretto-link.crash")));
        // An ordinary blocking open of a FIFO for reading waits for a writer, and there is none
        // here, so a collector that tried it would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(temp + QStringLiteral("/Lumaretto-fifo.crash")).constData(), 0600) == 0);
        QVERIFY(QDir().mkpath(temp + QStringLiteral("/Lumaretto-dir.crash")));
        write(temp + QStringLiteral("/Lumaretto-empty.crash"), "", kSince);
        // An invalid time sets no lower limit. The single empty string comes from the empty log;
        // the link, the FIFO and the directory add no entry.
        QCOMPARE(GCrashLogCollector().logsSince(QDateTime()), QStringList{QString()});
        // A null string means the file was refused, which keeps it apart from a log that is merely
        // empty.
        QVERIFY(GCrashLogCollectorImplLinux::readLog(temp + QStringLiteral("/Lumaretto-link.crash")).isNull());
        QVERIFY(GCrashLogCollectorImplLinux::readLog(temp + QStringLiteral("/Lumaretto-fifo.crash")).isNull());

        // Giving a file to another user needs root. QSKIP leaves the function, so this part stays
        // last and the checks above run for every user.
        if (::geteuid() != 0)
            QSKIP("another user's file needs root to make");
        const QString foreign = temp + QStringLiteral("/Lumaretto-foreign.crash");
        write(foreign, "planted", kSince);
        QVERIFY(::chown(QFile::encodeName(foreign).constData(), 12345, 12345) == 0);
        QVERIFY(GCrashLogCollectorImplLinux::readLog(foreign).isNull());
    }

private:
    // Relies on the data folder being the first search path, an order that folders() checks.
    static QString dataFolder() { return GCrashLogCollectorImplLinux().searchPaths().first(); }

    // Sets the modification time explicitly, since that is what the collector compares with its
    // limit.
    static void write(const QString& path, const QByteArray& content, const QDateTime& modified)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Written first: the flush would stamp the file again.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
    }

    std::unique_ptr<testsupport::OnlineTestSandbox> mSandbox;
};

LUMARETTO_TEST_MAIN(TestGCrashLogCollector)
#include "tst_gcrashlogcollector.moc"
