/*
 * Declares the window that ties one project to its panes, actions and file commands. The overrides
 * for loading, saving and naming are the hooks through which GMainWindow drives the document,
 * while the public slots are the targets of menu actions and pane signals. The accessors hand out
 * plain pointers to objects the window manages, so they are good no longer than the window itself.
 * The project is the exception: it is shared, and is replaced as a whole when a file is loaded.
 */
#pragma once

#include "project/body.h"
#include "shell/gmainwindow.h"

#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QStringList>

class GAction;
class GSettings;
class GToolBar;
class ItemSelectionModel;
class NormalMapEditor;
class Project;
class ProjectController;
class SpritesSidebar;
class ToolsSidebar;
class QAction;
class QMenu;
class QSplitter;
class ZoomWidget;

// The document window of one project: the sprites sidebar, the editor and
// the tools sidebar side by side, the zoom bar in the status bar, the
// window's actions, menus and tool bar, and the commands behind them.
class MainWindow : public GMainWindow
{
    Q_OBJECT
public:
    // Invokable, so that a window can also be created through the class's meta object, without
    // naming the type.
    Q_INVOKABLE MainWindow();
    ~MainWindow() override;

    // Both return false on an Error, after showing it, so a caller need not report it again.
    bool loadFile(QString path) override;
    bool saveFile(QString path) override;
    bool isModified() const override;
    void setCurrentFileName(QString name) override;

    // A copy of the shared pointer keeps that project alive even after the window has loaded
    // another one, so ask again instead of storing it.
    QSharedPointer<Project> project() const { return mProject; }
    ProjectController* projectController() const { return mProjectController; }
    SpritesSidebar* spritesSidebar() const { return mSpritesSidebar; }

    GAction* exportNormalsAction() const { return mExportNormalsAction; }
    GAction* exportNormalsAsAction() const { return mExportNormalsAsAction; }
    GAction* addSpritesAction() const { return mAddSpritesAction; }
    GAction* removeSpritesAction() const { return mRemoveSpritesAction; }
    GAction* exportLitSpriteAction() const { return mExportLitSpriteAction; }
    GAction* exportAnimationAction() const { return mExportAnimationAction; }
    GAction* toolbarUndoAction() const { return mToolbarUndoAction; }
    GAction* toolbarRedoAction() const { return mToolbarRedoAction; }
    GAction* selectAllAction() const { return mSelectAllAction; }
    // Deleted and made anew with each project; do not keep these two pointers across a load. The
    // toolbar versions above stay the same.
    QAction* undoAction() const { return mUndoAction; }
    QAction* redoAction() const { return mRedoAction; }
    QMenu* fileMenu() const { return mFileMenu; }
    QMenu* drawMenu() const { return mDrawMenu; }
    QMenu* viewMenu() const { return mViewMenu; }
    QMenu* helpMenu() const { return mHelpMenu; }
    GToolBar* toolBar() const { return mToolBar; }
    ZoomWidget* zoomWidget() const { return mZoomWidget; }
    QSplitter* splitter() const { return mSplitter; }
    // The middle pane: the normal-map editor.
    QWidget* editorPane() const { return mEditorPane; }
    NormalMapEditor* editor() const { return mEditor; }
    // Where the light stands relative to the sprites' centre for the exports.
    QPointF lightPosition() const;
    // The right pane: the tools sidebar.
    QWidget* toolsPane() const { return mToolsPane; }
    ToolsSidebar* toolsSidebar() const { return mToolsSidebar; }

public slots:
    void selectAndAddSprites();
    void addSprites(const QStringList& filepaths);
    void removeSprites();
    void publishAs();
    void publish();
    void exportLitSprite();
    void exportAnimation();
    void selectAll();
    void itemSelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection);
    void onApplicationStateChange(Qt::ApplicationState state);
    void lockGuiWhileFilterIsActive(bool active);
    // A background step of a shown sprite's normal map failed.
    void showProcessingFailure(const QString& message);

protected:
    void writeSettings(GSettings& settings) override;
    void readSettings(GSettings& settings) override;

private:
    void createActions();
    void createMenus();
    void createToolbars();
    void updateProjectInAllWidgets();
    void updateUndoRedoActions();
    void updateUndoRedoActionStates();
    void updateExportNormalsEnabled();

    GAction* mExportNormalsAction = nullptr;
    GAction* mExportNormalsAsAction = nullptr;
    GAction* mAddSpritesAction = nullptr;
    GAction* mRemoveSpritesAction = nullptr;
    GAction* mExportLitSpriteAction = nullptr;
    GAction* mExportAnimationAction = nullptr;
    GAction* mToolbarUndoAction = nullptr;
    GAction* mToolbarRedoAction = nullptr;
    GAction* mSelectAllAction = nullptr;
    // The separator in the Edit menu before which undo and redo are inserted.
    QAction* mUndoInsertionPoint = nullptr;
    QAction* mUndoAction = nullptr;
    QAction* mRedoAction = nullptr;
    QMenu* mFileMenu = nullptr;
    QMenu* mEditMenu = nullptr;
    QMenu* mDrawMenu = nullptr;
    QMenu* mViewMenu = nullptr;
    QMenu* mHelpMenu = nullptr;
    GToolBar* mToolBar = nullptr;
    QSplitter* mSplitter = nullptr;
    SpritesSidebar* mSpritesSidebar = nullptr;
    // Points to the same object as mEditor, as mToolsPane does to mToolsSidebar; delete only one
    // of each pair.
    QWidget* mEditorPane = nullptr;
    NormalMapEditor* mEditor = nullptr;
    QWidget* mToolsPane = nullptr;
    ToolsSidebar* mToolsSidebar = nullptr;
    // Set from the end of the constructor until the destructor, which is why the commands use it
    // without a null check.
    QSharedPointer<Project> mProject;
    ProjectController* mProjectController = nullptr;
    ZoomWidget* mZoomWidget = nullptr;
    // True while a filter runs in the editor. Code that enables actions has to respect it.
    bool mLocked = false;
    // True between a redirected save to an old-format name and the arrival of that old name in
    // setCurrentFileName(), or until the next save.
    bool mRedirectedLegacySave = false;
};
