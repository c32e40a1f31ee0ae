#pragma once

#include "project/body.h"

#include <QList>
#include <QObject>
#include <QSet>

class Project;
class Property;

// Which bodies (in general: which properties) of the project are selected in
// the sprite list. Every change is an undo step on the project's stack, so
// selections interleave with edits in the history; a run of changes merges
// into one step.
class ItemSelectionModel : public QObject
{
    Q_OBJECT
public:
    explicit ItemSelectionModel(QObject* parent = nullptr);
    ~ItemSelectionModel() override;

    Project* project() const { return mProject; }

    // One undo step "selection changed"; nothing without a project or when
    // the set does not change.
    void setSelectedProperties(const QSet<Property*>& selection);
    // The setter of undo and redo.
    void setSelectedPropertiesWithoutUndo(const QSet<Property*>& selection);
    void deselectProperties(const QList<Property*>& properties);
    void selectAll();

    // The selected members of type T: bodies in the order of the project's
    // list, then any other member.
    template <class T>
    QList<T*> selectedProperties() const
    {
        QList<T*> result;
        for (Property* property : orderedSelection()) {
            if (T* item = dynamic_cast<T*>(property))
                result.append(item);
        }
        return result;
    }

    bool isSelected(const Property* property) const;
    // True when every member is part of the current project's tree.
    bool isValidSelection(const QSet<Property*>& selection) const;

    static const QString kUndoText;

public slots:
    void setProject(Project* project);

signals:
    void bodySelectionChanged(const QList<Body*>& oldSelection, const QList<Body*>& newSelection);

private:
    QList<Property*> orderedSelection() const;

    QSet<Property*> mSelection;
    QList<Body*> mSelectedBodies;
    Project* mProject = nullptr;
};
