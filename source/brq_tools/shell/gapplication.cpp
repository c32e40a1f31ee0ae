#include "shell/gapplication.h"

#include "shell/about.h"
#include "shell/applicationmenu.h"
#include "base/error.h"
#include "widgets/gaction.h"
#include "base/gdebug.h"
#include "widgets/gfiledialog.h"
#include "shell/gfiletyperegistry.h"
#include "shell/gmainwindow.h"
#include "widgets/gmodaldialogs.h"
#include "shell/grecentfileprovider.h"
#include "base/gsettings.h"
#include "shell/gtranslationloader.h"
#include "platform/machelper.h"
#include "online/autoupdater.h"
#include "online/feedbackdialog.h"
#include "online/gonlineenvironment.h"
#include "online/gurlprovider.h"
#include "online/metrics.h"
#include "platform/gplatform.h"
#include "shell/gfileassociationhandler.h"
#include "widgets/brqmacos26style.h"
#include "widgets/brqmacstyle.h"
#include "widgets/gsvgicon.h"
#include "widgets/icons.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileOpenEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QtCore/private/qcoreapplication_p.h>

#include <cstdlib>
#include <exception>

GApplication::GApplication(int& argc, char** argv, const char* applicationName, const char* organizationName,
                           const QString& shortName, bool withoutDocuments)
    : QApplication(argc, argv)
    , GApplicationAddons(false, QString::fromUtf8(applicationName), shortName)
    , QAbstractNativeEventFilter()
    , mWithoutDocuments(withoutDocuments)
{
    const QString name = QString::fromUtf8(applicationName);
    setApplicationName(name);
    setApplicationVersion(QStringLiteral(LUMARETTO_VERSION));
    setApplicationDisplayName(name);
    setOrganizationName(QString::fromUtf8(organizationName));

    setEffectEnabled(Qt::UI_AnimateTooltip, false);
    GTranslationLoader::instance()->setTranslations(this);
    installNativeEventFilter(this);

    if (MacHelper::uiDesignRequiresCompatibility())
        setStyle(new BrqMacStyle(this));
    else
        setStyle(new BrqMacOS26Style(this));
    MacHelper::disableAutomaticWindowTabbing();

    connect(this, &GApplication::criticalError, this, &GApplication::displayCriticalError);

    const QStringList args = arguments();
    if (args.contains(QStringLiteral("--report-crash")))
        std::exit(FeedbackDialog::runCrashReportOption());

    mUpdater.reset(new AutoUpdater());
    MacHelper::registerDockClick();

    // Documents named on the command line arrive as the system's open requests
    // would; their paths are made absolute before the working folder changes.
    if (!mWithoutDocuments) {
        for (const QString& path : thePlatform()->fileOpenArguments(args)) {
            mLaunchQueue.clear();
            openFile(path);
        }
    }

    setDefaultDirectory();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    mLaunchTimer.setSingleShot(true);
    connect(&mLaunchTimer, &QTimer::timeout, this, [this] {
        QObject::disconnect(mActivateConnection);
        runLaunch();
    });

    createApplicationLevelActions();

    if (!mWithoutDocuments) {
        GRecentFileProvider* recent = GRecentFileProvider::instance();
        connect(recent, &GRecentFileProvider::loadFile, this, &GApplication::openFile);
        connect(recent, &GRecentFileProvider::fileListRefreshed, this, &GApplication::recentFileListRefreshed);
        recentFileListRefreshed();
        mWindowMenu = std::make_unique<QMenu>(tr("&Window"));
        connect(mWindowMenu.get(), &QMenu::aboutToShow, this, &GApplication::updateWindowMenu);
    }

    mFirstStart = GSettings().firstStart();
    wireOnlineEnvironment();
}

GApplication::~GApplication()
{
    removeNativeEventFilter(this);
    mMenuBar.reset();
    mWindowMenu.reset();
    // The dock menu is a widget and must go while the application exists.
    thePlatform()->setDockMenu(nullptr);

    QStringList paths;
    for (const QString& path : std::as_const(mOpenProjectPaths)) {
        if (!path.isEmpty())
            paths.append(path);
    }
    GSettings().setOpenFiles(paths);
}

GApplication* GApplication::instance()
{
    return qobject_cast<GApplication*>(QCoreApplication::instance());
}

void GApplication::wireOnlineEnvironment()
{
    GOnlineEnvironment& environment = theOnlineEnvironment();
    // The language hooks belong to the translation loader. These outlive
    // this object, so they look the application up each time.
    environment.currentDataFormat = [] {
        GApplication* application = GApplication::instance();
        GMainWindow* window = application ? application->currentWindow() : nullptr;
        return window ? window->currentDataFormat() : QString();
    };
    environment.resourcesDirectory = [] { return GApplicationAddons::resourcesDirectory(); };
    environment.applicationVersion = [] { return QCoreApplication::applicationVersion(); };
    environment.urlProvider = [] {
        GApplication* application = GApplication::instance();
        return application ? application->urlProvider() : QSharedPointer<GUrlProvider>();
    };
    environment.hasTrackingAgreement = [] {
        GApplication* application = GApplication::instance();
        return application && application->hasTrackingAgreement();
    };
    environment.applicationShortName = &GApplicationAddons::currentShortName;
    environment.updaterPixmap = [] {
        GApplication* application = GApplication::instance();
        return application ? application->updaterPixmap() : QPixmap();
    };
    environment.supportEmail = supportEmailAddress();
}

QString GApplication::supportEmailAddress()
{
    return QStringLiteral("support@lumaretto.app");
}

void GApplication::createApplicationLevelActions()
{
    auto make = [this](const QString& iconPath, const QString& text, const QString& statusTip) {
        GAction* action = iconPath.isEmpty() ? new GAction(text, this, nullptr)
                                             : new GAction(GSvgIcon(iconPath), text, this, nullptr);
        action->setStatusTip(statusTip);
        return action;
    };

    mNewAction = make(Icons::ToolbarNew, tr("&New project"), tr("Create a new project"));
    mNewAction->setShortcut(QKeySequence::New);
    connect(mNewAction, &QAction::triggered, this, &GApplication::newDocument);

    mOpenAction = make(Icons::ToolbarOpen, tr("&Open project..."), tr("Open an existing project"));
    mOpenAction->setShortcut(QKeySequence::Open);
    connect(mOpenAction, &QAction::triggered, this, &GApplication::openDocument);

    mPreferencesAction = make(QString(), tr("Preferences..."), tr("Preferences"));
    mPreferencesAction->setMenuRole(QAction::PreferencesRole);
    connect(mPreferencesAction, &QAction::triggered, this, &GApplication::showPreferences);

    mAboutAction = make(QString(), tr("&About %1").arg(applicationName()), tr("Show the application's About box"));
    mAboutAction->setMenuRole(QAction::AboutRole);
    connect(mAboutAction, &QAction::triggered, this, &GApplication::showAbout);

    mDocumentationAction = make(QString(), tr("Documentation..."), tr("Documentation"));
    mDocumentationAction->setObjectName(QStringLiteral("documentation"));
    connect(mDocumentationAction, &QAction::triggered, this, &GApplication::showDocumentation);

    mTutorialsAction = make(Icons::ToolbarTutorials, tr("Tutorials..."), tr("Tutorials"));
    connect(mTutorialsAction, &QAction::triggered, this, &GApplication::showTutorials);

    mLicenseAgreementsAction = make(QString(), tr("License Agreements..."), tr("License Agreements"));
    connect(mLicenseAgreementsAction, &QAction::triggered, this, &GApplication::showLicenseAgreements);

    mAcknowledgementsAction = make(QString(), tr("Acknowledgements..."), tr("Acknowledgements"));
    connect(mAcknowledgementsAction, &QAction::triggered, this, &GApplication::showAcknowledgements);

    mFeedbackAction =
        make(Icons::ToolbarComments, tr("Send feedback ..."), tr("Send feedback, feature requests, bug reports"));
    mFeedbackAction->setIconText(tr("Feedback"));
    mFeedbackAction->setObjectName(QStringLiteral("feedback"));
    connect(mFeedbackAction, &QAction::triggered, this, &GApplication::showFeedbackDialog);

    mCheckForUpdatesAction = make(QString(), tr("Check for updates ..."), tr("Check for updates"));
    connect(mCheckForUpdatesAction, &QAction::triggered, this, &GApplication::updateCheck);
}

QList<QAction*> GApplication::applicationMenuActions() const
{
    return {mAboutAction, mPreferencesAction};
}

QList<QAction*> GApplication::applicationLevelFileActions() const
{
    if (mWithoutDocuments)
        return {};
    return {mNewAction, mOpenAction};
}

QList<QAction*> GApplication::applicationLevelHelpActions() const
{
    return {mDocumentationAction, mTutorialsAction,  mLicenseAgreementsAction,
            mAcknowledgementsAction, mFeedbackAction, mCheckForUpdatesAction};
}

QList<QAction*> GApplication::applicationLevelToolbarActions() const
{
    if (mWithoutDocuments)
        return {};
    return {mNewAction, mOpenAction};
}

void GApplication::createApplicationLevelMenuBar()
{
    mMenuBar.reset();
    mMenuBar = std::make_unique<QMenuBar>(nullptr);
    mMenuBar->setNativeMenuBar(true);

    QMenu* fileMenu = mMenuBar->addMenu(tr("&File"));
    fileMenu->addActions(applicationLevelFileActions());
    if (!mWithoutDocuments) {
        QMenu* recentMenu = fileMenu->addMenu(tr("Open recent"));
        GRecentFileProvider::instance()->addRecentMenuActions(recentMenu);
        mMenuBar->addMenu(mWindowMenu.get());
    }
    QMenu* helpMenu = mMenuBar->addMenu(tr("&Help"));
    helpMenu->addActions(applicationLevelHelpActions());

    for (QAction* action : applicationMenuActions()) {
        if (auto* gaction = qobject_cast<GAction*>(action))
            ApplicationMenu::addMenuItem(gaction);
    }
}

void GApplication::updateWindowMenu()
{
    if (!mWindowMenu)
        return;
    qDeleteAll(mWindowMenuActions);
    mWindowMenuActions.clear();

    QWidget* active = activeWindow();
    for (GMainWindow* window : std::as_const(mWindows)) {
        const QString text = window->fileName().isEmpty() ? tr("untitled document") : window->fileName();
        auto* action = new GAction(text, this, nullptr);
        if (window == active) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, window, &GMainWindow::showRaiseActivateWindow);
        mWindowMenu->addAction(action);
        mWindowMenuActions.append(action);
    }
}

void GApplication::recentFileListRefreshed()
{
    auto* menu = new QMenu();
    bool added = false;
    for (GAction* action : GRecentFileProvider::instance()->recentFileActions()) {
        if (action->isVisible()) {
            menu->addAction(action);
            added = true;
        }
    }
    if (added)
        menu->addSeparator();
    menu->addAction(mNewAction);
    menu->addAction(mOpenAction);
    thePlatform()->setDockMenu(menu);
}

void GApplication::openFile(QString filename)
{
    const QString path = QDir::fromNativeSeparators(filename);
    if (path.isEmpty())
        return;
    if (mLaunching) {
        mLaunchQueue.append(path);
        return;
    }
    if (activeModalWidget())
        return;

    GMainWindow* active = qobject_cast<GMainWindow*>(activeWindow());
    const bool activeReusable = active && !active->isUsed() && active->canOpenFile(path);

    for (GMainWindow* window : std::as_const(mWindows)) {
        if (window->fileName() == path) {
            window->showRaiseActivateWindow();
            if (activeReusable)
                active->closeWindow();
            return;
        }
    }

    GMainWindow* target = nullptr;
    bool created = false;
    if (activeReusable) {
        target = active;
    } else {
        for (GMainWindow* window : std::as_const(mWindows)) {
            if (!window->isUsed() && window->canOpenFile(path)) {
                target = window;
                break;
            }
        }
    }
    if (!target) {
        GFileTypeRegistry* registry = theFileTypeRegistry();
        GFileType* type = registry->typeForFileName(path);
        if (!type)
            type = registry->defaultFileType();
        if (!type)
            return;
        target = type->newWindow();
        if (!target)
            return;
        created = true;
    }

    target->raise();
    emit fileOpenRequest();

    if (target->loadFile(path)) {
        target->setCurrentFileName(path);
        target->restoreWindowState(QString());
        target->show();
        target->raise();
    } else if (created) {
        target->closeWindow();
    } else {
        target->restoreWindowState(QString());
    }
}

void GApplication::queueOpenFile(QString filename)
{
    mLaunchQueue.append(filename);
}

void GApplication::openQueuedFiles()
{
    mLaunching = false;
    const QStringList queue = mLaunchQueue;
    for (const QString& path : queue)
        openFile(path);
}

GMainWindow* GApplication::newFile(const QString& filename)
{
    GFileTypeRegistry* registry = theFileTypeRegistry();
    GFileType* type = registry->typeForFileName(filename);
    if (!type)
        type = registry->defaultFileType();
    return type ? type->newWindow() : nullptr;
}

void GApplication::newDocument()
{
    if (GMainWindow* window = newFile(QString()))
        window->show();
}

void GApplication::openDocument()
{
    QString startPath;
    const QString last = GRecentFileProvider::instance()->lastFilePath();
    if (!last.isEmpty())
        startPath = QFileInfo(last).absoluteFilePath();
    GMainWindow* parent = qobject_cast<GMainWindow*>(activeWindow());

    GModalDialogs::FileNameRequest request;
    request.kind = GModalDialogs::FileNameKind::Open;
    request.parent = parent;
    request.caption = tr("Open file");
    request.directory = startPath;
    const QString name = GModalDialogs::fileName(request, [&] {
        return GFileDialog::getOpenFileName(parent, request.caption, startPath,
                                            theFileTypeRegistry()->getReadExtensions(), false, true);
    });
    if (!name.isEmpty())
        openFile(name);
}

void GApplication::registerMainWindow(GMainWindow* window)
{
    mWindows.append(window);
    updateWindowMenu();
    mOpenProjectPaths.clear();
}

void GApplication::unregisterMainWindow(GMainWindow* window)
{
    if (!mWindows.removeAll(window))
        return;
    if (!mWindows.isEmpty())
        return;
    if (mOpenProjectPaths.isEmpty())
        mOpenProjectPaths = QStringList{window->fileName()};
    if (mQuitWhenEmpty) {
        quitWhenEventLoopRuns();
    } else if (!mLaunching && !mInLaunch && !mDisabling && !mShutdownInProgress
               && thePlatform()->quitWhenLastWindowClosed()) {
        // A window closed by hand was the last way to reach the program.
        quitWhenEventLoopRuns();
    }
}

GMainWindow* GApplication::lastCreatedWindow()
{
    return mWindows.isEmpty() ? nullptr : mWindows.last();
}

GMainWindow* GApplication::currentWindow()
{
    return qobject_cast<GMainWindow*>(activeWindow());
}

bool GApplication::closeAllWindowsAndQuit()
{
    mShutdownInProgress = true;
    savePathsOfOpenProjects();
    const QList<GMainWindow*> windows = mWindows;
    for (GMainWindow* window : windows) {
        if (!mWindows.contains(window))
            continue;
        if (!window->closeWindow()) {
            mShutdownInProgress = false;
            return false;
        }
    }
    mQuitWhenEmpty = true;
    if (mWindows.isEmpty())
        quitWhenEventLoopRuns();
    return true;
}

void GApplication::quitWhenEventLoopRuns()
{
    ++mQuitRequests;
    auto* d = static_cast<QCoreApplicationPrivate*>(QObjectPrivate::get(this));
    if (d->in_exec) {
        QCoreApplication::quit();
    } else {
        // Qt ignores quit() before exec(); without this a launch that gives up
        // early would leave a process with no window waiting forever.
        QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

void GApplication::savePathsOfOpenProjects()
{
    mOpenProjectPaths.clear();
    for (GMainWindow* window : std::as_const(mWindows)) {
        if (!window->fileName().isEmpty())
            mOpenProjectPaths.append(window->fileName());
    }
}

void GApplication::disableApp()
{
    mQuitWhenEmpty = false;
    mDisabling = true;
    const QList<GMainWindow*> windows = mWindows;
    mWindows.clear();
    qDeleteAll(windows);
    mDisabling = false;
    mMenuBar.reset();
}

void GApplication::setDefaultDirectory()
{
    const QStringList homes = QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    if (!homes.isEmpty())
        QDir::setCurrent(homes.first());
}

void GApplication::delayedLaunchAsync()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        QTimer::singleShot(0, this, &GApplication::runLaunch);
        return;
    }
    QObject::disconnect(mActivateConnection);
    mActivateConnection = connect(this, &GApplication::activate, this, [this] {
        mLaunchTimer.stop();
        QObject::disconnect(mActivateConnection);
        runLaunch();
    });
    mLaunchTimer.start(200);
}

void GApplication::runLaunch()
{
    QString failure;
    mInLaunch = true;
    try {
        launchAsync();
    } catch (...) {
        failure = describeCurrentException(tr("Unknown error"));
    }
    mInLaunch = false;
    if (!failure.isNull()) {
        mLaunching = false;
        GModalDialogs::critical(nullptr, tr("Error"), failure);
    }
    // A launch that broke off, or failed to open any document, must not leave
    // a process that nothing can reach.
    if (mWindows.isEmpty()
        && (!failure.isNull() || (!mWithoutDocuments && thePlatform()->quitWhenLastWindowClosed())))
        closeAllWindowsAndQuit();
}

void GApplication::launchAsync()
{
    GSettings().getAndSetFirstStart();
    // The answer decides whether the start event below is sent at all.
    if (Metrics* metrics = Metrics::instance())
        metrics->presentTrackingAgreementIfNeeded(mFirstStart);
    Metrics::submitStartEvent();
    FeedbackDialog::presentDialogIfCrashed();
    createApplicationLevelMenuBar();
}

void GApplication::launchAsyncNetworkTasks()
{
    if (GSettings().autoUpdatesEnabled() && mUpdater)
        mUpdater->checkForUpdates();
    if (Metrics* metrics = Metrics::instance())
        metrics->initNetworkAccessManager();
}

void GApplication::onTrackingAccepted()
{
    if (mFirstStart)
        Metrics::submitFirstStartEvent();
}

void GApplication::handleDockClick()
{
    MacHelper::registerDockClick();
}

void GApplication::onClickOnDock()
{
    if (mLaunching)
        return;
    bool found = false;
    for (QWidget* widget : topLevelWidgets()) {
        if (auto* window = qobject_cast<GMainWindow*>(widget)) {
            window->showRaiseActivateWindow();
            found = true;
        }
    }
    if (!found)
        newDocument();
}

void GApplication::emitSyncSettings()
{
    emit syncSettings();
}

void GApplication::showAbout()
{
    About about(nullptr);
    GModalDialogs::exec(about);
}

void GApplication::showDocumentation()
{
    QDesktopServices::openUrl(urlProvider()->documentationUrl());
}

void GApplication::showTutorials()
{
    QDesktopServices::openUrl(urlProvider()->tutorialsUrl(false, QString()));
}

void GApplication::showLicenseAgreements()
{
    QDesktopServices::openUrl(urlProvider()->licenseAgreementUrl());
}

void GApplication::showAcknowledgements()
{
    QDesktopServices::openUrl(urlProvider()->acknowledgementsUrl());
}

void GApplication::displayCriticalError(QString message)
{
    // The box runs its own event loop; a handler that keeps throwing (a paint
    // event, say) would otherwise stack box upon box until the stack runs out.
    if (mShowingCriticalError) {
        GDebug("GApplication", GDebug::Critical) << message.toUtf8().constData();
        return;
    }
    mShowingCriticalError = true;
    GModalDialogs::critical(nullptr, tr("Critical Exception"), message);
    mShowingCriticalError = false;
}

bool GApplication::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    GFileAssociationHandler* handler = fileAssocHandler();
    return handler ? handler->nativeEventFilter(eventType, message, result) : false;
}

bool GApplication::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        closeAllWindowsAndQuit();
        event->ignore();
        return true;
    case QEvent::Quit:
        // By the time Qt delivers the quit the windows may be gone; keep the
        // list that the closing windows left.
        if (!mWindows.isEmpty())
            savePathsOfOpenProjects();
        return QApplication::event(event);
    case QEvent::FileOpen: {
        mLaunchQueue.clear();
        openFile(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    case QEvent::ApplicationPaletteChange:
        emit paletteChanged();
        return QApplication::event(event);
    case QEvent::ApplicationActivate:
        emit activate();
        return QApplication::event(event);
    default:
        return QApplication::event(event);
    }
}

bool GApplication::notify(QObject* receiver, QEvent* event)
{
    const auto supportLine = [] {
        return tr("Please report to ") + QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(supportEmailAddress());
    };
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& error) {
        emit criticalError(tr("Caught unhandled error:<br/>%1<br/>").arg(error.toString()) + supportLine());
    } catch (const std::exception& exception) {
        emit criticalError(tr("Caught unhandled exception:<br/>%1<br/>").arg(QString::fromLocal8Bit(exception.what()))
                           + supportLine());
    } catch (...) {
        const QString text =
            tr("Caught unhandled exception of unknown type. Please report to") + QLatin1Char(' ') + supportEmailAddress();
        GDebug("GApplication", GDebug::Critical) << text.toUtf8().constData();
    }
    return false;
}
