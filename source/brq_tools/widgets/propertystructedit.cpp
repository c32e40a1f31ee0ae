/*
 * Builds a form from property descriptions and binds it to structures. The constructor asks
 * createEditor() for an editor per description and stores name, editor and label at the same
 * position in three parallel lists. setProperties() later looks up each stored name in every
 * structure and hands the matches to that row's editor, while the other lookups go from name to
 * position to editor or label.
 */
#include "widgets/propertystructedit.h"

#include "base/error.h"
#include "properties/values/propertydescriptionbool.h"
#include "properties/values/propertydescriptioncolor.h"
#include "properties/values/propertydescriptiondouble.h"
#include "properties/values/propertydescriptionenum.h"
#include "properties/values/propertydescriptionfilename.h"
#include "properties/values/propertydescriptionint.h"
#include "properties/values/propertydescriptionpointf.h"
#include "properties/values/propertydescriptionreference.h"
#include "properties/values/propertydescriptionsizef.h"
#include "properties/values/propertydescriptionstring.h"
#include "properties/values/propertydescriptionunsignedint.h"
#include "properties/values/propertydescriptionvector3d.h"
#include "properties/values/propertystruct.h"
#include "widgets/propertybooledit.h"
#include "widgets/propertycoloredit.h"
#include "widgets/propertydoubleedit.h"
#include "widgets/propertyenumedit.h"
#include "widgets/propertyfilenameedit.h"
#include "widgets/propertyintedit.h"
#include "widgets/propertypointfedit.h"
#include "widgets/propertyreferenceedit.h"
#include "widgets/propertystringedit.h"
#include "widgets/propertyunsignedintedit.h"
#include "widgets/propertyvector3dedit.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>

// The first matching cast wins, so a description class derived from another one listed here has to
// be tested before its base. The caller owns the returned editor.
PropertyEdit* PropertyStructEdit::createEditor(QWidget* parent, PropertyDescription* d, GProject* project)
{
    if (auto* b = dynamic_cast<PropertyDescriptionBool*>(d))
        return new PropertyBoolEdit(parent, b, project);
    if (auto* n = dynamic_cast<PropertyDescriptionDouble*>(d))
        return new PropertyDoubleEdit(parent, n, project);
    if (auto* e = dynamic_cast<PropertyDescriptionEnum*>(d))
        return new PropertyEnumEdit(parent, e, project);
    if (auto* f = dynamic_cast<PropertyDescriptionFilename*>(d))
        return new PropertyFilenameEdit(parent, f, project);
    if (auto* u = dynamic_cast<PropertyDescriptionUnsignedInt*>(d))
        return new PropertyUnsignedIntEdit(parent, u, project);
    if (auto* i = dynamic_cast<PropertyDescriptionInt*>(d))
        return new PropertyIntEdit(parent, i, project);
    if (auto* s = dynamic_cast<PropertyDescriptionString*>(d))
        return new PropertyStringEdit(parent, s, project);
    if (auto* c = dynamic_cast<PropertyDescriptionColor*>(d))
        return new PropertyColorEdit(parent, c, project);
    if (auto* p = dynamic_cast<PropertyDescriptionPointF*>(d))
        return new PropertyPointFEdit(parent, p, project);
    // Sizes have no editor, so the constructor leaves them out of the form.
    if (dynamic_cast<PropertyDescriptionSizeF*>(d))
        return nullptr;
    if (auto* v = dynamic_cast<PropertyDescriptionVector3D*>(d))
        return new PropertyVector3DEdit(parent, v, project);
    if (auto* r = dynamic_cast<PropertyDescriptionReference*>(d))
        return new PropertyReferenceEdit(parent, r, project);
    return nullptr;
}

PropertyStructEdit::PropertyStructEdit(QWidget* parent, QList<PropertyDescription*> descriptions, GProject* project)
{
    mForm = new QWidget(parent);
    auto* grid = new QGridLayout(mForm);
    grid->setVerticalSpacing(3);
    // The label column has no stretch, so extra width goes to the editors.
    grid->setColumnStretch(1, 100);
    int row = 0;
    for (PropertyDescription* d : std::as_const(descriptions)) {
        PropertyEdit* editor = createEditor(mForm, d, project);
        // Skipping before anything is appended keeps the lists and grid rows aligned. For a
        // double, a size and a bool, the double gets row 0 and the bool row 1, and the lists hold
        // two entries.
        if (!editor)
            continue;
        auto* label = new QLabel(d->displayName(), mForm);
        if (dynamic_cast<PropertyDescriptionReference*>(d)) {
            // Lines up with the drop-down list at the top of the preset editor.
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            QMargins margins = label->contentsMargins();
            margins.setTop(5);
            label->setContentsMargins(margins);
        }
        grid->addWidget(label, row, 0);
        grid->addWidget(editor->widget(), row, 1);
        mPropertyNames.append(d->propertyName());
        // Takes ownership of the editor; its widget sits in the grid under mForm.
        mEditors.append(QSharedPointer<PropertyEdit>(editor));
        mLabels.append(label);
        ++row;
    }
}

PropertyStructEdit::~PropertyStructEdit()
{
    // The editors go first, while the form holding their widgets still exists. Deleting the form
    // then removes the labels; if a parent has already deleted it, mForm is null and nothing
    // happens.
    mEditors.clear();
    delete mForm.data();
}

QWidget* PropertyStructEdit::widget()
{
    return mForm.data();
}

// An empty list is valid and binds each row to no property; PropertyReferenceEdit uses this to
// empty its nested form.
void PropertyStructEdit::setProperties(QList<PropertyStruct*> structs)
{
    for (int i = 0; i < mEditors.size(); ++i) {
        const QString& name = mPropertyNames.at(i);
        // Holds one property per structure, in the same order: two structures give each editor two
        // properties. The editor is called only once the list is complete, so a missing property
        // never leaves a row bound to some of the structures.
        QList<Property*> found;
        for (PropertyStruct* s : std::as_const(structs)) {
            Property* p = s->findProperty(name);
            if (!p)
                throw ErrorDoesNotExist(
                    QCoreApplication::translate("QObject", "requested undefined property '%1'").arg(name));
            found.append(p);
        }
        mEditors.at(i)->setProperties(found);
    }
}

// A null structure is not accepted, since setProperties() dereferences each entry.
void PropertyStructEdit::setProperty(PropertyStruct* structure)
{
    setProperties(QList<PropertyStruct*>{structure});
}

void PropertyStructEdit::setSubWidgetVisible(const QString& propertyName, bool visible)
{
    // Names without a row are ignored, including those of properties that got no editor.
    const int i = int(mPropertyNames.indexOf(propertyName));
    if (i < 0)
        return;
    // The editor can outlive its widget, which a parent may have deleted.
    if (QWidget* w = mEditors.at(i)->widget())
        w->setVisible(visible);
    // The labels are the form's children: gone with it.
    if (mForm)
        mLabels.at(i)->setVisible(visible);
}

// The form keeps ownership, so the pointer must not be deleted or used after the form is gone.
PropertyEdit* PropertyStructEdit::editor(const QString& propertyName) const
{
    const int i = int(mPropertyNames.indexOf(propertyName));
    return i < 0 ? nullptr : mEditors.at(i).data();
}
