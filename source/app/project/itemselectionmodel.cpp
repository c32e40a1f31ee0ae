#include "project/itemselectionmodel.h"

#include "project/body.h"
#include "project/project.h"

#include "base/gdebug.h"
#include "properties/undo/gundostack.h"
#include "properties/values/collectpropertiesvisitor.h"

#include <algorithm>

const QString ItemSelectionModel::kUndoText = QStringLiteral("selection changed");

ItemSelectionModel::ItemSelectionModel(QObject* parent) : QObject(parent) {}

ItemSelectionModel::~ItemSelectionModel() = default;

void ItemSelectionModel::setProject(Project* project)
{
    mSelection.clear();
    mSelectedBodies.clear();
    mProject = project;
}

void ItemSelectionModel::setSelectedProperties(const QSet<Property*>& selection)
{
    if (!mProject || selection == mSelection)
        return;
    // A selection leaves the document's data alone: the command says so, and
    // the modified state follows that flag rather than the command's text.
    mProject->undoStack()->push(this, &ItemSelectionModel::setSelectedPropertiesWithoutUndo, mSelection, selection,
                                kUndoText, true, false);
}

void ItemSelectionModel::setSelectedPropertiesWithoutUndo(const QSet<Property*>& selection)
{
    mSelection = selection;
    const QList<Body*> bodies = selectedProperties<Body>();
    if (bodies != mSelectedBodies) {
        const QList<Body*> old = mSelectedBodies;
        mSelectedBodies = bodies;
        emit bodySelectionChanged(old, bodies);
    }
}

void ItemSelectionModel::deselectProperties(const QList<Property*>& properties)
{
    QSet<Property*> selection = mSelection;
    for (Property* property : properties) {
        if (property)
            selection.remove(property);
    }
    setSelectedProperties(selection);
}

void ItemSelectionModel::selectAll()
{
    if (!mProject)
        return;
    QSet<Property*> all;
    const auto* bodies = mProject->bodies();
    for (int i = 0; i < bodies->count(); ++i)
        all.insert(bodies->at(i));
    setSelectedProperties(all);
}

bool ItemSelectionModel::isSelected(const Property* property) const
{
    return mSelection.contains(const_cast<Property*>(property));
}

bool ItemSelectionModel::isValidSelection(const QSet<Property*>& selection) const
{
    if (selection.isEmpty())
        return true;
    QSet<Property*> all;
    if (mProject) {
        const QList<Property*> properties = CollectPropertiesVisitor::allProperties(mProject);
        all = QSet<Property*>(properties.cbegin(), properties.cend());
    }
    for (Property* property : selection) {
        if (!all.contains(property)) {
            GDebug("SelectionModel", GDebug::Critical) << "Selected property is not part of current project";
            return false;
        }
    }
    return true;
}

QList<Property*> ItemSelectionModel::orderedSelection() const
{
    // A set has no stable order; callers that take "the first" selected body
    // must get the one the sprite list shows first.
    QList<Property*> result;
    result.reserve(mSelection.size());
    QSet<Property*> taken;
    if (mProject) {
        const auto* bodies = mProject->bodies();
        for (int i = 0; i < bodies->count() && result.size() < mSelection.size(); ++i) {
            Property* body = bodies->at(i);
            if (mSelection.contains(body)) {
                result.append(body);
                taken.insert(body);
            }
        }
    }
    if (result.size() < mSelection.size()) {
        QList<Property*> rest;
        for (Property* property : mSelection) {
            if (!taken.contains(property))
                rest.append(property);
        }
        // Members outside the list (a removed body still held by undo) in a
        // fixed order, so two equal sets announce equal lists.
        std::sort(rest.begin(), rest.end(), std::less<Property*>());
        result += rest;
    }
    return result;
}
