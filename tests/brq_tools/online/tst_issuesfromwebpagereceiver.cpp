#include "testmain.h"

#include "base/gsettings.h"
#include "online/gonlineenvironment.h"
#include "online/gurlprovider.h"
#include "online/issuesfromwebpagereceiver.h"
#include "online/metrics.h"
#include "online/splittestmanager.h"
#include "onlinetestsupport.h"

#include <QDate>
#include <QJsonObject>
#include <QSignalSpy>

using testsupport::LoopbackHttpsServer;

namespace {

QStringList describe(const QList<GHelpItem>& items)
{
    QStringList lines;
    for (const GHelpItem& item : items)
        lines.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(item.id())
                         .arg(int(item.type()))
                         .arg(int(item.ignoreActions()))
                         .arg(item.message()));
    return lines;
}

class Reverser : public IIssuePostProcessor
{
public:
    void postProcess(QList<GServerHelpItem>& items) override
    {
        ++calls;
        std::reverse(items.begin(), items.end());
    }
    int calls = 0;
};

} // namespace

class TestIssuesFromWebpageReceiver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests-news"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.2.0"));
        QVERIFY(LoopbackHttpsServer::trustTestAuthority());
    }
    void init()
    {
        mSandbox = std::make_unique<testsupport::OnlineTestSandbox>();
        mServer = std::make_unique<LoopbackHttpsServer>();
        QVERIFY(mServer->start());
        theOnlineEnvironment().secureUrl = mServer->baseUrl();
        GSettings().setValue(QStringLiteral("firstStartDate"), QDate::currentDate());
        SplitTestManager::reset();
        Metrics::createInstance(QStringLiteral("12345678"));
        Metrics::instance()->setTrackingEnabled(true);
        mReported.clear();
        Metrics::setEventObserver([this](const QString& event, const QJsonObject& properties) {
            if (event.isEmpty()) {
                for (auto it = properties.begin(); it != properties.end(); ++it)
                    mReported.append(it.key() + QStringLiteral(" = ") + it.value().toString());
            }
        });
    }
    void cleanup()
    {
        Metrics::setEventObserver({});
        Metrics::deleteInstance();
        SplitTestManager::reset();
        theOnlineEnvironment().resetToDefaults();
        mServer.reset();
        mSandbox.reset();
    }

    void request()
    {
        serveFixture("news-empty-array.json");
        IssuesFromWebpageReceiver receiver;
        receiver.requestNews(QStringLiteral("godot"), 3);
        QVERIFY(mServer->waitForRequests(1));
        const LoopbackHttpsServer::Request request = mServer->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.headers.value("user-agent"), IssuesFromWebpageReceiver::userAgent());
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(QUrl(mServer->baseUrl() + QString::fromUtf8(request.target)), newsUrl());
    }

    void items()
    {
        QCOMPARE(publish("news-items.json"),
                 (QStringList{
                     "a-info 0 1 Welcome<br/>to the news",
                     "b-warning 1 0 Disk <b>almost</b> full",
                     "f-remind 0 2 Try <a href=\"https://example.test/new\">this</a>",
                     "h-markup 0 1 &lt;img src=x onerror=alert(1)&gt;<a>open</a>",
                     "i-first-day 0 1 Only today",
                 }));
        // A day later the first-day item is gone; from the fifth day the later one shows.
        GSettings().setValue(QStringLiteral("firstStartDate"), QDate::currentDate().addDays(-5));
        const QStringList later = publish("news-items.json");
        QVERIFY(later.filter(QStringLiteral("i-first-day")).isEmpty());
        QCOMPARE(later.filter(QStringLiteral("e-later")).size(), 1);
    }

    void topLevels()
    {
        QCOMPARE(publish("news-empty-array.json"), QStringList());
        QStringList lines = testsupport::captureLogLines([&] { QCOMPARE(publish("news-not-object.json"), QStringList()); });
        QCOMPARE(lines.filter(QStringLiteral("IssuesFromWebpageReceiver: expected object or empty list")).size(), 1);
    }

    void malformed()
    {
        serveFixture("news-malformed.json");
        IssuesFromWebpageReceiver receiver;
        QSignalSpy published(&receiver, &GHelpItemProvider::updateHelpItems);
        const QStringList lines = testsupport::captureLogLines([&] {
            receiver.requestNews(QString(), 1);
            QVERIFY(mServer->waitForRequests(1));
            QTest::qWait(100);
        });
        QVERIFY(published.isEmpty());
        const QStringList errors = lines.filter(QStringLiteral("IssuesFromWebpageReceiver: JSON parser error:"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("(641 bytes)")), qPrintable(errors.first()));
        QVERIFY(errors.first().size() < 500);
    }

    void postProcessor()
    {
        Reverser reverser;
        serveFixture("news-split.json");
        IssuesFromWebpageReceiver receiver;
        receiver.setPostProcessor(&reverser);
        QSignalSpy published(&receiver, &GHelpItemProvider::updateHelpItems);
        receiver.requestNews(QString(), 1);
        QTRY_COMPARE(published.size(), 1);
        QCOMPARE(reverser.calls, 1);
        const auto items = published.first().at(1).value<QList<GHelpItem>>();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.first().id(), QStringLiteral("plain"));
        QCOMPARE(published.first().at(0).toString(), QStringLiteral("server feed"));
    }

    void splitTestAcrossRuns()
    {
        const QStringList first = publish("news-split.json");
        QCOMPARE(first.size(), 2);
        const QString chosen = GSettings().treatmentForTest(QStringLiteral("greeting"));
        QVERIFY(chosen == QLatin1String("a") || chosen == QLatin1String("b"));
        QVERIFY(first.first().startsWith(QStringLiteral("greeting ")));
        QVERIFY(first.first().endsWith(QStringLiteral("Hello from ") + chosen.toUpper()));
        QTRY_COMPARE(mReported, QStringList{QStringLiteral("split test greeting = ") + chosen});

        // The same run keeps its choice and reports nothing more.
        QCOMPARE(publish("news-split.json"), first);
        // So does the next run, with the stored treatment.
        SplitTestManager::reset();
        QCOMPARE(publish("news-split.json"), first);
        QTest::qWait(50);
        QCOMPARE(mReported.size(), 1);
    }

    void storedTreatmentNoLongerOffered()
    {
        GSettings().setTreatmentForTest(QStringLiteral("greeting"), QStringLiteral("retired"));
        const QStringList shown = publish("news-split.json");
        QVERIFY(shown.first().contains(QStringLiteral("Hello from")));
        QVERIFY(SplitTestManager::hasTest(QStringLiteral("greeting")));
        QCOMPARE(GSettings().treatmentForTest(QStringLiteral("greeting")), QStringLiteral("retired"));
        QTest::qWait(50);
        QVERIFY(mReported.isEmpty());
    }

    void badSplitTests()
    {
        QCOMPARE(publish("news-split-bad.json"), QStringList{"twice 0 1 second"});
        // A bad element drops the whole test before a treatment is chosen.
        QVERIFY(!SplitTestManager::hasTest(QStringLiteral("greeting")));
        // An empty test chooses the empty treatment and shows nothing.
        QVERIFY(SplitTestManager::hasTest(QStringLiteral("empty")));
        QCOMPARE(SplitTestManager::treatmentForTest(QStringLiteral("empty"), SplitTestManager::Hidden), QString());
        QVERIFY(!GSettings().hasTreatmentForTest(QStringLiteral("empty")));
        QCOMPARE(GSettings().treatmentForTest(QStringLiteral("twice")), QStringLiteral("only"));
    }

    void onlyTheLatestAnswerCounts()
    {
        int count = 0;
        const QByteArray first = testsupport::readFixture(QStringLiteral("news-split.json"));
        const QByteArray second = testsupport::readFixture(QStringLiteral("news-empty-array.json"));
        mServer->route(newsUrl().path().toUtf8(), [&](const LoopbackHttpsServer::Request&) {
            return LoopbackHttpsServer::Response::ok(++count == 1 ? first : second, "application/json");
        });
        IssuesFromWebpageReceiver receiver;
        QSignalSpy published(&receiver, &GHelpItemProvider::updateHelpItems);
        receiver.requestNews(QString(), 1);
        receiver.requestNews(QString(), 1);
        QVERIFY(mServer->waitForRequests(2));
        QTRY_COMPARE(published.size(), 1);
        QTest::qWait(100);
        QCOMPARE(published.size(), 1);
        QVERIFY(published.first().at(1).value<QList<GHelpItem>>().isEmpty());
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        QTest::newRow("same host") << "/moved" << true;
        QTest::newRow("other host") << "https://localhost:%1/moved" << false;
        QTest::newRow("plain http") << "http://127.0.0.1:%1/moved" << false;
    }
    void redirects()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        const QUrl url = GUrlProvider(QCoreApplication::applicationName()).newsUrl(QString(), 1);
        mServer->serve(url.path().toUtf8(),
                       LoopbackHttpsServer::Response::redirect(302, target.arg(mServer->serverPort()).toUtf8()));
        mServer->serve("/moved", LoopbackHttpsServer::Response::ok(
                                     testsupport::readFixture(QStringLiteral("news-split.json")), "application/json"));
        IssuesFromWebpageReceiver receiver;
        QSignalSpy published(&receiver, &GHelpItemProvider::updateHelpItems);
        receiver.requestNews(QString(), 1);
        QVERIFY(mServer->waitForRequests(1));
        if (followed) {
            QTRY_COMPARE(published.size(), 1);
            QCOMPARE(published.first().at(1).value<QList<GHelpItem>>().size(), 2);
            QCOMPARE(mServer->requests().last().path(), QByteArray("/moved"));
            return;
        }
        QTest::qWait(100);
        QVERIFY(published.isEmpty());
        QCOMPARE(mServer->requests().size(), 1);
    }

    void networkErrors_data()
    {
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<int>("logged");
        QTest::newRow("program") << "Lumaretto" << 0;
        QTest::newRow("unit test") << "Lumaretto_unit_tests" << 1;
    }
    void networkErrors()
    {
        QFETCH(QString, applicationName);
        QFETCH(int, logged);
        QCoreApplication::setApplicationName(applicationName);
        IssuesFromWebpageReceiver receiver;
        QSignalSpy published(&receiver, &GHelpItemProvider::updateHelpItems);
        const QStringList lines = testsupport::captureLogLines([&] {
            receiver.requestNews(QString(), 1); // nothing served: 404
            QVERIFY(mServer->waitForRequests(1));
            QTest::qWait(100);
        });
        QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
        QVERIFY(published.isEmpty());
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("connection error: .* \\(404\\)"))).size(), logged);
    }

private:
    QUrl newsUrl() const { return GUrlProvider(QCoreApplication::applicationName()).newsUrl(QStringLiteral("godot"), 3); }

    void serveFixture(const char* name)
    {
        const QUrl url = GUrlProvider(QCoreApplication::applicationName()).newsUrl(QString(), 1);
        mServer->serve(url.path().toUtf8(), LoopbackHttpsServer::Response::ok(
                                                testsupport::readFixture(QString::fromLatin1(name)), "application/json"));
    }

    QStringList publish(const char* fixture)
    {
        serveFixture(fixture);
        IssuesFromWebpageReceiver receiver;
        QSignalSpy published(&receiver, &GHelpItemProvider::updateHelpItems);
        receiver.requestNews(QString(), 1);
        if (!published.wait(5000))
            return {QStringLiteral("nothing published")};
        return describe(published.first().at(1).value<QList<GHelpItem>>());
    }

    QStringList mReported;
    std::unique_ptr<testsupport::OnlineTestSandbox> mSandbox;
    std::unique_ptr<LoopbackHttpsServer> mServer;
};

LUMARETTO_TEST_MAIN(TestIssuesFromWebpageReceiver)
#include "tst_issuesfromwebpagereceiver.moc"
