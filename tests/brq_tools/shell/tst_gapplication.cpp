#include "shell/about.h"
#include "widgets/gaction.h"
#include "shell/grecentfileprovider.h"
#include "online/autoupdater.h"
#include "online/feedbackdialog.h"
#include "online/gcrashlogcollectorimpllinux.h"
#include "online/gonlineenvironment.h"
#include "online/metrics.h"
#include "online/usageconsentdialog.h"
#include "platform/gapplicationmenumodel.h"
#include "platform/gplatform.h"
#include "testdocumentwindow.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QtGui/private/qguiapplication_p.h>

#include <stdexcept>

namespace {

const char* const commandLineDocument = "fromcommandline.tdoc";
const char* const organization = "LumarettoTests-gapplication";
const char* const childOrganization = "LumarettoTests-gapplication-run";

// Throws from its event handler, as a faulty slot or widget would.
class Thrower : public QObject
{
public:
    enum Kind { ThrowError, ThrowStd, ThrowUnknown };
    explicit Thrower(Kind kind)
        : mKind(kind)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        switch (mKind) {
        case ThrowError:
            throw Error(QStringLiteral("disk on fire"), QString(), -1);
        case ThrowStd:
            throw std::runtime_error("vector too long");
        case ThrowUnknown:
            throw 42;
        }
        return true;
    }

private:
    Kind mKind;
};

void setApplicationState(Qt::ApplicationState state)
{
    QGuiApplicationPrivate::setApplicationState(state, true);
    QCoreApplication::processEvents();
}

// What starts a delayed launch is told by the order of events, not by clock
// bounds, which a loaded machine stretches: an activation before the timer
// launches within its own handling, a timer that fires first has launched by
// the time the activation comes.
enum class LaunchedBy { NextTurn, Activation, Timer };

} // namespace

class TestGApplication : public QObject
{
    Q_OBJECT
public:
    explicit TestGApplication(const QString& dir)
        : mDir(dir)
    {
    }

private:
    TestApplication* app() const { return static_cast<TestApplication*>(GApplication::instance()); }

    QString writeDocument(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(mDir).filePath(name);
        writeTestDocument(path, content);
        return path;
    }

    static TestDocumentWindow* window(int index)
    {
        return qobject_cast<TestDocumentWindow*>(GApplication::instance()->mainWindows().value(index));
    }

    static void activate(QWidget* widget)
    {
        widget->show();
        QApplication::setActiveWindow(widget);
        QTRY_COMPARE(QApplication::activeWindow(), widget);
    }

    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void closeAllWindows()
    {
        GModalDialogs::setMessageBoxResponder([](const GModalDialogs::MessageBox&) { return QMessageBox::Discard; });
        for (GMainWindow* window : app()->mainWindows())
            window->closeWindow();
        deleteClosed();
        GModalDialogs::setMessageBoxResponder({});
    }

    QString mDir;

private slots:
    void initTestCase()
    {
        // Made absolute from the working folder of the start, before the program moved to the home folder.
        QCOMPARE(app()->launchQueue(), QStringList{QDir(mDir).filePath(QString::fromLatin1(commandLineDocument))});
        QVERIFY(app()->isLaunching());
        QVERIFY(app()->isFirstStart());
        QCOMPARE(QDir::currentPath(), QStandardPaths::standardLocations(QStandardPaths::HomeLocation).first());
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("2.2.0"));
        QCOMPARE(QApplication::organizationName(), QString::fromLatin1(organization));
        QCOMPARE(app()->applicationShortName(), QStringLiteral("lmt"));
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QVERIFY(app()->windowMenu());
        QCOMPARE(app()->windowMenu()->title(), QStringLiteral("&Window"));
        QCOMPARE(QApplication::style()->objectName(), QStringLiteral("custom macintosh"));
        // Online requests stay on this machine: a closed loopback port.
        theOnlineEnvironment().baseUrl = QStringLiteral("https://127.0.0.1:9");
        theOnlineEnvironment().metricsUrl = QStringLiteral("https://127.0.0.1:9/p");
    }

    void onlyLastOpenRequestBeforeLaunchIsOpened()
    {
        const QString first = writeDocument(QStringLiteral("first.tdoc"), "first");
        const QString second = writeDocument(QStringLiteral("second.tdoc"), "second");
        QFileOpenEvent openFirst(first);
        QFileOpenEvent openSecond(second);
        QVERIFY(QCoreApplication::sendEvent(app(), &openFirst));
        QVERIFY(QCoreApplication::sendEvent(app(), &openSecond));
        QCOMPARE(app()->launchQueue(), QStringList{second});

        // Dock clicks wait for the launch too.
        app()->onClickOnDock();
        QCOMPARE(app()->mainWindowCount(), 0);

        setApplicationState(Qt::ApplicationInactive);
        app()->launchMode = TestApplication::LaunchMode::Full;
        Metrics::createInstance(QStringLiteral("12345678"));
        Metrics::instance()->setTrackingEnabled(true);
        // The consent prompt of a first start comes before any window and
        // before the start event; the answer is recorded for the next runs.
        int prompts = 0;
        int windowsAtPrompt = -1;
        bool startEventBeforePrompt = false;
        auto startEventQueued = [] {
            for (const QByteArray& body : Metrics::instance()->queuedBodies()) {
                if (body.contains("lmt start"))
                    return true;
            }
            return false;
        };
        GModalDialogs::setDialogResponder([&](QDialog& dialog) {
            if (!qobject_cast<UsageConsentDialog*>(&dialog))
                return int(QDialog::Rejected);
            ++prompts;
            windowsAtPrompt = app()->mainWindowCount();
            startEventBeforePrompt = startEventQueued();
            return int(QDialog::Accepted);
        });
        QElapsedTimer clock;
        clock.start();
        app()->delayedLaunchAsync();
        QCOMPARE(app()->launchCalls, 0);
        QTRY_COMPARE(app()->launchCalls, 1);
        QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));
        GModalDialogs::setDialogResponder({});
        QCOMPARE(prompts, 1);
        QCOMPARE(windowsAtPrompt, 0);
        QVERIFY(!startEventBeforePrompt);
        QVERIFY(startEventQueued());
        QVERIFY(Metrics::instance()->trackingAgreementPresented());
        QVERIFY(GSettings().sendStatisticsEnabled());

        QVERIFY(!app()->isLaunching());
        // The queued document was opened, and no empty window beside it.
        QCOMPARE(app()->mainWindowCount(), 1);
        QCOMPARE(window(0)->fileName(), second);
        QCOMPARE(window(0)->text(), QStringLiteral("second"));
        QVERIFY(window(0)->isVisible());

        QVERIFY(!GSettings().firstStart());
        QVERIFY(GSettings().firstStartDate().isValid());
        // The opt records, the first-start event of the accepted prompt, then
        // the start event, all waiting for the network start.
        const QList<QByteArray> records = Metrics::instance()->queuedBodies();
        QStringList events;
        for (const QByteArray& record : records)
            events.append(QJsonDocument::fromJson(record).object().value(QStringLiteral("e")).toString());
        const qsizetype startIndex = events.indexOf(QStringLiteral("lmt start"));
        QVERIFY2(startIndex > events.indexOf(QStringLiteral("first start")), qPrintable(events.join(',')));
        QVERIFY(events.indexOf(QStringLiteral("first start")) >= 0);
        const QJsonObject start = QJsonDocument::fromJson(records.at(startIndex)).object();
        QCOMPARE(start.value(QStringLiteral("p")).toObject().value(QStringLiteral("version")).toString(),
                 QStringLiteral("2.2.0"));
        Metrics::deleteInstance();
    }

    void windowlessMenuBar()
    {
        QMenuBar* bar = app()->applicationMenuBar();
        QVERIFY(bar);
        const QList<QAction*> menus = bar->actions();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
        QCOMPARE(menus.at(1)->menu(), app()->windowMenu());
        QCOMPARE(menus.at(2)->text(), QStringLiteral("&Help"));
        const QList<QAction*> file = menus.at(0)->menu()->actions();
        QCOMPARE(file.size(), 3);
        QCOMPARE(file.at(0), app()->newAction());
        QCOMPARE(file.at(1), app()->openAction());
        QCOMPARE(file.at(2)->text(), QStringLiteral("Open recent"));
        QCOMPARE(menus.at(2)->menu()->actions(), app()->applicationLevelHelpActions());

        // The application menu: About, a separator, Preferences; About reads without its ampersand.
        const QList<GApplicationMenuModel::Item> items = thePlatform()->applicationMenu().items();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).title, QStringLiteral("About Lumaretto Shell Test"));
        QVERIFY(items.at(1).isSeparator());
        QCOMPARE(items.at(2).title, QStringLiteral("Preferences..."));
        QCOMPARE(items.at(2).keyEquivalent, QStringLiteral(","));
        const int before = app()->preferencesCalls;
        thePlatform()->applicationMenu().triggerItem(2);
        QCOMPARE(app()->preferencesCalls, before + 1);
    }

    void applicationActionTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusTip");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("hasIcon");
        // Index into New, Open, Preferences, About, then the Help list in its order.
        QTest::newRow("new") << 0 << "&New project" << "Create a new project" << QKeySequence(QKeySequence::New)
                             << true;
        QTest::newRow("open") << 1 << "&Open project..." << "Open an existing project"
                              << QKeySequence(QKeySequence::Open) << true;
        QTest::newRow("preferences") << 2 << "Preferences..." << "Preferences" << QKeySequence() << false;
        QTest::newRow("about") << 3 << "&About Lumaretto Shell Test" << "Show the application's About box"
                               << QKeySequence() << false;
        QTest::newRow("documentation") << 4 << "Documentation..." << "Documentation" << QKeySequence() << false;
        QTest::newRow("tutorials") << 5 << "Tutorials..." << "Tutorials" << QKeySequence() << true;
        QTest::newRow("licenses") << 6 << "License Agreements..." << "License Agreements" << QKeySequence()
                                  << false;
        QTest::newRow("acknowledgements") << 7 << "Acknowledgements..." << "Acknowledgements" << QKeySequence()
                                          << false;
        QTest::newRow("feedback") << 8 << "Send feedback ..." << "Send feedback, feature requests, bug reports"
                                  << QKeySequence() << true;
        QTest::newRow("updates") << 9 << "Check for updates ..." << "Check for updates" << QKeySequence() << false;
    }

    void applicationActionTable()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, statusTip);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, hasIcon);
        QList<QAction*> actions{app()->newAction(), app()->openAction(), app()->preferencesAction(),
                                app()->aboutAction()};
        actions += app()->applicationLevelHelpActions();
        QCOMPARE(actions.size(), 10);
        QAction* action = actions.at(index);
        QVERIFY(qobject_cast<GAction*>(action));
        QCOMPARE(action->parent(), static_cast<QObject*>(app()));
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), statusTip);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(!action->icon().isNull(), hasIcon);
    }

    void applicationActions()
    {
        QCOMPARE(app()->newAction()->text(), QStringLiteral("&New project"));
        QCOMPARE(app()->newAction()->shortcut(), QKeySequence(QKeySequence::New));
        QCOMPARE(app()->openAction()->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(app()->aboutAction()->text(), QStringLiteral("&About Lumaretto Shell Test"));
        QCOMPARE(app()->aboutAction()->menuRole(), QAction::AboutRole);
        QCOMPARE(app()->preferencesAction()->menuRole(), QAction::PreferencesRole);
        QCOMPARE(app()->newAction()->menuRole(), QAction::NoRole);
        QCOMPARE(app()->feedbackAction()->iconText(), QStringLiteral("Feedback"));
        QCOMPARE(app()->feedbackAction()->objectName(), QStringLiteral("feedback"));
        QCOMPARE(app()->applicationMenuActions(),
                 (QList<QAction*>{app()->aboutAction(), app()->preferencesAction()}));
        QCOMPARE(app()->applicationLevelToolbarActions(),
                 (QList<QAction*>{app()->newAction(), app()->openAction()}));

        const QList<QAction*> help = app()->applicationLevelHelpActions();
        QCOMPARE(help.size(), 6);
        QCOMPARE(help.at(0)->objectName(), QStringLiteral("documentation"));
        QCOMPARE(help.at(1), app()->tutorialAction());
        QCOMPARE(help.at(4), app()->feedbackAction());
        // The pure operations reach the application class.
        app()->feedbackAction()->trigger();
        help.at(5)->trigger();
        QCOMPARE(app()->feedbackCalls, 1);
        QCOMPARE(app()->updateCheckCalls, 1);

        // About runs modally without a parent, through the seam.
        QString shown;
        GModalDialogs::setDialogResponder([&shown](QDialog& dialog) {
            if (qobject_cast<About*>(&dialog) && !dialog.parentWidget())
                shown = dialog.windowTitle();
            return int(QDialog::Accepted);
        });
        app()->aboutAction()->trigger();
        GModalDialogs::setDialogResponder({});
        QCOMPARE(shown, QStringLiteral("About Lumaretto Shell Test"));
    }

    void launchTimings_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("activateAfterMs");
        QTest::addColumn<int>("launchedBy");

        QTest::newRow("already active: next turn") << true << -1 << int(LaunchedBy::NextTurn);
        QTest::newRow("becomes active before the timer") << false << 40 << int(LaunchedBy::Activation);
        QTest::newRow("timer first") << false << -1 << int(LaunchedBy::Timer);
        QTest::newRow("timer first, activated later") << false << 300 << int(LaunchedBy::Timer);
    }

    void launchTimings()
    {
        QFETCH(bool, active);
        QFETCH(int, activateAfterMs);
        QFETCH(int, launchedBy);

        setApplicationState(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
        app()->launchMode = TestApplication::LaunchMode::CountOnly;
        app()->launchCalls = 0;
        int callsBeforeActivation = -1;
        int callsAfterActivation = -1;
        QElapsedTimer clock;
        clock.start();
        if (activateAfterMs >= 0) {
            QTimer::singleShot(activateAfterMs, app(), [&] {
                callsBeforeActivation = app()->launchCalls;
                QEvent activation(QEvent::ApplicationActivate);
                QCoreApplication::sendEvent(GApplication::instance(), &activation);
                callsAfterActivation = app()->launchCalls;
            });
        }
        app()->delayedLaunchAsync();
        QCOMPARE(app()->launchCalls, 0); // never from within the call
        switch (LaunchedBy(launchedBy)) {
        case LaunchedBy::NextTurn:
            QCoreApplication::processEvents();
            QCOMPARE(app()->launchCalls, 1);
            break;
        case LaunchedBy::Activation:
            QTRY_VERIFY_WITH_TIMEOUT(callsAfterActivation >= 0, 5000);
            QCOMPARE(callsBeforeActivation, 0);
            QCOMPARE(callsAfterActivation, 1);
            break;
        case LaunchedBy::Timer:
            QTRY_VERIFY_WITH_TIMEOUT(app()->launchCalls == 1, 5000);
            // The timer waits 200 ms; a timer cannot fire early.
            QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));
            if (activateAfterMs >= 0) {
                QTRY_VERIFY_WITH_TIMEOUT(callsAfterActivation >= 0, 5000);
                QCOMPARE(callsBeforeActivation, 1);
            }
            break;
        }

        // Whatever comes later, the launch ran once.
        QTest::qWait(qMax(0, 450 - int(clock.elapsed())));
        QCOMPARE(app()->launchCalls, 1);
        app()->launchMode = TestApplication::LaunchMode::Full;
    }

    void openingFiles()
    {
        QCOMPARE(app()->mainWindowCount(), 1);
        TestDocumentWindow* second = window(0);
        const QString secondPath = second->fileName();
        QSignalSpy requests(app(), &GApplication::fileOpenRequest);

        // A document that is open already is raised, not opened twice.
        second->setText(QStringLiteral("unsaved"));
        app()->openFile(secondPath);
        QCOMPARE(app()->mainWindowCount(), 1);
        QCOMPARE(second->text(), QStringLiteral("unsaved"));
        QCOMPARE(requests.size(), 0);

        // An active empty window is reused.
        app()->newDocument();
        QCOMPARE(app()->mainWindowCount(), 2);
        TestDocumentWindow* empty = window(1);
        activate(empty);
        const QString third = writeDocument(QStringLiteral("third.tdoc"), "third");
        app()->openFile(QDir::toNativeSeparators(third));
        QCOMPARE(app()->mainWindowCount(), 2);
        QCOMPARE(empty->fileName(), third);
        QCOMPARE(empty->text(), QStringLiteral("third"));
        QCOMPARE(requests.size(), 1);

        // Asking for an open document while an empty window is active closes the empty one.
        app()->newDocument();
        TestDocumentWindow* spare = window(2);
        QPointer<TestDocumentWindow> spareGuard(spare);
        activate(spare);
        app()->openFile(secondPath);
        deleteClosed();
        QVERIFY(spareGuard.isNull());
        QCOMPARE(app()->mainWindowCount(), 2);

        // With the active window in use, a new one is made.
        activate(second);
        const QString fourth = writeDocument(QStringLiteral("fourth.tdoc"), "fourth");
        app()->openFile(fourth);
        QCOMPARE(app()->mainWindowCount(), 3);
        QCOMPARE(app()->lastCreatedWindow()->fileName(), fourth);

        // An empty window that is not active is taken before a new one is made.
        app()->newDocument();
        TestDocumentWindow* idle = window(3);
        activate(second);
        const QString fifth = writeDocument(QStringLiteral("fifth-open.tdoc"), "fifth");
        app()->openFile(fifth);
        QCOMPARE(app()->mainWindowCount(), 4);
        QCOMPARE(idle->fileName(), fifth);
        QCOMPARE(idle->text(), QStringLiteral("fifth"));
    }

    void openingFailures()
    {
        const int windows = app()->mainWindowCount();
        const QString corrupt = writeDocument(QStringLiteral("corrupt.tdoc"), "corrupt");

        // A window made for the request goes again.
        activate(window(0));
        app()->openFile(corrupt);
        deleteClosed();
        QCOMPARE(app()->mainWindowCount(), windows);

        // A reused window stays, empty.
        app()->newDocument();
        TestDocumentWindow* empty = window(windows);
        activate(empty);
        app()->openFile(corrupt);
        deleteClosed();
        QCOMPARE(app()->mainWindowCount(), windows + 1);
        QVERIFY(empty->fileName().isEmpty());
        QVERIFY(!empty->isUsed());

        // Requests under a modal dialog are dropped, not queued.
        const QString fifth = writeDocument(QStringLiteral("fifth.tdoc"), "fifth");
        QDialog modal;
        modal.setModal(true);
        modal.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
        app()->openFile(fifth);
        modal.hide();
        QCOMPARE(app()->mainWindowCount(), windows + 1);
        QVERIFY(empty->fileName().isEmpty());
        QVERIFY(app()->launchQueue().size() <= 1);
        empty->closeWindow();
        deleteClosed();
    }

    void windowMenuListsWindows()
    {
        auto* untitled = new TestDocumentWindow;
        activate(untitled);
        QMenu* menu = app()->windowMenu();
        emit menu->aboutToShow();
        const QList<QAction*> entries = menu->actions();
        const QList<GMainWindow*> windows = app()->mainWindows();
        QCOMPARE(entries.size(), windows.size());
        for (int i = 0; i < windows.size(); ++i) {
            const QString expected =
                windows.at(i)->fileName().isEmpty() ? QStringLiteral("untitled document") : windows.at(i)->fileName();
            QCOMPARE(entries.at(i)->text(), expected);
            QCOMPARE(entries.at(i)->isChecked(), windows.at(i) == untitled);
        }
        // Rebuilt, not appended to.
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), windows.size());

        activate(windows.first());
        menu->actions().last()->trigger();
        QTRY_COMPARE(QApplication::activeWindow(), untitled);
        untitled->closeWindow();
        deleteClosed();
    }

    void dockMenu()
    {
        GRecentFileProvider::instance()->clearRecentFiles();
        QMenu* dock = thePlatform()->dockMenu();
        QVERIFY(dock);
        QCOMPARE(dock->actions(), (QList<QAction*>{app()->newAction(), app()->openAction()}));

        const QString recent = writeDocument(QStringLiteral("recent.tdoc"), "recent");
        GRecentFileProvider::instance()->addToRecentFiles(recent);
        dock = thePlatform()->dockMenu();
        const QList<QAction*> actions = dock->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions.at(0)->data().toString(), recent);
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2), app()->newAction());
        QCOMPARE(actions.at(3), app()->openAction());
    }

    void openDocumentAsksForAFile()
    {
        const QString sixth = writeDocument(QStringLiteral("sixth.tdoc"), "sixth");
        GRecentFileProvider::instance()->addToRecentFiles(sixth);
        FileNameAnswers names;
        names.install();
        const int windows = app()->mainWindowCount();
        app()->openDocument();
        QCOMPARE(names.asked.size(), 1);
        QCOMPARE(names.asked.first().caption, QStringLiteral("Open file"));
        QCOMPARE(names.asked.first().directory, sixth);
        QCOMPARE(app()->mainWindowCount(), windows);

        names.answers = {sixth};
        app()->openDocument();
        QCOMPARE(app()->mainWindowCount(), windows + 1);
        QCOMPARE(app()->lastCreatedWindow()->fileName(), sixth);
        GModalDialogs::setFileNameResponder({});
    }

    void networkTasks()
    {
        GSettings().setAutoUpdatesEnabled(true);
        const int checks = app()->updater()->checksStarted();
        // Without a metrics object the tasks still run.
        app()->launchAsyncNetworkTasks();
        QCOMPARE(app()->updater()->checksStarted(), checks + 1);

        Metrics::createInstance(QStringLiteral("12345678"));
        Metrics& metrics = *Metrics::instance();
        metrics.setTrackingEnabled(true);
        QCOMPARE(metrics.queuedBodies().size(), 1);
        GSettings().setAutoUpdatesEnabled(false);
        app()->launchAsyncNetworkTasks();
        QCOMPARE(app()->updater()->checksStarted(), checks + 1);
        QVERIFY(metrics.networkInitialized());
        // The queue went out.
        QVERIFY(metrics.queuedBodies().isEmpty());
        QCOMPARE(metrics.pendingReplies(), 1);

        app()->onTrackingAccepted();
        // "first start" and its property record are posted at once now.
        QCOMPARE(metrics.pendingReplies(), 3);
        metrics.setTrackingEnabled(false);
        Metrics::deleteInstance();
        GSettings().setAutoUpdatesEnabled(true);
    }

    void onlineEnvironment()
    {
        GOnlineEnvironment& environment = theOnlineEnvironment();
        QCOMPARE(environment.languageCode(), QStringLiteral("en"));
        QCOMPARE(environment.applicationVersion(), QStringLiteral("2.2.0"));
        QCOMPARE(environment.urlProvider(), app()->urlProvider());
        QVERIFY(environment.hasTrackingAgreement());
        QCOMPARE(environment.applicationShortName(), QStringLiteral("lmt"));
        QVERIFY(!environment.updaterPixmap().isNull());

        activate(window(0));
        QCOMPARE(app()->currentWindow(), window(0));
        QCOMPARE(environment.currentDataFormat(), QStringLiteral("test-format"));

        GApplicationAddons::setResourcesDirectory(QString());
        const QString installed =
            QDir::cleanPath(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + "/../share/lumaretto");
        QCOMPARE(environment.resourcesDirectory().path(), installed);
        GApplicationAddons::setResourcesDirectory(mDir);
        QCOMPARE(environment.resourcesDirectory().path(), mDir);
        QCOMPARE(GApplicationAddons::resourcesDirectory().path(), mDir);
    }

    void crashLogsOfThePreviousRun()
    {
        const QString folder = GCrashLogCollectorImplLinux().searchPaths().first();
        QVERIFY(QDir().mkpath(folder));
        const QDateTime lastCheck = QDateTime::currentDateTime().addSecs(-3600);
        GSettings().setCrashLoggerLastCheck(lastCheck);
        QFile log(QDir(folder).filePath(QCoreApplication::applicationName() + QStringLiteral(".crash")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("crashed");
        QVERIFY(log.flush());
        QVERIFY(log.setFileTime(lastCheck.addSecs(60), QFileDevice::FileModificationTime));
        log.close();

        QStringList shown;
        GModalDialogs::setDialogResponder([&shown](QDialog& dialog) {
            if (auto* feedback = qobject_cast<FeedbackDialog*>(&dialog); feedback && feedback->isCrashReport())
                shown.append(feedback->findChild<QPlainTextEdit*>(QStringLiteral("crashLog"))->toPlainText());
            return int(QDialog::Rejected);
        });
        QVERIFY(!app()->crashDetected());
        FeedbackDialog::presentDialogIfCrashed();
        QVERIFY(app()->crashDetected());
        QCOMPARE(shown, QStringList{QStringLiteral("crashed")});
        // Checked once: the same log is not offered again.
        FeedbackDialog::presentDialogIfCrashed();
        QCOMPARE(shown.size(), 1);
        GModalDialogs::setDialogResponder({});
        QVERIFY(QFile::remove(log.fileName()));
        app()->setCrashDetected(false);
    }

    void exceptionsInEventHandlers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("error") << int(Thrower::ThrowError) << "Caught unhandled error:<br/>disk on fire";
        QTest::newRow("standard exception") << int(Thrower::ThrowStd) << "Caught unhandled exception:<br/>vector too long";
        QTest::newRow("unknown") << int(Thrower::ThrowUnknown) << QString();
    }

    void exceptionsInEventHandlers()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        MessageBoxAnswers boxes;
        boxes.answers = {QMessageBox::Ok};
        boxes.install();
        Thrower thrower(static_cast<Thrower::Kind>(kind));

        const QString address = GApplication::supportEmailAddress();
        const QStringList log = testsupport::captureLog("GApplication", [&thrower] {
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            QCoreApplication::processEvents();
        });
        if (text.isEmpty()) {
            QCOMPARE(boxes.asked.size(), 0);
            QVERIFY2(log.contains(QStringLiteral("Caught unhandled exception of unknown type. Please report to ")
                                  + address),
                     qPrintable(log.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(boxes.asked.size(), 1);
            QCOMPARE(boxes.asked.first().title, QStringLiteral("Critical Exception"));
            QCOMPARE(boxes.asked.first().icon, QMessageBox::Critical);
            QVERIFY2(boxes.asked.first().text.startsWith(text), qPrintable(boxes.asked.first().text));
            QVERIFY(boxes.asked.first().text.contains(QStringLiteral("mailto:")));
            const QString supportLine = QStringLiteral("<br/>Please report to <a href=\"mailto:%1\">%1</a>").arg(address);
            QCOMPARE(boxes.asked.first().text, text + supportLine);
        }

        // The program goes on: events are still delivered.
        bool fired = false;
        QTimer::singleShot(0, app(), [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        QEvent direct(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &direct));
        GModalDialogs::setMessageBoxResponder({});
    }

    void paletteAndSettingsSignals()
    {
        QSignalSpy palette(app(), &GApplication::paletteChanged);
        QSignalSpy sync(app(), &GApplication::syncSettings);
        const QPalette saved = QApplication::palette();
        QPalette changed = saved;
        changed.setColor(QPalette::Window, QColor(1, 2, 3));
        QApplication::setPalette(changed);
        QTRY_VERIFY(palette.size() >= 1);
        QApplication::setPalette(saved);
        app()->emitSyncSettings();
        QCOMPARE(sync.size(), 1);
    }

    void exceptionWhileTheBoxIsShownIsLogged()
    {
        Thrower thrower(Thrower::ThrowError);
        int boxes = 0;
        GModalDialogs::setMessageBoxResponder([&](const GModalDialogs::MessageBox&) {
            ++boxes;
            // The box's own event loop meets the same fault again.
            QEvent again(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &again);
            return QMessageBox::Ok;
        });
        QEvent first(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &first));
        QCOMPARE(boxes, 1);
        // Later faults are shown again.
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &first));
        QCOMPARE(boxes, 2);
        GModalDialogs::setMessageBoxResponder({});
    }

    void platformCloseRequestAsksTheWindows()
    {
        const int windows = app()->mainWindowCount();
        QVERIFY(windows > 0);
        window(0)->setText(QStringLiteral("dirty"));
        MessageBoxAnswers boxes;
        boxes.answers = {QMessageBox::Cancel};
        boxes.install();
        const int quits = app()->quitRequests();
        QCloseEvent close;
        QVERIFY(QCoreApplication::sendEvent(app(), &close));
        QVERIFY(!close.isAccepted());
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(app()->mainWindowCount(), windows);
        QCOMPARE(app()->quitRequests(), quits);
        GModalDialogs::setMessageBoxResponder({});
    }

    void quitWithUnsavedDocumentCancelled()
    {
        closeAllWindows();
        const QString a = writeDocument(QStringLiteral("qa.tdoc"), "a");
        const QString b = writeDocument(QStringLiteral("qb.tdoc"), "b");
        const QString c = writeDocument(QStringLiteral("qc.tdoc"), "c");
        for (const QString& path : {a, b, c}) {
            app()->newDocument();
            activate(app()->lastCreatedWindow());
            app()->openFile(path);
        }
        QCOMPARE(app()->mainWindowCount(), 3);
        window(1)->setText(QStringLiteral("b changed"));
        window(2)->setText(QStringLiteral("c changed"));
        QPointer<TestDocumentWindow> first(window(0));
        const int quits = app()->quitRequests();

        MessageBoxAnswers boxes;
        boxes.answers = {QMessageBox::Cancel};
        boxes.install();
        QVERIFY(!app()->closeAllWindowsAndQuit());
        deleteClosed();
        // The windows asked before the refusing one closed; it and those after it stay.
        QVERIFY(first.isNull());
        QCOMPARE(app()->mainWindowCount(), 2);
        QCOMPARE(boxes.asked.size(), 1);
        QVERIFY(!app()->shutdownInProgress());
        QCOMPARE(app()->quitRequests(), quits);
        QCOMPARE(app()->pathsOfOpenProjects(), (QStringList{a, b, c}));

        boxes.answers = {QMessageBox::Discard, QMessageBox::Discard};
        QVERIFY(app()->closeAllWindowsAndQuit());
        deleteClosed();
        QCOMPARE(app()->mainWindowCount(), 0);
        QCOMPARE(app()->quitRequests(), quits + 1);
        QCOMPARE(app()->pathsOfOpenProjects(), (QStringList{b, c}));
        GModalDialogs::setMessageBoxResponder({});
    }

    void dockClickWithoutWindowsMakesOne()
    {
        QCOMPARE(app()->mainWindowCount(), 0);
        app()->onClickOnDock();
        QCOMPARE(app()->mainWindowCount(), 1);
        QVERIFY(window(0)->isVisible());
        app()->onClickOnDock();
        QCOMPARE(app()->mainWindowCount(), 1);
    }

    void closingTheLastWindowByHandQuits()
    {
        app()->newDocument();
        QCOMPARE(app()->mainWindowCount(), 2);
        const int quits = app()->quitRequests();
        window(0)->closeWindow();
        QCOMPARE(app()->quitRequests(), quits);
        window(0)->close();
        deleteClosed();
        QCOMPARE(app()->mainWindowCount(), 0);
        QCOMPARE(app()->quitRequests(), quits + 1);
    }

    void failedLaunchReportsAndQuits()
    {
        MessageBoxAnswers boxes;
        boxes.install();
        const int quits = app()->quitRequests();
        app()->launchMode = TestApplication::LaunchMode::Throw;
        setApplicationState(Qt::ApplicationActive);
        app()->launchCalls = 0;
        app()->delayedLaunchAsync();
        QTRY_COMPARE(app()->launchCalls, 1);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.asked.first().text, QStringLiteral("launch broke off"));
        QCOMPARE(app()->quitRequests(), quits + 1);
        GModalDialogs::setMessageBoxResponder({});
    }

    // Whole runs of the program, each in a process of its own with a real event loop.
    void wholeRuns_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("exitCode");

        QTest::newRow("--report-crash ends with status 1") << "report-crash" << QByteArray() << 1;
        QTest::newRow("the option in another case is no option") << "report-crash-other-case" << QByteArray() << 0;
        QTest::newRow("quit before the event loop runs") << "quit-before-exec" << QByteArray() << 0;
        QTest::newRow("launch that throws") << "failing-launch" << QByteArray() << 0;
        QTest::newRow("open from the command line, then quit") << "run-and-quit" << QByteArray("kept") << 0;
        QTest::newRow("unreadable document still gives a window")
            << "run-and-quit" << QByteArray("corrupt") << 0;
    }

    void wholeRuns()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, document);
        QFETCH(int, exitCode);

        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("run.tdoc"));
        if (!document.isEmpty())
            writeTestDocument(path, document);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMARETTO_TEST_CHILD"), mode);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    document.isEmpty() ? QStringList() : QStringList{path});
        // A run that cannot end would hang here.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);

        if (mode == QLatin1String("run-and-quit")) {
            QSettings stored(QString::fromLatin1(childOrganization), QStringLiteral("Lumaretto Shell Test"));
            const bool readable = document != "corrupt";
            QCOMPARE(stored.value(QStringLiteral("openFileList")).toStringList(),
                     readable ? QStringList{path} : QStringList{});
            const QString group = QString(path).remove(QRegularExpression(QStringLiteral("[^a-zA-Z0-9]")));
            QCOMPARE(stored.contains(QStringLiteral("windowSettings/") + group + QStringLiteral("/geometry")), readable);
        }
    }
};

// One run of the program for wholeRuns(); the exit code tells the test how it went.
int runChild(const QString& mode, int argc, char** argv)
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
         + QLatin1String(childOrganization))
        .removeRecursively();
    QByteArray reportCrash("--report-crash");
    QList<char*> args{argv[0]};
    QByteArray reportCrashOtherCase("--Report-Crash");
    if (mode == QLatin1String("report-crash"))
        args.append(reportCrash.data());
    else if (mode == QLatin1String("report-crash-other-case"))
        args.append(reportCrashOtherCase.data());
    for (int i = 1; i < argc; ++i)
        args.append(argv[i]);
    args.append(nullptr);
    int count = int(args.size()) - 1;
    TestApplication app(count, args.data(), childOrganization);
    if (mode == QLatin1String("report-crash"))
        return 0; // not reached: the option ends the process
    app.registerTestTypes();
    GModalDialogs::setMessageBoxResponder([](const GModalDialogs::MessageBox&) { return QMessageBox::Ok; });

    if (mode == QLatin1String("quit-before-exec")) {
        // As an application class does when the system lacks what it needs.
        app.closeAllWindowsAndQuit();
        return app.exec();
    }
    if (mode == QLatin1String("failing-launch")) {
        app.launchMode = TestApplication::LaunchMode::Throw;
        app.delayedLaunchAsync();
        return app.exec();
    }
    int result = 0;
    app.launchMode = TestApplication::LaunchMode::Full;
    app.delayedLaunchAsync();
    QTimer::singleShot(600, &app, [&app, &result] {
        if (app.launchCalls != 1 || app.mainWindowCount() != 1)
            result = 3;
        app.closeAllWindowsAndQuit();
    });
    const int status = app.exec();
    return result ? result : status;
}

int main(int argc, char** argv)
{
    testsupport::prepareEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    const QString childMode = qEnvironmentVariable("LUMARETTO_TEST_CHILD");
    if (!childMode.isEmpty())
        return runChild(childMode, argc, argv);

    // Each run starts as a first start, with settings of its own.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
         + QLatin1String(organization))
        .removeRecursively();

    QByteArray program(argv[0]);
    QTemporaryDir dir;
    const QString dirPath = QDir(dir.path()).canonicalPath();
    writeTestDocument(QDir(dirPath).filePath(QString::fromLatin1(commandLineDocument)), "from the command line");
    QDir::setCurrent(dirPath);
    QByteArray language("--language=en");
    QByteArray documentArgument(commandLineDocument);
    char* args[] = {program.data(), language.data(), documentArgument.data(), nullptr};
    int count = 3;
    TestApplication app(count, args, organization);
    app.registerTestTypes();
    app.launchMode = TestApplication::LaunchMode::CountOnly;
    TestGApplication test(dirPath);
    return QTest::qExec(&test, argc, argv);
}

#include "moc_testdocumentwindow.cpp"
#include "tst_gapplication.moc"
