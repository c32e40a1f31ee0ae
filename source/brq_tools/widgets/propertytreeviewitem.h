/*
 * Declares the node type of the property tree. A node links a property to its parent node, its
 * child nodes and the model, and answers the model's questions about children, position, text and
 * editability by asking its child container or the rules.
 */
#pragma once

#include "properties/notification/observer.h"
#include "widgets/childpropertycontainer.h"

#include <QModelIndex>
#include <QVariant>

class Property;
class PropertyTreeViewModel;
class PropertyTreeViewRules;

// One shown property of a PropertyTreeViewModel. Builds its children as the
// rules say and follows changes of its watched lists row by row.
class PropertyTreeViewItem : public Observer
{
public:
    PropertyTreeViewItem(PropertyTreeViewModel* model, PropertyTreeViewItem* parent, Property* property,
                         const PropertyTreeViewRules* rules);
    // Not copyable, because the model's registry and the observed objects refer to an item by its
    // address.
    PropertyTreeViewItem(const PropertyTreeViewItem&) = delete;
    PropertyTreeViewItem& operator=(const PropertyTreeViewItem&) = delete;
    ~PropertyTreeViewItem() override;

    // Called for the item's property and for the lists among its children.
    void observedObjectChanged(const Observable* observable) override;

    Property* property() const { return mProperty; }
    PropertyTreeViewItem* parent() const { return mParent; }
    PropertyTreeViewModel* model() const { return mModel; }
    const PropertyTreeViewRules* treeRules() const { return mRules; }
    int childCount() const { return mChildren.childCount(); }
    PropertyTreeViewItem* childAt(int i) const { return mChildren.childAt(i); }
    int childPosition(const PropertyTreeViewItem* item) const { return mChildren.childPosition(item); }
    QModelIndex index() const;
    QVariant displayData(Qt::ItemDataRole role) const;
    bool isEditable() const;

private:
    PropertyTreeViewModel* mModel;
    // Null for the root item only.
    PropertyTreeViewItem* mParent;
    // Not owned; also the key under which the model's registry finds this item.
    Property* mProperty;
    ChildPropertyContainer mChildren;
    // Not owned; used for each display request, so the rules must outlive the item.
    const PropertyTreeViewRules* mRules;
};
