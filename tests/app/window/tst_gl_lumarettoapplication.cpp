/*
 * Tests the application object in a running event loop, from its delayed launch and first-start
 * consent to quitting when the last window closes. The executable has two roles, chosen in main()
 * by an environment variable: normally it runs the test slots against one application, but with
 * the variable set it performs a single launch and prints what happened. wholeRuns() starts such
 * children and compares their output line by line. The slots share the application and its window,
 * so their declaration order, which is the order Qt Test runs them in, matters. Dialogs and
 * message boxes are answered by installed responders, so nothing waits for a user.
 */
#include "window/lumarettoapplication.h"
#include "window/mainwindow.h"
#include "window/normalmapeditor.h"
#include "window/preferencesdialog.h"

#include "base/error.h"
#include "base/gsettings.h"
#include "base/outofmemorynotifier.h"
#include "online/feedbackdialog.h"
#include "online/metrics.h"
#include "online/usageconsentdialog.h"
#include "shell/gfiletyperegistry.h"
#include "widgets/gaction.h"
#include "widgets/gmodaldialogs.h"

#include "editor/normalmapeditorview.h"
#include "testmain.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

// Records what reaches the editor's view and its viewport.
class ViewRecorder : public QObject
{
public:
    // Both widgets are borrowed. Qt drops an event filter when the filtering object is destroyed,
    // so the recorder may go away before the widgets it watches.
    ViewRecorder(QWidget* view, QWidget* viewport) : view(view), viewport(viewport)
    {
        view->installEventFilter(this);
        viewport->installEventFilter(this);
    }
    QWidget* view;
    QWidget* viewport;
    QList<QEvent::Type> viewEvents;
    QList<QPoint> viewportMoves;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
            viewEvents.append(event->type());
        if (watched == viewport && event->type() == QEvent::MouseMove)
            viewportMoves.append(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Returning false lets the event travel on to the widget, so recording does not change
        // what is being tested.
        return false;
    }
};

// What the launch asked before the first window.
struct ConsentRecord
{
    int prompts = 0;
    // Stays -1 if no application instance existed when the prompt came, which keeps that case
    // apart from the expected 0 windows.
    int windowsAtPrompt = -1;
    bool withoutParent = false;
};
// Global because main() installs the responder that fills it before the test object exists;
// consentAskedBeforeTheFirstWindow() reads it later.
ConsentRecord consentRecord;

// A document window that cannot be built: opening its file type makes the
// launch fail.
class UnbuildableWindow : public GMainWindow
{
    Q_OBJECT
public:
    // The file type registry is given only the meta-object, and Qt can build an instance from that
    // only through an invokable constructor. The text thrown here is what the failing-launch row
    // expects in its error box.
    Q_INVOKABLE UnbuildableWindow() : GMainWindow(nullptr) { throw Error(QStringLiteral("no room for a window")); }
    // These overrides only make the class complete: the constructor throws, so no object ever
    // exists to call them on.
    bool loadFile(QString) override { return false; }
    bool saveFile(QString) override { return false; }
    bool isModified() const override { return false; }

protected:
    void writeSettings(GSettings&) override {}
    void readSettings(GSettings&) override {}
};

// Counts the network starts instead of going online.
class LaunchRecordingApplication : public LumarettoApplication
{
public:
    using LumarettoApplication::LumarettoApplication;
    int networkStarts = 0;
    // Does not call the base method, so a launch leaves a count and no traffic.
    void launchAsyncNetworkTasks() override { ++networkStarts; }
};

class TestLumarettoApplication : public QObject
{
    Q_OBJECT
private:
    LumarettoApplication* app() const { return LumarettoApplication::instance(); }
    // The boxes shown during the current slot, oldest first; the responder set in init() appends
    // to it.
    QList<GModalDialogs::MessageBox> mBoxes;

private slots:
    void init()
    {
        mBoxes.clear();
        GModalDialogs::setMessageBoxResponder([this](const GModalDialogs::MessageBox& box) {
            mBoxes.append(box);
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // Empty responders remove the installed ones. After the first slot this also drops the
        // consent responder from main(), which has done its work by then because
        // constructedAndLaunched() waits for the first window.
        GModalDialogs::setMessageBoxResponder({});
        GModalDialogs::setDialogResponder({});
    }

    void constructedAndLaunched()
    {
        QVERIFY(app());
        QVERIFY(app()->isUsable());
        QVERIFY(LumarettoApplication::requiredOpenGLFeaturesAvailable());
        QVERIFY(Metrics::instance());
        // The delayed launch opens one window with an empty project.
        QTRY_COMPARE(app()->mainWindowCount(), 1);
        auto* window = qobject_cast<MainWindow*>(app()->mainWindows().first());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->fileName().isEmpty());
    }

    void consentAskedBeforeTheFirstWindow()
    {
        QVERIFY(Metrics::instance());
        QCOMPARE(consentRecord.prompts, 1);
        QCOMPARE(consentRecord.windowsAtPrompt, 0);
        QVERIFY(consentRecord.withoutParent);
        // Declined: recorded, so the next start does not ask again, and off.
        QVERIFY(Metrics::instance()->trackingAgreementPresented());
        QVERIFY(!GSettings().sendStatisticsEnabled());
    }

    // Whole runs, each in a process of its own; what they did comes back on
    // standard output.
    void wholeRuns_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("crashLog");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("report");

        // The option has to end the process inside the application's constructor. If the
        // constructor returned, runChild() would print an extra line and exit with 0, so both the
        // code 1 and the exact report would fail.
        QTest::newRow("--report-crash offers the new crash log, then ends")
            << "report-crash" << true << 1 << QStringList{"crash report: the previous run crashed"};
        QTest::newRow("--report-crash without crash logs ends at once")
            << "report-crash" << false << 1 << QStringList{};
        // No window is ever counted here, and the event loop still has to end by itself with code
        // 0, since runChild() sets no quit timer for this mode.
        QTest::newRow("a launch error is shown, and nothing goes online")
            << "failing-launch" << false << 0
            << QStringList{"box: Error / no room for a window", "windows: 0", "network starts: 0"};
        QTest::newRow("a launch that works starts the network tasks")
            << "launch" << false << 0 << QStringList{"windows: 1", "network starts: 1"};
    }
    void wholeRuns()
    {
        QFETCH(QString, mode);
        QFETCH(bool, crashLog);
        QFETCH(int, exitCode);
        QFETCH(QStringList, report);

        // A fresh home for each row keeps settings and crash logs from leaking between runs; it is
        // deleted when the row ends.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString config = home.filePath(QStringLiteral("config"));
        const QString data = home.filePath(QStringLiteral("data"));
        if (crashLog) {
            // The last check lies one hour back and the log is dated 60 seconds after it, so 59
            // minutes ago: newer than the check, yet not in the future.
            const QDateTime lastCheck = QDateTime::currentDateTime().addSecs(-3600);
            {
                // The inner block matters: QSettings writes its pending values when destroyed, so
                // the file is on disk before the child starts.
                QSettings settings(config + QStringLiteral("/lumaretto.app/Lumaretto.conf"), QSettings::IniFormat);
                settings.setValue(QStringLiteral("crashlogger-last-check"), lastCheck);
            }
            const QString folder = data + QStringLiteral("/lumaretto.app/Lumaretto/crashes");
            QVERIFY(QDir().mkpath(folder));
            QFile log(folder + QStringLiteral("/Lumaretto.crash"));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write("the previous run crashed");
            // Flushed before the time is set, because a later write of buffered data would move
            // the modification time to now.
            QVERIFY(log.flush());
            QVERIFY(log.setFileTime(lastCheck.addSecs(60), QFileDevice::FileModificationTime));
        }

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMARETTO_TEST_CHILD"), mode);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("LUMARETTO_TEST_HOME"), home.path());
        child.setProcessEnvironment(environment);
        // Only standard output carries the report. Errors go straight to the test's own error
        // stream, so they neither disturb the comparison nor get lost.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same executable without arguments; the mode travels in the environment, so
        // the child's application sees no stray file names.
        child.start(QCoreApplication::applicationFilePath(), {});
        // Longer than the child's own 20 second failsafe, so a stuck event loop normally shows up
        // as a wrong report instead of a timeout here.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        // Skipping empty parts removes the piece after the final newline and turns empty output
        // into an empty list, as the row without crash logs expects.
        const QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, report);
    }

    void fileTypes()
    {
        GFileTypeRegistry* registry = theFileTypeRegistry();
        GFileType* lmw = registry->typeForFileName(QStringLiteral("/tmp/old.lmw"));
        GFileType* lmp = registry->typeForFileName(QStringLiteral("/tmp/new.lmp"));
        QVERIFY(lmw);
        QVERIFY(lmp);
        QCOMPARE(registry->defaultFileType(), lmw);
        QCOMPARE(registry->fileTypes().size(), 2);
        // The order counts too: .lmw comes first, although sorting by name would put .lmp before
        // it.
        QCOMPARE(registry->getReadExtensions().keys(), (QList<QString>{".lmw", ".lmp"}));
        // Old projects are opened but never written.
        QCOMPARE(registry->getWriteExtensions(app()->mainWindows().first()).keys(), QList<QString>{".lmp"});
    }

    void toolbarStartsWithOpen()
    {
        const QList<QAction*> toolbar = app()->applicationLevelToolbarActions();
        QCOMPARE(toolbar.size(), 1);
        QCOMPARE(toolbar.first(), app()->openAction());
        QVERIFY(app()->applicationLevelFileActions().contains(app()->newAction()));
    }

    void internalUrls_data()
    {
        QTest::addColumn<QString>("url");
        // Serves as the expected number of dialog runs and also of syncGlobalSettings signals.
        QTest::addColumn<int>("opened");
        QTest::newRow("preferences") << "lm://preferences" << 1;
        QTest::newRow("trailing slash") << "lm://preferences/" << 0;
        QTest::newRow("path") << "lm://preferences/grid" << 0;
        QTest::newRow("query") << "lm://preferences?x=1" << 0;
        QTest::newRow("other host") << "lm://about" << 0;
    }
    void internalUrls()
    {
        QFETCH(QString, url);
        QFETCH(int, opened);
        int runs = 0;
        GModalDialogs::setDialogResponder([&runs](QDialog& dialog) {
            if (qobject_cast<PreferencesDialog*>(&dialog))
                ++runs;
            return int(QDialog::Rejected);
        });
        QSignalSpy sync(app(), &LumarettoApplication::syncGlobalSettings);
        // True is expected even for addresses that open nothing, so only the counts below tell the
        // rows apart.
        QVERIFY(QDesktopServices::openUrl(QUrl(url)));
        QCOMPARE(runs, opened);
        // Emitted even though the dialog was cancelled.
        QCOMPARE(sync.count(), opened);
    }

    void outOfMemoryWarningOnce()
    {
        // The flag lasts as long as the application, so this slot needs that no earlier one has
        // raised the warning.
        QVERIFY(!app()->outOfMemoryWarningShown());
        // Two signals before the event loop runs must still end in a single box; the third one
        // further down checks that a later signal adds none.
        emit OutOfMemoryNotifier::instance()->outOfMemory();
        emit OutOfMemoryNotifier::instance()->outOfMemory();
        // Queued: nothing yet.
        QCOMPARE(mBoxes.size(), 0);
        QTRY_COMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().title, QStringLiteral("Out of memory"));
        QVERIFY(mBoxes.first().text.startsWith(QStringLiteral("Lumaretto is running out of memory")));
        QCOMPARE(mBoxes.first().icon, QMessageBox::Warning);
        emit OutOfMemoryNotifier::instance()->outOfMemory();
        // Gives a queued warning the chance to arrive; without the wait the size check would pass
        // before anything could happen.
        QTest::qWait(20);
        QCOMPARE(mBoxes.size(), 1);
        QVERIFY(app()->outOfMemoryWarningShown());
    }

    void penHoverBecomesMouseMoves()
    {
        auto* window = qobject_cast<MainWindow*>(app()->mainWindows().first());
        NormalMapEditorView* editorView = window->editor()->view();
        auto recorder = std::make_unique<ViewRecorder>(editorView, editorView->viewport());
        // Named view, but it is the recorder: view->viewport is the watched widget, and
        // view->viewEvents and view->viewportMoves are the recordings.
        ViewRecorder* view = recorder.get();
        window->activateWindow();
        // Other programs on the same display may hold the focus for a while.
        QTRY_VERIFY_WITH_TIMEOUT((window->activateWindow(), QApplication::activeWindow() == window), 20000);
        // The hover points used below, such as (5, 6) and (7, 8), must lie inside the viewport.
        QTRY_VERIFY(view->viewport->isVisible() && view->viewport->width() > 10);

        // Sends the event to the application object and not to a widget, with an empty local
        // position, so only the global point tells which view the pen is over. sendEvent()
        // delivers at once, so results can be compared right after each call.
        auto tabletMove = [](const QPoint& global, Qt::MouseButtons buttons) {
            QTabletEvent event(QEvent::TabletMove, QPointingDevice::primaryPointingDevice(), QPointF(), QPointF(global),
                               0.5, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, buttons);
            QCoreApplication::sendEvent(qApp, &event);
        };
        // Real pointer crossings are not what this is about.
        QCursor::setPos(window->mapToGlobal(QPoint(-50, -50)));
        // Lets Enter and Leave events from moving the real pointer arrive before the recordings
        // are cleared, or they would be counted as the pen's.
        QTest::qWait(50);
        view->viewEvents.clear();
        view->viewportMoves.clear();
        const QPoint inside = view->viewport->mapToGlobal(QPoint(5, 6));
        tabletMove(inside, Qt::NoButton);
        QCOMPARE(view->viewEvents, QList<QEvent::Type>{QEvent::Enter});
        QCOMPARE(view->viewportMoves, QList<QPoint>{QPoint(5, 6)});

        // A pressed pen is the view's own business.
        tabletMove(inside, Qt::LeftButton);
        QCOMPARE(view->viewportMoves.size(), 1);

        // Onto another pane: Leave for the view, no mouse moves anywhere.
        const QPoint outside = window->toolsPane()->mapToGlobal(QPoint(5, 5));
        tabletMove(outside, Qt::NoButton);
        // The recordings are not cleared between steps, so each comparison holds the whole history
        // since the first hover.
        QCOMPARE(view->viewEvents, (QList<QEvent::Type>{QEvent::Enter, QEvent::Leave}));
        QCOMPARE(view->viewportMoves.size(), 1);

        tabletMove(view->viewport->mapToGlobal(QPoint(7, 8)), Qt::NoButton);
        QCOMPARE(view->viewEvents, (QList<QEvent::Type>{QEvent::Enter, QEvent::Leave, QEvent::Enter}));
        QCOMPARE(view->viewportMoves.last(), QPoint(7, 8));

        // A deleted view is forgotten, not touched.
        auto* extra = new NormalMapEditorView(window->editorPane());
        // Covers the whole pane and is raised above the window's own view, so the pen at (9, 9)
        // lands on this one.
        extra->setGeometry(window->editorPane()->rect());
        extra->show();
        extra->raise();
        QTRY_VERIFY(extra->viewport()->isVisible());
        tabletMove(extra->viewport()->mapToGlobal(QPoint(9, 9)), Qt::NoButton);
        // Deleted while the pen is still over it. The next move leaves that view, and the step
        // passes if the application gets through it without using the old pointer.
        delete extra;
        tabletMove(outside, Qt::NoButton);
    }

    void closingLastWindowQuits()
    {
        // Runs last: the event loop must end once the only window closes.
        QTRY_COMPARE(app()->mainWindowCount(), 1);
        GMainWindow* window = app()->mainWindows().first();
        // The timer fires only once exec() below is running, and with the window as context it is
        // cancelled if the window goes first.
        QTimer::singleShot(50, window, [window] { window->close(); });
        QTimer failsafe;
        bool timedOut = false;
        failsafe.setSingleShot(true);
        // If the loop does not end within 10 seconds, exit code 7 and the flag make the test fail
        // instead of hanging.
        connect(&failsafe, &QTimer::timeout, app(), [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(7);
        });
        failsafe.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!timedOut);
        QCOMPARE(app()->mainWindowCount(), 0);
    }
};

namespace {

void report(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Standard output is a pipe to the parent here and therefore buffered; flushing hands over
    // each line even if the process ends abruptly later.
    std::fflush(stdout);
}

// One run of the program for wholeRuns(); it answers every box and dialog
// and writes what it was asked.
int runChild(const QString& mode, char* program)
{
    // Both responders must be in place before the application is constructed, because the crash
    // report dialog runs inside its constructor.
    GModalDialogs::setMessageBoxResponder([](const GModalDialogs::MessageBox& box) {
        report(QStringLiteral("box: %1 / %2").arg(box.title, box.text));
        return QMessageBox::Ok;
    });
    GModalDialogs::setDialogResponder([](QDialog& dialog) {
        if (auto* feedback = qobject_cast<FeedbackDialog*>(&dialog); feedback && feedback->isCrashReport())
            report(QStringLiteral("crash report: ")
                   + feedback->findChild<QPlainTextEdit*>(QStringLiteral("crashLog"))->toPlainText());
        return int(QDialog::Rejected);
    });
    // QCoreApplication keeps referring to the argument count and array, so these locals are
    // declared before the application and outlive it.
    QByteArray reportCrash("--report-crash");
    QList<char*> arguments{program};
    if (mode == QLatin1String("report-crash"))
        arguments.append(reportCrash.data());
    arguments.append(nullptr);
    // Leaves out the closing null pointer: with the option the list holds three entries, so the
    // count is 2.
    int count = int(arguments.size()) - 1;
    LaunchRecordingApplication app(count, arguments.data());
    if (mode == QLatin1String("report-crash")) {
        report(QStringLiteral("the option did not end the program"));
        return 0;
    }
    if (mode == QLatin1String("failing-launch")) {
        // Registered after construction but before the event loop starts, so the type is known
        // when the delayed launch opens the queued file.
        theFileTypeRegistry()->registerType(QStringLiteral("Test.Unbuildable"), QStringLiteral("Unbuildable"),
                                            QStringLiteral(".unbuildable"), QString(), true, false, false,
                                            UnbuildableWindow::staticMetaObject);
        const QString path = qEnvironmentVariable("LUMARETTO_TEST_HOME") + QStringLiteral("/x.unbuildable");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        app.queueOpenFile(path);
    } else {
        // A launch that works keeps its window: end the run once it is up.
        QTimer::singleShot(1000, &app, [&app] { app.closeAllWindowsAndQuit(); });
    }
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, &app, [] { QCoreApplication::exit(7); });
    // Should the loop hang, it ends with code 7, which adds a line to the report and so fails the
    // parent's comparison.
    failsafe.start(20000);
    // The most windows open at once while the event loop ran.
    int windows = 0;
    QTimer probe;
    // Sampled every 20 ms because the windows are closed again by the time the loop ends; a count
    // taken afterwards would miss them.
    QObject::connect(&probe, &QTimer::timeout, &app, [&] { windows = std::max(windows, app.mainWindowCount()); });
    probe.start(20);
    const int code = QApplication::exec();
    probe.stop();
    if (code != 0)
        report(QStringLiteral("event loop ended with %1").arg(code));
    // Time for a network start that a launch scheduled 100 ms after it ran.
    QTest::qWait(500);
    report(QStringLiteral("windows: %1").arg(windows));
    report(QStringLiteral("network starts: %1").arg(app.networkStarts));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::prepareEnvironment();
    const QString childMode = qEnvironmentVariable("LUMARETTO_TEST_CHILD");
    // The child returns before the directories below are replaced, so it keeps the home that
    // wholeRuns() prepared for it.
    if (!childMode.isEmpty())
        return runChild(childMode, argv[0]);
    // Each run starts with settings of its own; other tests of the program,
    // running at the same time, must not answer its first-start questions.
    QTemporaryDir home;
    // Must be set before the application is constructed, since the launch reads its settings from
    // there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    // The test's own arguments (function names) are not files to open.
    int appArgc = 1;
    // The launch asks for usage-data consent before anything else; declined here.
    GModalDialogs::setDialogResponder([](QDialog& dialog) {
        // Other dialogs are rejected too but not counted, so the prompt count covers consent
        // alone.
        if (qobject_cast<UsageConsentDialog*>(&dialog)) {
            ++consentRecord.prompts;
            consentRecord.withoutParent = !dialog.parentWidget();
            if (auto* app = LumarettoApplication::instance())
                consentRecord.windowsAtPrompt = app->mainWindowCount();
        }
        return int(QDialog::Rejected);
    });
    LumarettoApplication app(appArgc, argv);
    TestLumarettoApplication test;
    // Gets the full argument list, so single test functions can still be picked on the command
    // line.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_lumarettoapplication.moc"
