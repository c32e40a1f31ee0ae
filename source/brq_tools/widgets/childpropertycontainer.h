#pragma once

#include <QList>

class PropertyList;
class PropertyTreeViewItem;
class PropertyTreeViewModel;

// The child items of one tree item, in groups: group 0 holds the items of
// plain children, every further group the items of one list child's
// elements. Rows are the groups flattened in that order. Owns the items.
class ChildPropertyContainer
{
public:
    ChildPropertyContainer();
    ChildPropertyContainer(const ChildPropertyContainer&) = delete;
    ChildPropertyContainer& operator=(const ChildPropertyContainer&) = delete;
    ~ChildPropertyContainer();

    void addSimpleProperty(PropertyTreeViewItem* item);
    void addListProperty(PropertyList* list, const QList<PropertyTreeViewItem*>& items);

    int childCount() const;
    PropertyTreeViewItem* childAt(int i) const;
    int childPosition(const PropertyTreeViewItem* item) const;

    // Brings the group of the list in line with the list's elements with the
    // fewest row changes it finds, told to the model as they happen.
    void synchronizeLists(PropertyTreeViewModel* model, PropertyTreeViewItem* parent, const PropertyList* list);

    // The list holds the items' properties with one of them moved elsewhere.
    static bool onlyOneItemMoved(const PropertyList* list, const QList<PropertyTreeViewItem*>& items, int& from,
                                 int& to);
    // The block [first, lastOld] of items became [first, lastNew] of the list;
    // what lies before and after it agrees.
    static void findListChanges(const PropertyList* list, const QList<PropertyTreeViewItem*>& items, int& first,
                                int& lastOld, int& lastNew);
    static bool subListIsEqual(const PropertyList* list, const QList<PropertyTreeViewItem*>& items, int from, int to,
                               int shift);

private:
    QList<QList<PropertyTreeViewItem*>> mGroups;
    QList<PropertyList*> mLists;
};
