#pragma once

#include "project/body.h"
#include "widgets/propertytreeviewrules.h"

#include <QItemSelection>
#include <QList>
#include <QPixmap>
#include <QSharedPointer>
#include <QTreeView>

class DragDropHelper;
class ItemSelectionModel;
class Project;
class PropertyTreeViewModel;

// What a row of the sprite list shows: one row per body with its name, its
// sprite's icon, the file name as tool tip, and red text when the sprite did
// not load.
class ShapeTreeViewSpec : public PropertyTreeViewRules
{
public:
    static ShapeTreeViewSpec* instance();

    QList<Property*> childProperties(Property* property) const override;
    QVariant displayData(Property* property, Qt::ItemDataRole role) const override;
    void registerObserver(Property* property, Observer* observer) const override;

    static QPixmap bodyIcon(Body* body);
};

// The sprite list: keeps its rows' selection and the window's undoable item
// selection equal both ways, takes dropped files and folders, and paints a
// hint while the project has no sprites.
class ShapeTreeView : public QTreeView
{
    Q_OBJECT
public:
    ShapeTreeView(QWidget* parent, ItemSelectionModel* selectionModel);
    ~ShapeTreeView() override;

    PropertyTreeViewModel* propertyModel() const { return mModel.get(); }

    static QString emptyHint();

signals:
    void filesDropped(const QList<QString>& paths);

public slots:
    void projectChanged(QSharedPointer<Project> project);
    void itemSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void bodySelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSharedPointer<Project> mProject;
    QSharedPointer<PropertyTreeViewModel> mModel;
    ItemSelectionModel* mSelectionModel = nullptr;
    bool mUpdating = false;
    DragDropHelper* mDragDropHelper = nullptr;
};
