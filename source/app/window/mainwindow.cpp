#include "window/mainwindow.h"

#include "window/lumarettoapplication.h"
#include "window/publishdialog.h"

#include "base/error.h"
#include "base/gsettings.h"
#include "project/body.h"
#include "project/project.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"
#include "shell/gapplication.h"
#include "widgets/gaction.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/gsvgicon.h"
#include "widgets/gtoolbar.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/icons.h"
#include "widgets/zoomwidget.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Stands in for a pane whose widget is not built yet.
QWidget* makePlaceholderPane(QWidget* parent, const QString& name, int minimumWidth)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(name);
    pane->setMinimumWidth(minimumWidth);
    return pane;
}

} // namespace

MainWindow::MainWindow()
    : GMainWindow(nullptr)
{
    mSplitter = new QSplitter(Qt::Horizontal, this);
    mSplitter->setObjectName(QStringLiteral("mainSplitter"));
    mSplitter->setChildrenCollapsible(false);
    GWidgetStyles::set(mSplitter, &GWidgetStyles::MainWindow_SplitterStyle, false);
    setCentralWidget(mSplitter, TopBorderVisibility(1));

    mSpritesPane = makePlaceholderPane(mSplitter, QStringLiteral("Sprites"), 200);
    mSplitter->addWidget(mSpritesPane);

    mZoomWidget = new ZoomWidget(this, true);
    mZoomWidget->addShortCutsToWidget(this);
    statusBar()->addPermanentWidget(mZoomWidget, 0);
    GWidgetStyles::set(statusBar(), &GWidgetStyles::StatusBarStyle, false);
    GWidgetStyles::set(mZoomWidget, &GWidgetStyles::EmptyStyle, true);

    mEditorPane = makePlaceholderPane(mSplitter, QStringLiteral("editorPane"), 200);
    mEditorPane->setAutoFillBackground(true);
    mSplitter->addWidget(mEditorPane);
    mSplitter->setStretchFactor(1, 1);

    mToolsPane = makePlaceholderPane(mSplitter, QStringLiteral("toolsPane"), 200);
    mSplitter->addWidget(mToolsPane);

    createActions();
    createMenus();
    createToolbars();

    resize(1024, 700);
    restoreWindowState(QString());

    mProject = QSharedPointer<Project>::create();
    updateProjectInAllWidgets();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::onApplicationStateChange);
}

MainWindow::~MainWindow()
{
    delete mToolsPane;
    mToolsPane = nullptr;
    delete mSpritesPane;
    mSpritesPane = nullptr;
    delete mEditorPane;
    mEditorPane = nullptr;
    delete mUndoAction;
    delete mRedoAction;
    delete mToolBar;
    mProject.reset();
}

void MainWindow::createActions()
{
    auto make = [this](const QString& icon, const QString& text, const QString& statusTip) {
        auto* action = new GAction(GSvgIcon(icon), text, this, nullptr);
        if (!statusTip.isEmpty())
            action->setStatusTip(statusTip);
        return action;
    };

    mAddSpritesAction = make(Icons::ToolbarColoredAddSprite, tr("Add &sprites..."), tr("Add a new sprite"));
    connect(mAddSpritesAction, &QAction::triggered, this, &MainWindow::selectAndAddSprites);

    mRemoveSpritesAction = make(Icons::ToolbarColoredRemoveSprite, tr("&Remove sprites"), tr("Remove selected sprites"));
    connect(mRemoveSpritesAction, &QAction::triggered, this, &MainWindow::removeSprites);

    mToolbarUndoAction = make(Icons::ToolbarColoredUndo, tr("Undo"), QString());
    mToolbarRedoAction = make(Icons::ToolbarColoredRedo, tr("Redo"), QString());

    mExportNormalsAction = make(Icons::ToolbarColoredPublishNormalmap, tr("&Export normals"), tr("Export normal maps"));
    mExportNormalsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mExportNormalsAction->setEnabled(false);
    connect(mExportNormalsAction, &QAction::triggered, this, &MainWindow::publish);

    mExportNormalsAsAction =
        make(Icons::ToolbarColoredPublishNormalmap, tr("Export normals as..."), tr("Export normal maps..."));
    mExportNormalsAsAction->setIconText(QStringLiteral("Export normals as..."));
    mExportNormalsAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    mExportNormalsAsAction->setEnabled(false);
    connect(mExportNormalsAsAction, &QAction::triggered, this, &MainWindow::publishAs);

    mExportLitSpriteAction = make(Icons::ToolbarColoredExportLitSprite, tr("Export &lit sprite"), tr("Export lit sprite"));
    mExportLitSpriteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mExportLitSpriteAction->setEnabled(false);
    connect(mExportLitSpriteAction, &QAction::triggered, this, &MainWindow::exportLitSprite);

    mExportAnimationAction =
        make(Icons::ToolbarColoredExportAnimation, tr("Export &animation"), tr("Export animation of lit sprite"));
    mExportAnimationAction->setEnabled(false);
    connect(mExportAnimationAction, &QAction::triggered, this, &MainWindow::exportAnimation);

    mSelectAllAction = new GAction(tr("Select all"), this, nullptr);
    mSelectAllAction->setShortcut(QKeySequence::SelectAll);
    connect(mSelectAllAction, &QAction::triggered, this, &MainWindow::selectAll);

    saveAction()->setIcon(GSvgIcon(Icons::ToolbarColoredSave));
    if (GApplication* application = GApplication::instance()) {
        if (application->openAction())
            application->openAction()->setIcon(GSvgIcon(Icons::ToolbarColoredOpen));
        if (application->tutorialAction())
            application->tutorialAction()->setIcon(GSvgIcon(Icons::ToolbarColoredTutorials));
        if (application->feedbackAction())
            application->feedbackAction()->setIcon(GSvgIcon(Icons::ToolbarColoredComments));
    }
}

void MainWindow::createMenus()
{
    GApplication* application = GApplication::instance();

    mFileMenu = menuBar()->addMenu(tr("&File"));
    if (application)
        mFileMenu->addActions(application->applicationLevelFileActions());
    createRecentFileMenu(mFileMenu);
    mFileMenu->addSeparator();
    mFileMenu->addAction(saveAction());
    mFileMenu->addAction(saveAsAction());
    mFileMenu->addAction(closeAction());
    mFileMenu->addSeparator();
    mFileMenu->addAction(mExportNormalsAction);
    mFileMenu->addAction(mExportNormalsAsAction);
    mFileMenu->addAction(mExportLitSpriteAction);
    mFileMenu->addAction(mExportAnimationAction);
    mFileMenu->addSeparator();

    mEditMenu = editMenu();
    mEditMenu->addAction(mAddSpritesAction);
    mEditMenu->addAction(mRemoveSpritesAction);
    mEditMenu->addSeparator();
    mEditMenu->addSeparator();
    mUndoInsertionPoint = mEditMenu->addSeparator();

    mDrawMenu = menuBar()->addMenu(tr("&Draw"));
    mDrawMenu->addSeparator();
    mDrawMenu->addAction(mSelectAllAction);

    mViewMenu = menuBar()->addMenu(tr("&View"));
    mViewMenu->addSeparator();
    mZoomWidget->addShortCutsToWidget(mViewMenu);

    if (application && application->windowMenu())
        menuBar()->addMenu(application->windowMenu());

    mHelpMenu = menuBar()->addMenu(tr("&Help"));
    if (application)
        mHelpMenu->addActions(application->applicationLevelHelpActions());

    // Where the system has no application menu, Preferences and About would
    // otherwise be out of reach.
    addApplicationMenuActions(mFileMenu, mHelpMenu);
}

void MainWindow::createToolbars()
{
    mToolBar = new GToolBar(tr("Toolbar"), this);
    const auto addAction = [this](QAction* action) {
        if (auto* gaction = qobject_cast<GAction*>(action))
            mToolBar->addAction(gaction);
    };
    if (LumarettoApplication* application = LumarettoApplication::instance()) {
        for (QAction* action : application->applicationLevelToolbarActions())
            addAction(action);
    }
    addAction(saveAction());
    mToolBar->addSeparator(false);
    addAction(mAddSpritesAction);
    addAction(mRemoveSpritesAction);
    mToolBar->addSeparator(false);
    addAction(mToolbarUndoAction);
    addAction(mToolbarRedoAction);
    mToolBar->addSeparator(false);
    addAction(mExportNormalsAction);
    addAction(mExportLitSpriteAction);
    addAction(mExportAnimationAction);
    mToolBar->addSeparator(true);
    if (GApplication* application = GApplication::instance()) {
        addAction(application->tutorialAction());
        addAction(application->feedbackAction());
    }
    mToolBar->showInWindow(this);
}

void MainWindow::updateProjectInAllWidgets()
{
    updateUndoRedoActions();
}

void MainWindow::updateUndoRedoActions()
{
    delete mUndoAction;
    delete mRedoAction;
    GUndoStack* stack = mProject->undoStack();
    mUndoAction = stack->createUndoAction(this, QString());
    mRedoAction = stack->createRedoAction(this, QString());
    mUndoAction->setShortcut(QKeySequence::Undo);
    mRedoAction->setShortcut(QKeySequence::Redo);
    mEditMenu->insertAction(mUndoInsertionPoint, mUndoAction);
    mEditMenu->insertAction(mUndoInsertionPoint, mRedoAction);
    disconnect(mToolbarUndoAction, &QAction::triggered, nullptr, nullptr);
    disconnect(mToolbarRedoAction, &QAction::triggered, nullptr, nullptr);
    connect(mToolbarUndoAction, &QAction::triggered, mUndoAction, &QAction::trigger);
    connect(mToolbarRedoAction, &QAction::triggered, mRedoAction, &QAction::trigger);
    connect(mUndoAction, &QAction::changed, this, &MainWindow::updateUndoRedoActionStates);
    connect(mRedoAction, &QAction::changed, this, &MainWindow::updateUndoRedoActionStates);
    if (mLocked) {
        mUndoAction->setEnabled(false);
        mRedoAction->setEnabled(false);
    }
    updateUndoRedoActionStates();
}

void MainWindow::updateUndoRedoActionStates()
{
    mToolbarUndoAction->setEnabled(mUndoAction && mUndoAction->isEnabled());
    mToolbarRedoAction->setEnabled(mRedoAction && mRedoAction->isEnabled());
}

void MainWindow::updateExportNormalsEnabled()
{
    const bool any = mProject && mProject->bodies()->count() > 0;
    mExportNormalsAction->setEnabled(any);
    mExportNormalsAsAction->setEnabled(any);
}

void MainWindow::itemSelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection)
{
    Q_UNUSED(oldSelection);
    const bool one = newSelection.size() == 1;
    mExportLitSpriteAction->setEnabled(one);
    mExportAnimationAction->setEnabled(one);
}

void MainWindow::lockGuiWhileFilterIsActive(bool active)
{
    const bool enabled = !active;
    mLocked = active;
    for (QAction* action : {static_cast<QAction*>(saveAction()), static_cast<QAction*>(saveAsAction()),
                            static_cast<QAction*>(mExportNormalsAction), static_cast<QAction*>(mExportNormalsAsAction),
                            static_cast<QAction*>(mExportLitSpriteAction),
                            static_cast<QAction*>(mExportAnimationAction), static_cast<QAction*>(mAddSpritesAction),
                            static_cast<QAction*>(mRemoveSpritesAction), mUndoAction, mRedoAction}) {
        if (action)
            action->setEnabled(enabled);
    }
    mDrawMenu->setEnabled(enabled);
    for (QAction* action : mDrawMenu->actions())
        action->setEnabled(enabled);
    mEditorPane->setAcceptDrops(enabled);
    mSpritesPane->setEnabled(enabled);
}

void MainWindow::onApplicationStateChange(Qt::ApplicationState state)
{
    Q_UNUSED(state);
}

void MainWindow::writeSettings(GSettings& settings)
{
    Q_UNUSED(settings);
}

void MainWindow::readSettings(GSettings& settings)
{
    Q_UNUSED(settings);
}

bool MainWindow::loadFile(QString path)
{
    Q_UNUSED(path);
    return false;
}

bool MainWindow::saveFile(QString path)
{
    Q_UNUSED(path);
    return false;
}

bool MainWindow::isModified() const
{
    return false;
}

void MainWindow::selectAndAddSprites()
{
}

void MainWindow::addSprites(const QStringList& filepaths)
{
    Q_UNUSED(filepaths);
}

void MainWindow::removeSprites()
{
}

void MainWindow::publishAs()
{
}

void MainWindow::publish()
{
}

void MainWindow::exportLitSprite()
{
}

void MainWindow::exportAnimation()
{
}

void MainWindow::selectAll()
{
}
