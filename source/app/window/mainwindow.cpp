/*
 * Builds the window of one project and carries out its commands. The constructor creates the
 * controller first, because its selection model links the sprites sidebar, the editor and the
 * tools sidebar, and then wires their signals to each other and to the window. Commands go through
 * the project controller, and an Error it throws ends in a message box here. When the project is
 * replaced, the panes are given the new one and the undo and redo actions are rebuilt for its undo
 * stack. A lock flag, set while a filter runs in the editor, keeps these updates from enabling
 * actions too early.
 */
#include "window/mainwindow.h"

#include "window/animationexportdialog.h"
#include "window/lumarettoapplication.h"
#include "window/normalmapeditor.h"
#include "window/publishdialog.h"
#include "window/spritessidebar.h"
#include "window/toolssidebar.h"

#include "base/error.h"
#include "base/gsettings.h"
#include "control/projectcontroller.h"
#include "control/projecterrorresolver.h"
#include "editor/normalmapeditorscene.h"
#include "imageio/imageloader.h"
#include "project/body.h"
#include "project/globalsettings.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"
#include "shell/gapplication.h"
#include "widgets/dragdrophelper.h"
#include "widgets/gaction.h"
#include "widgets/gfiledialog.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/gsvgicon.h"
#include "widgets/gtoolbar.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/icons.h"
#include "widgets/zoomwidget.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Takes its title through MainWindow::tr, so this free function shares the translation context of
// the class.
void showError(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    GModalDialogs::MessageBox box;
    box.icon = icon;
    box.parent = parent;
    box.title = MainWindow::tr("Error");
    box.text = text;
    box.buttons = QMessageBox::Ok;
    GModalDialogs::show(box);
}

// For exports that report failure by returning false. Those that throw an Error go to showError
// instead, which has a reason to show.
void showExportFailed(QWidget* parent, const QString& path)
{
    GModalDialogs::MessageBox box;
    box.icon = QMessageBox::Warning;
    box.parent = parent;
    box.title = MainWindow::tr("Error");
    box.text = QStringLiteral("Export to '") + path + QStringLiteral("' failed!");
    box.buttons = QMessageBox::Close;
    GModalDialogs::show(box);
}

// Returns the chosen path; the callers take an empty one as "cancelled" and stop without a
// message. The request describes the dialog to GModalDialogs, while the lambda opens the actual
// one and is the only place where the extensions are used.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& path,
                        const KeyValueList<QString>& extensions)
{
    GModalDialogs::FileNameRequest request;
    request.kind = GModalDialogs::FileNameKind::Save;
    request.parent = parent;
    request.caption = caption;
    request.directory = path;
    // The lambda captures by reference, so it may only run before this function returns.
    return GModalDialogs::fileName(request, [&] {
        return GFileDialog::getSaveFileName(parent, caption, path, extensions, false, false);
    });
}

} // namespace

// The order matters: the panes need the selection model, createMenus() and createToolbars() need
// the panes and the actions, and updateProjectInAllWidgets() needs the Edit menu and the toolbar
// actions. The first project is therefore created near the end.
MainWindow::MainWindow()
    : GMainWindow(nullptr)
{
    mSplitter = new QSplitter(Qt::Horizontal, this);
    mSplitter->setObjectName(QStringLiteral("mainSplitter"));
    // Keeps the user from dragging a pane down to zero width and losing it from view.
    mSplitter->setChildrenCollapsible(false);
    GWidgetStyles::set(mSplitter, &GWidgetStyles::MainWindow_SplitterStyle, false);
    setCentralWidget(mSplitter, TopBorderVisibility(1));

    mProjectController = new ProjectController(this);
    // A plain pointer into what the controller holds. The panes keep using it, so the controller
    // has to outlive them; the destructor deletes in that order.
    ItemSelectionModel* selection = mProjectController->itemSelectionModel().get();

    mSpritesSidebar = new SpritesSidebar(this, selection);
    mSplitter->addWidget(mSpritesSidebar);

    mZoomWidget = new ZoomWidget(this, true);
    mZoomWidget->addShortCutsToWidget(this);
    statusBar()->addPermanentWidget(mZoomWidget, 0);
    GWidgetStyles::set(statusBar(), &GWidgetStyles::StatusBarStyle, false);
    GWidgetStyles::set(mZoomWidget, &GWidgetStyles::EmptyStyle, true);

    mEditor = new NormalMapEditor(mSplitter, selection, mZoomWidget);
    mEditor->setMinimumWidth(200);
    // The same object under two pointers: the destructor deletes it through mEditorPane and merely
    // clears mEditor. The tools sidebar is handled likewise with mToolsPane.
    mEditorPane = mEditor;
    mSplitter->addWidget(mEditorPane);
    // Index 1 is the editor, between the sprites at 0 and the tools at 2. As the pane given a
    // stretch factor here, it takes the width gained when the window grows.
    mSplitter->setStretchFactor(1, 1);

    mToolsSidebar = new ToolsSidebar(mSplitter, selection);
    mEditor->setToolsSidebar(mToolsSidebar);
    mToolsPane = mToolsSidebar;
    mSplitter->addWidget(mToolsPane);

    createActions();
    createMenus();
    createToolbars();

    // Files dropped on the editor or on the sprites sidebar end in the same addSprites(), so both
    // get the same error handling and the same update of the export actions.
    connect(mEditor, &NormalMapEditor::filesDropped, this, &MainWindow::addSprites);
    connect(mEditor, &NormalMapEditor::filterActive, this, &MainWindow::lockGuiWhileFilterIsActive);
    // A display mode change asked for in the editor goes to the sidebar first; the sidebar's
    // displayModeChanged then brings it to the scene. That way both show the same mode whichever
    // side it started from.
    connect(mEditor, &NormalMapEditor::switchDisplayMode, mSpritesSidebar, &SpritesSidebar::changeDisplayMode);
    connect(mSpritesSidebar, &SpritesSidebar::toggleLightAnimation, mEditor, &NormalMapEditor::toggleLightAnimation);
    connect(mSpritesSidebar, &SpritesSidebar::displayModeChanged, mEditor, &NormalMapEditor::setDisplayModeOnScene);
    connect(mSpritesSidebar, &SpritesSidebar::normalMapTextureOverlayChanged, mEditor,
            &NormalMapEditor::setNormalMapTextureOverlay);
    // With another kind of application object the cast gives null and the window works without
    // this signal.
    if (auto* application = qobject_cast<LumarettoApplication*>(qApp))
        connect(application, &LumarettoApplication::syncGlobalSettings, mEditor, &NormalMapEditor::syncGlobalSettings);
    connect(mSpritesSidebar, &SpritesSidebar::filesDropped, this, &MainWindow::addSprites);
    connect(mSpritesSidebar, &SpritesSidebar::removeSelectedSprites, this, &MainWindow::removeSprites);
    connect(selection, &ItemSelectionModel::bodySelectionChanged, this, &MainWindow::itemSelectionChanged);
    connect(mEditor->scene(), &NormalMapEditorScene::processingFailed, this, &MainWindow::showProcessingFailure);

    // The default size comes first, so that a restored window state can replace it.
    resize(1024, 700);
    restoreWindowState(QString());

    mProject = mProjectController->newProject();
    updateProjectInAllWidgets();

    // Connected last, since the handler reloads the sprites and expects the controller and its
    // project to be in place.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::onApplicationStateChange);
}

// Deletes by hand because the order counts. Left to Qt, the child widgets would go in the base
// class destructor, after the members of this class, mProject among them, are already gone. So the
// panes go first, then the controller whose selection model they use, then the undo and redo
// actions, and last this window's hold on the project whose undo stack made them.
MainWindow::~MainWindow()
{
    delete mToolsPane;
    mToolsPane = nullptr;
    mToolsSidebar = nullptr;
    delete mSpritesSidebar;
    mSpritesSidebar = nullptr;
    delete mEditorPane;
    mEditorPane = nullptr;
    mEditor = nullptr;
    delete mProjectController;
    mProjectController = nullptr;
    delete mUndoAction;
    delete mRedoAction;
    delete mToolBar;
    mProject.reset();
}

// Creates the actions that last as long as the window. The undo and redo actions of the Edit menu
// are not among them: they belong to a project's undo stack and are made in
// updateUndoRedoActions().
void MainWindow::createActions()
{
    // Each action gets the window as its parent, which therefore owns it. An empty status tip is
    // left unset.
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
    // The exports start disabled, as a new window has nothing to export. The two for normal maps
    // wait for a sprite in the project (updateExportNormalsEnabled), the lit sprite and the
    // animation for a selection of exactly one (itemSelectionChanged).
    mExportNormalsAction->setEnabled(false);
    connect(mExportNormalsAction, &QAction::triggered, this, &MainWindow::publish);

    mExportNormalsAsAction =
        make(Icons::ToolbarColoredPublishNormalmap, tr("Export normals as..."), tr("Export normal maps..."));
    // Without an icon text of its own, QAction derives one from the text and strips the dots,
    // which would make this action read like the plain export.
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
    // These actions belong to the application, not to the window, so each window sets the same
    // icons again. Both the application object and each action may be null.
    if (GApplication* application = GApplication::instance()) {
        if (application->openAction())
            application->openAction()->setIcon(GSvgIcon(Icons::ToolbarColoredOpen));
        if (application->tutorialAction())
            application->tutorialAction()->setIcon(GSvgIcon(Icons::ToolbarColoredTutorials));
        if (application->feedbackAction())
            application->feedbackAction()->setIcon(GSvgIcon(Icons::ToolbarColoredComments));
    }
}

// Runs after createActions() and after the panes exist, since the sidebars, the editor and the
// zoom widget add their own entries to the menus.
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
    mToolsSidebar->insertFileActionsIntoMenu(mFileMenu);

    mEditMenu = editMenu();
    mEditMenu->addAction(mAddSpritesAction);
    mEditMenu->addAction(mRemoveSpritesAction);
    mEditMenu->addSeparator();
    mEditMenu->addSeparator();
    // Kept as a fixed mark: updateUndoRedoActions() inserts Undo and then Redo in front of it, so
    // they return to the same place, in that order, for each new project.
    mUndoInsertionPoint = mEditMenu->addSeparator();

    mDrawMenu = menuBar()->addMenu(tr("&Draw"));
    mToolsSidebar->insertDrawActionsIntoMenu(mDrawMenu);
    mDrawMenu->addSeparator();
    mDrawMenu->addAction(mSelectAllAction);
    mToolsSidebar->insertSelectActionsIntoMenu(mDrawMenu);
    mEditor->addSelectActions(mDrawMenu);

    mViewMenu = menuBar()->addMenu(tr("&View"));
    mSpritesSidebar->insertViewActionsIntoMenu(mViewMenu);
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
    // The toolbar takes GAction only. The cast turns any other action, and a null one, into null,
    // so callers can pass application actions without checking them.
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

// To be called after each change of mProject. It reads the undo stack through mProject, which must
// not be null.
void MainWindow::updateProjectInAllWidgets()
{
    // The editor lets go of the old project's bodies before the sidebar drops
    // the last hold on it.
    mEditor->setProject(mProject.get());
    mSpritesSidebar->setProject(mProject);
    updateUndoRedoActions();
}

// An action made by QUndoStack works on that stack alone, so a new project needs new ones. The
// toolbar accepts only GAction, which these are not; its two permanent buttons therefore pass
// their clicks on to the new actions and copy their enabled state.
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
    // Null for receiver and method removes everything connected to the signal, so that one click
    // on the button triggers one undo, however many projects the window has had.
    disconnect(mToolbarUndoAction, &QAction::triggered, nullptr, nullptr);
    disconnect(mToolbarRedoAction, &QAction::triggered, nullptr, nullptr);
    connect(mToolbarUndoAction, &QAction::triggered, mUndoAction, &QAction::trigger);
    connect(mToolbarRedoAction, &QAction::triggered, mRedoAction, &QAction::trigger);
    // The stack enables and disables its actions as steps come and go; the changed signal carries
    // that on to the toolbar button.
    connect(mUndoAction, &QAction::changed, this, &MainWindow::updateUndoRedoActionStates);
    // Undo and redo add and remove bodies too: the exports follow every step.
    connect(stack, &QUndoStack::indexChanged, this, &MainWindow::updateExportNormalsEnabled);
    connect(mRedoAction, &QAction::changed, this, &MainWindow::updateUndoRedoActionStates);
    // New actions start with the state the stack gives them, which could open undo in the middle
    // of a running filter.
    if (mLocked) {
        mUndoAction->setEnabled(false);
        mRedoAction->setEnabled(false);
    }
    // Called directly as well, because an action whose state did not change since it was made has
    // sent no signal to copy it from.
    updateUndoRedoActionStates();
}

void MainWindow::updateUndoRedoActionStates()
{
    mToolbarUndoAction->setEnabled(mUndoAction && mUndoAction->isEnabled());
    mToolbarRedoAction->setEnabled(mRedoAction && mRedoAction->isEnabled());
}

// While the GUI is locked the state is left to lockGuiWhileFilterIsActive(); otherwise an undo
// stack signal could bring the exports back during a filter.
void MainWindow::updateExportNormalsEnabled()
{
    if (mLocked)
        return;
    const bool any = mProject && mProject->bodies()->count() > 0;
    mExportNormalsAction->setEnabled(any);
    mExportNormalsAsAction->setEnabled(any);
}

void MainWindow::itemSelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection)
{
    Q_UNUSED(oldSelection);
    // Both exports work on a single sprite: a selection of none or of two disables them just the
    // same.
    const bool one = newSelection.size() == 1;
    mExportLitSpriteAction->setEnabled(one);
    mExportAnimationAction->setEnabled(one);
}

// Called with true when a filter starts in the editor and with false when it ends. It closes the
// ways to change or save the project in between: actions, drawing menu, drops onto the editor and
// the sprite tree.
void MainWindow::lockGuiWhileFilterIsActive(bool active)
{
    const bool enabled = !active;
    // Set before the actions are touched, so that updates caused by the changes below already see
    // the new state.
    mLocked = active;
    // The casts give the list one element type. Undo and redo may be null, hence the check in the
    // loop.
    for (QAction* action : {static_cast<QAction*>(saveAction()), static_cast<QAction*>(saveAsAction()),
                            static_cast<QAction*>(mExportNormalsAction), static_cast<QAction*>(mExportNormalsAsAction),
                            static_cast<QAction*>(mExportLitSpriteAction),
                            static_cast<QAction*>(mExportAnimationAction), static_cast<QAction*>(mAddSpritesAction),
                            static_cast<QAction*>(mRemoveSpritesAction), mUndoAction, mRedoAction}) {
        if (action)
            action->setEnabled(enabled);
    }
    mDrawMenu->setEnabled(enabled);
    // Disabling the menu is not enough: the same action can also sit in another widget, where the
    // menu's state does not count.
    for (QAction* action : mDrawMenu->actions())
        action->setEnabled(enabled);
    mEditorPane->setAcceptDrops(enabled);
    mSpritesSidebar->setTreeViewEnabled(enabled);
    // The unlock above enabled every tool; the selection decides again.
    if (enabled)
        mToolsSidebar->enableAllowedTools();
}

void MainWindow::showProcessingFailure(const QString& message)
{
    // The sprite keeps its last good normal map; the user should know the
    // shown one is out of date. Running out of memory is also warned about
    // once by the application.
    statusBar()->showMessage(tr("The normal map could not be updated: %1").arg(message), 30000);
}

// Becoming active usually means that the user returns from another program, perhaps one in which a
// sprite's image was edited.
void MainWindow::onApplicationStateChange(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        mProjectController->reloadSprites();
}

void MainWindow::writeSettings(GSettings& settings)
{
    // The tools keep their settings per project file.
    if (!fileName().isEmpty())
        mToolsSidebar->writeSettings(settings);
}

void MainWindow::readSettings(GSettings& settings)
{
    if (!fileName().isEmpty())
        mToolsSidebar->readSettings(settings);
}

QPointF MainWindow::lightPosition() const
{
    return mEditor->lightPosition();
}

void MainWindow::setCurrentFileName(QString name)
{
    // A Save As to an old-format name was redirected to a new name; the
    // window keeps that one.
    if (mRedirectedLegacySave && name.endsWith(QLatin1String(".lmw"))) {
        mRedirectedLegacySave = false;
        return;
    }
    GMainWindow::setCurrentFileName(name);
}

// Returns false after the user has been told the reason. If loadProject() throws, the assignment
// does not happen and the window still holds its former project.
bool MainWindow::loadFile(QString path)
{
    // The resolver's questions belong over this window: a window opened for
    // a file is shown first, not after the user has answered them.
    if (!isVisible())
        show();
    ProjectErrorResolver resolver(this);
    try {
        mProject = mProjectController->loadProject(path, &resolver);
        updateProjectInAllWidgets();
        // Selects the first sprite so that the editor has something to work on; an empty project
        // has none at index 0. This comes after the panes got the project, as they must know the
        // body being selected.
        if (mProject->bodies()->count() > 0)
            mProjectController->itemSelectionModel()->setSelectedProperties({mProject->bodies()->at(0)});
    } catch (const Error& error) {
        showError(this, QMessageBox::Critical, error.toString());
        return false;
    }
    // Asked for directly, as the undo stack's signal reports steps and not the arrival of a
    // project.
    updateExportNormalsEnabled();
    return true;
}

bool MainWindow::saveFile(QString path)
{
    // Forgets a redirect left over from an earlier save, which could otherwise swallow a name that
    // is meant to be kept.
    mRedirectedLegacySave = false;
    if (path.endsWith(QLatin1String(".lmw"))) {
        GModalDialogs::MessageBox box;
        box.icon = QMessageBox::Information;
        box.parent = this;
        box.title = QStringLiteral("File format change");
        box.text = QStringLiteral("'.lmw' file format is no longer supported, please use '.lmp' instead");
        box.buttons = QMessageBox::Ok;
        GModalDialogs::show(box);
        saveAs();
        // Set only after saveAs(): a save to the new name passes through this method again, and
        // its first line would clear the flag.
        mRedirectedLegacySave = true;
        return true;
    }
    try {
        mProjectController->saveProject(path);
    } catch (const Error& error) {
        showError(this, QMessageBox::Critical, error.toString());
        return false;
    }
    return true;
}

bool MainWindow::isModified() const
{
    return mProjectController->isModified();
}

void MainWindow::selectAndAddSprites()
{
    const QMap<QString, QString> formats = QtUniversalImageLoader::ImageLoader::instance()->supportedFormats(true);
    // Each key becomes a pattern with a leading space. With the keys "png" and "jpg", the map's
    // sorted order gives " *.jpg *.png" and the filter reads "Images ( *.jpg *.png)".
    QString patterns;
    for (auto it = formats.constBegin(); it != formats.constEnd(); ++it)
        patterns += QStringLiteral(" *.%1").arg(it.key());
    const QString filter = tr("Images (%1)").arg(patterns);
    const QStringList files = GFileDialog::getOpenFileNames(this, tr("Select one or more sprite to open"),
                                                            GlobalSettings().lastSpriteImportPath(), filter, nullptr,
                                                            QFileDialog::Options());
    if (!files.isEmpty())
        addSprites(files);
}

// Serves the file dialog and the drops alike. An empty list adds nothing and merely refreshes the
// export actions.
void MainWindow::addSprites(const QStringList& filepaths)
{
    if (!filepaths.isEmpty()) {
        try {
            mProjectController->addBodies(filepaths);
            // Reached only when addBodies() did not throw, so a failed import does not change the
            // remembered folder. The first file decides: "/art/hero.png" stores "/art".
            GlobalSettings().setLastSpriteImportPath(QFileInfo(filepaths.first()).absolutePath());
        } catch (const Error& error) {
            showError(this, QMessageBox::Warning, error.toString());
        }
    }
    updateExportNormalsEnabled();
}

void MainWindow::removeSprites()
{
    // selectedProperties<Body>() picks the bodies out of the selection, which may hold other kinds
    // of items.
    mProjectController->deleteBodies(mProjectController->itemSelectionModel()->selectedProperties<Body>());
    updateExportNormalsEnabled();
}

// Always shows the dialog, where publish() shows it only if the project has no target yet. The
// accepted settings are read back from the project by publish().
void MainWindow::publishAs()
{
    PublishDialog dialog(this);
    if (dialog.exec(mProject.get()) == QDialog::Accepted)
        publish();
}

void MainWindow::publish()
{
    // An empty project has nothing to write; the action is disabled then,
    // but a command may still arrive (a shortcut right after an undo).
    if (mProject->bodies()->count() == 0)
        return;
    // With no directory the maps go to the sprite directory, and with no postfix their names carry
    // no mark of their own. Only when both are empty is the user asked; either one alone is enough
    // to go on.
    if (QString(mProject->publishDirectory()->value()).isEmpty()
        && mProject->publishNormalmapPostfix()->value().isEmpty()) {
        PublishDialog dialog(this);
        if (dialog.exec(mProject.get()) != QDialog::Accepted)
            return;
    }
    try {
        mProjectController->publish();
    } catch (const Error& error) {
        showError(this, QMessageBox::Warning, error.toString());
        return;
    }
    const QString directory = mProject->publishDirectory()->value();
    GModalDialogs::MessageBox box;
    box.icon = QMessageBox::Information;
    box.text = tr("Exported %1 normal maps").arg(mProject->bodies()->count());
    box.informativeText = directory.isEmpty() ? tr("to sprite directory") : tr("to %1").arg(directory);
    box.buttons = QMessageBox::Ok;
    GModalDialogs::show(box);
}

// The selection is checked again although the action follows it, since the slot is public and can
// be called in any state. The controller gets just the path and the light position; the selected
// body is used here to propose a name.
void MainWindow::exportLitSprite()
{
    const QList<Body*> selected = mProjectController->itemSelectionModel()->selectedProperties<Body>();
    if (selected.size() != 1)
        return;
    const QFileInfo sprite(selected.first()->sprite()->filename()->value());
    // completeBaseName() cuts only the last suffix: "art/hero.v2.png" leads to the proposal
    // "art/hero.v2_lit.png".
    const QString proposal = sprite.path() + QLatin1Char('/') + sprite.completeBaseName() + QStringLiteral("_lit.png");
    KeyValueList<QString> extensions;
    extensions.append(QStringLiteral(".png"), QStringLiteral("PNG"));
    extensions.append(QStringLiteral(".jpg"), QStringLiteral("JPEG"));
    extensions.append(QStringLiteral(".jpeg"), QStringLiteral("JPEG"));
    const QString path = askSaveFileName(this, QStringLiteral("Save lit sprite"), proposal, extensions);
    if (path.isEmpty())
        return;
    bool written = false;
    try {
        written = mProjectController->exportLitSprite(path, lightPosition());
    } catch (const Error& error) {
        // Shown as what it is, not as an unexpected failure.
        showError(this, QMessageBox::Warning, error.toString());
        return;
    }
    if (!written)
        showExportFailed(this, path);
}

// Asks twice: first for the animation settings, then for the file. Cancelling either one ends the
// command with nothing written.
void MainWindow::exportAnimation()
{
    const QList<Body*> selected = mProjectController->itemSelectionModel()->selectedProperties<Body>();
    if (selected.size() != 1)
        return;
    {
        // The inner block destroys the settings dialog before the file dialog opens.
        AnimationExportDialog dialog(this, mProject, selected.first(), lightPosition());
        if (dialog.execute() != QDialog::Accepted)
            return;
    }
    const QFileInfo sprite(selected.first()->sprite()->filename()->value());
    // Same rule as for the lit sprite, without an addition to the name: "art/hero.v2.png" gives
    // "art/hero.v2.gif".
    const QString proposal = sprite.path() + QLatin1Char('/') + sprite.completeBaseName() + QStringLiteral(".gif");
    KeyValueList<QString> extensions;
    extensions.append(QStringLiteral(".gif"), QStringLiteral("GIF"));
    const QString path = askSaveFileName(this, QStringLiteral("Save animation"), proposal, extensions);
    if (path.isEmpty())
        return;
    bool written = false;
    try {
        written = mProjectController->exportAnimation(path, lightPosition());
    } catch (const Error& error) {
        showError(this, QMessageBox::Warning, error.toString());
        return;
    }
    if (!written)
        showExportFailed(this, path);
}

void MainWindow::selectAll()
{
    // One shortcut serves two places: with the focus in the sprite tree it selects the sprites,
    // anywhere else it goes to the editor.
    if (mSpritesSidebar->treeViewHasFocus())
        mProjectController->itemSelectionModel()->selectAll();
    else
        mEditor->selectAll();
}
