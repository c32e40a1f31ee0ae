#include "widgets/childpropertycontainer.h"

#include "properties/values/propertylist.h"
#include "widgets/propertytreeviewitem.h"
#include "widgets/propertytreeviewmodel.h"

namespace {

bool same(const PropertyList* list, int k, const QList<PropertyTreeViewItem*>& items, int j)
{
    return list->at(k) == items.at(j)->property();
}

} // namespace

ChildPropertyContainer::ChildPropertyContainer() : mGroups(1) {}

ChildPropertyContainer::~ChildPropertyContainer()
{
    for (const QList<PropertyTreeViewItem*>& group : std::as_const(mGroups))
        qDeleteAll(group);
}

void ChildPropertyContainer::addSimpleProperty(PropertyTreeViewItem* item)
{
    mGroups.first().append(item);
}

void ChildPropertyContainer::addListProperty(PropertyList* list, const QList<PropertyTreeViewItem*>& items)
{
    mGroups.append(items);
    mLists.append(list);
}

int ChildPropertyContainer::childCount() const
{
    int n = 0;
    for (const QList<PropertyTreeViewItem*>& group : mGroups)
        n += int(group.size());
    return n;
}

PropertyTreeViewItem* ChildPropertyContainer::childAt(int i) const
{
    if (i < 0)
        return nullptr;
    for (const QList<PropertyTreeViewItem*>& group : mGroups) {
        if (i < group.size())
            return group.at(i);
        i -= int(group.size());
    }
    return nullptr;
}

int ChildPropertyContainer::childPosition(const PropertyTreeViewItem* item) const
{
    int offset = 0;
    for (const QList<PropertyTreeViewItem*>& group : mGroups) {
        const int i = int(group.indexOf(item));
        if (i >= 0)
            return offset + i;
        offset += int(group.size());
    }
    return -1;
}

void ChildPropertyContainer::synchronizeLists(PropertyTreeViewModel* model, PropertyTreeViewItem* parent,
                                              const PropertyList* list)
{
    const int g = list ? int(mLists.indexOf(const_cast<PropertyList*>(list))) : -1;
    if (g < 0)
        return;
    QList<PropertyTreeViewItem*>& items = mGroups[g + 1];
    int offset = 0;
    for (int i = 0; i <= g; ++i)
        offset += int(mGroups.at(i).size());

    int from = 0;
    int to = 0;
    if (onlyOneItemMoved(list, items, from, to)) {
        model->beginMoveRow(parent, offset + from, offset + (to < from ? to : to + 1));
        items.move(from, to);
        model->endMoveRow();
        return;
    }

    int first = 0;
    int lastOld = 0;
    int lastNew = 0;
    findListChanges(list, items, first, lastOld, lastNew);
    if (lastOld >= first) {
        model->beginRemoveRows(parent, offset + first, offset + lastOld);
        const QList<PropertyTreeViewItem*> removed = items.mid(first, lastOld - first + 1);
        items.remove(first, lastOld - first + 1);
        qDeleteAll(removed);
        model->endRemoveRows();
    }
    if (lastNew >= first) {
        model->beginInsertRows(parent, offset + first, offset + lastNew);
        for (int k = first; k <= lastNew; ++k)
            items.insert(k, new PropertyTreeViewItem(parent->model(), parent, list->at(k),
                                                     parent->treeRules()));
        model->endInsertRows();
    }
}

bool ChildPropertyContainer::onlyOneItemMoved(const PropertyList* list, const QList<PropertyTreeViewItem*>& items,
                                              int& from, int& to)
{
    const int n = list->count();
    if (n != items.size() || n < 2)
        return false;
    int s = 0;
    while (s < n && same(list, s, items, s))
        ++s;
    int e = n - 1;
    while (e >= 0 && same(list, e, items, e))
        --e;
    if (s == n || e == -1 || s == e)
        return false;
    // Toward the front: the item at e now stands at s, the ones between shifted back by one.
    if (same(list, s, items, e) && subListIsEqual(list, items, s + 1, e, -1)) {
        from = e;
        to = s;
        return true;
    }
    // Toward the back: the item at s now stands at e, the ones between shifted forward.
    if (same(list, e, items, s) && subListIsEqual(list, items, s, e - 1, 1)) {
        from = s;
        to = e;
        return true;
    }
    return false;
}

void ChildPropertyContainer::findListChanges(const PropertyList* list, const QList<PropertyTreeViewItem*>& items,
                                             int& first, int& lastOld, int& lastNew)
{
    const int listCount = list->count();
    const int itemCount = int(items.size());
    const int n = qMin(listCount, itemCount);
    first = 0;
    while (first < n && same(list, first, items, first))
        ++first;
    int suffix = 0;
    while (suffix < n - first && same(list, listCount - 1 - suffix, items, itemCount - 1 - suffix))
        ++suffix;
    lastOld = itemCount - 1 - suffix;
    lastNew = listCount - 1 - suffix;
}

bool ChildPropertyContainer::subListIsEqual(const PropertyList* list, const QList<PropertyTreeViewItem*>& items,
                                            int from, int to, int shift)
{
    for (int k = from; k <= to; ++k) {
        if (!same(list, k, items, k + shift))
            return false;
    }
    return true;
}
