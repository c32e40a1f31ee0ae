#pragma once

#include "project/body.h"

#include <QList>
#include <QWidget>

class ItemSelectionModel;
class Project;
class PropertyStructEdit;
class QVBoxLayout;

// A titled panel for a property form over the selected bodies. The window
// does not place it, and no form is built for it, so it shows its title only.
class BodyPropertyEditor : public QWidget
{
    Q_OBJECT
public:
    BodyPropertyEditor(QWidget* parent, ItemSelectionModel* selectionModel);
    ~BodyPropertyEditor() override;

    void setProject(Project* project);
    PropertyStructEdit* form() const { return mForm; }

public slots:
    void bodySelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection);

private:
    ItemSelectionModel* mSelectionModel = nullptr;
    PropertyStructEdit* mForm = nullptr;
    QVBoxLayout* mLayout = nullptr;
};
