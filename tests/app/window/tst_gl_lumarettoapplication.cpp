#include "window/lumarettoapplication.h"
#include "window/mainwindow.h"
#include "window/normalmapeditor.h"
#include "window/preferencesdialog.h"

#include "base/outofmemorynotifier.h"
#include "online/metrics.h"
#include "shell/gfiletyperegistry.h"
#include "widgets/gaction.h"
#include "widgets/gmodaldialogs.h"

#include "editor/normalmapeditorview.h"
#include "testmain.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabletEvent>
#include <QVBoxLayout>

#include <memory>

// Records what reaches the editor's view and its viewport.
class ViewRecorder : public QObject
{
public:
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
        return false;
    }
};

class TestLumarettoApplication : public QObject
{
    Q_OBJECT
private:
    LumarettoApplication* app() const { return LumarettoApplication::instance(); }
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

    void fileTypes()
    {
        GFileTypeRegistry* registry = theFileTypeRegistry();
        GFileType* lmw = registry->typeForFileName(QStringLiteral("/tmp/old.lmw"));
        GFileType* lmp = registry->typeForFileName(QStringLiteral("/tmp/new.lmp"));
        QVERIFY(lmw);
        QVERIFY(lmp);
        QCOMPARE(registry->defaultFileType(), lmw);
        QCOMPARE(registry->fileTypes().size(), 2);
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
        QVERIFY(QDesktopServices::openUrl(QUrl(url)));
        QCOMPARE(runs, opened);
        // Emitted even though the dialog was cancelled.
        QCOMPARE(sync.count(), opened);
    }

    void outOfMemoryWarningOnce()
    {
        QVERIFY(!app()->outOfMemoryWarningShown());
        emit OutOfMemoryNotifier::instance()->outOfMemory();
        emit OutOfMemoryNotifier::instance()->outOfMemory();
        // Queued: nothing yet.
        QCOMPARE(mBoxes.size(), 0);
        QTRY_COMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().title, QStringLiteral("Out of memory"));
        QVERIFY(mBoxes.first().text.startsWith(QStringLiteral("Lumaretto is running out of memory")));
        QCOMPARE(mBoxes.first().icon, QMessageBox::Warning);
        emit OutOfMemoryNotifier::instance()->outOfMemory();
        QTest::qWait(20);
        QCOMPARE(mBoxes.size(), 1);
        QVERIFY(app()->outOfMemoryWarningShown());
    }

    void penHoverBecomesMouseMoves()
    {
        auto* window = qobject_cast<MainWindow*>(app()->mainWindows().first());
        NormalMapEditorView* editorView = window->editor()->view();
        auto recorder = std::make_unique<ViewRecorder>(editorView, editorView->viewport());
        ViewRecorder* view = recorder.get();
        window->activateWindow();
        // Other programs on the same display may hold the focus for a while.
        QTRY_VERIFY_WITH_TIMEOUT((window->activateWindow(), QApplication::activeWindow() == window), 20000);
        QTRY_VERIFY(view->viewport->isVisible() && view->viewport->width() > 10);

        auto tabletMove = [](const QPoint& global, Qt::MouseButtons buttons) {
            QTabletEvent event(QEvent::TabletMove, QPointingDevice::primaryPointingDevice(), QPointF(), QPointF(global),
                               0.5, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, buttons);
            QCoreApplication::sendEvent(qApp, &event);
        };
        // Real pointer crossings are not what this is about.
        QCursor::setPos(window->mapToGlobal(QPoint(-50, -50)));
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
        QCOMPARE(view->viewEvents, (QList<QEvent::Type>{QEvent::Enter, QEvent::Leave}));
        QCOMPARE(view->viewportMoves.size(), 1);

        tabletMove(view->viewport->mapToGlobal(QPoint(7, 8)), Qt::NoButton);
        QCOMPARE(view->viewEvents, (QList<QEvent::Type>{QEvent::Enter, QEvent::Leave, QEvent::Enter}));
        QCOMPARE(view->viewportMoves.last(), QPoint(7, 8));

        // A deleted view is forgotten, not touched.
        auto* extra = new NormalMapEditorView(window->editorPane());
        extra->setGeometry(window->editorPane()->rect());
        extra->show();
        extra->raise();
        QTRY_VERIFY(extra->viewport()->isVisible());
        tabletMove(extra->viewport()->mapToGlobal(QPoint(9, 9)), Qt::NoButton);
        delete extra;
        tabletMove(outside, Qt::NoButton);
    }

    void closingLastWindowQuits()
    {
        // Runs last: the event loop must end once the only window closes.
        QTRY_COMPARE(app()->mainWindowCount(), 1);
        GMainWindow* window = app()->mainWindows().first();
        QTimer::singleShot(50, window, [window] { window->close(); });
        QTimer failsafe;
        bool timedOut = false;
        failsafe.setSingleShot(true);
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

int main(int argc, char** argv)
{
    testsupport::prepareEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    // Each run starts with settings of its own.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumaretto.app"))
        .removeRecursively();
    // The test's own arguments (function names) are not files to open.
    int appArgc = 1;
    LumarettoApplication app(appArgc, argv);
    TestLumarettoApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_lumarettoapplication.moc"
