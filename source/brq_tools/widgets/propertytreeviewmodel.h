#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>

#include <memory>

class Property;
class PropertyTreeViewItem;
class PropertyTreeViewRules;

// Presents a property tree to Qt's item views as its rules say.
// Changes of watched lists reach the views as single moves or as one removed
// and one inserted block, so selection and expansion survive them. Renames
// typed into a view are handed out through rename() on submit; the receiver
// writes them.
class PropertyTreeViewModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit PropertyTreeViewModel(const PropertyTreeViewRules* rules);
    ~PropertyTreeViewModel() override;

    void setRootNode(Property* property);
    PropertyTreeViewItem* rootItem() const { return mRoot.get(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool submit() override;

    Property* propertyAtIndex(const QModelIndex& index) const;
    PropertyTreeViewItem* itemForIndex(const QModelIndex& index) const;
    QModelIndex indexOfProperty(const Property* property) const;

    // For the items.
    void registerItem(PropertyTreeViewItem* item, Property* property);
    void unregisterItem(PropertyTreeViewItem* item);
    void dataChanged(const PropertyTreeViewItem* item);
    void beginInsertRows(const PropertyTreeViewItem* item, int first, int last);
    void beginRemoveRows(const PropertyTreeViewItem* item, int first, int last);
    void beginMoveRow(const PropertyTreeViewItem* item, int sourceRow, int destinationRow);
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    void endMoveRow() { endMoveRows(); }

signals:
    void rename(Property* property, const QString& name);

private:
    std::unique_ptr<PropertyTreeViewItem> mRoot;
    const PropertyTreeViewRules* mRules;
    QHash<const Property*, PropertyTreeViewItem*> mRegistry;
    QList<QPair<QPersistentModelIndex, QString>> mPendingRenames;
};
