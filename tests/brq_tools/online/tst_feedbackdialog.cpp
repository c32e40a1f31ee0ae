#include "testmain.h"

#include "base/gsettings.h"
#include "online/feedbackdialog.h"
#include "online/gcrashlogcollectorimpllinux.h"
#include "online/gonlineenvironment.h"
#include "onlinetestsupport.h"
#include "widgets/brqtoolsresources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QXmlStreamReader>

using testsupport::LoopbackHttpsServer;

namespace {

// Every element of a report with text, as "path=text", in document order;
// independent of how the writer indents.
QStringList flatten(const QByteArray& xml)
{
    QStringList lines;
    QStringList path;
    QList<bool> hasChildren;
    QString text;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (!hasChildren.isEmpty())
                hasChildren.last() = true;
            path.append(reader.name().toString());
            hasChildren.append(false);
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                lines.append(path.join(QLatin1Char('/')) + QLatin1Char('@') + attribute.name().toString()
                             + QLatin1Char('=') + attribute.value().toString());
            text.clear();
        } else if (reader.isCharacters()) {
            text += reader.text();
        } else if (reader.isEndElement()) {
            // The root's end adds nothing; containers show as "path=".
            if (path.size() > 1)
                lines.append(path.join(QLatin1Char('/')) + QLatin1Char('=') + (hasChildren.last() ? QString() : text));
            text.clear();
            path.removeLast();
            hasChildren.removeLast();
        }
    }
    if (reader.hasError())
        lines.append(QStringLiteral("XML error: ") + reader.errorString());
    return lines;
}

template <typename T>
T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestFeedbackDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendButtonRules_data();
    void sendButtonRules();
    void crashMode();
    void mailField();
    void reports_data();
    void reports();
    void extraInformationInKeyOrder();
    void mailReminder_data();
    void mailReminder();
    void answers_data();
    void answers();
    void redirects_data();
    void redirects();
    void untrustedServer();
    void crashLogsOfThePreviousRun();
    void reportCrashOption();
    void closedWhileSending();

private:
    void respond(QMessageBox::StandardButton answer)
    {
        GModalDialogs::setMessageBoxResponder([this, answer](const GModalDialogs::MessageBox& box) {
            mSandbox->boxes.append(box);
            return answer;
        });
    }
    QString crashFolder() const { return GCrashLogCollectorImplLinux().searchPaths().first(); }

    std::unique_ptr<testsupport::OnlineTestSandbox> mSandbox;
    std::unique_ptr<LoopbackHttpsServer> mServer;
};

void TestFeedbackDialog::initTestCase()
{
    initBrqToolsResources();
    QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests-feedback"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaretto"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumaretto"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.2.0"));
    QVERIFY(LoopbackHttpsServer::trustTestAuthority());
}

void TestFeedbackDialog::init()
{
    mSandbox = std::make_unique<testsupport::OnlineTestSandbox>();
    mServer = std::make_unique<LoopbackHttpsServer>();
    QVERIFY(mServer->start());
    mServer->serve("/api/feedback", LoopbackHttpsServer::Response::ok("OK"));
    GOnlineEnvironment& environment = theOnlineEnvironment();
    environment.secureUrl = mServer->baseUrl();
    environment.osName = [] { return QStringLiteral("debian"); };
    environment.osVersion = [] { return QStringLiteral("12"); };
    QDir(crashFolder()).removeRecursively();
}

void TestFeedbackDialog::cleanup()
{
    GModalDialogs::setDialogResponder({});
    QDir(crashFolder()).removeRecursively();
    theOnlineEnvironment().resetToDefaults();
    mServer.reset();
    mSandbox.reset();
}

void TestFeedbackDialog::sendButtonRules_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("quick, empty") << 0 << "quickFeedback" << "" << false;
    QTest::newRow("quick, white space") << 0 << "quickFeedback" << " \n\t " << false;
    QTest::newRow("quick, one character") << 0 << "quickFeedback" << " x " << true;
    QTest::newRow("support, nothing") << 1 << "" << "" << false;
    QTest::newRow("support, topic") << 1 << "supportTopic" << "t" << true;
    QTest::newRow("support, question") << 1 << "supportQuestion" << "q" << true;
    QTest::newRow("feature, topic spaces") << 2 << "featureTopic" << "   " << false;
    QTest::newRow("feature, text") << 2 << "featureText" << "f" << true;
    QTest::newRow("bug, topic alone") << 3 << "bugTopic" << "crash on save" << true;
    QTest::newRow("bug, steps") << 3 << "bugSteps" << "1. open" << true;
    QTest::newRow("bug, expectation") << 3 << "bugExpectation" << "e" << true;
    QTest::newRow("bug, nothing") << 3 << "" << "" << false;
}

void TestFeedbackDialog::sendButtonRules()
{
    QFETCH(int, tab);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    FeedbackDialog dialog(nullptr);
    QVERIFY(!dialog.isCrashReport());
    QCOMPARE(dialog.tabWidget()->count(), 4);
    QCOMPARE(dialog.tabWidget()->tabText(3), QStringLiteral("Bug Report"));
    QVERIFY(!dialog.sendButton()->isEnabled());
    // Text on another tab does not count for the current one.
    if (tab != 0)
        child<QPlainTextEdit>(&dialog, "quickFeedback")->setPlainText(QStringLiteral("elsewhere"));
    dialog.tabWidget()->setCurrentIndex(tab);
    if (auto* edit = dialog.findChild<QPlainTextEdit*>(field))
        edit->setPlainText(text);
    else if (auto* line = dialog.findChild<QLineEdit*>(field))
        line->setText(text);
    QCOMPARE(dialog.sendButton()->isEnabled(), enabled);
}

void TestFeedbackDialog::crashMode()
{
    FeedbackDialog dialog(nullptr, {}, {}, QStringLiteral("Thread 0 crashed <here>"));
    QVERIFY(dialog.isCrashReport());
    QVERIFY(!dialog.tabWidget());
    QVERIFY(dialog.sendButton()->isEnabled());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Lumaretto crash reporter"));
    auto* log = child<QPlainTextEdit>(&dialog, "crashLog");
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->toPlainText(), QStringLiteral("Thread 0 crashed <here>"));
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(dialog.windowModality() == Qt::WindowModal);

    // An empty but non-null log also selects crash mode; a null one does not.
    QVERIFY(FeedbackDialog(nullptr, {}, {}, QStringLiteral("")).isCrashReport());
    QVERIFY(!FeedbackDialog(nullptr, {}, {}, QString()).isCrashReport());

    // The consent names the extra items.
    FeedbackDialog extra(nullptr, {}, {QStringLiteral("the project <file>"), QStringLiteral("logs")});
    const QString consent = child<QLabel>(&extra, "consent")->text();
    QVERIFY(consent.contains(QStringLiteral("the operating system, the project &lt;file&gt;, logs, is sent")));
    QVERIFY(consent.contains(mServer->baseUrl() + QStringLiteral("/privacy")));
}

void TestFeedbackDialog::mailField()
{
    GSettings().setFeedbackMailAddress(QStringLiteral("me@example.org"));
    FeedbackDialog dialog(nullptr);
    auto* include = child<QCheckBox>(&dialog, "includeMail");
    auto* mail = child<QLineEdit>(&dialog, "mail");
    QVERIFY(!include->isChecked());
    QVERIFY(!mail->isEnabled());
    QCOMPARE(mail->text(), QStringLiteral("me@example.org"));
    include->setChecked(true);
    QVERIFY(mail->isEnabled());
    include->setCheckState(Qt::PartiallyChecked);
    QVERIFY(mail->isEnabled());
    include->setChecked(false);
    QVERIFY(!mail->isEnabled());
}

void TestFeedbackDialog::reports_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");
    const QStringList head{"feedback@version=1.0", "feedback/os=debian 12", "feedback/mail=me@example.org",
                           "feedback/appName=Lumaretto", "feedback/appVersion=2.2.0", "feedback/additional="};
    QTest::newRow("quick feedback") << 0
                                    << head + QStringList{"feedback/type=feedback", "feedback/feedback/message=Nice <b>&",
                                                          "feedback/feedback="};
    QTest::newRow("question") << 1
                              << head + QStringList{"feedback/type=question", "feedback/support/question=How?\nReally?",
                                                    "feedback/support/topic= Export ", "feedback/support="};
    QTest::newRow("feature") << 2
                             << head + QStringList{"feedback/type=feature", "feedback/feature/request=Layers",
                                                   "feedback/feature/urgency=Very important",
                                                   "feedback/feature/topic=Layers please", "feedback/feature="};
    QTest::newRow("bug") << 3
                         << head + QStringList{"feedback/type=bug", "feedback/bug/expected=no crash",
                                               "feedback/bug/reproduce=click", "feedback/bug/critical=yes",
                                               "feedback/bug/topic=Crash", "feedback/bug="};
    QTest::newRow("crash") << -1
                           << head + QStringList{"feedback/type=crash",
                                                 "feedback/crash/description=\n\nOverlayIcons: ",
                                                 "feedback/crash/log=Thread 0 crashed", "feedback/crash="};
}

void TestFeedbackDialog::reports()
{
    QFETCH(int, tab);
    QFETCH(QStringList, expected);
    GSettings().setFeedbackMailAddress(QStringLiteral("old@example.org"));
    std::unique_ptr<FeedbackDialog> dialog;
    if (tab < 0) {
        dialog = std::make_unique<FeedbackDialog>(nullptr, QMap<QString, QVariant>{}, QStringList{},
                                                  QStringLiteral("Thread 0 crashed"));
    } else {
        dialog = std::make_unique<FeedbackDialog>(nullptr);
        dialog->tabWidget()->setCurrentIndex(tab);
        child<QPlainTextEdit>(dialog.get(), "quickFeedback")->setPlainText(QStringLiteral("Nice <b>&"));
        child<QLineEdit>(dialog.get(), "supportTopic")->setText(QStringLiteral(" Export "));
        child<QPlainTextEdit>(dialog.get(), "supportQuestion")->setPlainText(QStringLiteral("How?\nReally?"));
        child<QLineEdit>(dialog.get(), "featureTopic")->setText(QStringLiteral("Layers please"));
        child<QPlainTextEdit>(dialog.get(), "featureText")->setPlainText(QStringLiteral("Layers"));
        child<QComboBox>(dialog.get(), "importance")->setCurrentIndex(1);
        child<QLineEdit>(dialog.get(), "bugTopic")->setText(QStringLiteral("Crash"));
        child<QPlainTextEdit>(dialog.get(), "bugExpectation")->setPlainText(QStringLiteral("no crash"));
        child<QPlainTextEdit>(dialog.get(), "bugSteps")->setPlainText(QStringLiteral("click"));
        child<QCheckBox>(dialog.get(), "critical")->setChecked(true);
    }
    child<QCheckBox>(dialog.get(), "includeMail")->setChecked(true);
    child<QLineEdit>(dialog.get(), "mail")->setText(QStringLiteral("  me@example.org "));

    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    dialog->sendButton()->click();
    QVERIFY(dialog->progressDialog() && dialog->progressDialog()->isVisible());
    QTRY_COMPARE(accepted.size(), 1);
    QVERIFY(!dialog->progressDialog()->isVisible());
    QVERIFY(mSandbox->boxes.isEmpty());
    QCOMPARE(GSettings().feedbackMailAddress(), QStringLiteral("me@example.org"));

    const QList<LoopbackHttpsServer::Request> requests = mServer->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().headers.value("content-type"), QByteArray("text/xml"));
    QVERIFY(requests.first().body.startsWith("<?xml"));
    QCOMPARE(flatten(requests.first().body), expected);
}

void TestFeedbackDialog::extraInformationInKeyOrder()
{
    QMap<QString, QVariant> extra;
    extra.insert(QStringLiteral("b"), 2);
    extra.insert(QStringLiteral("a"), QStringLiteral("one"));
    FeedbackDialog dialog(nullptr, extra, {});
    child<QPlainTextEdit>(&dialog, "quickFeedback")->setPlainText(QStringLiteral("x"));
    const QStringList lines = flatten(dialog.buildReport());
    QCOMPARE(lines.mid(5, 5), (QStringList{"feedback/additional/key=a", "feedback/additional/value=one",
                                           "feedback/additional/key=b", "feedback/additional/value=2",
                                           "feedback/additional="}));
    // Unchecked: no mail, whatever the field holds.
    QVERIFY(lines.contains(QStringLiteral("feedback/mail=")));
}

void TestFeedbackDialog::mailReminder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reminded");
    QTest::addColumn<bool>("sent");
    QTest::newRow("quick feedback never reminds") << 0 << false << "" << int(QMessageBox::Ok) << false << true;
    QTest::newRow("question, ok: add the address") << 1 << false << "" << int(QMessageBox::Ok) << true << false;
    QTest::newRow("question, no: send without") << 1 << false << "" << int(QMessageBox::No) << true << true;
    QTest::newRow("feature, spaces only") << 2 << true << "   " << int(QMessageBox::No) << true << true;
    QTest::newRow("bug, unchecked with text") << 3 << false << "me@example.org" << int(QMessageBox::Ok) << true
                                              << false;
    QTest::newRow("bug, with address") << 3 << true << "me@example.org" << int(QMessageBox::Ok) << false << true;
}

void TestFeedbackDialog::mailReminder()
{
    QFETCH(int, tab);
    QFETCH(bool, checked);
    QFETCH(QString, mail);
    QFETCH(int, answer);
    QFETCH(bool, reminded);
    QFETCH(bool, sent);
    GSettings().setFeedbackMailAddress(QStringLiteral("kept@example.org"));
    respond(QMessageBox::StandardButton(answer));
    FeedbackDialog dialog(nullptr);
    dialog.tabWidget()->setCurrentIndex(tab);
    for (const char* name : {"quickFeedback", "supportQuestion", "featureText", "bugSteps"})
        child<QPlainTextEdit>(&dialog, name)->setPlainText(QStringLiteral("text"));
    auto* include = child<QCheckBox>(&dialog, "includeMail");
    include->setChecked(checked);
    child<QLineEdit>(&dialog, "mail")->setText(mail);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.sendButton()->click();

    QCOMPARE(mSandbox->boxes.size(), reminded ? 1 : 0);
    if (reminded) {
        const GModalDialogs::MessageBox& box = mSandbox->boxes.first();
        QCOMPARE(box.title, QStringLiteral("Please add your mail address"));
        QCOMPARE(box.text, QStringLiteral("Please consider adding your mail address so I can answer your request."));
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::No);
    }
    if (sent) {
        QTRY_COMPARE(accepted.size(), 1);
        QCOMPARE(mServer->requests().size(), 1);
    } else {
        QVERIFY(include->isChecked());
        QVERIFY(child<QLineEdit>(&dialog, "mail")->isEnabled());
        QTest::qWait(50);
        QVERIFY(mServer->requests().isEmpty());
        QVERIFY(!dialog.progressDialog());
    }
    const QString stored = mail.trimmed().isEmpty() || !checked ? QStringLiteral("kept@example.org") : mail;
    QCOMPARE(GSettings().feedbackMailAddress(), stored);
}

void TestFeedbackDialog::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("OK in white space") << 200 << QByteArray(" OK\n") << true << "";
    QTest::newRow("lower case") << 200 << QByteArray("ok") << false << "ok";
    QTest::newRow("empty 200") << 200 << QByteArray() << true << "";
    QTest::newRow("empty 204") << 204 << QByteArray() << true << "";
    QTest::newRow("empty 202") << 202 << QByteArray() << false << "The server sent an empty answer (HTTP status 202).";
    QTest::newRow("empty 500") << 500 << QByteArray() << false << "";
    QTest::newRow("OK with 500") << 500 << QByteArray("OK") << false << "";
    QTest::newRow("markup") << 200 << QByteArray("<b>Spam</b> <a href='file:///x'>x</a>") << false
                            << "&lt;b&gt;Spam&lt;/b&gt; &lt;a href='file:///x'&gt;x&lt;/a&gt;";
}

void TestFeedbackDialog::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closes);
    QFETCH(QString, shown);
    LoopbackHttpsServer::Response response = LoopbackHttpsServer::Response::ok(body);
    response.status = status;
    mServer->serve("/api/feedback", response);
    FeedbackDialog dialog(nullptr);
    child<QPlainTextEdit>(&dialog, "quickFeedback")->setPlainText(QStringLiteral("x"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.sendButton()->click();
    QVERIFY(mServer->waitForRequests(1));
    if (closes) {
        QTRY_COMPARE(accepted.size(), 1);
        QVERIFY(mSandbox->boxes.isEmpty());
        return;
    }
    QTRY_COMPARE(mSandbox->boxes.size(), 1);
    QCOMPARE(accepted.size(), 0);
    const GModalDialogs::MessageBox box = mSandbox->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Sending message failed"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    if (!shown.isEmpty())
        QVERIFY2(box.text.contains(shown), qPrintable(box.text));
    QVERIFY(!box.text.contains(QStringLiteral("<b>")));
    QVERIFY(!dialog.progressDialog()->isVisible());
    // The dialog keeps its contents and may send again.
    QCOMPARE(child<QPlainTextEdit>(&dialog, "quickFeedback")->toPlainText(), QStringLiteral("x"));
    mServer->serve("/api/feedback", LoopbackHttpsServer::Response::ok("OK"));
    dialog.sendButton()->click();
    QTRY_COMPARE(accepted.size(), 1);
}

void TestFeedbackDialog::redirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("one hop") << 1 << "" << true << "";
    QTest::newRow("five hops") << 5 << "" << true << "";
    QTest::newRow("six hops") << 6 << "" << false << "Too many redirects";
    QTest::newRow("other host") << 1 << "https://localhost:%1/final" << false << "Redirect to another host refused";
    QTest::newRow("plain http") << 1 << "http://127.0.0.1:%1/final" << false << "Only https addresses are allowed";
}

void TestFeedbackDialog::redirects()
{
    QFETCH(int, hops);
    QFETCH(QString, target);
    QFETCH(bool, closes);
    QFETCH(QString, refusal);
    // /api/feedback -> /hop1 -> ... -> /final, or to the given address.
    for (int hop = 0; hop < hops; ++hop) {
        const QByteArray from = hop == 0 ? QByteArray("/api/feedback") : "/hop" + QByteArray::number(hop);
        QByteArray to = hop + 1 == hops ? QByteArray("/final") : "/hop" + QByteArray::number(hop + 1);
        if (hop + 1 == hops && !target.isEmpty())
            to = target.arg(mServer->serverPort()).toUtf8();
        mServer->serve(from, LoopbackHttpsServer::Response::redirect(hop % 2 ? 307 : 302, to));
    }
    mServer->serve("/final", LoopbackHttpsServer::Response::ok("OK"));

    FeedbackDialog dialog(nullptr);
    child<QPlainTextEdit>(&dialog, "quickFeedback")->setPlainText(QStringLiteral("through"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.sendButton()->click();
    if (closes) {
        QTRY_COMPARE(accepted.size(), 1);
        const QList<LoopbackHttpsServer::Request> requests = mServer->requests();
        QCOMPARE(requests.size(), hops + 1);
        QCOMPARE(requests.last().path(), QByteArray("/final"));
        // The same report, posted again at every hop.
        for (const LoopbackHttpsServer::Request& request : requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.body, requests.first().body);
        }
        return;
    }
    QTRY_COMPARE(mSandbox->boxes.size(), 1);
    QVERIFY2(mSandbox->boxes.first().text.contains(refusal), qPrintable(mSandbox->boxes.first().text));
    QCOMPARE(accepted.size(), 0);
    QCOMPARE(mServer->requests().size(), qMin(hops, 6));
    for (const LoopbackHttpsServer::Request& request : mServer->requests())
        QVERIFY(request.path() != "/final");
}

void TestFeedbackDialog::untrustedServer()
{
    LoopbackHttpsServer untrusted(LoopbackHttpsServer::Identity::Untrusted);
    QVERIFY(untrusted.start());
    untrusted.serve("/api/feedback", LoopbackHttpsServer::Response::ok("OK"));
    theOnlineEnvironment().secureUrl = untrusted.baseUrl();
    FeedbackDialog dialog(nullptr);
    child<QPlainTextEdit>(&dialog, "quickFeedback")->setPlainText(QStringLiteral("x"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    const QStringList lines = testsupport::captureLogLines([&] {
        dialog.sendButton()->click();
        QTRY_COMPARE(mSandbox->boxes.size(), 1);
    });
    QCOMPARE(accepted.size(), 0);
    QVERIFY(untrusted.requests().isEmpty());
    QCOMPARE(mSandbox->boxes.first().title, QStringLiteral("Sending message failed"));
    QVERIFY(mSandbox->boxes.first().parent == nullptr);
    QVERIFY(!lines.filter(QRegularExpression(QStringLiteral("^FeedbackDialog: SSL-ERROR: \".+\"$"))).isEmpty());
}

void TestFeedbackDialog::crashLogsOfThePreviousRun()
{
    QVERIFY(QDir().mkpath(crashFolder()));
    const QDateTime lastCheck = QDateTime::currentDateTime().addSecs(-600);
    GSettings().setCrashLoggerLastCheck(lastCheck);
    for (const char* name : {"Lumaretto-2.crash", "Lumaretto-1.crash"}) {
        QFile file(crashFolder() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("log of ") + name);
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(lastCheck.addSecs(60), QFileDevice::FileModificationTime));
    }
    QStringList shown;
    GModalDialogs::setDialogResponder([&shown](QDialog& dialog) {
        auto* feedback = qobject_cast<FeedbackDialog*>(&dialog);
        if (feedback && feedback->isCrashReport() && !feedback->parentWidget())
            shown.append(child<QPlainTextEdit>(feedback, "crashLog")->toPlainText());
        return int(QDialog::Rejected);
    });
    FeedbackDialog::presentDialogIfCrashed();
    QCOMPARE(shown, QStringList{QStringLiteral("log of Lumaretto-1.crash")});
    FeedbackDialog::presentDialogIfCrashed();
    QCOMPARE(shown.size(), 1);
    QVERIFY(mServer->requests().isEmpty());
}

void TestFeedbackDialog::reportCrashOption()
{
    int dialogs = 0;
    GModalDialogs::setDialogResponder([&dialogs](QDialog& dialog) {
        auto* feedback = qobject_cast<FeedbackDialog*>(&dialog);
        if (feedback && feedback->isCrashReport()
            && child<QPlainTextEdit>(feedback, "crashLog")->toPlainText() == QLatin1String("{}"))
            ++dialogs;
        return int(QDialog::Rejected);
    });
    // Without a crash log: no dialog, still status 1.
    QCOMPARE(FeedbackDialog::runCrashReportOption(), 1);
    QCOMPARE(dialogs, 0);

    QVERIFY(QDir().mkpath(crashFolder()));
    GSettings().setCrashLoggerLastCheck(QDateTime::currentDateTime().addSecs(-60));
    QFile file(crashFolder() + QStringLiteral("/Lumaretto.ips"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(FeedbackDialog::runCrashReportOption(), 1);
    QCOMPARE(dialogs, 1);
}

void TestFeedbackDialog::closedWhileSending()
{
    mServer->route("/api/feedback", [](const LoopbackHttpsServer::Request&) {
        QTest::qWait(200);
        return LoopbackHttpsServer::Response::ok("OK");
    });
    auto* dialog = new FeedbackDialog(nullptr);
    child<QPlainTextEdit>(dialog, "quickFeedback")->setPlainText(QStringLiteral("x"));
    dialog->sendButton()->click();
    QVERIFY(dialog->progressDialog()->isVisible());
    delete dialog;
    QTest::qWait(400);
    QVERIFY(mSandbox->boxes.isEmpty());
}

LUMARETTO_TEST_MAIN(TestFeedbackDialog)
#include "tst_feedbackdialog.moc"
