/*
 * Brings the application up and connects its global services. The constructor first checks OpenGL;
 * only if that succeeds does it set up styles, file types, the handler for lm links and metrics,
 * and request the delayed launch. launchAsync then opens queued files, or an empty window if there
 * are none, and schedules the network tasks. While the program runs, an event filter translates
 * pen hovering into the enter, leave and mouse move events that editor views would get from a
 * mouse.
 */
#include "window/lumarettoapplication.h"

#include "window/mainwindow.h"
#include "window/preferencesdialog.h"
#include "window/widgetstyles.h"

#include "base/error.h"
#include "base/gdebug.h"
#include "base/gsettings.h"
#include "base/outofmemorynotifier.h"
#include "imageio/imageloader.h"
#include "online/autoupdater.h"
#include "online/feedbackdialog.h"
#include "online/metrics.h"
#include "shell/gfiletyperegistry.h"
#include "shell/gmainwindow.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/gsvgiconengine.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>

#include <cstdio>

namespace {

// The editor view the pen hovered over last.
QPointer<QWidget>& hoveredEditorView()
{
    // A QPointer turns null when its view is destroyed, so eventFilter never sends a leave event
    // to a deleted widget.
    static QPointer<QWidget> view;
    return view;
}

void showOpenGLError(const QString& text)
{
    GModalDialogs::MessageBox box;
    box.icon = QMessageBox::Critical;
    box.title = QStringLiteral("Error");
    box.text = text;
    box.buttons = QMessageBox::Abort;
    GModalDialogs::show(box);
}

} // namespace

LumarettoApplication::LumarettoApplication(int& argc, char** argv)
    : GApplication(argc, argv, "Lumaretto", "lumaretto.app", QStringLiteral("lm"), false)
{
    mOutOfMemoryWarningShown = false;
    // Returning early still leaves a constructed object whose destructor will run, which is why
    // the URL handler is tracked by a flag of its own.
    if (!requiredOpenGLFeaturesAvailable()) {
        closeAllWindowsAndQuit();
        return;
    }
    mUsable = true;

    WidgetStyles::init(this);
    GSvgIconEngine::init("#000000");
    // The queued connection shows the warning from the event loop on this object's thread, even if
    // the signal is emitted on a worker.
    connect(OutOfMemoryNotifier::instance(), &OutOfMemoryNotifier::outOfMemory, this,
            &LumarettoApplication::showOutOfMemoryWarning, Qt::QueuedConnection);

    GFileTypeRegistry* types = theFileTypeRegistry();
    // Old plain-XML projects are opened but never written.
    types->registerType(QStringLiteral("Lumaretto.Project"), QStringLiteral("Lumaretto Project"), QStringLiteral(".lmw"),
                        QStringLiteral("document.ico"), true, false, false, MainWindow::staticMetaObject);
    types->registerType(QStringLiteral("Lumaretto.Project"), QStringLiteral("Lumaretto Project"), QStringLiteral(".lmp"),
                        QStringLiteral("document.ico"), true, true, true, MainWindow::staticMetaObject);

    // A filter on the application object sees events before their receivers do, so pen moves are
    // caught whichever widget they are meant for.
    installEventFilter(this);
    // Qt finds the method by this string at run time: renaming handleInternalURLs without changing
    // it compiles but breaks the links.
    QDesktopServices::setUrlHandler(QStringLiteral("lm"), this, "handleInternalURLs");
    mUrlHandlerSet = true;

    Metrics::createInstance(GSettings().value(analyticsAccountKey(), QString()).toString());
    delayedLaunchAsync();
}

LumarettoApplication::~LumarettoApplication()
{
    if (mUrlHandlerSet)
        QDesktopServices::unsetUrlHandler(QStringLiteral("lm"));
    QtUniversalImageLoader::ImageLoader::deleteInstance();
    Metrics::deleteInstance();
}

LumarettoApplication* LumarettoApplication::instance()
{
    // Gives null when there is no application object or it is of another class.
    return qobject_cast<LumarettoApplication*>(QCoreApplication::instance());
}

QString LumarettoApplication::analyticsAccountKey()
{
    return QStringLiteral("metrics/accountId");
}

// Tests the features on an offscreen surface, so no window is needed. The flags are copied while
// the context is current, because its functions may only be used then.
bool LumarettoApplication::requiredOpenGLFeaturesAvailable()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    bool current = false;
    if (context.create())
        current = context.makeCurrent(&surface);
    // No context at all can draw nothing either: report it as missing shaders.
    const QOpenGLFunctions::OpenGLFeatures features =
        current ? context.functions()->openGLFeatures() : QOpenGLFunctions::OpenGLFeatures();
    if (current)
        context.doneCurrent();
    surface.destroy();

    if (!features.testFlag(QOpenGLFunctions::Shaders)) {
        showOpenGLError(QStringLiteral("Installed OpenGL has no shader support!"));
        return false;
    }
    if (!features.testFlag(QOpenGLFunctions::Multitexture)) {
        showOpenGLError(QStringLiteral("Installed OpenGL has no multi-texturing support!"));
        return false;
    }
    return true;
}

QList<QAction*> LumarettoApplication::applicationLevelToolbarActions() const
{
    QList<QAction*> actions = GApplication::applicationLevelToolbarActions();
    // Drops the base class's first action by position, so reordering the actions there changes
    // which one disappears. The check is needed because removeFirst must not be called on an empty
    // list.
    if (!actions.isEmpty())
        actions.removeFirst();
    return actions;
}

void LumarettoApplication::showPreferences()
{
    PreferencesDialog dialog(currentWindow());
    dialog.execAndStore();
    // Emitted however the dialog was closed, after execAndStore has returned.
    emit syncGlobalSettings();
}

void LumarettoApplication::showFeedbackDialog()
{
    // Not modal: the user may look things up in the window while writing.
    auto* dialog = new FeedbackDialog(currentWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void LumarettoApplication::updateCheck()
{
    // Without an updater the menu item does nothing.
    if (updater())
        updater()->checkForUpdatesMenuItem();
}

void LumarettoApplication::launchAsync()
{
    bool failed = false;
    try {
        GApplication::launchAsync();
        openQueuedFiles();
        // Counted after the queued files were opened, so the empty window appears only if none of
        // them produced one.
        if (mainWindowCount() == 0) {
            auto* window = new MainWindow();
            window->show();
        }
    } catch (const Error& error) {
        failed = true;
        GModalDialogs::critical(nullptr, QStringLiteral("Error"), error.toString());
        closeAllWindowsAndQuit();
    }
    // A launch that failed ends the program: nothing goes out on the network.
    if (!failed)
        QTimer::singleShot(100, this, &GApplication::launchAsyncNetworkTasks);
}

void LumarettoApplication::handleInternalURLs(const QUrl& url)
{
    if (url.toString() == QLatin1String("lm://preferences"))
        showPreferences();
}

void LumarettoApplication::showOutOfMemoryWarning()
{
    if (mOutOfMemoryWarningShown)
        return;
    // Set before the box opens, so another signal delivered while it is showing does not open a
    // second one.
    mOutOfMemoryWarningShown = true;
    GModalDialogs::MessageBox box;
    box.icon = QMessageBox::Warning;
    box.parent = currentWindow();
    box.title = tr("Out of memory");
    box.text = tr("Lumaretto is running out of memory, some changes might not be displayed.\n\n"
                  "Save your project, close other applications or remove sprites.");
    box.buttons = QMessageBox::Ok;
    GModalDialogs::show(box);
}

bool LumarettoApplication::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::TabletMove) {
        GMainWindow* window = currentWindow();
        auto* tablet = static_cast<QTabletEvent*>(event);
        if (window && !tablet->points().isEmpty()) {
            const QPoint global = tablet->points().first().globalPosition().toPoint();
            QWidget* child = window->childAt(window->mapFromGlobal(global));
            QWidget* candidate = nullptr;
            // The pen is over a child of the view, so the class is tested on the parent, by name.
            // Anywhere else the candidate stays null, which counts as having left the view.
            if (child && child->parentWidget() && child->parentWidget()->inherits("NormalMapEditorView"))
                candidate = child->parentWidget();

            QPointer<QWidget>& remembered = hoveredEditorView();
            // Enter and leave are sent only when the view changes: moving from one view to another
            // sends leave to the old one first, then enter to the new one.
            if (candidate != remembered.data()) {
                if (remembered) {
                    QEvent leave(QEvent::Leave);
                    QCoreApplication::sendEvent(remembered.data(), &leave);
                }
                if (candidate) {
                    QEvent enter(QEvent::Enter);
                    QCoreApplication::sendEvent(candidate, &enter);
                }
                remembered = candidate;
            }
            // Hover moves are made up only while no pen button is down; the position is given in
            // the child's own coordinates.
            if (candidate && tablet->buttons() == Qt::NoButton) {
                QMouseEvent move(QEvent::MouseMove, QPointF(child->mapFromGlobal(global)), QPointF(global),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                                 QPointingDevice::primaryPointingDevice());
                QCoreApplication::sendEvent(child, &move);
            }
        }
    }
    // The pen event itself is not consumed and continues to its receiver.
    return QObject::eventFilter(object, event);
}

// Returns true when the program should end with *exitCode; otherwise exitCode is left untouched.
// If both tracking switches are given, the later check wins and tracking ends up disabled. Without
// a Metrics instance they have no effect.
bool applyLumarettoCommandLine(const QStringList& arguments, int* exitCode)
{
    if (arguments.contains(QStringLiteral("--enable-tracking")) && Metrics::instance())
        Metrics::instance()->setTrackingEnabled(true);
    if (arguments.contains(QStringLiteral("--disable-tracking")) && Metrics::instance())
        Metrics::instance()->setTrackingEnabled(false);
    if (arguments.contains(QStringLiteral("--flushsettings"))) {
        std::fputs("Flushing all settings\n", stdout);
        std::fflush(stdout);
        GSettings settings;
        settings.flushSettings(settings.preserveKeys());
        *exitCode = 0;
        return true;
    }
    return false;
}
