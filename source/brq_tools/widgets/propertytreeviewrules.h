#pragma once

#include <QList>
#include <QVariant>

class Observer;
class Property;

// Decides how a property tree appears in a PropertyTreeViewModel: which
// properties are the children of which (a list child stands for its
// elements), what a row shows, what it watches and whether it may be renamed.
class PropertyTreeViewRules
{
public:
    PropertyTreeViewRules() = default;
    PropertyTreeViewRules(const PropertyTreeViewRules&) = delete;
    PropertyTreeViewRules& operator=(const PropertyTreeViewRules&) = delete;

    virtual QList<Property*> childProperties(Property* property) const = 0;
    virtual QVariant displayData(Property* property, Qt::ItemDataRole role) const = 0;
    // Registers the observer with everything whose change should refresh the row.
    virtual void registerObserver(Property* property, Observer* observer) const = 0;
    virtual bool isEditable(Property* property) const;
    virtual ~PropertyTreeViewRules();
};
