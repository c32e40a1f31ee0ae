#pragma once

#include <QList>
#include <QWidget>

class AngleImageTool;
class Body;
class Filter;
class GSettings;
class ItemSelectionModel;
class PaintTool;
class QAction;
class QActionGroup;
class QMenu;
class QToolButton;
class Ui_ToolsSidebar;

// The window's right column: it makes and owns every paint tool and filter,
// shows a button for each, keeps at most one paint tool and one filter
// active, enables what the selected bodies allow and shows the active tool's
// settings. Activations leave only through the three signals.
class ToolsSidebar : public QWidget
{
    Q_OBJECT
public:
    ToolsSidebar(QWidget* parent, ItemSelectionModel* selectionModel);
    ~ToolsSidebar() override;

    QList<PaintTool*> paintTools() const { return mPaintTools; }
    QList<Filter*> filters() const { return mFilters; }
    Filter* activeFilter() const { return mActiveFilter; }

    void insertFileActionsIntoMenu(QMenu* menu);
    void insertDrawActionsIntoMenu(QMenu* menu);
    void insertSelectActionsIntoMenu(QMenu* menu);

    void writeSettings(GSettings& settings);
    void readSettings(GSettings& settings);

signals:
    // No tool (null) when none is active.
    void paintToolActivated(PaintTool* tool);
    void filterActivated(Filter* filter);
    void filterDeactivated();

public slots:
    void paintToolTriggered(QAction* action);
    void filterTriggered(QAction* action);
    void deactivateTool();
    void filterClosed();
    void bodySelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection);
    // Enables the tools that the selection allows; the window calls it again
    // after it lifts its own lock, which enabled every Draw menu entry.
    void enableAllowedTools();

private:
    void addPaintTool(PaintTool* tool, QToolButton* button);
    void addFilter(Filter* filter, QToolButton* button);
    void showSettingsWidget(AngleImageTool* tool);
    void setSettingsAreaVisible(bool visible);

    Ui_ToolsSidebar* mForm;
    QList<PaintTool*> mPaintTools;
    QList<Filter*> mFilters;
    QList<AngleImageTool*> mAllTools;
    QActionGroup* mPaintToolGroup = nullptr;
    QActionGroup* mFilterGroup = nullptr;
    int mSelectedBodyCount = 0;
    Filter* mActiveFilter = nullptr;
    QAction* mLastPaintToolAction = nullptr;
};
