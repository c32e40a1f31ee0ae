/*
 * Adapts a tree of PropertyTreeViewItem nodes to Qt's model interface. Each index carries its item
 * as internal pointer, and the root item stands for the invalid index, so the views see only its
 * descendants. Items enter themselves in a registry that leads from a property back to its index,
 * and they report changes through the wrappers at the end. Edits are queued by setData() and
 * handed out by submit().
 */
#include "widgets/propertytreeviewmodel.h"

#include "properties/values/property.h"
#include "widgets/propertytreeviewitem.h"

PropertyTreeViewModel::PropertyTreeViewModel(const PropertyTreeViewRules* rules)
    : QAbstractItemModel(nullptr), mRules(rules)
{
}

PropertyTreeViewModel::~PropertyTreeViewModel()
{
    // The items unregister themselves from the registry while they go.
    mRoot.reset();
}

void PropertyTreeViewModel::setRootNode(Property* property)
{
    // A view already attached must not keep indexes into the old tree.
    beginResetModel();
    // Queued renames belong to rows of the old tree.
    mPendingRenames.clear();
    // Leaves mRoot null while the new tree is built, so rowCount() answers 0 in the meantime.
    mRoot.reset();
    mRoot = std::make_unique<PropertyTreeViewItem>(this, nullptr, property, mRules);
    endResetModel();
}

PropertyTreeViewItem* PropertyTreeViewModel::itemForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<PropertyTreeViewItem*>(index.internalPointer()) : nullptr;
}

QModelIndex PropertyTreeViewModel::index(int row, int column, const QModelIndex& parent) const
{
    const PropertyTreeViewItem* parentItem = parent.isValid() ? itemForIndex(parent) : mRoot.get();
    if (!parentItem || row < 0 || row >= parentItem->childCount() || column < 0 || column >= 1)
        return QModelIndex();
    // Stores the child, not the parent, so itemForIndex() returns the item of the row itself.
    return createIndex(row, column, parentItem->childAt(row));
}

QModelIndex PropertyTreeViewModel::parent(const QModelIndex& index) const
{
    const PropertyTreeViewItem* item = itemForIndex(index);
    if (!item)
        return QModelIndex();
    PropertyTreeViewItem* parentItem = item->parent();
    // Children of the root are top-level rows, so their parent is the invalid index.
    if (!parentItem || !parentItem->parent())
        return QModelIndex();
    // The row wanted is the parent's position among its own siblings, hence the step up to the
    // grandparent.
    return createIndex(parentItem->parent()->childPosition(parentItem), 0, parentItem);
}

int PropertyTreeViewModel::rowCount(const QModelIndex& parent) const
{
    if (!mRoot)
        return 0;
    if (!parent.isValid())
        return mRoot->childCount();
    // Only the first column has children.
    if (parent.column() != 0)
        return 0;
    return itemForIndex(parent)->childCount();
}

int PropertyTreeViewModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant PropertyTreeViewModel::data(const QModelIndex& index, int role) const
{
    const PropertyTreeViewItem* item = itemForIndex(index);
    return item ? item->displayData(Qt::ItemDataRole(role)) : QVariant();
}

Qt::ItemFlags PropertyTreeViewModel::flags(const QModelIndex& index) const
{
    const PropertyTreeViewItem* item = itemForIndex(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    // Qt's base flags do not include editing, so the rules' answer is added here.
    if (item->isEditable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool PropertyTreeViewModel::setData(const QModelIndex& index, const QVariant& value, int)
{
    if (!index.isValid())
        return false;
    // Nothing is written yet. A persistent index follows its row if rows are moved or inserted
    // before submit().
    mPendingRenames.append({QPersistentModelIndex(index), value.toString()});
    return true;
}

bool PropertyTreeViewModel::submit()
{
    // Empties the queue before any signal goes out, so a receiver that changes the tree or causes
    // another submit() does not meet the same renames again.
    const QList<QPair<QPersistentModelIndex, QString>> renames = std::exchange(mPendingRenames, {});
    for (const auto& pending : renames) {
        // The row may have been removed since the edit, even by the receiver of an earlier rename
        // in this loop.
        if (!pending.first.isValid())
            continue;
        const PropertyTreeViewItem* item = itemForIndex(pending.first);
        // A property without a parent is not offered for renaming.
        if (item && item->property()->parent())
            emit rename(item->property(), pending.second);
    }
    return QAbstractItemModel::submit();
}

Property* PropertyTreeViewModel::propertyAtIndex(const QModelIndex& index) const
{
    const PropertyTreeViewItem* item = itemForIndex(index);
    return item ? item->property() : nullptr;
}

// Properties without an item, such as a list whose elements are shown directly, give an invalid
// index.
QModelIndex PropertyTreeViewModel::indexOfProperty(const Property* property) const
{
    const PropertyTreeViewItem* item = mRegistry.value(property);
    return item ? item->index() : QModelIndex();
}

void PropertyTreeViewModel::registerItem(PropertyTreeViewItem* item, Property* property)
{
    // Replaces an older entry for the same property, so the latest item is the one found.
    mRegistry.insert(property, item);
}

void PropertyTreeViewModel::unregisterItem(PropertyTreeViewItem* item)
{
    // A newer item of the same property keeps its entry.
    const auto it = mRegistry.constFind(item->property());
    if (it != mRegistry.cend() && it.value() == item)
        mRegistry.erase(it);
}

void PropertyTreeViewModel::dataChanged(const PropertyTreeViewItem* item)
{
    // The root has no row to refresh.
    const QModelIndex index = item->index();
    // This method hides Qt's signal of the same name, so the signal has to be qualified.
    if (index.isValid())
        emit QAbstractItemModel::dataChanged(index, index);
}

// Call before the item's children change, and endInsertRows() after; both row numbers are
// inclusive.
void PropertyTreeViewModel::beginInsertRows(const PropertyTreeViewItem* item, int first, int last)
{
    QAbstractItemModel::beginInsertRows(item->index(), first, last);
}

void PropertyTreeViewModel::beginRemoveRows(const PropertyTreeViewItem* item, int first, int last)
{
    QAbstractItemModel::beginRemoveRows(item->index(), first, last);
}

// Qt counts the destination before the move and puts the row in front of it: moving row 1 behind
// row 3 takes destination 4, moving row 3 up to row 1 takes 1. Finish with endMoveRow().
void PropertyTreeViewModel::beginMoveRow(const PropertyTreeViewItem* item, int sourceRow, int destinationRow)
{
    const QModelIndex parent = item->index();
    QAbstractItemModel::beginMoveRows(parent, sourceRow, sourceRow, parent, destinationRow);
}
