#pragma once

#include "project/pixelselectionmodel.h"
#include "window/spritessidebar.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class AngleImageTool;
class Body;
class DragDropHelper;
class Filter;
class ItemSelectionModel;
class NormalMapEditorScene;
class NormalMapEditorView;
class PaintTool;
class Project;
class QMenu;
class ToolsSidebar;
class ZoomWidget;

// The centre of the main window: the editor view and scene with the window's
// pixel selections. It turns the selected bodies into sprite items, hands
// tools and filters to the scene, forwards the sprites sidebar's display
// settings to the preview and takes dropped files.
class NormalMapEditor : public QWidget
{
    Q_OBJECT
public:
    NormalMapEditor(QWidget* parent, ItemSelectionModel* itemSelectionModel, ZoomWidget* zoomWidget);
    ~NormalMapEditor() override;

    NormalMapEditorScene* scene() const { return mScene; }
    NormalMapEditorView* view() const { return mView; }
    PixelSelectionModel* pixelSelectionModel() { return &mPixelSelectionModel; }
    SpritesSidebar::DisplayMode displayMode() const { return mDisplayMode; }

    void setProject(Project* project);
    // Routes the sidebar's activations to the scene and registers its tools.
    void setToolsSidebar(ToolsSidebar* sidebar);
    void addTool(PaintTool* tool);
    void addFilter(Filter* filter);
    void setPreferredDisplayMode(AngleImageTool* tool);
    void addSelectActions(QMenu* menu);
    QPointF lightPosition() const;

signals:
    void filesDropped(QList<QString> paths);
    void filterActive(bool active);
    void switchDisplayMode(SpritesSidebar::DisplayMode mode);

public slots:
    void toggleLightAnimation(bool on);
    void setDisplayModeOnScene(SpritesSidebar::DisplayMode mode);
    void setNormalMapTextureOverlay(int value);
    void syncGlobalSettings();
    void selectAll();
    void bodySelectionChanged(const QList<Body*>& oldSelection, const QList<Body*>& newSelection);
    void activatePaintTool(PaintTool* tool);
    void activateFilter(Filter* filter);
    void filterClosed();
    void clearSelection();
    void invertSelection();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Project* mProject = nullptr;
    ItemSelectionModel* mItemSelectionModel;
    PixelSelectionModel mPixelSelectionModel;
    NormalMapEditorScene* mScene = nullptr;
    NormalMapEditorView* mView = nullptr;
    SpritesSidebar::DisplayMode mDisplayMode = SpritesSidebar::LitTexture;
    DragDropHelper* mDragDropHelper;
};
