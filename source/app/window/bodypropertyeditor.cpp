/*
 * Listens to the selection model and passes the newly selected bodies on to the property form;
 * without a form, a selection change is ignored.
 */
#include "window/bodypropertyeditor.h"

#include "project/itemselectionmodel.h"
#include "widgets/propertystructedit.h"

#include <QLabel>
#include <QVBoxLayout>

BodyPropertyEditor::BodyPropertyEditor(QWidget* parent, ItemSelectionModel* selectionModel)
    : QWidget(parent)
    , mSelectionModel(selectionModel)
{
    mLayout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<b>Body properties</b>"), this);
    title->setTextFormat(Qt::RichText);
    mLayout->addWidget(title);
    connect(mSelectionModel, &ItemSelectionModel::bodySelectionChanged, this, &BodyPropertyEditor::bodySelectionChanged);
}

BodyPropertyEditor::~BodyPropertyEditor()
{
    // Deleting a null pointer does nothing, so this needs no check.
    delete mForm;
}

void BodyPropertyEditor::setProject(Project* project)
{
    Q_UNUSED(project);
}

void BodyPropertyEditor::bodySelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection)
{
    Q_UNUSED(oldSelection);
    if (!mForm)
        return;
    QList<PropertyStruct*> structs;
    // Null entries are dropped; an empty selection still reaches the form, as an empty list.
    for (Body* body : std::as_const(newSelection)) {
        if (body)
            structs.append(body);
    }
    mForm->setProperties(structs);
}
