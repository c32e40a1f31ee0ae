// Runs the built program as a child process.

#include "testmain.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

class TestProgram : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir mConfig;

    QString program() const { return qEnvironmentVariable("LUMARETTO_PROGRAM"); }
    QString settingsFile() const { return mConfig.filePath(QStringLiteral("lumaretto.app/Lumaretto.conf")); }

    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mConfig.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mConfig.isValid());
        if (program().isEmpty() || !QFileInfo(program()).isExecutable())
            QSKIP("the program's path is not known to this test");
    }

    void flushSettings()
    {
        {
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("firstStart"), false);
            settings.setValue(QStringLiteral("firstStartDate"), QDate(2024, 5, 6));
            settings.setValue(QStringLiteral("statisticsUUID"), QStringLiteral("abc"));
            settings.setValue(QStringLiteral("gridColor1"), 123u);
            settings.setValue(QStringLiteral("windowSettings/x/geometry"), QByteArray("g"));
        }
        QProcess process;
        process.setProcessEnvironment(childEnvironment());
        process.start(program(), {QStringLiteral("--flushsettings")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("Flushing all settings\n"));

        QSettings settings(settingsFile(), QSettings::IniFormat);
        const QStringList keys = settings.allKeys();
        for (const QString& kept : {"firstStart", "firstStartDate", "statisticsUUID"})
            QVERIFY2(keys.contains(kept), qPrintable(kept));
        QVERIFY(!keys.contains(QStringLiteral("gridColor1")));
        QVERIFY(!keys.contains(QStringLiteral("windowSettings/x/geometry")));
        // Only what the program writes as it ends may come back.
        QVERIFY2(keys.size() <= 4, qPrintable(keys.join(QLatin1Char(','))));
        QCOMPARE(settings.value(QStringLiteral("statisticsUUID")).toString(), QStringLiteral("abc"));
    }

    void optionsInOtherCaseAreNotOptions()
    {
        // "--FlushSettings" is not the option: the program starts normally,
        // so it is ended here once it shows it is running.
        QProcess process;
        process.setProcessEnvironment(childEnvironment());
        process.start(program(), {QStringLiteral("--FlushSettings")});
        QVERIFY(process.waitForStarted());
        QVERIFY(!process.waitForFinished(3000));
        QVERIFY(!process.readAllStandardOutput().contains("Flushing"));
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }
};

LUMARETTO_TEST_MAIN(TestProgram)
#include "tst_gl_program.moc"
