/*
 * Shows a boolean property, or several at once, in a check box and writes the user's clicks back.
 * The state methods set the box from the bound properties, and clicked() hands the new state to
 * commit().
 */
#include "widgets/propertybooledit.h"

#include "properties/values/propertydescriptionbool.h"

PropertyBoolEdit::PropertyBoolEdit(QWidget* parent, PropertyDescriptionBool* description, GProject* project)
    : PropertyEditT<PropertyBool, bool>(description, project)
{
    mCheckBox = new QCheckBox(parent);
    QSizePolicy policy = mCheckBox->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Fixed);
    mCheckBox->setSizePolicy(policy);
    mCheckBox->setObjectName(QStringLiteral("PropertyBoolEdit(%1)").arg(description->propertyName()));
    // clicked comes from user action, not from setChecked() or setCheckState(), so the state
    // methods below can set the box without writing to the properties.
    QObject::connect(mCheckBox.data(), &QAbstractButton::clicked, this, &PropertyBoolEdit::clicked);
    setToolTip();
    disableWidget();
}

PropertyBoolEdit::~PropertyBoolEdit()
{
    delete mCheckBox.data();
}

QWidget* PropertyBoolEdit::widget()
{
    return mCheckBox.data();
}

void PropertyBoolEdit::disableWidget()
{
    if (!mCheckBox)
        return;
    mCheckBox->setChecked(false);
    mCheckBox->setEnabled(false);
}

void PropertyBoolEdit::setMultiState()
{
    if (!mCheckBox)
        return;
    mCheckBox->setTristate(true);
    mCheckBox->setCheckState(Qt::PartiallyChecked);
    mCheckBox->setEnabled(true);
}

void PropertyBoolEdit::displayValue()
{
    if (!mCheckBox)
        return;
    mCheckBox->setCheckState(value() ? Qt::Checked : Qt::Unchecked);
    // Ends the third state left by setMultiState(); otherwise further clicks would cycle through
    // partially checked too.
    mCheckBox->setTristate(false);
    mCheckBox->setEnabled(true);
}

void PropertyBoolEdit::clicked(bool checked)
{
    commit(checked);
}
