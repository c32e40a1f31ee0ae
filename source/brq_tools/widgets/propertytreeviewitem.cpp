/*
 * Builds one tree node per shown property and recursively its children, then passes on change
 * notices to the model. A list among the children gets no node of its own: its elements become
 * direct children of this item, which watches the list for them.
 */
#include "widgets/propertytreeviewitem.h"

#include "properties/values/propertylist.h"
#include "widgets/propertytreeviewmodel.h"
#include "widgets/propertytreeviewrules.h"

PropertyTreeViewItem::PropertyTreeViewItem(PropertyTreeViewModel* model, PropertyTreeViewItem* parent,
                                           Property* property, const PropertyTreeViewRules* rules)
    : mModel(model), mParent(parent), mProperty(property), mRules(rules)
{
    // Registration goes through the rules, which thereby decide what this item watches.
    mRules->registerObserver(property, this);
    const QList<Property*> children = mRules->childProperties(property);
    for (Property* child : children) {
        if (auto* list = dynamic_cast<PropertyList*>(child)) {
            QList<PropertyTreeViewItem*> items;
            items.reserve(list->count());
            for (int i = 0; i < list->count(); ++i)
                items.append(new PropertyTreeViewItem(model, this, list->at(i), rules));
            mChildren.addListProperty(list, items);
            // The list has no item that could watch it, so its owner does.
            list->registerObserver(this);
        } else {
            mChildren.addSimpleProperty(new PropertyTreeViewItem(model, this, child, rules));
        }
    }
    mModel->registerItem(this, property);
}

PropertyTreeViewItem::~PropertyTreeViewItem()
{
    mModel->unregisterItem(this);
}

void PropertyTreeViewItem::observedObjectChanged(const Observable* observable)
{
    // A list change first brings the child rows up to date; any notice then refreshes this item's
    // own row.
    if (const auto* list = dynamic_cast<const PropertyList*>(observable))
        mChildren.synchronizeLists(mModel, this, list);
    mModel->dataChanged(this);
}

QModelIndex PropertyTreeViewItem::index() const
{
    // The root is never shown and has the invalid index, which ends the recursion below. The third
    // child of the root's first child gets row 2 under row 0.
    if (!mParent)
        return QModelIndex();
    return mModel->index(mParent->childPosition(this), 0, mParent->index());
}

QVariant PropertyTreeViewItem::displayData(Qt::ItemDataRole role) const
{
    return mRules->displayData(mProperty, role);
}

bool PropertyTreeViewItem::isEditable() const
{
    return mRules->isEditable(mProperty);
}
